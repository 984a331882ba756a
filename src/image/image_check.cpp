#include "image/image_check.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace corvane {
namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
constexpr uint32_t FourCC(const char (&c)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(c[0])) | static_cast<uint32_t>(static_cast<uint8_t>(c[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(c[3])) << 24;
}

// DDS header fields, as offsets into the file (the magic comes first).
constexpr size_t kDdsHeaderEnd = 128;
constexpr uint32_t kDdsLinearSizeFlag = 0x80000;
constexpr uint32_t kDdsPitchFlag = 0x8;
constexpr uint32_t kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40, kPfLuminance = 0x20000;
constexpr uint32_t kCapsComplex = 0x8, kCaps2Cubemap = 0x200;

// How a DDS pixel format is sized: 4x4 blocks of `blockBytes`, or pixels of
// `pixelBytes`. Both 0: unknown.
struct DdsFormat {
    uint32_t blockBytes = 0;
    uint32_t pixelBytes = 0;
};

DdsFormat FormatOf(uint32_t pfFlags, uint32_t fourCC, uint32_t bitCount)
{
    if (pfFlags & kPfFourCC) {
        switch (fourCC) {
        case FourCC("DXT1"):
        case FourCC("ATI1"):
            return {8, 0};
        case FourCC("DXT2"):
        case FourCC("DXT3"):
        case FourCC("DXT4"):
        case FourCC("DXT5"):
        case FourCC("ATI2"):
            return {16, 0};
        case 111: return {0, 2};  // R16F
        case 112: return {0, 4};  // G16R16F
        case 113: return {0, 8};  // A16B16G16R16F
        case 114: return {0, 4};  // R32F
        case 115: return {0, 8};  // G32R32F
        case 116: return {0, 16}; // A32B32G32R32F
        case 36: return {0, 8};   // A16B16G16R16
        default: return {};
        }
    }
    if ((pfFlags & (kPfRgb | kPfLuminance | kPfAlpha)) &&
        (bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32))
        return {0, bitCount / 8};
    return {};
}

uint64_t LevelBytes(const DdsFormat& f, uint64_t width, uint64_t height, uint64_t depth)
{
    if (f.blockBytes)
        return ((width + 3) / 4) * ((height + 3) / 4) * depth * f.blockBytes;
    return width * height * depth * f.pixelBytes;
}

// Targa image types.
constexpr uint8_t kTgaMapped = 1, kTgaTrue = 2, kTgaGrey = 3, kTgaRle = 8;

} // namespace

bool DdsFitsItsData(std::span<const uint8_t> file)
{
    if (file.size() < kDdsHeaderEnd)
        return false;
    const uint8_t* h = file.data();
    if (std::memcmp(h, "DDS ", 4) != 0 || U32(h + 4) != 124 || U32(h + 76) != 32)
        return false;
    const uint32_t flags = U32(h + 8);
    const uint32_t height = U32(h + 12), width = U32(h + 16), linearSize = U32(h + 20);
    const uint32_t depth = std::max(U32(h + 24), 1u);
    const uint32_t mipCount = std::max(U32(h + 28), 1u);
    const DdsFormat format = FormatOf(U32(h + 80), U32(h + 84), U32(h + 88));
    if (format.blockBytes == 0 && format.pixelBytes == 0)
        return false;
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide || depth > kMaxImageSide)
        return false;
    // No chain is longer than the halvings of the largest side.
    const uint32_t fullChain = static_cast<uint32_t>(std::bit_width(std::max({width, height, depth})));
    if (mipCount > fullChain)
        return false;

    const uint64_t top = LevelBytes(format, width, height, depth);
    // A stated linear size is how much the reader takes for the top level.
    if ((flags & kDdsLinearSizeFlag) && linearSize != 0 && linearSize < top)
        return false;
    // A compressed image stated by pitch would be read by a pitch taken from
    // its bit count, which compressed formats leave at 0.
    if (format.blockBytes && (flags & kDdsPitchFlag) && !(flags & kDdsLinearSizeFlag) && linearSize != 0)
        return false;

    uint64_t chain = 0;
    uint64_t w = width, hgt = height, d = depth;
    for (uint32_t level = 0; level < mipCount; ++level) {
        chain += level == 0 ? std::max<uint64_t>(top, (flags & kDdsLinearSizeFlag) ? linearSize : 0)
                            : LevelBytes(format, w, hgt, d);
        w = std::max<uint64_t>(w / 2, 1);
        hgt = std::max<uint64_t>(hgt / 2, 1);
        d = std::max<uint64_t>(d / 2, 1);
    }
    const bool cubemap = (U32(h + 108) & kCapsComplex) && (U32(h + 112) & kCaps2Cubemap);
    const uint64_t faces = cubemap ? 6 : 1;
    return chain * faces <= file.size() - kDdsHeaderEnd;
}

bool TargaFitsItsData(std::span<const uint8_t> file)
{
    constexpr size_t kHeader = 18;
    if (file.size() < kHeader)
        return false;
    const uint8_t* h = file.data();
    const uint8_t idLength = h[0], mapType = h[1], type = h[2];
    const uint16_t mapFirst = U16(h + 3), mapLength = U16(h + 5);
    const uint8_t mapBits = h[7];
    const uint16_t width = U16(h + 12), height = U16(h + 14);
    const uint8_t pixelBits = h[16];

    const uint8_t kind = type & ~kTgaRle;
    if ((type & ~(kTgaRle | 3)) != 0 || kind == 0 || mapType > 1)
        return false;
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide)
        return false;
    if (kind == kTgaMapped && (mapType != 1 || pixelBits != 8 || mapLength == 0 || mapFirst != 0))
        return false;
    if (kind == kTgaTrue && pixelBits != 15 && pixelBits != 16 && pixelBits != 24 && pixelBits != 32)
        return false;
    if (kind == kTgaGrey && pixelBits != 8)
        return false;
    if (mapType == 1 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
        return false;

    const size_t mapBytes = mapType == 1 ? size_t{mapLength} * ((mapBits + 7u) / 8u) : 0;
    size_t at = kHeader + idLength + mapBytes;
    if (at > file.size())
        return false;
    const size_t pixelBytes = (pixelBits + 7u) / 8u;
    const uint64_t pixels = uint64_t{width} * height;
    const auto indexInMap = [&](const uint8_t* p) { return kind != kTgaMapped || *p < mapLength; };

    if (!(type & kTgaRle)) {
        if (pixels * pixelBytes > file.size() - at)
            return false;
        if (kind == kTgaMapped)
            for (uint64_t i = 0; i < pixels; ++i)
                if (!indexInMap(file.data() + at + i))
                    return false;
        return true;
    }

    // Run-length packets: a header byte, then one pixel repeated (top bit
    // set) or that many pixels in a row. No packet may run past the image.
    uint64_t done = 0;
    while (done < pixels) {
        if (at >= file.size())
            return false;
        const uint8_t packet = file[at++];
        const uint64_t count = (packet & 0x7F) + 1u;
        const uint64_t stored = (packet & 0x80) ? 1 : count;
        if (done + count > pixels || stored * pixelBytes > file.size() - at)
            return false;
        for (uint64_t i = 0; i < stored; ++i)
            if (!indexInMap(file.data() + at + i * pixelBytes))
                return false;
        at += static_cast<size_t>(stored * pixelBytes);
        done += count;
    }
    return true;
}

bool ImageFitsItsData(std::string_view extension, std::span<const uint8_t> file)
{
    const auto is = [extension](const char* ext) {
        return extension.size() == 4 && std::equal(extension.begin(), extension.end(), ext, [](char a, char b) {
                   return (a >= 'a' && a <= 'z' ? a - 32 : a) == b;
               });
    };
    if (is(".DDS"))
        return DdsFitsItsData(file);
    if (is(".TGA"))
        return TargaFitsItsData(file);
    return true;
}

} // namespace corvane
