/*
 * Checks on fixed paths how a module's path yields its folder and help file, and how a program's
 * path yields a title. The folder result feeds the help file call, so a wrong folder shows up in
 * both expectations.
 */
#include "plugin/frame_text.h"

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
    for (const auto& c : cases) {
        EXPECT_EQ(ModuleFolderOf(c.module), c.folder) << c.module;
        EXPECT_EQ(HelpFileIn(ModuleFolderOf(c.module)), c.help) << c.module;
    }
}

// std::tolower is undefined for negative values other than EOF, so a byte over 127 held in a
// signed char must become unsigned first.
char AsciiLower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

TEST(FrameText, ApplicationTitleIsTheProgramNameUpToItsFirstDot)
{
    // MS3D gives Ms3d, its first letter kept; corvane-host below gets no capital.
    EXPECT_EQ(ApplicationTitleOf("C:\\Program Files\\MilkShape 3D\\MS3D.EXE", AsciiLower), "Ms3d");
    EXPECT_EQ(ApplicationTitleOf("C:\\tools\\corvane-host.v2.exe", AsciiLower), "corvane-host");
    EXPECT_EQ(ApplicationTitleOf("Host", AsciiLower), "Host");
    EXPECT_EQ(ApplicationTitleOf("", AsciiLower), "");
}

} // namespace
} // namespace corvane
