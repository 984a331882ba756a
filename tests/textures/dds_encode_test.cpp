// DDS files for the game: decoded back by the texture store's decoder, the
// format and mip chain as the game's libraries hold them, and sides fitted
// to powers of two.
#include "textures/dds_encode.h"

#include "util/byte_reader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane::textures {
namespace {

// Red rises with x and green with y, so a flipped or transposed picture would differ. The max(1,
// ...) keeps a side of one pixel from dividing by zero. With alpha, the value wraps: x = 36 gives
// 252, x = 37 gives 3.
Pixels Gradient(int w, int h, bool alpha)
{
    Pixels p;
    p.width = w;
    p.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.rgba.insert(p.rgba.end(), {uint8_t(x * 255 / std::max(1, w - 1)), uint8_t(y * 255 / std::max(1, h - 1)),
                                         uint8_t((x + y) % 256), uint8_t(alpha ? (x * 7) % 256 : 255)});
    return p;
}

// Both pictures must have the same size, since b is indexed by a's length. Equal pictures give 99,
// as the formula would divide by zero.
double Psnr(const Pixels& a, const Pixels& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        sum += (double(a.rgba[i]) - b.rgba[i]) * (double(a.rgba[i]) - b.rgba[i]);
    const double mse = sum / a.rgba.size();
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(DdsEncode, DecodesBackWithinTheCompressorsError)
{
    for (const bool alpha : {false, true})
        for (const DdsQuality quality : {DdsQuality::Fast, DdsQuality::Best}) {
        SCOPED_TRACE(alpha);
        const Pixels source = Gradient(64, 32, alpha);
        const EncodedDds dds = EncodeDds(source, quality);
        EXPECT_EQ(dds.format, alpha ? DdsFormat::Dxt5 : DdsFormat::Dxt1);
        EXPECT_EQ(dds.levels, 7); // 64x32 down to 1x1
        const auto* b = reinterpret_cast<const uint8_t*>(dds.bytes.data());
        EXPECT_EQ(ReadLE32(b + 4), 124u);
        EXPECT_EQ(ReadLE32(b + 28), 7u);
        // The caps flags for a texture (0x1000), mipmaps (0x400000) and a complex surface (0x8).
        EXPECT_EQ(ReadLE32(b + 108), 0x401008u);
        // DXT1: 8 bytes per 4x4 block, DXT5 16, every level at least one block.
        const size_t block = alpha ? 16 : 8;
        // The 4-byte magic and the 124-byte header. The levels hold 128 + 32 + 8 + 2 + 1 + 1 + 1 =
        // 173 blocks, so DXT1 comes to 128 + 173 * 8 = 1512 bytes.
        size_t expected = 128;
        for (int w = 64, h = 32;; w = std::max(1, w / 2), h = std::max(1, h / 2)) {
            expected += block * ((w + 3) / 4) * ((h + 3) / 4);
            if (w == 1 && h == 1)
                break;
        }
        EXPECT_EQ(dds.bytes.size(), expected);
        std::string problem;
        const auto back = DecodeLibraryImage(ImageKind::Dds, {b, dds.bytes.size()}, problem);
        ASSERT_TRUE(back) << problem;
        ASSERT_EQ(back->width, 64);
        ASSERT_EQ(back->height, 32);
        // 30 dB is a mean squared error of about 65, or roughly 8 steps of 255 per channel.
        EXPECT_GT(Psnr(source, *back), 30.0);
    }
}

TEST(DdsEncode, FitsSidesToPowersOfTwo)
{
    // Starts as true so that the call has to clear it.
    bool changed = true;
    EXPECT_EQ(FitForGame(Gradient(16, 8, false), changed).width, 16);
    EXPECT_FALSE(changed);
    const Pixels fitted = FitForGame(Gradient(100, 3, false), changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(fitted.width, 128);
    EXPECT_EQ(fitted.height, 4);
    EXPECT_EQ(fitted.rgba.size(), 128u * 4 * 4);
    // The encoder refuses such sides itself, so callers have to fit the picture first.
    EXPECT_THROW(EncodeDds(Gradient(100, 3, false)), std::invalid_argument);
}

} // namespace
} // namespace corvane::textures
