// corvane tree and info show the names a file holds escaped, as every other
// message does: a name cannot move the cursor, set colours or start a line.
#include "support/corvane_process.h"
#include "support/import_fixtures.h"
#include "support/sample_model.h"
#include "support/temp_dir.h"
#include "support/utf_writer.h"

#include <gtest/gtest.h>

namespace corvane::test {
namespace {

// A name that would clear the screen, return to the line's start and begin
// a line of its own.
const std::string kHostile = "x\x1b[2J\rfake\nline\x9b";

// Whether `output` holds a control character other than the line breaks
// between its lines, or a line starting with "line".
bool HoldsRawControl(const std::string& output)
{
    for (size_t i = 0; i < output.size(); ++i) {
        const unsigned char c = output[i];
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F || c == 0x9B)
            return true;
        if (c == '\n' && output.compare(i + 1, 4, "line") == 0)
            return true;
    }
    return false;
}

TEST(InspectCommands, TreeAndInfoShowNamesEscaped)
{
    TempDir dir;
    UtfWriter tree;
    tree.Text(tree.Folder(0, kHostile), "child" + kHostile, "text");
    WriteFile(dir.File("names.cmp"), tree.Build());
    WriteSample(dir.Path().string());
    WriteFile(dir.File("hostile.mat"),
              BuildLibrary({{kSampleHullMaterial, kHostile + ".tga"}, {kSampleGlassMaterial, kHostile}},
                           {kHostile + ".tga", kHostile}));

    const CorvaneRun treeRun = RunCorvane({"tree", dir.File("names.cmp")}, dir.Path().string());
    EXPECT_EQ(treeRun.exitCode, 0) << treeRun.output;
    EXPECT_FALSE(HoldsRawControl(treeRun.output)) << treeRun.output;
    EXPECT_NE(treeRun.output.find("x\\x1B[2J\\rfake\\nline"), std::string::npos) << treeRun.output;

    const CorvaneRun info =
        RunCorvane({"info", dir.File(kSampleModelName), "--block-index", "0", "--mat", dir.File("hostile.mat")},
                   dir.Path().string());
    EXPECT_FALSE(HoldsRawControl(info.output)) << info.output;
    EXPECT_NE(info.output.find("x\\x1B[2J\\rfake\\nline"), std::string::npos) << info.output;
}

// A command on one file that needs more memory than the system gives ends
// with a message and exit code 1, not an abort.
TEST(InspectCommands, MemoryRefusedEndsWithAMessage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    TempDir dir;
    UtfWriter w;
    w.Data(w.Folder(0, "big"), "data", Bytes(size_t(160) << 20, 0));
    WriteFile(dir.File("big.cmp"), w.Build());
    const std::string command = "prlimit --as=" + std::to_string(size_t(150) << 20) + " " + CORVANE_BIN + " tree '" +
        dir.File("big.cmp") + "' 2>&1 >/dev/null";
    FILE* run = popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string output;
    for (char buffer[256]; fgets(buffer, sizeof buffer, run);)
        output += buffer;
    const int status = pclose(run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << ": " << output;
    EXPECT_NE(output.find("not enough memory"), std::string::npos) << output;
#endif
}

} // namespace
} // namespace corvane::test
