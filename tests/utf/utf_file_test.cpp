#include "support/load.h"
#include "support/temp_dir.h"
#include "support/utf_writer.h"
#include "util/errors.h"
#include "utf/utf_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace corvane {
namespace {

using test::Bytes;
using test::LoadBytes;
using test::UtfWriter;

// \Cmpnd\Root\{Object name, File name}, \Cmpnd\Cons, \VMeshLibrary\a.vms\VMeshData
struct SmallModel {
    UtfWriter w;
    int cmpnd, root, objectName, fileName, cons, library, lod, vmesh;
    SmallModel()
    {
        cmpnd = w.Folder(0, "Cmpnd");
        root = w.Folder(cmpnd, "Root");
        objectName = w.Text(root, "Object name", "Root");
        fileName = w.Text(root, "File name", "ship.3db");
        cons = w.Folder(cmpnd, "Cons");
        library = w.Folder(0, "VMeshLibrary");
        lod = w.Folder(library, "a.vms");
        vmesh = w.Data(lod, "VMeshData", Bytes{1, 2, 3});
    }
};

TEST(UtfFile, FindsNodesByPath)
{
    SmallModel m;
    TUTFFile tree;
    ASSERT_TRUE(LoadBytes(tree, m.w.Build()));
    const struct {
        const char* path;
        int expected;
    } cases[] = {
        {"\\Cmpnd", m.cmpnd},
        {"\\cmpnd", m.cmpnd},
        {"\\CMPND", m.cmpnd},
        {"\\Cmpnd\\", m.cmpnd},
        {"\\\\Cmpnd", m.cmpnd},
        {"\\Cmpnd\\\\Root\\Object name", m.objectName},
        {"\\", 0},
        {"VMeshData", m.vmesh}, // a bare name is looked for among all nodes
        {"vmeshdata", m.vmesh},
        {"Cmpnd\\Root", -1},                   // without a leading backslash it is one name
        {"", -1},                              // no node has an empty name
        {"\\Cmpnd\\Root\\Object name\\x", -1}, // a data node has no children
        {"\\Root", -1},                        // paths start among the root's children
        {"\\Cmpnd\\Nothing", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tree.FindNode(c.path), c.expected) << c.path;

    EXPECT_EQ(tree.NodeAt(m.objectName).FindChild("x"), -1);
    EXPECT_EQ(tree.NodeAt(m.cmpnd).FindChild("cons"), m.cons);
}

TEST(UtfFile, EmptyTreeFindsNothing)
{
    TUTFFile tree;
    EXPECT_EQ(tree.FindNode("\\"), -1);
    EXPECT_EQ(tree.FindNode("\\Cmpnd"), -1);
    EXPECT_EQ(tree.FindNode(""), -1);
}

TEST(UtfFile, NamesFoldOnlyAsciiLetters)
{
    UtfWriter w;
    const int upper = w.Folder(0, "\xC4rger");
    w.Folder(0, "x[y");
    TUTFFile tree;
    ASSERT_TRUE(LoadBytes(tree, w.Build()));
    EXPECT_EQ(tree.FindNode("\\\xC4RGER"), upper);
    EXPECT_EQ(tree.FindNode("\\\xE4rger"), -1);
    EXPECT_EQ(tree.FindNode("\\X{Y"), -1);
}

TEST(UtfFile, NodeFieldsParentsAndData)
{
    UtfWriter w;
    const int a = w.Folder(0, "A");
    const int b = w.Folder(0, "B");
    const int c = w.Data(0, "C", Bytes{'h', 'i', 0, 'x', 'y'}, 8);
    const int b1 = w.Folder(b, "B1");
    const int empty = w.Data(b1, "Empty", Bytes{}, 0);
    TUTFFile tree;
    ASSERT_TRUE(LoadBytes(tree, w.Build()));
    ASSERT_EQ(tree.NodeCount(), 6);

    EXPECT_EQ(tree.NodeAt(0).Name(), "\\");
    for (int child : {a, b, c})
        EXPECT_EQ(tree.NodeAt(child).Parent(), 0);
    EXPECT_EQ(tree.NodeAt(b1).Parent(), b);
    EXPECT_EQ(tree.NodeAt(empty).Parent(), b1);
    EXPECT_EQ(tree.NodeAt(a).NextSibling(), b);
    EXPECT_EQ(tree.NodeAt(b).FirstChild(), b1);

    const TUTFTreeNode data = tree.NodeAt(c);
    EXPECT_TRUE(data.IsLeaf());
    EXPECT_EQ(data.AllocatedSize(), 8u);
    EXPECT_EQ(data.UsedSize(), 5u);
    EXPECT_TRUE(data.HasData());
    EXPECT_EQ(data.Data().size(), 5u);
    EXPECT_EQ(data.Text(), "hi");

    EXPECT_FALSE(tree.NodeAt(empty).HasData()); // allocated size 0: no block
    EXPECT_EQ(tree.NodeAt(empty).Text(), "");
    EXPECT_FALSE(tree.NodeAt(a).HasData());
}

TEST(UtfFile, FlagsDecideDataOrFolder)
{
    // Flags 0x10 and 0 are folders; 0x80 and 0x90 data nodes whose FirstChild
    // is 0 even when their data offset is a multiple of 44.
    const uint32_t flags[] = {0x10, 0x00, 0x80, 0x90};
    for (uint32_t f : flags) {
        UtfWriter w;
        const int n = w.Data(0, "N", Bytes(88, 0), 88);
        w.Data(0, "Other", Bytes(88, 0), 88);
        Bytes file = w.Build();
        const size_t rec = UtfWriter::RecordOffset(file, n);
        test::PatchU32(file, rec + 8, f);
        test::PatchU32(file, rec + 16, (f & 0x80) ? 44 : 0);
        TUTFFile tree;
        ASSERT_TRUE(LoadBytes(tree, file)) << f;
        EXPECT_EQ(tree.NodeAt(n).IsLeaf(), (f & 0x80) != 0) << f;
        EXPECT_EQ(tree.NodeAt(n).FirstChild(), 0) << f;
        // A folder without a child keeps a data block when it has an allocated size.
        EXPECT_TRUE(tree.NodeAt(n).HasData()) << f;
    }
}

TEST(UtfFile, TreeSizeSetsNodeCount)
{
    UtfWriter w;
    w.Folder(0, "A");
    const Bytes file = w.Build();
    const struct {
        uint32_t treeSize;
        bool loads;
        int nodes;
    } cases[] = {{0, true, 0},   {43, true, 0}, {88, true, 2}, {90, true, 2},
                 {131, true, 2}, {44, false, 0}}; // one record: the root's link to A points past the records
    for (const auto& c : cases) {
        Bytes f = file;
        test::PatchU32(f, 12, c.treeSize);
        TUTFFile tree;
        ASSERT_TRUE(LoadBytes(tree, file));
        EXPECT_EQ(LoadBytes(tree, f), c.loads) << c.treeSize;
        EXPECT_EQ(tree.NodeCount(), c.loads ? c.nodes : 2) << c.treeSize;
    }
}

TEST(UtfFile, WrongSignatureOrVersionKeepsTheEarlierTree)
{
    SmallModel m;
    TUTFFile tree;
    ASSERT_TRUE(LoadBytes(tree, m.w.Build()));
    for (const auto& [offset, value] : {std::pair<size_t, uint32_t>{4, 0x100}, {0, 0x20465454}}) {
        Bytes bad = m.w.Build();
        test::PatchU32(bad, offset, value);
        EXPECT_FALSE(LoadBytes(tree, bad));
        EXPECT_EQ(tree.NodeCount(), 9);
        EXPECT_EQ(tree.FindNode("\\Cmpnd\\Root\\File name"), m.fileName);
        EXPECT_EQ(tree.NodeAt(m.fileName).Text(), "ship.3db");
    }
}

TEST(UtfFile, UnreachedRecordsLoadAsStored)
{
    // Real files carry records no folder reaches: empty names, all flags set,
    // links that point backwards or nowhere, names outside the file.
    UtfWriter w;
    const int a = w.Folder(0, "A");
    const int stray1 = w.Folder(a, "stray1");
    const int stray2 = w.Data(a, "stray2", Bytes{1, 2});
    const int stray3 = w.Folder(a, "stray3");
    const int stray4 = w.Folder(a, "stray4");
    Bytes file = w.Build();
    test::PatchU32(file, UtfWriter::RecordOffset(file, a) + 16, 0); // A has no children now
    const size_t r1 = UtfWriter::RecordOffset(file, stray1);
    const size_t r2 = UtfWriter::RecordOffset(file, stray2);
    const size_t r3 = UtfWriter::RecordOffset(file, stray3);
    const size_t r4 = UtfWriter::RecordOffset(file, stray4);
    test::PatchU32(file, r1 + 4, 0);                      // empty name (the table starts with a zero)
    test::PatchU32(file, r1 + 16, uint32_t(stray1) * 44); // a folder that is its own child
    test::PatchU32(file, r2 + 8, 0x08000080);             // a data node with odd flags
    test::PatchU32(file, r2 + 0, 44);                     // sibling link pointing backwards
    test::PatchU32(file, r2 + 24, 999);                   // used size above allocated
    test::PatchU32(file, r3 + 8, 0xFFFFFFFF);             // every flag
    test::PatchU32(file, r3 + 4, 0x7FFFFFFF);             // name outside the file
    test::PatchU32(file, r4 + 16, 9999 * 44);             // child beyond the records

    TUTFFile tree;
    ASSERT_TRUE(LoadBytes(tree, file)) << tree.LastProblem();
    EXPECT_EQ(tree.NodeCount(), 6);
    EXPECT_EQ(tree.NodeAt(stray1).Name(), "");
    EXPECT_EQ(tree.NodeAt(stray1).Parent(), stray1);
    EXPECT_TRUE(tree.NodeAt(stray2).IsLeaf());
    EXPECT_FALSE(tree.NodeAt(stray2).HasData());
    EXPECT_TRUE(tree.NodeAt(stray3).IsLeaf());
    EXPECT_EQ(tree.NodeAt(stray3).Name(), "");
    // Lookups through such records end and stay inside the tree.
    EXPECT_EQ(tree.NodeAt(stray1).FindChild("nothing"), -1);
    EXPECT_EQ(tree.NodeAt(stray4).FindChild("nothing"), -1);
    EXPECT_EQ(tree.FindNode("\\A\\stray1"), -1);
}

TEST(UtfFile, NodeAtOutsideTheTreeIsAListIndexError)
{
    SmallModel m;
    TUTFFile tree;
    ASSERT_TRUE(LoadBytes(tree, m.w.Build()));
    for (int index : {-1, tree.NodeCount()}) {
        try {
            tree.NodeAt(index);
            FAIL() << index;
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(index) + ")");
        }
    }
}

class UtfFileOnDisk : public ::testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(UtfFileOnDisk, OpenFailureKeepsTreeAndReadFailureEmptiesIt)
{
    SmallModel m;
    const std::string good = dir.File("good.cmp");
    test::WriteFile(good, m.w.Build());
    TUTFFile tree;
    ASSERT_TRUE(tree.LoadFromFile(good));

    try {
        tree.LoadFromFile(dir.File("missing.cmp"));
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Could not open UTF File: '" + ErrorText(ENOENT) + "'");
    }
    EXPECT_EQ(tree.NodeCount(), 9);

#ifndef _WIN32
    // A folder opens here but cannot be read.
    try {
        tree.LoadFromFile(dir.Path().string());
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message().rfind("Could not read UTF file: '", 0), 0u) << e.Message();
    }
    EXPECT_EQ(tree.NodeCount(), 0);
#endif
}

TEST_F(UtfFileOnDisk, SaveDataToFile)
{
    UtfWriter w;
    const int five = w.Data(0, "Five", Bytes{1, 2, 3, 4, 5}, 8);
    const int none = w.Data(0, "None", Bytes{}, 8);
    TUTFFile tree;
    ASSERT_TRUE(LoadBytes(tree, w.Build()));

    const std::string out = dir.File("five.bin");
    EXPECT_TRUE(tree.NodeAt(five).SaveDataToFile(out));
    std::ifstream in(out, std::ios::binary);
    const Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, (Bytes{1, 2, 3, 4, 5}));

    // No meaningful bytes: false, and the existing file stays as it was.
    EXPECT_FALSE(tree.NodeAt(none).SaveDataToFile(out));
    EXPECT_EQ(std::filesystem::file_size(out), 5u);

    const std::string unwritable = dir.File("no-such-folder/x.bin");
    try {
        tree.NodeAt(five).SaveDataToFile(unwritable);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file " + unwritable);
    }
}

} // namespace
} // namespace corvane
