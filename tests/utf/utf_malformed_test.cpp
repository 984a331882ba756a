// Files that break the container's limits: each must load as false, leave
// the earlier tree in place and say what is wrong.
#include "support/load.h"
#include "support/sample_model.h"
#include "support/utf_writer.h"
#include "utf/utf_file.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using test::Bytes;
using test::PatchU32;
using test::UtfWriter;

// Root -> A -> {B, C(data)}, D
struct Fixture {
    UtfWriter w;
    int a, b, c, d;
    Fixture()
    {
        a = w.Folder(0, "A");
        b = w.Folder(a, "B");
        c = w.Data(a, "C", Bytes{1, 2, 3, 4});
        d = w.Folder(0, "D");
    }
    size_t Rec(const Bytes& f, int i) const { return UtfWriter::RecordOffset(f, i); }
};

TEST(UtfMalformed, EveryBrokenLimitLoadsAsFalseAndKeepsTheTree)
{
    Fixture fx;
    const struct {
        const char* what;
        std::function<void(Bytes&)> breakIt;
        const char* problemMentions;
    } cases[] = {
        {"header cut short", [](Bytes& f) { f.resize(20); }, "header"},
        {"node block past the end", [](Bytes& f) { PatchU32(f, 12, 1000 * 44); }, "node block"},
        {"node block offset past the end", [](Bytes& f) { PatchU32(f, 8, 0xFFFFFFF0); }, "node block"},
        {"name outside the file", [&](Bytes& f) { PatchU32(f, fx.Rec(f, fx.b) + 4, 0x7FFFFFF0); }, "name"},
        {"name table offset wraps", [](Bytes& f) { PatchU32(f, 24, 0xFFFFFFFF); }, "name"},
        {"name without a terminating zero",
         [](Bytes& f) {
             // The last node's name runs into a data area that holds no zero
             // byte and ends the file.
             const uint32_t names = UtfWriter::NamesOffset(f);
             f.resize(f.size() + 1000, 'x');
             PatchU32(f, UtfWriter::RecordOffset(f, 4) + 4, static_cast<uint32_t>(f.size() - 600 - names));
         },
         "terminating zero"},
        {"data outside the file", [&](Bytes& f) { PatchU32(f, fx.Rec(f, fx.c) + 16, 0x7FFFFFF0); }, "data bytes"},
        {"data offset plus size wraps", [&](Bytes& f) { PatchU32(f, 36, 0xFFFFFFFE); }, "data bytes"},
        {"used size above allocated", [&](Bytes& f) { PatchU32(f, fx.Rec(f, fx.c) + 24, 5); }, "exceeds"},
        {"child link beyond the records", [&](Bytes& f) { PatchU32(f, fx.Rec(f, fx.d) + 16, 50 * 44); }, "beyond"},
        {"sibling link beyond the records", [&](Bytes& f) { PatchU32(f, fx.Rec(f, fx.d), 50 * 44); }, "beyond"},
        {"sibling loop", [&](Bytes& f) { PatchU32(f, fx.Rec(f, fx.c), uint32_t(fx.b) * 44); }, "already reached"},
        {"node its own sibling", [&](Bytes& f) { PatchU32(f, fx.Rec(f, fx.d), uint32_t(fx.d) * 44); },
         "already reached"},
        {"child is an ancestor", [&](Bytes& f) { PatchU32(f, fx.Rec(f, fx.b) + 16, uint32_t(fx.a) * 44); },
         "already reached"},
        {"shared node", [&](Bytes& f) { PatchU32(f, fx.Rec(f, fx.d) + 16, uint32_t(fx.b) * 44); }, "already reached"},
    };

    for (const auto& c : cases) {
        TUTFFile tree;
        ASSERT_TRUE(test::LoadBytes(tree, fx.w.Build()));
        Bytes file = fx.w.Build();
        c.breakIt(file);
        EXPECT_FALSE(test::LoadBytes(tree, file)) << c.what;
        EXPECT_EQ(tree.NodeCount(), 5) << c.what;
        EXPECT_EQ(tree.FindNode("\\A\\C"), fx.c) << c.what;
        EXPECT_NE(tree.LastProblem().find(c.problemMentions), std::string::npos)
            << c.what << ": " << tree.LastProblem();
    }
}

TEST(UtfMalformed, EveryPrefixOfARealisticFileIsSafe)
{
    // Each prefix either loads (it still holds every byte the root reaches)
    // or is refused; it must never read outside the buffer.
    const Bytes file = test::BuildSampleModel();
    int loaded = 0;
    for (size_t n = 0; n <= file.size(); ++n) {
        TUTFFile tree;
        const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        if (test::LoadBytes(tree, prefix))
            ++loaded;
        else
            EXPECT_FALSE(tree.LastProblem().empty());
    }
    EXPECT_GE(loaded, 1); // at least the whole file
}

TEST(UtfMalformed, ManyNamesSharingOneLongRunStayLinear)
{
    // 20,000 nodes whose names all start inside one run of a million bytes
    // without a zero: the ends are found in one sweep, not one scan each.
    UtfWriter w;
    for (int i = 0; i < 20000; ++i)
        w.Folder(0, "n");
    Bytes file = w.Build();
    const uint32_t names = UtfWriter::NamesOffset(file);
    const size_t runAt = file.size();
    file.resize(runAt + 1000000, 'a');
    file.push_back(0);
    for (int i = 1; i <= 20000; ++i)
        PatchU32(file, UtfWriter::RecordOffset(file, i) + 4, static_cast<uint32_t>(runAt - names + i));
    TUTFFile tree;
    ASSERT_TRUE(test::LoadBytes(tree, file)) << tree.LastProblem();
    EXPECT_EQ(tree.NodeAt(1).Name().size(), 1000000u - 1);
    EXPECT_EQ(tree.NodeAt(20000).Name().size(), 1000000u - 20000);
}

} // namespace
} // namespace corvane
