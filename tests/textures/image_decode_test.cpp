// The library images decoded without DevIL: DDS blocks and uncompressed
// layouts to the exact pixels, Targa rows as the game and as viewers take
// them, refusals naming the header check's reason, and the Targa and BMP
// writers read back by the same decoders.
#include "textures/codec.h"
#include "support/crafted_images.h"
#include "support/texture_fixtures.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <filesystem>
#include <random>

namespace corvane::textures {
namespace {
using test::Bytes;

// The span does not own the bytes, so the file must outlive its use. A temporary passed straight
// into a decode call lives until that call's full expression ends.
std::span<const uint8_t> View(const Bytes& b)
{
    return {b.data(), b.size()};
}

// Pixel (x, y) of the picture, y = 0 at the top, as RGB.
test::Rgb At(const Pixels& p, int x, int y)
{
    const uint8_t* px = &p.rgba[(size_t(y) * p.width + x) * 4];
    return {px[0], px[1], px[2]};
}

// Compares 16 samples, a quarter of the side apart: at size 32, x and y take 0, 8, 16 and 24. The
// picture must be square and at least 4 pixels wide, or the step would be 0 and the loops would
// not end. With upsideDown, row 0 is held against the colour of row size - 1. A failed ASSERT
// leaves only this helper, not the calling test.
void ExpectQuadrants(const Pixels& p, bool upsideDown, const std::string& what)
{
    ASSERT_EQ(p.rgba.size(), size_t(p.width) * p.height * 4) << what;
    const uint32_t size = p.width;
    for (uint32_t y = 0; y < size; y += size / 4)
        for (uint32_t x = 0; x < size; x += size / 4) {
            const test::Rgb want = test::QuadrantColour(test::kQuadrants, size, x, upsideDown ? size - 1 - y : y);
            const test::Rgb got = At(p, x, y);
            EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b) << what << " at " << x << "," << y;
        }
}

TEST(ImageDecode, DdsBlocksAndPixelsDecodeExactlyTopRowFirst)
{
    for (const auto kind : {test::DdsKind::Dxt1, test::DdsKind::Dxt5, test::DdsKind::Bgra32}) {
        std::string problem;
        const auto pixels = DecodeLibraryImage(ImageKind::Dds, View(test::BuildDdsQuadrants(kind, 32)), problem);
        ASSERT_TRUE(pixels) << problem;
        EXPECT_EQ(pixels->width, 32);
        EXPECT_EQ(pixels->height, 32);
        // DXT5 blocks carry alpha values, yet a picture whose pixels are all opaque must not be
        // reported as having alpha.
        EXPECT_FALSE(pixels->HasAlpha());
        ExpectQuadrants(*pixels, false, "DDS kind " + std::to_string(int(kind)));
    }
}

// Linux lists one directory per live thread of the process here, so a thread that has already
// ended is not counted.
size_t ThreadCount()
{
    size_t threads = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++threads;
    return threads;
}

// Any block decodes as libsquish's own image decoder has it, in images
// smaller than a block too; and on the calling thread alone (libsquish's
// image decoder starts a team of threads that spin while they wait).
TEST(ImageDecode, DxtBlocksAsLibsquishDecodesThemOnTheCallingThread)
{
    const struct {
        uint32_t fourCC;
        int flags;
    } kinds[] = {{test::MakeFourCC("DXT1"), squish::kDxt1},
                 {test::MakeFourCC("DXT3"), squish::kDxt3},
                 {test::MakeFourCC("DXT5"), squish::kDxt5}};
    // The fixed seed gives the same blocks on each run, so a failure can be repeated.
    std::mt19937 noise(7);
    struct Decoded {
        Bytes file;
        int flags;
        uint32_t size;
        std::optional<Pixels> pixels;
    };
    // Results are kept rather than compared at once: libsquish's image decoder starts threads of
    // its own, and running it inside the loop would spoil the thread count.
    std::vector<Decoded> decoded;
    const size_t threads = ThreadCount();
    for (const auto& kind : kinds)
        for (const uint32_t size : {1u, 2u, 4u, 64u}) {
            test::DdsSpec spec;
            spec.width = spec.height = size;
            spec.fourCC = kind.fourCC;
            Bytes file = test::BuildDds(spec);
            // Noise replaces only what follows the 128 bytes of magic and header, so the file
            // stays well formed while its blocks take arbitrary contents.
            for (size_t i = 128; i < file.size(); ++i)
                file[i] = static_cast<uint8_t>(noise());
            std::string problem;
            std::optional<Pixels> pixels = DecodeLibraryImage(ImageKind::Dds, View(file), problem);
            ASSERT_TRUE(pixels) << problem;
            decoded.push_back({std::move(file), kind.flags, size, std::move(pixels)});
        }
    // Has to stay ahead of the DecompressImage calls below, which may add threads.
    EXPECT_EQ(ThreadCount(), threads) << "decoded on other threads";
    for (const Decoded& d : decoded) {
        std::vector<uint8_t> expected(size_t(d.size) * d.size * 4);
        squish::DecompressImage(expected.data(), int(d.size), int(d.size), d.file.data() + 128, d.flags);
        EXPECT_EQ(d.pixels->rgba, expected) << d.flags << " " << d.size;
    }
}

// Narrow channels must spread over the full 0 to 255. In 4:4:4:4, 0x8F42 splits into alpha 8, red
// 15, green 4 and blue 2, and each times 17 gives 136, 255, 68 and 34. In 5:6:5, 0x8410 holds 16,
// 32 and 16, which become 132, 130 and 132. Where the alpha mask is 0 the pixel is opaque,
// whatever its spare bits hold.
TEST(ImageDecode, UncompressedDdsLayoutsWidenEachChannel)
{
    struct Case {
        const char* name;
        uint32_t bits, red, green, blue, alpha, pixel;
        uint8_t want[4];
    };
    const Case cases[] = {
        {"5:6:5", 16, 0xF800, 0x07E0, 0x001F, 0, 0xF81F, {255, 0, 255, 255}},
        {"5:6:5 mid", 16, 0xF800, 0x07E0, 0x001F, 0, 0x8410, {132, 130, 132, 255}},
        {"1:5:5:5", 16, 0x7C00, 0x03E0, 0x001F, 0x8000, 0x03E0, {0, 255, 0, 0}},
        {"4:4:4:4", 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 0x8F42, {255, 68, 34, 136}},
        {"8:8:8", 24, 0xFF0000, 0xFF00, 0xFF, 0, 0x123456, {0x12, 0x34, 0x56, 255}},
        {"8:8:8:8 BGRA", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x80123456, {0x12, 0x34, 0x56, 0x80}},
        {"8:8:8:8 RGBA", 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 0x80123456, {0x56, 0x34, 0x12, 0x80}},
        {"8:8:8:8 no alpha flag", 32, 0xFF, 0xFF00, 0xFF0000, 0, 0x80123456, {0x56, 0x34, 0x12, 255}},
    };
    for (const Case& c : cases) {
        test::DdsSpec spec = test::UncompressedDds(c.bits, c.red, c.green, c.blue, c.alpha);
        spec.width = spec.height = 2;
        Bytes file = test::BuildDds(spec);
        // Every pixel holds the case's value; the last one, the bottom right,
        // holds 0 so that rows and pixels are seen to stay apart.
        const size_t bytes = c.bits / 8;
        // Pixels are stored low byte first and back to back: 0x123456 at 24 bits is written as 56
        // 34 12. The last of the four starts at 128 + 3 * bytes and is the one left at 0.
        for (size_t i = 128; i + bytes <= 128 + 4 * bytes; i += bytes)
            for (size_t b = 0; b < bytes; ++b)
                file[i + b] = i + bytes == 128 + 4 * bytes ? 0 : static_cast<uint8_t>(c.pixel >> (8 * b));
        std::string problem;
        const auto pixels = DecodeLibraryImage(ImageKind::Dds, View(file), problem);
        ASSERT_TRUE(pixels) << c.name << ": " << problem;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pixels->rgba[i], c.want[i]) << c.name << " channel " << i;
        // The fourth pixel's channels are rgba[12] to rgba[15]. Its stored value is 0, so alpha is
        // 0 if the layout has an alpha mask and 255 if not.
        EXPECT_EQ(pixels->rgba[12], 0) << c.name;
        EXPECT_EQ(pixels->rgba[15], c.alpha ? 0 : 255) << c.name;
    }
}

TEST(ImageDecode, TargaRowsAsStoredForTheGameAndByOriginForViewers)
{
    // The fixtures store rows bottom first, as their origin bit says.
    for (const bool mapped : {false, true}) {
        const Bytes file = test::BuildTgaQuadrants(mapped, 16);
        std::string problem;
        // Without a TargaRows argument the rows come out in file order, so a file stored bottom
        // first appears upside down.
        const auto stored = DecodeLibraryImage(ImageKind::Targa, View(file), problem);
        ASSERT_TRUE(stored) << problem;
        ExpectQuadrants(*stored, true, mapped ? "mapped, as stored" : "true colour, as stored");
        const auto shown = DecodeLibraryImage(ImageKind::Targa, View(file), problem, TargaRows::ByOrigin);
        ASSERT_TRUE(shown) << problem;
        ExpectQuadrants(*shown, false, mapped ? "mapped, by origin" : "true colour, by origin");

        // The same rows marked top first read the same way both times.
        Bytes topFirst = file;
        // Byte 17 of a Targa header is the image descriptor, and its bit 0x20 says that the first
        // row is the top one.
        topFirst[17] |= 0x20;
        const auto marked = DecodeLibraryImage(ImageKind::Targa, View(topFirst), problem, TargaRows::ByOrigin);
        ASSERT_TRUE(marked) << problem;
        ExpectQuadrants(*marked, true, "marked top first");
    }
}

TEST(ImageDecode, EveryAdmittedKindDecodesAndEveryRefusedOneNamesWhy)
{
    for (const test::NamedImage& image : test::AdmittedImageKinds()) {
        std::string problem;
        const ImageKind kind = image.extension == ".DDS" ? ImageKind::Dds : ImageKind::Targa;
        EXPECT_TRUE(DecodeLibraryImage(kind, View(image.file), problem)) << image.name << ": " << problem;
    }
    // problem is new for each image, so a reason left by an earlier refusal cannot satisfy the
    // check.
    for (const test::NamedImage& image : test::RefusedImageKinds()) {
        std::string problem;
        const ImageKind kind = image.extension == ".DDS" ? ImageKind::Dds : ImageKind::Targa;
        EXPECT_FALSE(DecodeLibraryImage(kind, View(image.file), problem)) << image.name;
        EXPECT_NE(problem.find("is not supported: "), std::string::npos) << image.name << ": " << problem;
    }
}

TEST(ImageDecode, TargaAndBmpWritersReadBackWithAndWithoutAlpha)
{
    Pixels pixels;
    pixels.width = 3;
    pixels.height = 2;
    // The six pixels all differ, so swapped channels or rows would show. The odd width matters for
    // BMP, whose rows are padded to a multiple of 4 bytes: three pixels at 24 bits take 9 bytes,
    // stored as 12.
    pixels.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255};
    for (const bool alpha : {false, true}) {
        if (alpha)
            pixels.rgba[7] = 128;
        for (const auto& [name, bytes] : {std::pair{"Targa", EncodeTarga(pixels)}, std::pair{"BMP", EncodeBmp(pixels)}}) {
            // No kind is passed here, so the decoder has to recognise the format from the bytes
            // alone.
            const auto back =
                DecodeImageFile({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
            ASSERT_TRUE(back) << name;
            EXPECT_EQ(back->width, 3) << name;
            EXPECT_EQ(back->height, 2) << name;
            EXPECT_EQ(back->rgba, pixels.rgba) << name << (alpha ? " with alpha" : "");
        }
    }
    // pixels still has the alpha set in the last pass, so this checks the type byte of a file with
    // alpha.
    const std::string targa = EncodeTarga(pixels);
    EXPECT_EQ(targa[2], 2) << "uncompressed true colour";
}

TEST(ImageDecode, FilesOfNoKnownKindAreNothing)
{
    // An empty file, a BMP signature with no header after it, 64 bytes of 0xEE and a PNG signature
    // with one byte more. Targa files have no signature at the start, so the 0xEE bytes must not
    // be taken for one.
    for (const Bytes& bytes : {Bytes{}, Bytes{'B', 'M'}, Bytes(64, 0xEE), Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0}})
        EXPECT_FALSE(DecodeImageFile(View(bytes)));
}

} // namespace
} // namespace corvane::textures
