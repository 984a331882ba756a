/*
 * Checks that the material library is listed in file order, with an identifier made from each name
 * and the texture node's own spelling of the texture name.
 */
#include "model/material_library.h"
#include "support/import_fixtures.h"
#include "support/load.h"
#include "util/crc.h"

#include <gtest/gtest.h>

namespace corvane::model {
namespace {

TEST(MaterialLibrary, EntriesNameTheirTextureAsTheTextureNodeSpellsIt)
{
    TUTFFile file;
    ASSERT_TRUE(test::LoadBytes(file,
                                   test::BuildLibrary({{"Hull_Red", "hull.tga"},
                                                          {"NoTexture", std::nullopt},
                                                          {"EmptyName", ""},
                                                          {"Missing", "absent.tga"},
                                                          {"hull_red", "hull.tga"}},
                                                         {"Hull.TGA"})));
    const std::vector<MaterialEntry> entries = ReadMaterialLibrary(file);
    // "hull.tga" matches the node "Hull.TGA" without letter case and takes its spelling. No
    // texture name, an empty one and one with no such node all end as an empty string, so callers
    // cannot tell them apart here.
    struct Want {
        const char* name;
        const char* texture;
    } want[] = {
        {"Hull_Red", "Hull.TGA"}, {"NoTexture", ""}, {"EmptyName", ""}, {"Missing", ""}, {"hull_red", "Hull.TGA"}};
    ASSERT_EQ(entries.size(), std::size(want));
    // Entries are compared by position: "Hull_Red" and "hull_red" share an identifier, so a lookup
    // by id could not separate them.
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(entries[i].name, want[i].name);
        EXPECT_EQ(entries[i].id, generate_crc(want[i].name));
        EXPECT_EQ(entries[i].textureName, want[i].texture);
        EXPECT_EQ(std::string(file.NodeAt(entries[i].node).Name()), want[i].name);
    }
    EXPECT_EQ(entries[0].id, entries[4].id); // names differing in case share their identifier
}

TEST(MaterialLibrary, FileWithoutMaterialLibraryHasNoEntries)
{
    // A texture library alone is a valid file; the result is empty, not an error.
    test::UtfWriter w;
    w.Folder(0, "texture library");
    TUTFFile file;
    ASSERT_TRUE(test::LoadBytes(file, w.Build()));
    EXPECT_TRUE(ReadMaterialLibrary(file).empty());
}

} // namespace
} // namespace corvane::model
