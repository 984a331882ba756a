/*
 * Puts DDS and Targa images through two kinds of check: a yes or no on whether the header fits the
 * data, and ImageProblem, whose empty string means admitted and whose text otherwise gives the
 * reason. The images are built in memory, and the header tests change a copy of a good file, so a
 * refusal can be traced to the change. The last test walks the texture nodes of real files and
 * prints a count of each kind found.
 */
#include "image/image_check.h"
#include "support/crafted_images.h"
#include "support/load.h"
#include "support/real_data.h"
#include "support/texture_fixtures.h"
#include "utf/utf_file.h"
#include "util/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>

namespace corvane {
namespace {

using test::Bytes;
using test::PatchU32;

bool Dds(const Bytes& b)
{
    return DdsFitsItsData(b);
}
bool Tga(const Bytes& b)
{
    return TargaFitsItsData(b);
}

// Low byte first, as Targa stores its 16-bit fields: 2000 (0x07D0) becomes D0 07. Both bytes must
// already exist, since nothing here grows the vector.
void PatchU16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

TEST(ImageCheck, WellFormedFilesPass)
{
    using test::DdsKind;
    for (const DdsKind kind : {DdsKind::Dxt1, DdsKind::Dxt5, DdsKind::Bgra32})
        EXPECT_TRUE(Dds(test::BuildDdsQuadrants(kind, 32))) << static_cast<int>(kind);
    EXPECT_TRUE(Tga(test::BuildTgaQuadrants(false, 16)));
    EXPECT_TRUE(Tga(test::BuildTgaQuadrants(true, 16)));
    // Three bytes are no bitmap, yet the answer is true: for this extension a pass says nothing
    // about the content.
    EXPECT_TRUE(ImageFitsItsData(".bmp", Bytes{1, 2, 3})); // not checked here
}

TEST(ImageCheck, DdsHeadersThatLieAreRejected)
{
    // DXT1 takes 8 bytes per 4x4 block, so the levels from 32 down to 1 need 512, 128, 32, 8, 8
    // and 8 bytes, 696 after the 128-byte header. No byte is spare, which is why removing a single
    // one must fail.
    const Bytes good = test::BuildDdsQuadrants(test::DdsKind::Dxt1, 32); // 6 mip levels
    // Offsets count from the start of the file, magic included. Height 64 doubles the top level to
    // 1024 bytes, more than the 696 present; a linear size of 256 is half of the 512 needed; and a
    // side of 32 allows six levels, not seven.
    const struct {
        const char* what;
        std::function<void(Bytes&)> change;
    } cases[] = {
        {"cut inside the header", [](Bytes& b) { b.resize(100); }},
        {"cut inside the mip chain", [](Bytes& b) { b.pop_back(); }},
        {"wrong magic", [](Bytes& b) { b[0] = 'X'; }},
        {"header size", [](Bytes& b) { PatchU32(b, 4, 128); }},
        {"pixel format size", [](Bytes& b) { PatchU32(b, 76, 24); }},
        {"width 0", [](Bytes& b) { PatchU32(b, 16, 0); }},
        {"height over the cap", [](Bytes& b) { PatchU32(b, 12, kMaxImageSide + 1); }},
        {"larger than the data", [](Bytes& b) { PatchU32(b, 12, 64); }},
        {"volume deeper than the data", [](Bytes& b) { PatchU32(b, 24, 2); }},
        {"linear size below the top level", [](Bytes& b) { PatchU32(b, 20, 256); }},
        {"more mips than halvings", [](Bytes& b) { PatchU32(b, 28, 7); }},
        {"unknown four-character code", [](Bytes& b) { PatchU32(b, 84, 0x31424742); }},
        {"uncompressed with an odd bit count", [](Bytes& b) { PatchU32(b, 80, 0x40), PatchU32(b, 88, 12); }},
        {"a cube map with one face of data", [](Bytes& b) { PatchU32(b, 112, 0x200 | 0xFC00); }},
        {"compressed data stated by pitch",
         [](Bytes& b) { PatchU32(b, 8, (test::GetU32(b, 8) & ~0x80000u) | 0x8); }},
    };
    // If the unchanged file failed too, every rejection below would pass without proving anything.
    ASSERT_TRUE(Dds(good));
    for (const auto& c : cases) {
        // A new copy for each case keeps one change from carrying over into the next.
        Bytes bad = good;
        c.change(bad);
        EXPECT_FALSE(Dds(bad)) << c.what;
    }
    // A stated linear size above the top level is read as such and must fit.
    Bytes larger = good;
    // The top level is now stated as 520 bytes. With the 184 of the five smaller levels that makes
    // 704, eight too many for the file; with a single level, as set below, 520 fits into 696.
    PatchU32(larger, 20, 512 + 8);
    EXPECT_FALSE(Dds(larger));
    PatchU32(larger, 28, 1);
    EXPECT_TRUE(Dds(larger));
}

TEST(ImageCheck, TargaHeadersThatLieAreRejected)
{
    const Bytes mapped = test::BuildTgaQuadrants(true, 16);
    const Bytes trueColour = test::BuildTgaQuadrants(false, 16);
    const struct {
        const char* what;
        // A reference, so both base images must outlive the table; each case copies its base
        // before changing it.
        const Bytes& base;
        std::function<void(Bytes&)> change;
    } cases[] = {
        {"cut inside the header", trueColour, [](Bytes& b) { b.resize(17); }},
        {"cut inside the pixels", trueColour, [](Bytes& b) { b.pop_back(); }},
        {"unknown image type", trueColour, [](Bytes& b) { b[2] = 4; }},
        {"no image data", trueColour, [](Bytes& b) { b[2] = 0; }},
        {"width 0", trueColour, [](Bytes& b) { PatchU16(b, 12, 0); }},
        {"height over the cap", trueColour, [](Bytes& b) { PatchU16(b, 14, kMaxImageSide + 1); }},
        {"pixel size", trueColour, [](Bytes& b) { b[16] = 12; }},
        {"image id past the end", trueColour, [](Bytes& b) { b[0] = 255; }},
        {"colour map past the end", mapped, [](Bytes& b) { PatchU16(b, 5, 2000); }},
        {"index outside the colour map", mapped,
         [](Bytes& b) { PatchU16(b, 5, 200), b.erase(b.begin() + 18 + 600, b.begin() + 18 + 768), b.back() = 250; }},
        {"colour-mapped without a map", mapped, [](Bytes& b) { b[1] = 0; }},
        {"map entry size", mapped, [](Bytes& b) { b[7] = 8; }},
    };
    // In the case of an index outside the map, the map shrinks from 256 to 200 entries of 3 bytes,
    // and the 168 bytes left over are erased so that the pixels still follow it directly. The last
    // pixel then asks for entry 250. Without the erase, leftover map bytes would be read as
    // pixels.
    for (const auto& c : cases) {
        Bytes bad = c.base;
        c.change(bad);
        EXPECT_FALSE(Tga(bad)) << c.what;
    }
}

TEST(ImageCheck, AdmitsEveryKindGameTexturesUse)
{
    for (const test::NamedImage& image : test::AdmittedImageKinds())
        EXPECT_EQ(ImageProblem(image.extension, image.file), "") << image.name;
}

TEST(ImageCheck, RefusesKindsTheImageLibraryMishandles)
{
    for (const test::NamedImage& image : test::RefusedImageKinds())
        EXPECT_NE(ImageProblem(image.extension, image.file), "") << image.name;

    // The reason says what is not supported.
    const std::map<std::string, std::string> reasons = {
        {"ATI2 volume 3x5x3 with odd sides", "DDS volume textures are not supported"},
        {"DXT1 cube map with all faces", "DDS cube maps are not supported"},
        {"float or 16-bit integer format 113 with a pitch",
         "DDS compression 0x71 is not supported (only DXT1, DXT3 and DXT5)"},
        {"DXT2 (premultiplied alpha)", "DDS compression 'DXT2' is not supported (only DXT1, DXT3 and DXT5)"},
        {"32-bit luminance with A2B10G10R10 masks",
         "DDS pixel format with flags 0x20001 is not supported (only RGB, with or without alpha)"},
        {"8-bit uncompressed",
         "DDS 8-bit pixels with masks 0xE0, 0x1C, 0x3, 0x0 are not supported (only 16-, 24- and 32-bit RGB and ARGB)"},
        {"DXT1 wider than the cap", "DDS size 4097 x 4 is not supported (sides from 1 to 4096)"},
        {"colour-mapped with a 15-bit map", "Targa colour map of 15-bit entries is not supported (only 24 and 32)"},
        {"true colour 15-bit", "Targa 15-bit pixels are not supported for image type 2"},
        {"type 32 (Huffman)", "Targa image type 32 is not supported (only 1, 2, 3, 9, 10 and 11)"},
    };
    // Counts the images whose name is in the table, so that a renamed or missing fixture fails the
    // test and does not silently skip its message.
    size_t checked = 0;
    for (const test::NamedImage& image : test::RefusedImageKinds())
        if (const auto it = reasons.find(image.name); it != reasons.end()) {
            EXPECT_EQ(ImageProblem(image.extension, image.file), it->second) << image.name;
            ++checked;
        }
    EXPECT_EQ(checked, reasons.size());
    // Twenty zero bytes have no magic either, so this also fixes the order: length is judged
    // before content.
    EXPECT_EQ(DdsProblem(Bytes(20, 0)), "DDS file ends before its header: 128 bytes needed, 20 present");
}

TEST(ImageCheck, RunLengthPacketsMustEndInsideTheImage)
{
    // A 4x2 run-length true-colour image: header, then packets.
    Bytes head(18, 0);
    // Type 10 at 24 bits, 4 by 2: the packets must give exactly 8 pixels of 3 bytes each.
    head[2] = 10;
    PatchU16(head, 12, 4);
    PatchU16(head, 14, 2);
    head[16] = 24;
    const auto image = [&](std::initializer_list<uint8_t> packets) {
        Bytes b = head;
        b.insert(b.end(), packets);
        return b;
    };
    // In a packet's first byte the high bit marks a run and the low seven bits hold the count less
    // one. 0x87 is thus a run of 8 with one colour after it, while 0x07 announces 8 raw pixels and
    // needs 24 bytes.
    EXPECT_TRUE(Tga(image({0x87, 1, 2, 3})));                                           // one run of 8
    EXPECT_TRUE(Tga(image({0x03, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 0x83, 9, 9, 9}))); // 4 raw, run of 4
    EXPECT_FALSE(Tga(image({0x88, 1, 2, 3})));                                          // a run of 9 overflows
    EXPECT_FALSE(Tga(image({0x86, 1, 2, 3})));                                          // one pixel short
    EXPECT_FALSE(Tga(image({0x07, 1, 2, 3})));                                          // raw pixels missing
}

// Every texture of the real files is admitted. The kinds found are printed,
// so a new file's kinds can be seen at a glance.
TEST(ImageCheckRealData, EveryTextureInTheLibrariesPasses)
{
    REQUIRE_REAL_DATA();
    std::map<std::string, int> kinds;
    for (const std::filesystem::path& path : test::RealFiles({".mat", ".txm", ".cmp", ".3db"})) {
        TUTFFile tree;
        ASSERT_TRUE(tree.LoadFromFile(path.string())) << path << ": " << tree.LastProblem();
        for (int32_t i = 0; i < tree.NodeCount(); ++i) {
            const TUTFTreeNode node = tree.NodeAt(i);
            // The node name decides the format: MIPS is checked as DDS and MIP0 as Targa. Nodes of
            // other names are passed over.
            const bool mips = node.Name() == "MIPS", mip0 = node.Name() == "MIP0";
            if (!mips && !mip0)
                continue;
            const auto data = node.Data();
            EXPECT_EQ(ImageProblem(mips ? ".DDS" : ".TGA", data), "") << path << " node " << i;
            std::string kind;
            // The size is tested before header bytes are read for the label. Shorter data keeps an
            // empty kind but is still counted, and ImageProblem has judged it above.
            if (mips && data.size() >= 128) {
                const Bytes head(data.begin(), data.begin() + 128);
                // Bit 4 of the pixel format flags says that a four-character code is present. The
                // code has no terminator, so its length is given; without it the bit count names
                // the kind.
                kind = "DDS " +
                    ((test::GetU32(head, 80) & 4) ? std::string(reinterpret_cast<const char*>(data.data()) + 84, 4)
                                                     : std::to_string(test::GetU32(head, 88)) + "-bit RGB") +
                    ((test::GetU32(head, 112) & 0x200) ? " cube map" : "") +
                    (test::GetU32(head, 28) > 1 ? " with mips" : "");
            } else if (mip0 && data.size() >= 18) {
                kind = "Targa type " + std::to_string(data[2]) + ", " + std::to_string(data[16]) + "-bit pixels" +
                    (data[1] ? ", " + std::to_string(data[7]) + "-bit colour map" : "");
            }
            ++kinds[kind];
        }
    }
    // With no texture found, the loop above would have checked nothing and still passed.
    EXPECT_FALSE(kinds.empty()) << "no texture in the real files at " << test::RealDataFolder();
    for (const auto& [kind, count] : kinds)
        std::cout << "  " << count << " x " << kind << "\n";
}

} // namespace
} // namespace corvane
