/*
 * Checks how raw construct records are split into fields and how the links they hold become a part
 * tree with placements in model space. The record tests hand bytes straight to the reader; the
 * tree tests wrap them in a small in-memory file through Model and read that with ReadCompound, as
 * the real-data test does with files on disk. Records must be added to the Cons folder before Read
 * is called, since Read builds the file from what the writer holds then. In the result a parent is
 * an index into parts, -1 at the root, and a bad link becomes a text in problems.
 */
#include "convert/part_tree.h"
#include "model/constructs.h"
#include "support/load.h"
#include "support/mesh_fixtures.h"
#include "support/real_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace corvane::convert {
namespace {

using test::Bytes;
using test::UtfWriter;

// Not symmetric on purpose of the checks: (1,0,0) goes to (0,1,0) and (0,1,0) to (-1,0,0), so a
// reader that swapped rows and columns would turn the other way and fail.
const std::array<float, 9> kQuarterTurnZ = {0, -1, 0, 1, 0, 0, 0, 0, 1}; // rows: x goes to y

// A construct record with a rotation, laid out as the kind's length says.
Bytes Construct(const std::string& parent, const std::string& part, std::array<float, 3> position,
                const std::array<float, 9>& rotation, size_t size)
{
    Bytes record = test::BuildConstruct(parent, part, position, size);
    // The nine floats take 36 bytes, so at 140 they end exactly at byte 176. The longer records
    // hold a three-float offset vector first, which moves the rotation 12 bytes on, to 152.
    const size_t at = size == 176 ? 140 : 152;
    std::memcpy(record.data() + at, rotation.data(), sizeof(float) * 9);
    return record;
}

// Puts records back to back with nothing between them, which is how one data entry holds several;
// the reader finds the borders by record length alone.
Bytes Join(std::initializer_list<Bytes> records)
{
    Bytes out;
    for (const Bytes& r : records)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

struct Model {
    UtfWriter w;
    // The writer's handle of the Cons folder, where tests add one data entry per construct kind.
    int cons;
    explicit Model(std::initializer_list<std::string> parts)
    {
        const int cmpnd = w.Folder(0, "Cmpnd");
        int i = 0;
        for (const std::string& name : parts) {
            const int part = w.Folder(cmpnd, "Part_" + std::to_string(i++));
            // The file name and the object name differ, so a test can tell which one was read.
            // Constructs link parts by the object name.
            w.Text(part, "File name", name + ".3db");
            w.Text(part, "Object name", name);
        }
        cons = w.Folder(cmpnd, "Cons");
    }
    model::Compound Read()
    {
        // The file ends with this call while the tests go on using the result, so the compound
        // must not refer to the file's bytes.
        TUTFFile file;
        EXPECT_TRUE(test::LoadBytes(file, w.Build()));
        return model::ReadCompound(file);
    }
};

void ExpectNear(const std::array<float, 3>& got, const std::array<float, 3>& want)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5f) << "component " << i;
}

TEST(ConstructRecords, LengthAndRotationPlaceFollowTheKind)
{
    // The sizes are chosen around one ambiguity: 2288 bytes is both 11 records of 208 and 13 of
    // 176. For "Rev" the kind has to decide, giving 208; for the unknown kind "Other" the size
    // decides and 176 is preferred. 416 bytes fits only 208, and 424 only 212.
    struct Case {
        const char* name;
        size_t recordSize;
        size_t count;
        size_t expectedLength;
    } cases[] = {
        {"Fix", 176, 2, 176},    {"loose", 176, 1, 176},  {"Rev", 208, 2, 208},
        {"PRIS", 208, 1, 208},   {"Sphere", 212, 1, 212}, {"Rev", 208, 11, 208}, // 2288 bytes
        {"Other", 176, 13, 176}, {"Other", 208, 2, 208},  {"Other", 212, 2, 212},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " x" + std::to_string(c.count));
        Bytes data;
        for (size_t i = 0; i < c.count; ++i) {
            // The index goes into the part name and the z position, so records read in the wrong
            // order or at a wrong stride show up.
            const Bytes r =
                Construct("Root", "P" + std::to_string(i), {1.0f, 2.0f, float(i)}, kQuarterTurnZ, c.recordSize);
            data.insert(data.end(), r.begin(), r.end());
        }
        EXPECT_EQ(model::ConstructRecordLength(c.name, static_cast<uint32_t>(data.size())), c.expectedLength);
        const auto records = model::ReadConstructRecords(c.name, data);
        ASSERT_EQ(records.size(), c.count);
        for (size_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(records[i].parent, "Root");
            EXPECT_EQ(records[i].part, "P" + std::to_string(i));
            EXPECT_EQ(records[i].position, (std::array<float, 3>{1.0f, 2.0f, float(i)}));
            EXPECT_EQ(records[i].rotation, kQuarterTurnZ);
        }
    }
}

TEST(ConstructRecords, NamesEndAtTheirFieldAndRemaindersAreIgnored)
{
    Bytes record = Construct("", "", {0, 0, 0}, kQuarterTurnZ, 176);
    std::memset(record.data(), 'A', 64);      // parent fills its field, no zero byte
    std::memset(record.data() + 64, 'B', 64); // so does the part name
    record.resize(176 + 100, 0);              // and a partial record follows
    const auto records = model::ReadConstructRecords("Fix", record);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].parent, std::string(64, 'A'));
    EXPECT_EQ(records[0].part, std::string(64, 'B'));
    // One byte short of a sphere record's 212, so there is no whole record to return.
    EXPECT_TRUE(model::ReadConstructRecords("Sphere", Bytes(211, 0)).empty());
}

TEST(PartTree, ChainsComposeTranslationThenRotationFromTheRoot)
{
    Model m({"Root", "Arm", "Hand", "Loose"});
    // The two links lie in entries of different kinds and record lengths, yet must join into one
    // chain: Root, Arm, Hand.
    m.w.Data(m.cons, "Fix", Join({Construct("Root", "Arm", {10, 0, 0}, kQuarterTurnZ, 176)}));
    m.w.Data(m.cons, "Rev", Join({Construct("Arm", "Hand", {1, 0, 0}, kQuarterTurnZ, 208)}));
    const model::Compound tree = m.Read();
    ASSERT_EQ(tree.parts.size(), 4u);
    EXPECT_TRUE(tree.problems.empty());
    EXPECT_EQ(tree.parts[0].parent, -1);
    EXPECT_EQ(tree.parts[1].parent, 0);
    EXPECT_EQ(tree.parts[2].parent, 1);
    // A placement is an index into the compound's constructs, negative when no record places the
    // part.
    EXPECT_LT(tree.parts[3].placement, 0); // no record: stays at the root, unmoved
    EXPECT_EQ(tree.parts[3].parent, -1);
    EXPECT_TRUE(PartWorld(tree, 3).IsIdentity());

    // The arm turns a quarter about z at (10,0,0): its x axis points along y.
    ExpectNear(PartWorld(tree, 1).Apply({1, 0, 0}), {10, 1, 0});
    // The hand sits one unit along the arm's x (model y), turned twice.
    ExpectNear(PartWorld(tree, 2).Apply({0, 0, 0}), {10, 1, 0});
    // The hand's own turn and shift take (1,0,0) to (0,1,0) and then (1,1,0); the arm's turn makes
    // that (-1,1,0), and its shift of 10 gives (9,1,0).
    ExpectNear(PartWorld(tree, 2).Apply({1, 0, 0}), {9, 1, 0});
    EXPECT_EQ(tree.parts[0].objectName, "Root");
    EXPECT_EQ(tree.parts[1].fileName, "Arm.3db");
}

TEST(PartTree, BadLinksAreReportedAndPlacedAtTheRoot)
{
    struct Case {
        const char* what;
        std::vector<Bytes> records;
        std::vector<int> parents; // of Root, A, B, C
        size_t problems;
        const char* mentions;
    };
    // One position and rotation serve every case, as only the links are compared here.
    const std::array<float, 3> at{1, 2, 3};
    const auto& r = kQuarterTurnZ;
    // A loop is cut at one part and reported once, while its other links stay. With A under B and
    // B under A, A goes to the root and B keeps parent 1. In the longer loop C's second record
    // replaces its link to Root, closing A, C, B, A; cutting A leaves B under A and C under B. A
    // replaced record is no problem in itself.
    const Case cases[] = {
        {"missing parent", {Construct("Nowhere", "A", at, r, 176)}, {-1, -1, -1, -1}, 1, "'Nowhere'"},
        {"missing part", {Construct("Root", "Ghost", at, r, 176)}, {-1, -1, -1, -1}, 1, "'Ghost'"},
        {"own parent", {Construct("A", "A", at, r, 176)}, {-1, -1, -1, -1}, 1, "'A'"},
        {"two-part loop",
         {Construct("B", "A", at, r, 176), Construct("A", "B", at, r, 176)},
         {-1, -1, 1, -1},
         1,
         "'A'"},
        {"loop above a good part",
         {Construct("Root", "C", at, r, 176), Construct("C", "A", at, r, 176), Construct("A", "B", at, r, 176),
          Construct("B", "C", at, r, 176)},
         {-1, -1, 1, 2},
         1,
         "'A'"},
        {"last record wins",
         {Construct("A", "B", at, r, 176), Construct("Root", "B", at, r, 176)},
         {-1, -1, 0, -1},
         0,
         ""},
        {"names match exactly", {Construct("root", "A", at, r, 176)}, {-1, -1, -1, -1}, 1, "'root'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model m({"Root", "A", "B", "C"});
        Bytes all;
        for (const Bytes& b : c.records)
            all.insert(all.end(), b.begin(), b.end());
        m.w.Data(m.cons, "Fix", all);
        const model::Compound tree = m.Read();
        ASSERT_EQ(tree.parts.size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(tree.parts[i].parent, c.parents[i]) << tree.parts[i].objectName;
        // Stops the case here on a wrong count, because the next check reads the first problem.
        ASSERT_EQ(tree.problems.size(), c.problems);
        if (c.problems) {
            EXPECT_NE(tree.problems[0].find(c.mentions), std::string::npos) << tree.problems[0];
        }
        for (int i = 0; i < 4; ++i)
            (void)PartWorld(tree, i); // finishes on every tree
    }
}

// A file without a Cmpnd folder is a valid input: it gives an empty tree and reports nothing.
TEST(PartTree, ModelWithoutCompoundHasNoParts)
{
    UtfWriter w;
    w.Folder(0, "VMeshLibrary");
    TUTFFile file;
    ASSERT_TRUE(test::LoadBytes(file, w.Build()));
    const model::Compound tree = model::ReadCompound(file);
    EXPECT_TRUE(tree.parts.empty());
    EXPECT_TRUE(tree.problems.empty());
}

// Real compound models: constructs name parts the model has (except one
// turret whose joint record names a barrel the file lacks), and the chains
// of moving parts come out as deep as the files make them.
TEST(PartTreeRealData, Models)
{
    REQUIRE_REAL_DATA();
    // The second value is text the only problem must contain, or null where none is expected. The
    // tab is part of the name as the record stores it, and the problem text repeats it unchanged.
    const std::pair<const char*, const char*> files[] = {
        {"br_fighter.cmp", nullptr},
        {"li_elite.cmp", nullptr},
        {"mining.cmp", nullptr},
        {"miningbase_small_ice.cmp", nullptr},
        {"rh_fighter.cmp", nullptr},
        {"ship_ticket.cmp", nullptr},
        {"trade_turret01.cmp", "places part 'Barrel01\t', which the model does not have"}};
    for (const auto& [name, problem] : files) {
        SCOPED_TRACE(name);
        TUTFFile file;
        ASSERT_TRUE(file.LoadFromFile(test::RealFile(name).string()));
        const model::Compound tree = model::ReadCompound(file);
        ASSERT_EQ(tree.problems.size(), problem ? 1u : 0u);
        if (problem) {
            EXPECT_NE(tree.problems[0].find(problem), std::string::npos) << tree.problems[0];
        }
        // Holds for the turret too: its bad record names a part that is not in the list, so no
        // listed part lacks a placement because of it.
        for (const model::Part& p : tree.parts)
            if (p.objectName != "Root") {
                EXPECT_GE(p.placement, 0) << p.objectName;
            }
    }
    TUTFFile file;
    ASSERT_TRUE(file.LoadFromFile(test::RealFile("mining.cmp").string()));
    const model::Compound tree = model::ReadCompound(file);
    int depth = 0;
    // Counts the part itself and each ancestor up to the root, whose parent of -1 ends the walk. A
    // name that is not found gives a depth of 0.
    for (int at = tree.Find("port_arm3_lod1"); at >= 0; at = tree.parts[at].parent)
        ++depth;
    EXPECT_EQ(depth, 4); // Root, port_arm1, port_arm2 (Rev), port_arm3 (Sphere)
    // A sphere joint's rotation starts after its offset vector: a proper rotation.
    const auto& r = tree.constructs[tree.parts[tree.Find("port_arm3_lod1")].placement].rotation;
    // A rotation's row has length 1. Read from byte 140 instead of 152, this row would be the
    // offset vector, whose length need not be 1.
    EXPECT_NEAR(r[0] * r[0] + r[1] * r[1] + r[2] * r[2], 1.0f, 1e-4f);
}

} // namespace
} // namespace corvane::convert
