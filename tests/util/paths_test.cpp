#include "util/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace corvane {
namespace {

std::string Native(std::string path) // written with '/', as this system separates folders
{
    for (char& c : path)
        if (c == '/')
            c = kPathSeparator;
    return path;
}

TEST(Paths, ExtensionsFollowTheLastDotOfTheLastName)
{
    const struct {
        const char *path, *extension, *replaced;
    } cases[] = {
        {"tex/Hull.tga", ".tga", "tex/Hull.TGA"}, {"my.tex/detail", "", "my.tex/detail.TGA"},
        {"tex/a.b.c", ".c", "tex/a.b.TGA"},       {"tex/.hidden", ".hidden", "tex/.TGA"},
        {"tex/name.", ".", "tex/name.TGA"},       {"noext", "", "noext.TGA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtensionOf(Native(c.path)), c.extension) << c.path;
        EXPECT_EQ(ReplaceExtension(Native(c.path), ".TGA"), Native(c.replaced)) << c.path;
    }
    EXPECT_EQ(JoinPath(Native("a/"), "b"), Native("a//b")); // always inserted
}

TEST(Paths, NamesFromFilesBecomePlainFileNames)
{
    const struct {
        const char *name, *safe;
    } cases[] = {
        {"Hull.tga", "Hull.tga"},
        {"with space-and_more.tga", "with space-and_more.tga"},
        {"..\\..\\evil.tga", "___.._evil.tga"},
        {"../../evil.tga", "___.._evil.tga"},
        {".hidden.tga", "_hidden.tga"},
        {"a.b.tga", "a.b.tga"},
        {"del\x7F\x01.tga", "del__.tga"},
        {"C:\\Windows\\x.tga", "C__Windows_x.tga"},
        {"a<b>c\"d|e?f*g", "a_b_c_d_e_f_g"},
        {"tab\there", "tab_here"},
        {"..", "__"},
        {".", "_"},
        {"CON", "_CON"},
        {"con.tga", "_con.tga"},
        {"Nul .dds", "_Nul .dds"},
        {"COM1.tga", "_COM1.tga"},
        {"lpt9", "_lpt9"},
        {"COM10.tga", "COM10.tga"},
        {"CONSOLE.tga", "CONSOLE.tga"},
        {"\xE9t\xE9.tga", "\xE9t\xE9.tga"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeFileName(c.name), c.safe) << c.name;
}

TEST(Paths, UniqueFileNamesNeverShareAFile)
{
    UniqueFileNames names;
    const struct {
        const char *name, *base;
    } cases[] = {
        {"col/x.tga", "col_x"},
        {"col_x.tga", "col_x~"}, // would share col_x: tagged
        {"COL/X.TGA", "col_x"},  // the same name in other letters: the same file
        {"Col_X.dds", "Col_X~"}, // another extension, same base: tagged
        {"hull", "hull"},
        {"HULL.tga", "HULL~"}, // another name: bases are compared without regard to case
        {"..", "__"},
        {"con.tga", "_con"},
    };
    for (const auto& c : cases) {
        const std::string base = names.BaseFor(c.name);
        const std::string want = c.base;
        if (want.ends_with('~'))
            EXPECT_EQ(base, want + NameTag(c.name)) << c.name;
        else
            EXPECT_EQ(base, want) << c.name;
    }
    // The tag depends on the name alone: another run gives the same names.
    UniqueFileNames again;
    again.BaseFor("col/x.tga");
    EXPECT_EQ(again.BaseFor("col_x.tga"), names.BaseFor("col_x.tga"));
    // A name that is literally another's tagged base gets a tag of its own.
    const std::string tagged = names.BaseFor("col_x.tga");
    EXPECT_EQ(names.BaseFor(tagged + ".tga"), tagged + "~" + NameTag(tagged + ".tga"));
    EXPECT_EQ(NameTag("ABC"), NameTag("abc"));
    EXPECT_NE(NameTag("col/x.tga"), NameTag("col_x.tga"));
}

} // namespace
} // namespace corvane
