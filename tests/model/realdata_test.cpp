// The game's own files, when the shared folder of real data is present:
// every container loads, and every mesh block parses in full.
#include "import/levels.h"
#include "support/real_data.h"
#include "utf/utf_file.h"
#include "vmesh/vmesh.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane {
namespace {

TEST(RealData, EveryFileLoadsAndEveryBlockParses)
{
    REQUIRE_REAL_DATA();
    const auto files = test::RealFiles({".cmp", ".3db", ".mat"});
    ASSERT_FALSE(files.empty()) << "no model or library files at " << test::RealDataFolder();
    int blocks = 0;
    for (const auto& path : files) {
        TUTFFile tree;
        ASSERT_TRUE(tree.LoadFromFile(path.string())) << path << ": " << tree.LastProblem();
        EXPECT_GT(tree.NodeCount(), 1) << path;
        for (const LevelOfDetail& level : ListLevelsOfDetail(tree)) {
            const TUTFTreeNode node = tree.NodeAt(level.node);
            TBufferStream stream = StreamOverNodeData(node);
            TVMesh mesh;
            ASSERT_NO_THROW(EXPECT_TRUE(mesh.LoadFromStream(stream, false))) << path << " " << level.name;
            EXPECT_TRUE(mesh.HasGeometry()) << path << " " << level.name;
            // The whole block is used: no bytes left over beyond padding.
            EXPECT_LE(node.UsedSize() - stream.Position(), 3) << path << " " << level.name;
            for (const TMesh& m : mesh.Meshes)
                EXPECT_LE(m.FirstTriangle() + m.TriangleCount(), mesh.Triangles.Count()) << path;
            ++blocks;
        }
    }
    EXPECT_GT(blocks, 20);
}

} // namespace
} // namespace corvane
