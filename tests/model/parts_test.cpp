/*
 * Builds small UTF trees in memory, loads them into a TUTFFile and checks the Compound that
 * ReadCompound makes of them. The first test covers which folders count as parts and how a part's
 * mesh references are found, directly or by level. The next two cover the Fix records under Cons:
 * which parent and placement a part ends up with, and how unknown names and loops of parents are
 * reported. The last covers trees that lack Cmpnd or Cons.
 */
#include "model/parts.h"
#include "support/load.h"
#include "support/mesh_fixtures.h"

#include <gtest/gtest.h>

namespace corvane::model {
namespace {

using test::Bytes;
using test::UtfWriter;

// Only the block and mesh range vary between callers. The vertex and index ranges are fixed, so a
// check for 40 indices shows that the fields after meshCount were read too.
test::MeshRef Ref(uint32_t block, uint16_t startMesh, uint16_t meshCount)
{
    test::MeshRef r;
    r.blockId = block;
    r.startMesh = startMesh;
    r.meshCount = meshCount;
    r.startVertex = 10;
    r.vertexCount = 20;
    r.startIndex = 30;
    r.indexCount = 40;
    return r;
}

// The caller owns the file and passes it in empty. EXPECT is used because gtest's ASSERT macros
// need a function returning void, so a failed load is reported but the read still runs.
Compound Read(const UtfWriter& w, TUTFFile& file)
{
    EXPECT_TRUE(test::LoadBytes(file, w.Build()));
    return ReadCompound(file);
}

TEST(Compound, ListsPartsWithTheirMeshReferences)
{
    UtfWriter w;
    const int cmpnd = w.Folder(0, "Cmpnd");
    const int root = w.Folder(cmpnd, "Root");
    w.Text(root, "Object name", "Root");
    w.Text(root, "File name", "ship.3db");
    const int door = w.Folder(cmpnd, "Part_door");
    w.Text(door, "Object name", "Door");
    w.Text(door, "File name", "door.3db");
    const int anchor = w.Folder(cmpnd, "Part_anchor"); // no file: no meshes, but a part to hang others on
    w.Text(anchor, "Object name", "Anchor");
    w.Text(w.Folder(cmpnd, "Stray"), "File name", "stray.3db"); // no object name: not a part
    w.Folder(cmpnd, "Cons");

    // The folder named by Root's file name holds four levels, one per outcome: a full reference,
    // none at all, one too short, and one stored only in part.
    const int levels = w.Folder(w.Folder(0, "ship.3db"), "MultiLevel");
    w.Data(w.Folder(w.Folder(levels, "Level0"), "VMeshPart"), "VMeshRef", test::BuildMeshRef(Ref(1, 0, 2)));
    w.Folder(levels, "Level1"); // no reference
    // One byte less than the 60 of a full reference, both stored and allocated. The node is still
    // found, but no record comes from it.
    Bytes shortRef = test::BuildMeshRef(Ref(2, 2, 1));
    shortRef.resize(59);
    w.Data(w.Folder(w.Folder(levels, "Level2"), "VMeshPart"), "VMeshRef", shortRef, 59);
    // Cutting at 18 bytes keeps startMesh (4) but loses meshCount, so the 5 written here is read
    // back as 0.
    Bytes storedShort = test::BuildMeshRef(Ref(3, 4, 5));
    storedShort.resize(18); // the rest of the 60 allocated bytes read as zero
    w.Data(w.Folder(w.Folder(levels, "Level3"), "VMeshPart"), "VMeshRef", storedShort, 60);
    w.Data(w.Folder(w.Folder(0, "door.3db"), "VMeshPart"), "VMeshRef", test::BuildMeshRef(Ref(1, 2, 1)));

    TUTFFile file;
    const Compound c = Read(w, file);
    // Root, Part_door and Part_anchor, in folder order. Stray and Cons are left out.
    ASSERT_EQ(c.parts.size(), 3u);
    EXPECT_GE(c.cons, 0);

    const Part& ship = c.parts[0];
    EXPECT_EQ(ship.objectName, "Root");
    EXPECT_EQ(ship.fileName, "ship.3db");
    EXPECT_EQ(ship.node, root);
    ASSERT_TRUE(ship.refs.hasLevels);
    ASSERT_EQ(ship.refs.levels.size(), 4u);
    EXPECT_EQ(ship.refs.levels[0].name, "Level0");
    ASSERT_TRUE(ship.refs.levels[0].ref.record);
    EXPECT_TRUE(ship.refs.levels[0].ref.record->WellSigned());
    EXPECT_EQ(ship.refs.levels[0].ref.record->blockId, 1u);
    EXPECT_EQ(ship.refs.levels[0].ref.record->meshCount, 2);
    EXPECT_EQ(ship.refs.levels[0].ref.record->indexCount, 40);
    // A negative node means the level has no reference; a node without a record, as in Level2,
    // means one is there but could not be read.
    EXPECT_LT(ship.refs.levels[1].ref.node, 0);
    EXPECT_FALSE(ship.refs.levels[1].ref.record);
    EXPECT_GE(ship.refs.levels[2].ref.node, 0);
    EXPECT_FALSE(ship.refs.levels[2].ref.record);
    ASSERT_TRUE(ship.refs.levels[3].ref.record);
    EXPECT_EQ(ship.refs.levels[3].ref.record->startMesh, 4);
    EXPECT_EQ(ship.refs.levels[3].ref.record->meshCount, 0);

    // door.3db has its VMeshPart straight under the file's folder, so the reference lands in
    // direct instead of levels.
    const Part& doorPart = c.parts[1];
    EXPECT_FALSE(doorPart.refs.hasLevels);
    ASSERT_TRUE(doorPart.refs.direct.record);
    EXPECT_EQ(doorPart.refs.direct.record->startMesh, 2);

    EXPECT_EQ(c.parts[2].objectName, "Anchor");
    EXPECT_FALSE(c.parts[2].fileName);
    EXPECT_EQ(c.Find("Anchor"), 2);
    // Lookup by object name is case-sensitive, and -1 means no such part.
    EXPECT_EQ(c.Find("anchor"), -1);
}

TEST(Compound, ConstructRecordsHangPartsOnTheirParents)
{
    UtfWriter w;
    const int cmpnd = w.Folder(0, "Cmpnd");
    for (const char* name : {"Root", "A", "B", "C", "D"})
        w.Text(w.Folder(cmpnd, std::string("Part_") + name), "Object name", name);
    const int cons = w.Folder(cmpnd, "Cons");
    Bytes fix;
    // The records are laid end to end in one Fix node. Their position, counted from 0, is the
    // number used by placement and by the problem texts.
    for (const Bytes& r :
         {test::BuildConstruct("Root", "A", {1, 2, 3}), test::BuildConstruct("A", "B", {4, 5, 6}),
          test::BuildConstruct("Root", "B", {7, 8, 9}), // the last record for B wins
          test::BuildConstruct("Nowhere", "C", {0, 0, 0}), test::BuildConstruct("Root", "Ghost", {0, 0, 0}),
          test::BuildConstruct("D", "D", {0, 0, 0})})
        fix.insert(fix.end(), r.begin(), r.end());
    w.Data(cons, "Fix", fix);

    TUTFFile file;
    const Compound c = Read(w, file);
    ASSERT_EQ(c.parts.size(), 5u);
    // All six records are kept, even those that name unknown parts, so placement can index this
    // list directly.
    ASSERT_EQ(c.constructs.size(), 6u);
    EXPECT_EQ(c.parts[0].parent, -1);
    EXPECT_EQ(c.parts[0].placement, -1);
    EXPECT_EQ(c.parts[1].parent, 0);
    // Record 1 hangs B on A, then record 2 hangs it on Root, so both parent and placement come
    // from record 2.
    EXPECT_EQ(c.parts[2].parent, 0);
    EXPECT_EQ(c.parts[2].placement, 2);
    EXPECT_EQ(c.constructs[2].position, (std::array<float, 3>{7, 8, 9}));
    // An unknown parent leaves C at the root, yet its placement still points at record 3.
    EXPECT_EQ(c.parts[3].parent, -1);
    EXPECT_EQ(c.parts[3].placement, 3);
    EXPECT_EQ(c.parts[4].parent, -1);
    // The two problems with names come first, in record order, and the loop follows. D hanging on
    // itself counts as a loop of one.
    ASSERT_EQ(c.problems.size(), 3u);
    EXPECT_EQ(c.problems[0],
              "Cons\\Fix record 3 hangs part 'C' on 'Nowhere', which the model does not have; "
              "placed at the root");
    EXPECT_EQ(c.problems[1], "Cons\\Fix record 4 places part 'Ghost', which the model does not have; ignored");
    EXPECT_EQ(c.problems[2], "part 'D' hangs on 'D', whose parents lead back to it; placed at the root");
}

// Loops of two and three parts, and a part hanging on a loop: each loop is
// broken at its first part in list order, the rest keep their parents.
TEST(Compound, EachLoopOfParentsIsBrokenAtItsFirstPart)
{
    UtfWriter w;
    const int cmpnd = w.Folder(0, "Cmpnd");
    for (const char* name : {"Root", "T", "C", "A", "B", "E", "F"})
        w.Text(w.Folder(cmpnd, std::string("Part_") + name), "Object name", name);
    Bytes fix;
    // Parents run C to B to A and back to C, and E and F hang on each other. T hangs on C but is
    // not part of the loop.
    for (const Bytes& r : {test::BuildConstruct("C", "T", {}), test::BuildConstruct("C", "A", {}),
                           test::BuildConstruct("A", "B", {}), test::BuildConstruct("B", "C", {}),
                           test::BuildConstruct("E", "F", {}), test::BuildConstruct("F", "E", {})})
        fix.insert(fix.end(), r.begin(), r.end());
    w.Data(w.Folder(cmpnd, "Cons"), "Fix", fix);

    TUTFFile file;
    const Compound c = Read(w, file);
    ASSERT_EQ(c.parts.size(), 7u);
    const int T = 1, C = 2, A = 3, B = 4, E = 5, F = 6;
    // T comes before C in the list, but following its parents never leads back to T, so it is not
    // the one cut loose.
    EXPECT_EQ(c.parts[T].parent, C);
    EXPECT_EQ(c.parts[C].parent, -1); // first of C, A, B
    EXPECT_EQ(c.parts[A].parent, C);
    EXPECT_EQ(c.parts[B].parent, A);
    EXPECT_EQ(c.parts[E].parent, -1); // first of E, F
    EXPECT_EQ(c.parts[F].parent, E);
    // One problem per loop: once C is at the root, A and B reach it without circling.
    ASSERT_EQ(c.problems.size(), 2u);
    EXPECT_EQ(c.problems[0], "part 'C' hangs on 'B', whose parents lead back to it; placed at the root");
    EXPECT_EQ(c.problems[1], "part 'E' hangs on 'F', whose parents lead back to it; placed at the root");
}

TEST(Compound, FileWithoutCompoundOrConstructs)
{
    UtfWriter plain;
    // Any other folder will do here; without Cmpnd the result is an empty part list and -1, not a
    // failure.
    plain.Folder(0, "VMeshLibrary");
    TUTFFile plainFile;
    const Compound none = Read(plain, plainFile);
    EXPECT_EQ(none.cmpnd, -1);
    EXPECT_TRUE(none.parts.empty());

    UtfWriter noCons;
    noCons.Text(noCons.Folder(noCons.Folder(0, "Cmpnd"), "Root"), "Object name", "Root");
    TUTFFile noConsFile;
    const Compound unplaced = Read(noCons, noConsFile);
    EXPECT_EQ(unplaced.cons, -1);
    ASSERT_EQ(unplaced.parts.size(), 1u);
    EXPECT_EQ(unplaced.parts[0].parent, -1);
    // Having no Cons is normal for a model with a single part, so it is not reported.
    EXPECT_TRUE(unplaced.problems.empty());
}

} // namespace
} // namespace corvane::model
