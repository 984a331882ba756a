// The container writer's files, read back by the container reader, and the
// layout rules of the game's exporter they follow.
#include "utf/utf_writer.h"

#include "support/load.h"
#include "utf/utf_file.h"
#include "util/byte_reader.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using utf::TreeWriter;

struct Built {
    TreeWriter tree;
    ByteBuffer bytes;
};

// \ A{ x(3 bytes) B{ y(9 bytes) } } C{ z(0 bytes) } D{}
ByteBuffer Sample()
{
    TreeWriter tree;
    const int a = tree.Folder(TreeWriter::kRoot, "A");
    tree.Data(a, "x", {1, 2, 3});
    const int b = tree.Folder(a, "B");
    tree.Data(b, "y", ByteBuffer(9, 7));
    const int c = tree.Folder(TreeWriter::kRoot, "C");
    tree.Data(c, "x", {});
    tree.Folder(TreeWriter::kRoot, "D");
    return tree.Build();
}

TEST(UtfWriter, ReadsBackEveryNodeNameAndData)
{
    TUTFFile file;
    ASSERT_TRUE(test::LoadBytes(file, Sample())) << file.LastProblem();
    const int32_t y = file.FindNode("\\A\\B\\y");
    ASSERT_GE(y, 0);
    EXPECT_EQ(file.NodeAt(y).UsedSize(), 9u);
    EXPECT_EQ(file.NodeAt(y).Data()[8], 7);
    const int32_t x = file.FindNode("\\A\\x");
    ASSERT_GE(x, 0);
    ASSERT_EQ(file.NodeAt(x).Data().size(), 3u);
    EXPECT_EQ(file.NodeAt(x).Data()[2], 3);
    EXPECT_GE(file.FindNode("\\C\\x"), 0);
    const int32_t d = file.FindNode("\\D");
    ASSERT_GE(d, 0);
    EXPECT_EQ(file.NodeAt(d).FirstChild(), 0);
    EXPECT_FALSE(file.NodeAt(d).IsLeaf());
    EXPECT_EQ(file.NodeCount(), 8);
}

TEST(UtfWriter, FollowsTheExportersLayout)
{
    const ByteBuffer f = Sample();
    TUTFFile file;
    ASSERT_TRUE(test::LoadBytes(file, f));
    EXPECT_EQ(ReadLE32(&f[8]), 56u); // tree right after the header
    EXPECT_EQ(ReadLE32(&f[12]), 8u * 44);
    EXPECT_EQ(ReadLE32(&f[24]), 56u + 8 * 44);
    const uint32_t namesUsed = ReadLE32(&f[32]);
    EXPECT_EQ(ReadLE32(&f[28]), (namesUsed + 3) / 4 * 4 + 4);
    EXPECT_EQ(ReadLE32(&f[36]), ReadLE32(&f[24]) + ReadLE32(&f[28]));
    // Records: root; its children A C D; then the last folder pushed (D: none),
    // C's child, then A's children x B, then B's child y.
    std::vector<std::string> order;
    for (int32_t i = 0; i < file.NodeCount(); ++i)
        order.emplace_back(file.NodeAt(i).Name());
    EXPECT_EQ(order, (std::vector<std::string>{"\\", "A", "C", "D", "x", "x", "B", "y"}));
    // Names once each, in first use: "", "\", A, C, D, x, B, y.
    EXPECT_EQ(namesUsed, 1u + 2 + 2 + 2 + 2 + 2 + 2 + 2);
    // Data in record order at max(8, roundup4) bytes: C\x (0 -> 8), A\x (3 -> 8), y (9 -> 12).
    const uint32_t data = ReadLE32(&f[36]);
    EXPECT_EQ(f.size(), data + 8u + 8 + 12);
    EXPECT_EQ(file.NodeAt(5).AllocatedSize(), 8u);
    EXPECT_EQ(file.NodeAt(7).AllocatedSize(), 12u);
}

TEST(UtfWriter, RefusesDataAsAParent)
{
    TreeWriter tree;
    const int leaf = tree.Data(TreeWriter::kRoot, "v", {1});
    EXPECT_THROW(tree.Folder(leaf, "w"), std::invalid_argument);
    EXPECT_EQ(tree.FolderOf(TreeWriter::kRoot, "F"), tree.FolderOf(TreeWriter::kRoot, "F"));
}

} // namespace
} // namespace corvane
