/*
 * Checks what opening a file through an import session leaves behind: the outcome, the loaded
 * tree, the level list, the selected level, the mesh block and the step the panels show. Test
 * containers are built in memory and written to disk, then opened with session.Open, and the
 * session is inspected through its accessors. Most tests open a good single-level model first, so
 * that the next open shows which parts of the old state survive. How much survives depends on how
 * far the open gets: an unreadable file changes nothing, while a readable one replaces the tree
 * and level list even if the open then fails.
 */
#include "import/open_model.h"
#include "import/step_states.h"
#include "support/import_fixtures.h"
#include "support/importer_test.h"
#include "util/crc.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane {
namespace {

using test::Bytes;
using test::UtfWriter;
using Kind = ModelOpenOutcome::Kind;

// Material ids are checksums of the material names, which is how a mesh in a block is matched to a
// material defined by name in a library.
const uint32_t kHull = generate_crc("hull");
const uint32_t kGlass = generate_crc("glass");

// A model whose one level, "only.vms", is used by one part, and which
// defines the hull material itself.
Bytes SingleLevelModel()
{
    UtfWriter w;
    // Two material ids give a block of two meshes, which is why the part below refers to two.
    w.Data(w.Folder(w.Folder(0, "VMeshLibrary"), "only.vms"), "VMeshData", test::TriangleBlock({kHull, kGlass}));
    test::MeshRef ref;
    // A part is tied to its level by the checksum of the level's folder name, so this string must
    // stay the same as the folder name above.
    ref.blockId = generate_crc("only.vms");
    ref.meshCount = 2;
    test::AddParts(w, {{"Body", "body.3db", {ref}}});
    // Glass is left undefined on purpose: one of two materials stays unresolved, which keeps the
    // session at the library step after opening.
    test::AddMaterialLibrary(w, {{"hull", {}}}, {});
    return w.Build();
}

using OpenModelTest = test::ImporterTest;

TEST_F(OpenModelTest, TheOnlyLevelIsResolvedAtOnce)
{
    const std::string path = Write("single.cmp", SingleLevelModel());
    const ModelOpenOutcome outcome = session.Open(path);
    EXPECT_EQ(outcome.kind, Kind::Opened);
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(session.ModelFileName(), path);
    ASSERT_EQ(session.Levels().size(), 1u);
    EXPECT_EQ(session.Levels()[0].text, "only.vms");
    // A level takes its text from the folder, but its value is the index of the VMeshData node
    // inside that folder.
    EXPECT_EQ(session.File().NodeAt(session.Levels()[0].value).Name(), "VMeshData");
    EXPECT_EQ(session.SelectedLevel(), 0);
    EXPECT_TRUE(session.Block().HasGeometry());
    ASSERT_EQ(session.Block().Groups.Count(), 1);
    EXPECT_EQ(session.Block().Groups.Items(0).Name, "Body");
    ASSERT_EQ(session.MaterialItems().size(), 2u);
    EXPECT_EQ(session.Block().Materials.FoundCount(), 1); // hull, from the model file itself
    // Steps count from 0, so 2 is the third step. It is current because a block is loaded while
    // glass is still missing.
    EXPECT_EQ(DecideSteps(session).CurrentStep(), 2);
}

TEST_F(OpenModelTest, SeveralLevelsAreListedAndThePreviousLevelStays)
{
    ASSERT_EQ(session.Open(Write("single.cmp", SingleLevelModel())).kind, Kind::Opened);

    UtfWriter w;
    const int library = w.Folder(0, "VMeshLibrary");
    const int zeta = w.Data(w.Folder(library, "zeta.vms"), "VMeshData", test::TriangleBlock({kHull}));
    // The data node is found whatever the case of its name.
    const int alpha = w.Data(w.Folder(library, "Alpha.vms"), "vmeshdata", test::TriangleBlock({kHull}));
    const int alpha2 = w.Data(w.Folder(library, "Alpha.vms"), "VMeshData", test::TriangleBlock({kHull}));
    const std::string second = Write("second.cmp", w.Build());
    EXPECT_EQ(session.Open(second).kind, Kind::Opened);

    EXPECT_EQ(session.ModelFileName(), second);
    ASSERT_EQ(session.Levels().size(), 3u);
    // The list is sorted by name, so zeta moves to the end although it was written first. The two
    // levels with the same name both stay, in file order, and differ only in their node.
    const std::pair<std::string, int> expected[] = {{"Alpha.vms", alpha}, {"Alpha.vms", alpha2}, {"zeta.vms", zeta}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(session.Levels()[i].text, expected[i].first);
        EXPECT_EQ(session.Levels()[i].value, expected[i].second);
    }
    EXPECT_EQ(session.SelectedLevel(), -1);
    // The first file's level is what the mesh data model still holds.
    EXPECT_EQ(session.Block().Groups.Count(), 1);
    EXPECT_EQ(session.MaterialItems().size(), 2u);
    // The step follows from the block still held, not from the selection: that block has geometry
    // and one missing material.
    EXPECT_EQ(DecideSteps(session).CurrentStep(), 2);
}

TEST_F(OpenModelTest, FilesThatCannotBeOpenedChangeNothing)
{
    const std::string first = Write("single.cmp", SingleLevelModel());
    ASSERT_EQ(session.Open(first).kind, Kind::Opened);
    // The node count serves as a fingerprint of the tree, to show below that a failed open did not
    // replace it.
    const int32_t nodes = session.File().NodeCount();

    std::filesystem::create_directory(dir.Path() / "folder.cmp");
    const struct {
        std::string path;
        Kind kind;
        std::string message;
    } cases[] = {
        {Write("text.cmp", Bytes{'h', 'e', 'l', 'l', 'o'}), Kind::Failed,
         "EFOpenError - Could not open model:\nFile does not appear to be a Freelancer CMP model in UTF format."},
        {Write("empty.cmp", Bytes{}), Kind::Failed,
         "EFOpenError - Could not open model:\nFile does not appear to be a Freelancer CMP model in UTF format."},
        {dir.File("folder.cmp"), Kind::NoFile, ""},
        {dir.File("missing.cmp"), Kind::NoFile, ""},
    };
    // The cases share one session, so each also runs after the failures before it.
    for (const auto& c : cases) {
        const ModelOpenOutcome outcome = session.Open(c.path);
        EXPECT_EQ(outcome.kind, c.kind) << c.path;
        EXPECT_EQ(outcome.message, c.message) << c.path;
        EXPECT_EQ(session.ModelFileName(), first) << c.path;
        EXPECT_EQ(session.File().NodeCount(), nodes) << c.path;
        ASSERT_EQ(session.Levels().size(), 1u) << c.path;
        EXPECT_EQ(session.SelectedLevel(), 0) << c.path;
        EXPECT_TRUE(session.Block().HasGeometry()) << c.path;
    }
}

TEST_F(OpenModelTest, ContainerWithoutMeshDataIsOpenWithAnEmptyList)
{
    ASSERT_EQ(session.Open(Write("single.cmp", SingleLevelModel())).kind, Kind::Opened);
    const std::string library = Write("library.mat", test::BuildLibrary({{"hull", {}}}));

    const ModelOpenOutcome outcome = session.Open(library);
    EXPECT_EQ(outcome.kind, Kind::Failed);
    EXPECT_EQ(outcome.message,
              "Exception - Could not open model:\n"
              "Freelancer UTF file contains no VMeshData nodes - no models present in file");
    // Here the file could be read, so the name and the tree are already the new ones when the
    // search for levels fails.
    EXPECT_EQ(session.ModelFileName(), library);
    EXPECT_GT(session.File().FindNode("\\material library"), 0);
    EXPECT_TRUE(session.Levels().empty());
    EXPECT_EQ(session.SelectedLevel(), -1);
    EXPECT_TRUE(session.Block().HasGeometry()); // the mesh data model is not touched
    // Without levels the first step is current, even though the old block still has geometry.
    EXPECT_EQ(DecideSteps(session).CurrentStep(), 0);
}

TEST_F(OpenModelTest, FailureWhileResolvingTheOnlyLevelKeepsItSelected)
{
    UtfWriter w;
    w.Data(w.Folder(w.Folder(0, "VMeshLibrary"), "only.vms"), "VMeshData", test::TriangleBlock({kHull}));
    test::MeshRef bad;
    // A wrong size word makes the reference invalid. The error is raised while the level is being
    // resolved, after the tree and the level list are in place.
    bad.refSize = 64;
    test::AddParts(w, {{"Body", "body.3db", {bad}}});
    const std::string path = Write("bad.cmp", w.Build());

    const ModelOpenOutcome outcome = session.Open(path);
    EXPECT_EQ(outcome.kind, Kind::Failed);
    EXPECT_EQ(outcome.message,
              "Exception - Could not open model:\nError:  VMeshRef data has wrong signature.  "
              "The model .cmp file\r\nmay have corrupted data in it.");
    EXPECT_EQ(session.ModelFileName(), path);
    EXPECT_EQ(session.SelectedLevel(), 0);
    EXPECT_TRUE(session.Block().HasGeometry());
    // The material list was filled from the block before the parts were read, so the failure does
    // not cost it.
    EXPECT_EQ(session.MaterialItems().size(), 1u);
    ASSERT_EQ(session.Block().Groups.Count(), 1); // no part could be grouped: one group over the block
    EXPECT_EQ(session.Block().Groups.Items(0).Name, "Root");
    EXPECT_EQ(DecideSteps(session).CurrentStep(), 2);
}

} // namespace
} // namespace corvane
