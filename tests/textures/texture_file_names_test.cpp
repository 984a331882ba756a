// Texture file names: a long texture name is cut to fit a file name, and
// never inside a character, so that the name on disk and the names the
// written models give it agree.
#include "textures/store.h"
#include "support/images.h"
#include "support/load.h"
#include "support/utf_writer.h"
#include "util/utf8_names.h"

#include <gtest/gtest.h>

namespace corvane::textures {
namespace {

TEST(TextureFileNames, LongNamesAreCutBetweenCharacters)
{
    for (const std::string character : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
        // The cut falls inside the character, whatever its length.
        const std::string name = std::string(149, 'a') + character + ".tga";
        test::UtfWriter w;
        w.Data(w.Folder(w.Folder(0, "texture library"), name), "MIP0",
               test::BuildTgaChecker(2, 2, {255, 0, 0}, {0, 0, 255}));
        TUTFFile tree;
        ASSERT_TRUE(test::LoadBytes(tree, w.Build()));
        TextureStore store(TextureChoice::Png);
        std::vector<std::string> notes;
        const std::shared_ptr<const EncodedTexture> texture = store.Get("lib.mat", tree, name, notes);
        ASSERT_TRUE(texture) << (notes.empty() ? "" : notes[0]);
        EXPECT_TRUE(IsUtf8(texture->fileName)) << texture->fileName;
        EXPECT_EQ(texture->fileName.substr(0, 149), std::string(149, 'a'));
    }
}

} // namespace
} // namespace corvane::textures
