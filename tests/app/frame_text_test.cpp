/*
 * Pins down the exact strings built for paths, the application title and the texture report. The
 * inputs are literals, so no file or window is needed.
 */
#include "app/frame_text.h"

#include <gtest/gtest.h>

#include <cctype>

namespace corvane {
namespace {

TEST(FrameText, ModuleFolderAndHelpFile)
{
    const struct {
        const char* module;
        const char* folder;
        const char* help;
    } cases[] = {
        {"C:\\Program Files\\MilkShape 3D 1.8.4\\msCorvane.dll", "C:\\Program Files\\MilkShape 3D 1.8.4",
         "C:\\Program Files\\MilkShape 3D 1.8.4\\msCorvane.hlp"},
        {"C:\\msCorvane.dll", "C:\\", "C:\\\\msCorvane.hlp"}, // the root keeps its backslash
        {"", "", "\\msCorvane.hlp"},                          // no file name obtainable
        {"\\\\server\\share\\msCorvane.dll", "\\\\server\\share", "\\\\server\\share\\msCorvane.hlp"},
        {"C:\\my.plugins\\msCorvane", "C:\\my.plugins", "C:\\my.plugins\\msCorvane.hlp"},
    };
    // The help path is the folder plus a backslash and the file name, hence the doubled backslash
    // at the root. The module streamed into the message tells which row failed.
    for (const auto& c : cases) {
        EXPECT_EQ(ModuleFolderOf(c.module), c.folder) << c.module;
        EXPECT_EQ(HelpFileIn(ModuleFolderOf(c.module)), c.help) << c.module;
    }
}

char AsciiLower(char c)
{
    // A negative char passed to tolower is undefined behaviour, hence the cast.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

TEST(FrameText, ApplicationTitleIsTheProgramNameUpToItsFirstDot)
{
    // The first character stays as it is and the rest are lowered, so MS3D gives "Ms3d". The next
    // case shows that the cut is at the first dot, not the last.
    EXPECT_EQ(ApplicationTitleOf("C:\\Program Files\\MilkShape 3D\\MS3D.EXE", AsciiLower), "Ms3d");
    EXPECT_EQ(ApplicationTitleOf("C:\\tools\\corvane-host.v2.exe", AsciiLower), "corvane-host");
    EXPECT_EQ(ApplicationTitleOf("Host", AsciiLower), "Host");
    EXPECT_EQ(ApplicationTitleOf("", AsciiLower), "");
}

TEST(FrameText, TextureProblemsInOneMessage)
{
    EXPECT_EQ(TextureProblemsText({}), "");
    EXPECT_EQ(TextureProblemsText({"hull: could not be loaded"}),
              "The model was imported, but 1 texture could not be extracted:\n\nhull: could not be loaded");
    // Three problems fill a limit of 3 exactly, so all are listed; a fourth would turn the last
    // line into a count.
    EXPECT_EQ(TextureProblemsText({"a: x", "b: y", "c: z"}, 3),
              "The model was imported, but 3 textures could not be extracted:\n\na: x\nb: y\nc: z");
    // A long list stays within the lines given, the last saying how many more.
    EXPECT_EQ(TextureProblemsText({"a: x", "b: y", "c: z", "d: w"}, 3),
              "The model was imported, but 4 textures could not be extracted:\n\na: x\nb: y\n... and 2 more");
}

} // namespace
} // namespace corvane
