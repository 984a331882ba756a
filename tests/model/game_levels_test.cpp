// The readers of game levels, mesh blocks by name id and hardpoints, on
// small files: what they take, and what they pass over with a problem.
#include "model/game_levels.h"
#include "model/hardpoints.h"
#include "model/mesh_blocks.h"
#include "support/load.h"
#include "support/mesh_fixtures.h"
#include "support/temp_dir.h"
#include "util/crc.h"

#include <gtest/gtest.h>

namespace corvane::model {
namespace {

using test::Bytes;
using test::UtfWriter;

// The size parameter only sets the size word inside the record, so a test can make a reference
// whose word is wrong.
Bytes Ref(uint32_t block, uint32_t size = 60)
{
    test::MeshRef r;
    r.refSize = size;
    r.blockId = block;
    r.meshCount = 1;
    return test::BuildMeshRef(r);
}

// Builds the path the readers expect, folder\VMeshPart\VMeshRef. The folder may be an object, for
// its single reference, or one of its level folders.
void AddRef(UtfWriter& w, int folder, const Bytes& ref)
{
    w.Data(w.Folder(folder, "VMeshPart"), "VMeshRef", ref);
}

TEST(GameLevels, LevelNumbersComeFromTheFolderNames)
{
    // A level name is "Level" in any letter case followed by digits and nothing else. A sign, a
    // trailing letter or a number too large for int gives no level at all rather than a partial or
    // wrapped one.
    const struct {
        const char* name;
        std::optional<int> n;
    } cases[] = {{"Level0", 0},
                 {"level12", 12},
                 {"LEVEL3", 3},
                 {"Level", std::nullopt},
                 {"Level-1", std::nullopt},
                 {"Level1a", std::nullopt},
                 {"Switch2", std::nullopt},
                 {"Level99999999999", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(LevelNumber(c.name), c.n) << c.name;
}

TEST(GameLevels, EachObjectKeepsItsLevelsOrItsSingleReference)
{
    // The ship mixes good levels, a gap, two damaged references and a node that is no level; the
    // gun has a single reference and no levels.
    UtfWriter w;
    const int ship = w.Folder(0, "ship.3db");
    const int levels = w.Folder(ship, "MultiLevel");
    AddRef(w, w.Folder(levels, "Level0"), Ref(0xA));
    AddRef(w, w.Folder(levels, "Level2"), Ref(0xC));                                     // no Level1
    AddRef(w, w.Folder(levels, "Level3"), Ref(0xD, 59));                                 // wrong size word
    w.Data(w.Folder(w.Folder(levels, "Level4"), "VMeshPart"), "VMeshRef", Bytes(20, 0)); // too short
    w.Data(levels, "Switch2", Bytes(12, 0));
    AddRef(w, w.Folder(0, "gun.3db"), Ref(0xB));
    TUTFFile file;
    ASSERT_TRUE(test::LoadBytes(file, w.Build()));

    const ObjectLevels s = ReadObjectLevels(file, "ship.3db");
    // The count is the highest usable level plus one, 2 + 1 = 3, so the gap at Level1 is included.
    // Level3 and Level4 do not raise it, because their references were refused.
    EXPECT_EQ(s.LevelCount(), 3);
    EXPECT_EQ(s.AtLevel(0)->blockId, 0xAu);
    EXPECT_FALSE(s.AtLevel(1));
    EXPECT_EQ(s.AtLevel(2)->blockId, 0xCu);
    // Only the two damaged references are reported. The missing Level1 and the "Switch2" node are
    // normal and leave no problem.
    ASSERT_EQ(s.problems.size(), 2u);
    EXPECT_NE(s.problems[0].find("\\ship.3db\\MultiLevel\\Level3\\VMeshPart\\VMeshRef: mesh reference whose size "
                                 "word is 59"),
              std::string::npos)
        << s.problems[0];
    EXPECT_NE(s.problems[1].find("Level4\\VMeshPart\\VMeshRef: mesh reference shorter than 60 bytes"),
              std::string::npos)
        << s.problems[1];

    const ObjectLevels g = ReadObjectLevels(file, "gun.3db");
    EXPECT_EQ(g.LevelCount(), 1);
    EXPECT_EQ(g.AtLevel(5)->blockId, 0xBu); // a single reference serves every level
    EXPECT_EQ(ReadObjectLevels(file, "").LevelCount(), 0);
}

// One reader of an object's references: every child of "MultiLevel" in
// order (the importer picks those naming its block), of which the game's
// levels are the "LevelN" ones; a "MultiLevel" data node holds no levels.
TEST(GameLevels, OneReaderOfReferencesForTheImporterAndTheGame)
{
    UtfWriter w;
    const int ship = w.Folder(0, "ship.3db");
    const int levels = w.Folder(ship, "MultiLevel");
    // "Extra" has no level number: it must stay in the full list but drop out of the game's
    // levels.
    AddRef(w, w.Folder(levels, "Extra"), Ref(0xE));
    AddRef(w, w.Folder(levels, "Level1"), Ref(0xA));
    AddRef(w, w.Folder(levels, "level1"), Ref(0xB)); // a second Level1: the first one counts
    // Here "MultiLevel" is data, not a folder, so the object falls back on the reference directly
    // below it.
    const int flat = w.Folder(0, "flat.3db");
    w.Data(flat, "MultiLevel", Bytes(64, 1));
    AddRef(w, flat, Ref(0xF));
    TUTFFile file;
    ASSERT_TRUE(test::LoadBytes(file, w.Build()));

    const ObjectRefs s = ReadObjectRefs(file, "ship.3db");
    ASSERT_TRUE(s.hasLevels);
    ASSERT_EQ(s.levels.size(), 3u);
    EXPECT_EQ(s.levels[0].name, "Extra");
    EXPECT_FALSE(s.levels[0].number);
    EXPECT_EQ(s.levels[0].ref.record->blockId, 0xEu);
    EXPECT_EQ(s.levels[2].number, 1);
    // Works on the references already read, not on the file again. Of the two nodes numbered 1,
    // the earlier 0xA is kept; the count is 2 because the highest number is 1, though level 0 is
    // empty.
    const ObjectLevels game = GameLevelsOf(s, "ship.3db");
    EXPECT_EQ(game.LevelCount(), 2);
    EXPECT_FALSE(game.AtLevel(0));
    EXPECT_EQ(game.AtLevel(1)->blockId, 0xAu);

    const ObjectRefs f = ReadObjectRefs(file, "flat.3db");
    EXPECT_FALSE(f.hasLevels);
    EXPECT_TRUE(f.levels.empty());
    ASSERT_TRUE(f.direct.record);
    EXPECT_EQ(f.direct.record->blockId, 0xFu);
    EXPECT_EQ(GameLevelsOf(f, "flat.3db").AtLevel(3)->blockId, 0xFu);
}

TEST(MeshBlocks, ListedByTheNameIdOfTheirFolder)
{
    // The second data node is spelled in lower case and must be found all the same.
    UtfWriter w;
    const int library = w.Folder(0, "VMeshLibrary");
    w.Data(w.Folder(library, "a.lod0-112.vms"), "VMeshData", Bytes(16, 0));
    w.Data(w.Folder(library, "a.lod0-212.vms"), "vmeshdata", Bytes(16, 0));
    TUTFFile file;
    ASSERT_TRUE(test::LoadBytes(file, w.Build()));
    const std::vector<MeshBlock> blocks = ListMeshBlocks(file);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].name, "a.lod0-212.vms");
    // The id is a checksum of the folder name that ignores letter case, so the upper-case spelling
    // finds the block. The result points into blocks and is valid only while that vector is
    // unchanged; an unknown id gives nullptr.
    EXPECT_EQ(FindMeshBlock(blocks, generate_crc("A.LOD0-212.VMS")), &blocks[1]);
    EXPECT_EQ(FindMeshBlock(blocks, 1234), nullptr);
}

// Files holding a block of the same name: the first in rank order wins
// however many threads read them and whichever finishes first; the larger
// files rank first, so that a later one tends to be read first.
TEST(MeshBlocks, TheFirstFileInRankOrderWinsWithAnyNumberOfThreads)
{
    test::TempDir dir;
    const char* names[] = {"A.vms", "b.cmp", "C.3db", "d.vms", "E.vms", "f.cmp"};
    // The sizes fall from 6 * 65536 bytes for A.vms to 65536 for f.cmp. Each file also holds a
    // block of its own, which shows whether that file was indexed at all.
    for (size_t i = 0; i < std::size(names); ++i) {
        UtfWriter w;
        const int library = w.Folder(0, "VMeshLibrary");
        w.Data(w.Folder(library, "shared.vms"), "VMeshData", Bytes((std::size(names) - i) << 16, 0));
        w.Data(w.Folder(library, std::string("own") + std::to_string(i)), "VMeshData", Bytes(16, 0));
        test::WriteFile(dir.File(names[i]), w.Build());
    }
    // One job gives the plain sequential result; two and four must give the same winner.
    for (const unsigned jobs : {1u, 2u, 4u}) {
        const MeshBlockIndex index = MeshBlockIndex::Build(dir.Path().string(), jobs);
        // Six files hold seven different block names, so the expected 6 is a count of files.
        EXPECT_EQ(index.IndexedCount(), std::size(names));
        ASSERT_NE(index.Find(generate_crc("shared.vms")), nullptr);
        // The other five files hold this name too. Taking whichever file finished first would make
        // this check depend on timing.
        EXPECT_EQ(index.Find(generate_crc("shared.vms"))->file, dir.File("A.vms")) << jobs << " jobs";
        // own5 exists only in the last file, so finding it shows that files after the winner are
        // still indexed.
        ASSERT_NE(index.Find(generate_crc("own5")), nullptr);
        EXPECT_EQ(index.Find(generate_crc("own5"))->file, dir.File("f.cmp"));
    }
}

TEST(Hardpoints, FixedThenRevoluteWithMissingFieldsNamed)
{
    auto floats = [](std::initializer_list<float> values) {
        Bytes out;
        for (float v : values)
            test::PutF32(out, v);
        return out;
    };
    UtfWriter w;
    const int hardpoints = w.Folder(w.Folder(0, "ship.3db"), "Hardpoints");
    // Revolute is written before Fixed on purpose: the result must list fixed points first
    // whatever the order in the file.
    const int revolute = w.Folder(hardpoints, "Revolute");
    const int gun = w.Folder(revolute, "HpWeapon01");
    w.Data(gun, "Position", floats({1, 2, 3}));
    w.Data(gun, "Orientation", floats({1, 0, 0, 0, 1, 0, 0, 0, 1}));
    w.Data(gun, "Axis", floats({0, 1, 0}));
    w.Data(gun, "Min", floats({-0.5f}));
    w.Data(gun, "Max", floats({0.5f}));
    const int fixed = w.Folder(hardpoints, "Fixed");
    const int engine = w.Folder(fixed, "HpEngine01");
    w.Data(engine, "Position", floats({0, 0, 9}));
    // Two floats of the nine needed. The point itself is kept, with the identity as its
    // orientation and a problem naming its path.
    w.Data(engine, "Orientation", floats({1, 0})); // too short: stays identity
    TUTFFile file;
    ASSERT_TRUE(test::LoadBytes(file, w.Build()));

    const Hardpoints h = ReadHardpoints(file, "ship.3db");
    ASSERT_EQ(h.points.size(), 2u);
    EXPECT_EQ(h.points[0].name, "HpEngine01");
    EXPECT_FALSE(h.points[0].revolute);
    EXPECT_EQ(h.points[0].position[2], 9.0f);
    // Index 4 is the middle of the 3 x 3 matrix: 1 in the identity, and not a value that the two
    // stored floats could have supplied.
    EXPECT_EQ(h.points[0].orientation[4], 1.0f);
    EXPECT_EQ(h.points[1].name, "HpWeapon01");
    EXPECT_TRUE(h.points[1].revolute);
    EXPECT_EQ(h.points[1].axis[1], 1.0f);
    EXPECT_EQ(h.points[1].min, -0.5f);
    EXPECT_EQ(h.points[1].max, 0.5f);
    ASSERT_EQ(h.problems.size(), 1u);
    EXPECT_EQ(h.problems[0], "\\ship.3db\\Hardpoints\\Fixed\\HpEngine01: no usable Orientation");
    // An object the file does not have gives an empty result, not an error.
    EXPECT_TRUE(ReadHardpoints(file, "other.3db").points.empty());
}

} // namespace
} // namespace corvane::model
