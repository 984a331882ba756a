/*
 * Checks how choosing a level turns a model file into a loaded block, a material list and mesh
 * groups. Resolving reads the block, lists its materials, matches the parts' mesh references to
 * the block, moves the groups by the construct records and at last scans the model file itself for
 * materials. Several tests make one stage fail and then look at which earlier results remain and
 * which later ones are absent. Most models have two levels, because a single one would be resolved
 * by the opening itself, before the test could choose. The remaining tests call the record length
 * and error text helpers directly.
 */
#include "model/constructs.h"
#include "import/error_text.h"
#include "import/material_scan.h"
#include "import/open_model.h"
#include "import/part_groups.h"
#include "import/resolve_level.h"
#include "import/host_import.h"
#include "host/memory_model.h"
#include "support/import_fixtures.h"
#include "support/importer_test.h"
#include "util/crc.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::Bytes;
using test::MeshRef;
using test::PartFixture;
using test::UtfWriter;

const uint32_t kMatA = generate_crc("mat_a");
const uint32_t kMatB = generate_crc("mat_b");
const uint32_t kBlockA = generate_crc("a.vms");
const uint32_t kBlockB = generate_crc("b.vms");

// Builds a reference to a run of meshes, taking each mesh as one triangle with three vertices and
// three indices of its own. Ref(kBlockA, 1, 1) therefore starts at vertex 3 and index 3 and covers
// three of both, while Ref(kBlockA, 0, 2) starts at 0 and covers six.
MeshRef Ref(uint32_t block, uint16_t startMesh = 0, uint16_t meshCount = 1)
{
    MeshRef ref;
    ref.blockId = block;
    ref.startMesh = startMesh;
    ref.meshCount = meshCount;
    ref.startVertex = static_cast<uint16_t>(startMesh * 3);
    ref.vertexCount = static_cast<uint16_t>(meshCount * 3);
    ref.startIndex = static_cast<uint16_t>(startMesh * 3);
    ref.indexCount = static_cast<uint16_t>(meshCount * 3);
    return ref;
}

// A model with two levels, "a.vms" (two meshes, materials A and B) and
// "b.vms" (one mesh, material A), so that opening it resolves nothing.
UtfWriter TwoLevelModel()
{
    UtfWriter w;
    const int library = w.Folder(0, "VMeshLibrary");
    w.Data(w.Folder(library, "a.vms"), "VMeshData", test::TriangleBlock({kMatA, kMatB}));
    w.Data(w.Folder(library, "b.vms"), "VMeshData", test::TriangleBlock({kMatA}));
    return w;
}

// The fields of a mesh group that the tests compare. The offset defaults to zero, so an expected
// group without a construct can leave it out. Equality is exact for the floats too, which works
// because the tests use small whole numbers.
struct GroupValues {
    std::string name;
    int32_t startMesh, meshCount, startVertex, vertexCount, startIndex, indexCount;
    float x = 0, y = 0, z = 0;
    bool operator==(const GroupValues&) const = default;
};

// Lets the test library print a readable group when a comparison fails, in place of raw bytes.
std::ostream& operator<<(std::ostream& out, const GroupValues& g)
{
    return out << g.name << " meshes " << g.startMesh << "+" << g.meshCount << " vertices " << g.startVertex << "+"
               << g.vertexCount << " indices " << g.startIndex << "+" << g.indexCount << " offset " << g.x << " " << g.y
               << " " << g.z;
}

// An expected group takes over the ranges of its reference unchanged; the construct adds nothing
// but the offset.
GroupValues Group(const std::string& name, const MeshRef& r, float x = 0, float y = 0, float z = 0)
{
    return {name, r.startMesh, r.meshCount, r.startVertex, r.vertexCount, r.startIndex, r.indexCount, x, y, z};
}

// Keeps the order of the groups, so the comparisons below also check that groups follow the order
// of the parts.
std::vector<GroupValues> GroupsOf(const TVMesh& mesh)
{
    std::vector<GroupValues> out;
    for (const TMeshGroup& g : mesh.Groups)
        out.push_back({g.Name, g.StartMesh, g.MeshCount, g.StartVertex, g.VertexCount, g.StartIndex, g.IndexCount,
                       g.OffsetX, g.OffsetY, g.OffsetZ});
    return out;
}

class ResolveLevelTest : public test::ImporterTest {
protected:
    // Writes the model and opens it as the importer does.
    void Open(const Bytes& model, const std::string& name = "model.cmp")
    {
        modelPath = Write(name, model);
        // A failed ASSERT leaves this helper but not the test that called it, so the test would go
        // on with whatever the session holds.
        ASSERT_EQ(session.Open(modelPath).kind, ModelOpenOutcome::Kind::Opened);
    }

    // Selects the level of that name and resolves it.
    void Choose(const std::string& level)
    {
        // A name that matches no level selects nothing and reports nothing, so a misspelt name
        // shows up only in the later checks. With two levels of the same name both would be
        // resolved, in list order. An exception from resolving passes through to the test.
        for (size_t i = 0; i < session.Levels().size(); ++i)
            if (session.Levels()[i].text == level)
                session.SelectLevel(static_cast<int32_t>(i));
    }

    // The path of the model opened last. Materials that the model file defines itself carry it as
    // their library file.
    std::string modelPath;
};

// For a.vms, SecondLevel has to pass over its first reference, which names b.vms, and BothLevels
// has to stop at its first match, the one covering two meshes. OtherBlock has no match and gives
// no group.
TEST_F(ResolveLevelTest, EachPartTakesTheFirstOfItsReferencesThatNamesTheBlock)
{
    UtfWriter w = TwoLevelModel();
    // The two references cover different meshes of the same block, so the resulting group tells
    // which of them was taken.
    const MeshRef second = Ref(kBlockA, 1, 1);
    const MeshRef first = Ref(kBlockA, 0, 2);
    const int cmpnd = test::AddParts(
        w,
        {{"SecondLevel", "second.3db", {Ref(kBlockB), second}},
         {"BothLevels", "both.3db", {first, second}},
         {"OtherBlock", "other.3db", {Ref(kBlockB)}},
         {"NoLevelsFolder", "direct.3db", {second}, false}, // the reference sits directly under the part
         {"NoReference", "none.3db", {}, false}});
    // A part without "Object name", and one whose only reference is 59
    // bytes (a wrong size word there is never read).
    const int anonymous = w.Folder(cmpnd, "Part_anonymous");
    w.Text(anonymous, "File name", "anonymous.3db");
    // This reference would match a.vms; the part gets no group because it has no object name.
    w.Data(w.Folder(w.Folder(0, "anonymous.3db"), "VMeshPart"), "VMeshRef", test::BuildMeshRef(first));
    const int shortPart = w.Folder(cmpnd, "Part_short");
    w.Text(shortPart, "File name", "short.3db");
    w.Text(shortPart, "Object name", "Short");
    Bytes shortRef = test::BuildMeshRef(first);
    // Breaks the size word. If the shortened reference were read after all, the test would meet a
    // signature error or an extra group.
    shortRef[0] = 99;
    shortRef.resize(59);
    w.Data(w.Folder(w.Folder(w.Folder(w.Folder(0, "short.3db"), "MultiLevel"), "Level0"), "VMeshPart"), "VMeshRef",
           shortRef, 59);
    Open(w.Build());

    Choose("a.vms");
    EXPECT_EQ(GroupsOf(session.Block()),
              (std::vector<GroupValues>{Group("SecondLevel", second), Group("BothLevels", first),
                                        Group("NoLevelsFolder", second)}));

    // The groups are built anew for the new block: BothLevels drops out, since both its references
    // name a.vms, and OtherBlock comes in.
    Choose("b.vms");
    EXPECT_EQ(GroupsOf(session.Block()),
              (std::vector<GroupValues>{Group("SecondLevel", Ref(kBlockB)), Group("OtherBlock", Ref(kBlockB))}));
}

// A "MultiLevel" data node is no folder of levels: the part draws its own
// reference, for the importer as for the converter (model/object_refs.h).
TEST_F(ResolveLevelTest, MultiLevelDataNodeLeavesThePartItsOwnReference)
{
    UtfWriter w = TwoLevelModel();
    const int part = w.Folder(w.Folder(0, "Cmpnd"), "Root");
    w.Text(part, "File name", "flat.3db");
    w.Text(part, "Object name", "Flat");
    const int root = w.Folder(0, "flat.3db");
    // The bytes are mere filler. What matters is that the node holds data where other parts have a
    // folder.
    w.Data(root, "MultiLevel", Bytes(64, 1));
    w.Data(w.Folder(root, "VMeshPart"), "VMeshRef", test::BuildMeshRef(Ref(kBlockA)));
    Open(w.Build());
    Choose("a.vms");
    EXPECT_EQ(GroupsOf(session.Block()), (std::vector<GroupValues>{Group("Flat", Ref(kBlockA))}));
}

TEST_F(ResolveLevelTest, WrongSignatureStopsAtTheFaultyPartEvenForAnotherBlock)
{
    UtfWriter w = TwoLevelModel();
    // The faulty reference names b.vms while a.vms is chosen. The signature is therefore checked
    // before the block id is compared.
    MeshRef bad = Ref(kBlockB);
    bad.refSize = 61;
    const int cmpnd = test::AddParts(
        w, {{"Good", "good.3db", {Ref(kBlockA)}}, {"Bad", "bad.3db", {bad}}, {"After", "after.3db", {Ref(kBlockA)}}});
    // Would move Good to 1, 2, 3. Good staying at zero shows that the constructs are applied after
    // the parts have been walked.
    w.Data(w.Folder(cmpnd, "Cons"), "Fix", test::BuildConstruct("Root", "Good", {1, 2, 3}));
    test::AddMaterialLibrary(w, {{"mat_a", {}}}, {}); // would be resolved by the model file's scan
    Open(w.Build());

    try {
        // Level 0 is a.vms, as the list is sorted by name. SelectLevel lets the exception out,
        // whereas Open turns the same error into a failed outcome.
        session.SelectLevel(0);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.KindName(), "Exception");
        EXPECT_EQ(HandlerErrorText(e),
                  "Error:  VMeshRef data has wrong signature.  The model .cmp file\r\n"
                  "may have corrupted data in it.");
    }
    // Good was grouped before the error and stays; After was never reached.
    EXPECT_EQ(GroupsOf(session.Block()), (std::vector<GroupValues>{Group("Good", Ref(kBlockA))})); // no offset
    EXPECT_EQ(session.Block().Meshes.Count(), 2);
    // The block and its material list are complete before the parts are read, so both survive the
    // error.
    ASSERT_EQ(session.MaterialItems().size(), 2u);
    EXPECT_EQ(session.Block().Materials.FoundCount(), 0); // the model file was not scanned
}

TEST(ConstructRecordLength, KnownKindsByNameOthersByDivisibility)
{
    // A known name decides the length whatever its case, even if the size does not fit, as for
    // Sphere with 176 bytes. Other names try 176, then 208, then 212: 2288 is 13 x 176 and also 11
    // x 208, so Fixx gets 176; 416 is 2 x 208; 424 is 2 x 212. A size that none divides, such as
    // 300, falls back to 212, and size 0 counts as divisible by 176.
    const struct {
        const char* name;
        uint32_t size;
        uint32_t length;
    } cases[] = {
        {"Fix", 2288, 176},  {"Rev", 2288, 208},    {"rev", 416, 208},    {"LOOSE", 2288, 176},
        {"Pris", 2288, 208}, {"sphere", 2288, 212}, {"Sphere", 176, 212}, {"Fixx", 2288, 176},
        {"Joint", 416, 208}, {"Joint", 424, 212},   {"Joint", 300, 212},  {"", 0, 176},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model::ConstructRecordLength(c.name, c.size), c.length) << c.name << " " << c.size;
}

// Joins records end to end, as they lie in one construct node.
Bytes Records(std::initializer_list<Bytes> records)
{
    Bytes out;
    for (const Bytes& r : records)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

TEST_F(ResolveLevelTest, ConstructOffsetsReachGroupsByExactName)
{
    // A reader that looked for a terminating zero would run on into the position and never match
    // the part.
    const std::string longName(64, 'L'); // fills its 64 bytes: no zero byte before the position
    UtfWriter w = TwoLevelModel();
    std::vector<PartFixture> parts;
    for (const std::string name : {"Wing", "Turret", "Gun", "Tail", longName.c_str()})
        parts.push_back({name, name + ".3db", {Ref(kBlockA)}});
    // AddParts returns the compound folder, and the construct nodes belong in its Cons folder.
    const int cons = w.Folder(test::AddParts(w, parts), "Cons");

    // 2288 bytes: eleven 208-byte records by the node's name, though 176
    // divides it too; the last one names Turret.
    Bytes rev;
    // The filler names no part, so its offset must not turn up anywhere.
    for (int i = 0; i < 10; ++i)
        rev = Records({rev, test::BuildConstruct("Root", "Filler", {9, 9, 9}, 208)});
    // Turret's record starts at byte 2080, which is 10 x 208. Steps of 176 would pass from 1936 to
    // 2112 and miss it, so Turret gets its offset only if the length 208 was used.
    rev = Records({rev, test::BuildConstruct("Root", "Turret", {0, 2, 0}, 208)});
    ASSERT_EQ(rev.size(), 2288u);
    w.Data(cons, "Rev", Records({test::BuildConstruct("Root", "Wing", {1, 0, 0}, 208)}));
    // A second node with the same name in other letters: both are read, so Wing and Turret each
    // get an offset.
    w.Data(cons, "REV", rev);
    // Other names: 416 bytes are two 208-byte records; a part name that
    // differs in letter case reaches no group.
    w.Data(cons, "Joint",
           Records({test::BuildConstruct("Root", "Gun", {0, 0, 3}, 208),
                    test::BuildConstruct("Root", "gun", {6, 6, 6}, 208)}));
    // 424 bytes: two 212-byte records; the later record for Wing wins.
    w.Data(cons, "Joint",
           Records({test::BuildConstruct("Root", "Tail", {4, 0, 0}, 212),
                    test::BuildConstruct("Root", "Wing", {5, 5, 5}, 212)}));
    // 300 bytes: one 212-byte record, the other 88 bytes ignored.
    Bytes odd = test::BuildConstruct("Root", longName, {7, 8, 9}, 212);
    // The padding is not zero, so that reading it as a further record could not pass for an empty
    // one.
    odd.resize(300, 0xFF);
    w.Data(cons, "Joint", odd);
    Open(w.Build());

    Choose("a.vms");
    const MeshRef r = Ref(kBlockA);
    // Wing ends at 5, 5, 5 and not at 6, 5, 5: a later record replaces the offset and is not added
    // to it. Gun keeps 0, 0, 3, untouched by the record for gun.
    EXPECT_EQ(
        GroupsOf(session.Block()),
        (std::vector<GroupValues>{Group("Wing", r, 5, 5, 5), Group("Turret", r, 0, 2, 0), Group("Gun", r, 0, 0, 3),
                                  Group("Tail", r, 4, 0, 0), Group(longName, r, 7, 8, 9)}));
}

TEST_F(ResolveLevelTest, BlockIsReadToItsAllocatedSize)
{
    // The block's last 8 bytes (the last vertex's texture co-ordinates) are
    // zero and not stored: the allocated size still covers them.
    test::BlockSpec spec;
    spec.meshes = {{kMatA, 0, 2, 3}};
    spec.triangles = {{0, 1, 2}};
    // The last two values of the third vertex are zero. They are the 8 bytes cut off below, so the
    // block means the same with or without them.
    spec.vertices = {{0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 1, 0}, {0, 1, 0, 0, 0, 1, 0, 0}};
    Bytes block = test::BuildMeshBlock(spec);
    // Must be taken before the block is shortened; it is passed on as the allocated size, which is
    // then larger than the stored data.
    const uint32_t full = static_cast<uint32_t>(block.size());
    block.resize(block.size() - 8);
    UtfWriter w;
    w.Data(w.Folder(w.Folder(0, "VMeshLibrary"), "only.vms"), "VMeshData", block, full);
    Open(w.Build()); // one level: resolved at once

    EXPECT_EQ(session.SelectedLevel(), 0);
    // Reading to the stored size would run out inside the third vertex.
    EXPECT_EQ(session.Block().Vertices.Count(), 3);
    EXPECT_EQ(session.Block().Triangles.Count(), 1);
    ASSERT_EQ(session.Block().Groups.Count(), 1); // no "\Cmpnd": one group over the block
    EXPECT_EQ(session.Block().Groups.Items(0).Name, "Root");
    EXPECT_EQ(session.Block().Groups.Items(0).MeshCount, 1);
}

TEST_F(ResolveLevelTest, ShortBlockStopsWithStreamReadError)
{
    Bytes block = test::TriangleBlock({kMatA, kMatB});
    // That makes 43 bytes: the data ends 3 bytes into the first 6-byte triangle.
    block.resize(16 + 2 * 12 + 3); // header, both mesh records, half a triangle
    UtfWriter w = TwoLevelModel();
    w.Data(w.Folder(w.Folder(0, "VMeshLibrary"), "short.vms"), "VMeshData", block);
    test::AddParts(w, {{"Part", "part.3db", {Ref(generate_crc("short.vms"))}}});
    Open(w.Build());
    // Resolves a good level first, so that the empty lists checked at the end must have been
    // cleared by the failed one.
    Choose("a.vms");
    ASSERT_EQ(session.MaterialItems().size(), 2u);

    try {
        Choose("short.vms");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.KindName(), "EReadError");
        EXPECT_EQ(HandlerErrorText(e), "Stream read error.");
    }
    // Mesh records and their materials come before the triangles in the block and had been read
    // when the data ran out.
    EXPECT_EQ(session.Block().Meshes.Count(), 2);
    EXPECT_EQ(session.Block().Materials.Count(), 2);
    // The displayed list is cleared at the start and filled after the whole block has been read,
    // so it stays empty although the materials are there.
    EXPECT_TRUE(session.MaterialItems().empty());
    EXPECT_TRUE(session.Block().Groups.Empty());
}

// A file without parts: its own mesh reference gives the "Root" group when
// it fits the block; a stale one gives way to one group over all meshes.
TEST_F(ResolveLevelTest, RootGroupFromTheFilesOwnReferenceOnlyWhenItFits)
{
    // The block has two meshes. Ref(kBlockA, 0, 5) would end at mesh 5 and Ref(kBlockA, 2, 1) at
    // mesh 3, so both give way to the group over meshes 0 and 1, whose start vertex is -1, and
    // leave a note. A reference to another block leads to the same group but is not stale, hence
    // no note.
    const struct {
        const char* what;
        MeshRef ref;
        GroupValues group;
        bool note;
    } cases[] = {
        {"whole block", Ref(kBlockA, 0, 2), Group("Root", Ref(kBlockA, 0, 2)), false},
        {"part of the block", Ref(kBlockA, 1, 1), Group("Root", Ref(kBlockA, 1, 1)), false},
        {"more meshes than the block has", Ref(kBlockA, 0, 5), {"Root", 0, 2, -1, 0, 0, 0}, true},
        {"run past the last mesh", Ref(kBlockA, 2, 1), {"Root", 0, 2, -1, 0, 0, 0}, true},
        {"another block", Ref(kBlockB, 0, 5), {"Root", 0, 2, -1, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UtfWriter w = TwoLevelModel();
        w.Data(w.Folder(0, "VMeshPart"), "VMeshRef", test::BuildMeshRef(c.ref));
        Open(w.Build(), std::string(c.what) + ".3db");
        Choose("a.vms");
        EXPECT_EQ(GroupsOf(session.Block()), std::vector<GroupValues>{c.group});
        // The session is shared by the cases, so a count of one or none also shows that the notes
        // of the previous model are gone.
        ASSERT_EQ(session.Notes().size(), c.note ? 1u : 0u);
        if (c.note) {
            EXPECT_NE(session.Notes()[0].find("does not fit the block"), std::string::npos) << session.Notes()[0];
        }

        host::MemoryModel model;
        host::MemoryModelLibrary library;
        // The group must also be usable for building: the host model gets one mesh for every mesh
        // the group covers.
        const ImportReport report = BuildHostModel(session, {}, library, model.Handle());
        EXPECT_EQ(model.meshes.size(), static_cast<size_t>(c.group.meshCount));
        ASSERT_EQ(report.Groups.size(), 1u);
        EXPECT_EQ(report.Groups[0].meshCount, c.group.meshCount);
    }
}

// A part without levels whose reference is not a mesh reference costs only
// that part.
TEST_F(ResolveLevelTest, DirectReferenceWithWrongSignatureSkipsItsPart)
{
    UtfWriter w = TwoLevelModel();
    MeshRef bad = Ref(kBlockA, 0, 1);
    // The same fault in a reference below a level folder stops the whole resolve, as tested above.
    // The false in the part list places this one directly under the part.
    bad.refSize = 61;
    test::AddParts(w,
                      {{"Good", "good.3db", {Ref(kBlockA, 0, 1)}},
                       {"Bad", "bad.3db", {bad}, false},
                       {"After", "after.3db", {Ref(kBlockA, 1, 1)}, false}});
    Open(w.Build());
    Choose("a.vms");
    EXPECT_EQ(GroupsOf(session.Block()),
              (std::vector<GroupValues>{Group("Good", Ref(kBlockA, 0, 1)), Group("After", Ref(kBlockA, 1, 1))}));
    // The skipped part is not dropped silently: the note gives its name and the size word that was
    // found.
    ASSERT_EQ(session.Notes().size(), 1u);
    EXPECT_NE(session.Notes()[0].find("part 'Bad' skipped"), std::string::npos) << session.Notes()[0];
    EXPECT_NE(session.Notes()[0].find("size word 61"), std::string::npos) << session.Notes()[0];
    EXPECT_EQ(session.Block().Materials.FoundCount(), 0); // the model file was scanned, with nothing to find
    // The name is set although the file defines no materials, which shows that resolving ran
    // through to the scan after the skipped part.
    EXPECT_EQ(session.MaterialLibraryFileName(), modelPath);
}

TEST(HandlerErrorText, AddsAFullStopAfterCharactersThatSortAfterIt)
{
    // The last character is compared with the full stop, code 46. The exclamation mark (33) and
    // the closing bracket (41) sort before it and get none, while the digit 9 (57) does. The byte
    // E9 has to count as 233; as a signed character it would be negative and get no stop. An empty
    // message stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Stream read error", "Stream read error."},
        {"Done.", "Done."},
        {"Wierd!", "Wierd!"},
        {"List index out of bounds (3)", "List index out of bounds (3)"},
        {"", ""},
        {"ends in 9", "ends in 9."},
        {"caf\xE9", "caf\xE9."}};
    for (const auto& [message, text] : cases)
        EXPECT_EQ(HandlerErrorText(Exception(message)), text);
}

TEST_F(ResolveLevelTest, AnotherLevelKeepsOnlyWhatTheModelFileDefines)
{
    UtfWriter w = TwoLevelModel();
    // The names differ in case from the id's source and from the texture reference. The match
    // still succeeds, and the material takes over the spelling of the definitions found, MAT_A and
    // A.TGA.
    test::AddMaterialLibrary(w, {{"MAT_A", {"a.tga"}}}, {"A.TGA"});
    Open(w.Build());
    const std::string library = Write("other.mat", test::BuildLibrary({{"mat_b", {}}}));

    Choose("a.vms");
    ASSERT_EQ(session.Block().Materials.Count(), 2);
    const TMaterial& a = session.Block().Materials.Items(session.Block().Materials.FindById(kMatA));
    EXPECT_TRUE(a.Found);
    EXPECT_EQ(a.Name, "MAT_A");
    EXPECT_EQ(a.LibraryFile, modelPath);
    EXPECT_EQ(a.TextureName, "A.TGA");
    EXPECT_EQ(session.MaterialLibraryFileName(), modelPath);
    // Adds mat_b to what the model file supplied; the material already found stays found.
    EXPECT_EQ(session.Scan(library).kind, LibraryScanOutcome::Kind::Scanned);
    EXPECT_EQ(session.Block().Materials.FoundCount(), 2);
    // Each material's textures are looked up in the tree that resolved it.
    const TMaterials& materials = session.Block().Materials;
    EXPECT_EQ(ScannedLibraryOf(session, materials.Items(materials.FindById(kMatA))), &session.File());
    const TUTFFile* other = ScannedLibraryOf(session, materials.Items(materials.FindById(kMatB)));
    // Has to be an ASSERT, since the pointer is used two lines further on.
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, &session.File());
    EXPECT_GE(other->FindNode("\\material library\\mat_b"), 0);

    Choose("a.vms"); // again: the mesh data model starts afresh, and lets the scanned trees go
    EXPECT_TRUE(session.ScannedLibraries().empty());
    EXPECT_EQ(session.Block().Materials.FoundCount(), 1);
    // The index serves both lists: an entry in the displayed list stands at the same position as
    // its material.
    const int32_t b = session.Block().Materials.FindById(kMatB);
    EXPECT_FALSE(session.Block().Materials.Items(b).Found);
    // An unresolved material is shown by a name made from its id, a resolved one by the name from
    // its library.
    EXPECT_EQ(session.MaterialItems()[b].text, MaterialIdName(kMatB));
    EXPECT_EQ(session.MaterialItems()[session.Block().Materials.FindById(kMatA)].text, "MAT_A");
}

TEST_F(ResolveLevelTest, WithoutSelectionOnlyTheModelFileIsScanned)
{
    Open(TwoLevelModel().Build(), "first.cmp");
    Choose("a.vms");
    EXPECT_EQ(session.Block().Materials.FoundCount(), 0);

    // A second model with two levels that defines material B itself.
    UtfWriter second = TwoLevelModel();
    test::AddMaterialLibrary(second, {{"mat_b", {}}}, {});
    Open(second.Build(), "second.cmp");
    // Opening a model with several levels clears the selection, although the first model's level
    // is still loaded.
    ASSERT_EQ(session.SelectedLevel(), -1);
    // With no level selected there is no block to read, but the scan of the open model file still
    // takes place and resolves materials of the block already held.
    session.SelectLevel(-1);
    EXPECT_EQ(session.Block().Meshes.Count(), 2); // the first file's level stays
    const int32_t b = session.Block().Materials.FindById(kMatB);
    EXPECT_TRUE(session.Block().Materials.Items(b).Found);
    // By now modelPath is the second file, so the material was found there and not in the file its
    // block came from.
    EXPECT_EQ(session.Block().Materials.Items(b).LibraryFile, modelPath);
    EXPECT_EQ(session.MaterialItems()[b].text, "mat_b");
}

} // namespace
} // namespace corvane
