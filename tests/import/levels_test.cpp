/*
 * Checks how the levels of detail are listed from a model's tree. Each test builds a container in
 * memory, loads it and compares the listed names, and in the first test the node indices that the
 * writer handed out while building.
 */
#include "import/levels.h"
#include "support/load.h"
#include "support/sample_model.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::Bytes;
using test::UtfWriter;

TEST(Levels, OnePerVMeshDataNodeSortedWithoutRegardToCase)
{
    UtfWriter w;
    const int lib = w.Folder(0, "VMeshLibrary");
    const int zeta = w.Data(w.Folder(lib, "zeta.vms"), "VMeshData", Bytes{0});
    const int alpha = w.Data(w.Folder(lib, "Alpha.vms"), "vmeshdata", Bytes{0});
    const int beta1 = w.Data(w.Folder(lib, "beta"), "VMeshData", Bytes{0});
    const int beta2 = w.Folder(w.Folder(lib, "BETA"), "VMESHDATA"); // a folder counts too
    const int top = w.Data(0, "VMeshData", Bytes{0});               // listed under the root's name
    TUTFFile tree;
    ASSERT_TRUE(test::LoadBytes(tree, w.Build()));
    const auto levels = ListLevelsOfDetail(tree);
    ASSERT_EQ(levels.size(), 5u);
    // Plain byte order would put "BETA" before "beta"; here the two tie and stand in the order
    // they were written. The backslash comes first only if letters compare as lower case, since
    // its code lies between 'Z' and 'a'.
    const std::pair<std::string, int> expected[] = {
        {"\\", top}, {"Alpha.vms", alpha}, {"beta", beta1}, {"BETA", beta2}, {"zeta.vms", zeta}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(levels[i].name, expected[i].first) << i;
        EXPECT_EQ(levels[i].node, expected[i].second) << i;
    }
}

TEST(Levels, SampleModelHasTwo)
{
    TUTFFile tree;
    ASSERT_TRUE(test::LoadBytes(tree, test::BuildSampleModel()));
    const auto levels = ListLevelsOfDetail(tree);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].name, "corvane_sample_lod0.vms");
    EXPECT_EQ(levels[1].name, "corvane_sample_lod1.vms");
}

} // namespace
} // namespace corvane
