/*
 * Decides from the bytes of a DDS or Targa file whether its header is of a supported kind and
 * whether the file holds all the data that header promises. ImageProblem picks the checker by
 * extension, and each checker returns an empty string for acceptance or a sentence giving the
 * first reason for refusal. The checks run in a fixed order: the header length before any field is
 * read, the sides before sizes are multiplied, and the remaining length before pixel data is
 * touched. Sizes are kept in 64 bits so that products of header fields do not wrap.
 */
#include "image/image_check.h"
#include "util/byte_reader.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace corvane {
namespace {

// Packs the first character into the lowest byte, matching a little-endian read of the file:
// "DXT1" becomes 0x31545844. The array of five is four characters and the terminator. Casting
// through uint8_t keeps a negative char from spreading its sign into higher bytes.
constexpr uint32_t FourCC(const char (&c)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(c[0])) | static_cast<uint32_t>(static_cast<uint8_t>(c[1])) << 8 |
        static_cast<uint32_t>(static_cast<uint8_t>(c[2])) << 16 |
        static_cast<uint32_t>(static_cast<uint8_t>(c[3])) << 24;
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// A four-character code as text, its unprintable bytes in hexadecimal.
std::string FourCCText(uint32_t code)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(code >> (8 * i));
        // One byte outside the visible ASCII range, a space included, turns the whole code into a
        // number. A byte of 0x80 or more fails whether char is signed or not.
        if (c < 0x21 || c > 0x7E)
            return Hex(code);
        text += c;
    }
    return "'" + text + "'";
}

// DDS header fields, as offsets into the file (the magic comes first).
constexpr size_t kDdsHeaderEnd = 128;
constexpr uint32_t kDdsPitchFlag = 0x8, kDdsLinearSizeFlag = 0x80000;
constexpr uint32_t kPfAlphaPixels = 0x1, kPfFourCC = 0x4, kPfRgb = 0x40;
constexpr uint32_t kCaps2Cubemap = 0x200, kCaps2Volume = 0x200000;

// How a DDS pixel format is sized: 4x4 blocks of `blockBytes`, or pixels of
// `pixelBytes`.
struct DdsFormat {
    // After DdsFormatOf succeeds exactly one of the two sizes is nonzero, and LevelBytes uses that
    // to choose its formula.
    uint32_t blockBytes = 0;
    uint32_t pixelBytes = 0;
};

// The uncompressed layouts admitted, by bit count and red, green, blue
// masks; each has one alpha mask that may be given (or 0 for none).
struct RgbLayout {
    uint32_t bits, red, green, blue, alpha;
};
constexpr RgbLayout kRgbLayouts[] = {
    {16, 0xF800, 0x07E0, 0x001F, 0},          // 5:6:5
    {16, 0x7C00, 0x03E0, 0x001F, 0x8000},     // 1:5:5:5
    {16, 0x0F00, 0x00F0, 0x000F, 0xF000},     // 4:4:4:4
    {24, 0xFF0000, 0xFF00, 0xFF, 0},          // 8:8:8
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}, // 8:8:8:8, blue first in memory
    {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000}, // 8:8:8:8, red first in memory
};

// The format of a DDS pixel-format block (file offset 80), or why it is
// refused.
std::string DdsFormatOf(const uint8_t* pf, DdsFormat& format)
{
    const uint32_t flags = ReadLE32(pf), fourCC = ReadLE32(pf + 4), bits = ReadLE32(pf + 8);
    // The four-character flag takes precedence: bit count and masks are then ignored.
    if (flags & kPfFourCC) {
        switch (fourCC) {
        case FourCC("DXT1"):
            format = {8, 0};
            return {};
        case FourCC("DXT3"):
        case FourCC("DXT5"):
            format = {16, 0};
            return {};
        default:
            return "DDS compression " + FourCCText(fourCC) + " is not supported (only DXT1, DXT3 and DXT5)";
        }
    }
    if (!(flags & kPfRgb) || (flags & ~(kPfRgb | kPfAlphaPixels)) != 0)
        return "DDS pixel format with flags " + Hex(flags) + " is not supported (only RGB, with or without alpha)";
    const uint32_t red = ReadLE32(pf + 12), green = ReadLE32(pf + 16), blue = ReadLE32(pf + 20),
                   alpha = ReadLE32(pf + 24);
    // The alpha mask is matched regardless of the alpha flag. For example, 16 bits with masks
    // 0x7C00, 0x03E0, 0x001F and alpha 0 match the second layout and give 2 bytes per pixel.
    for (const RgbLayout& l : kRgbLayouts)
        if (l.bits == bits && l.red == red && l.green == green && l.blue == blue && (alpha == 0 || alpha == l.alpha)) {
            format = {0, bits / 8};
            return {};
        }
    return "DDS " + std::to_string(bits) + "-bit pixels with masks " + Hex(red) + ", " + Hex(green) + ", " + Hex(blue) +
        ", " + Hex(alpha) + " are not supported (only 16-, 24- and 32-bit RGB and ARGB)";
}

// Bytes of one mip level stored without row padding. Block counts round up, so a 5 x 3 DXT1 level
// takes 2 x 1 blocks, 16 bytes, and even a 1 x 1 level takes a full block.
uint64_t LevelBytes(const DdsFormat& f, uint64_t width, uint64_t height)
{
    if (f.blockBytes)
        return ((width + 3) / 4) * ((height + 3) / 4) * f.blockBytes;
    return width * height * f.pixelBytes;
}

std::string SideProblem(const char* kind, uint64_t width, uint64_t height)
{
    if (width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide)
        return {};
    return std::string(kind) + " size " + std::to_string(width) + " x " + std::to_string(height) +
        " is not supported (sides from 1 to " + std::to_string(kMaxImageSide) + ")";
}

std::string Short(const char* kind, uint64_t needed, uint64_t present, const char* what)
{
    return std::string(kind) + " file ends before its " + what + ": " + std::to_string(needed) + " bytes needed, " +
        std::to_string(present) + " present";
}

// Targa image types.
constexpr uint8_t kTgaMapped = 1, kTgaTrue = 2, kTgaGrey = 3, kTgaRle = 8;

} // namespace

std::string DdsProblem(std::span<const uint8_t> file)
{
    // Every fixed offset read below lies within these 128 bytes, and the subtraction in the last
    // check relies on this test too.
    if (file.size() < kDdsHeaderEnd)
        return Short("DDS", kDdsHeaderEnd, file.size(), "header");
    const uint8_t* h = file.data();
    if (std::memcmp(h, "DDS ", 4) != 0)
        return "not a DDS file: it does not start with \"DDS \"";
    if (ReadLE32(h + 4) != 124 || ReadLE32(h + 76) != 32)
        return "DDS header or pixel format of the wrong size";
    const uint32_t flags = ReadLE32(h + 8);
    const uint32_t height = ReadLE32(h + 12), width = ReadLE32(h + 16), linearSize = ReadLE32(h + 20);
    // A mip count of 0 is taken as one level, the image itself.
    const uint32_t mipCount = std::max(ReadLE32(h + 28), 1u);
    const uint32_t caps2 = ReadLE32(h + 112);

    // A depth above 1 is read as a volume whether or not the flags say so.
    if ((caps2 & kCaps2Volume) || ReadLE32(h + 24) > 1)
        return "DDS volume textures are not supported";
    if (caps2 & kCaps2Cubemap)
        return "DDS cube maps are not supported";
    DdsFormat format;
    if (std::string problem = DdsFormatOf(h + 80, format); !problem.empty())
        return problem;
    // Must precede the size arithmetic: it rules out empty images and bounds both sides.
    if (std::string problem = SideProblem("DDS", width, height); !problem.empty())
        return problem;
    // No chain is longer than the halvings of the larger side.
    const uint32_t fullChain = static_cast<uint32_t>(std::bit_width(std::max(width, height)));
    // The bit width of the larger side is the number of levels down to 1: 256 x 64 gives 9, for
    // 256, 128 and so on to 1.
    if (mipCount > fullChain)
        return "DDS mip count " + std::to_string(mipCount) + " is more than a " + std::to_string(width) + " x " +
            std::to_string(height) + " image has";

    const uint64_t top = LevelBytes(format, width, height);
    // The reader takes a stated linear size as the top level's size, and a
    // stated pitch as the distance between rows.
    uint64_t topRead = top;
    // With both flags set the linear size wins and the pitch test is skipped. A stated 0 counts as
    // not given, and the maximum below then falls back to the computed size.
    if (flags & kDdsLinearSizeFlag) {
        if (linearSize != 0 && linearSize < top)
            return "DDS linear size " + std::to_string(linearSize) + " is smaller than its top level";
        topRead = std::max<uint64_t>(top, linearSize);
    } else if ((flags & kDdsPitchFlag) && linearSize != 0) {
        // A compressed image stated by pitch would be read with a pitch
        // taken from its bit count, which compressed formats leave at 0.
        if (format.blockBytes)
            return "DDS compressed image stated by row pitch is not supported";
        const uint64_t row = uint64_t{width} * format.pixelBytes;
        if (linearSize < row)
            return "DDS row pitch " + std::to_string(linearSize) + " is smaller than a row";
        // Padding between rows counts as data to be read: a 3 x 2 image of 24-bit pixels with a
        // pitch of 12 needs 24 bytes, not 18.
        topRead = uint64_t{linearSize} * height;
    }

    uint64_t chain = 0;
    uint64_t w = width, hgt = height;
    for (uint32_t level = 0; level < mipCount; ++level) {
        // Only the top level follows the stated size; the smaller ones are computed. An 8 x 2 DXT1
        // image with four levels needs 16 + 8 + 8 + 8 = 40 bytes after the header. Sides stop at
        // 1, so a narrow image keeps a nonzero size down the chain.
        chain += level == 0 ? topRead : LevelBytes(format, w, hgt);
        w = std::max<uint64_t>(w / 2, 1);
        hgt = std::max<uint64_t>(hgt / 2, 1);
    }
    // Bytes left over after the chain are accepted.
    if (chain > file.size() - kDdsHeaderEnd)
        return Short("DDS", kDdsHeaderEnd + chain, file.size(), "mip chain");
    return {};
}

std::string TargaProblem(std::span<const uint8_t> file)
{
    constexpr size_t kHeader = 18;
    if (file.size() < kHeader)
        return Short("Targa", kHeader, file.size(), "header");
    const uint8_t* h = file.data();
    const uint8_t idLength = h[0], mapType = h[1], type = h[2];
    const uint16_t mapFirst = ReadLE16(h + 3), mapLength = ReadLE16(h + 5);
    const uint8_t mapBits = h[7];
    const uint16_t width = ReadLE16(h + 12), height = ReadLE16(h + 14);
    const uint8_t pixelBits = h[16];

    // Dropping the run-length bit leaves the pixel kind: type 10 becomes 2. Type 8 becomes 0 and
    // is refused with type 0, while types such as 4 or 12 fail on their extra bit.
    const uint8_t kind = type & ~kTgaRle;
    if ((type & ~(kTgaRle | 3)) != 0 || kind == 0)
        return "Targa image type " + std::to_string(type) + " is not supported (only 1, 2, 3, 9, 10 and 11)";
    if (mapType > 1)
        return "Targa colour map type " + std::to_string(mapType) + " is not supported";
    if (kind == kTgaMapped && mapType != 1)
        return "Targa colour-mapped image without a colour map";
    const bool pixelsFit = (kind == kTgaMapped && pixelBits == 8) ||
        (kind == kTgaTrue && (pixelBits == 16 || pixelBits == 24 || pixelBits == 32)) ||
        (kind == kTgaGrey && pixelBits == 8);
    if (!pixelsFit)
        return "Targa " + std::to_string(pixelBits) + "-bit pixels are not supported for image type " +
            std::to_string(type);
    // These limits also apply to true-colour and grey images that carry a map, since its bytes
    // must be skipped to find the pixels.
    if (mapType == 1 && mapBits != 24 && mapBits != 32)
        return "Targa colour map of " + std::to_string(mapBits) + "-bit entries is not supported (only 24 and 32)";
    // 8-bit indices reach 256 entries; DevIL's savers overrun on longer maps.
    if (mapType == 1 && (mapLength == 0 || mapLength > 256 || mapFirst != 0))
        return "Targa colour map starting at " + std::to_string(mapFirst) + " with " + std::to_string(mapLength) +
            " entries is not supported (only 1 to 256 from 0)";
    if (std::string problem = SideProblem("Targa", width, height); !problem.empty())
        return problem;

    const uint64_t mapBytes = mapType == 1 ? uint64_t{mapLength} * (mapBits / 8u) : 0;
    uint64_t at = kHeader + idLength + mapBytes;
    // Once this passes, at is no greater than the file size, so the subtractions below cannot
    // wrap.
    if (at > file.size())
        return Short("Targa", at, file.size(), "colour map");
    const uint64_t pixelBytes = pixelBits / 8u;
    const uint64_t pixels = uint64_t{width} * height;
    // Reads the file without a bounds check, so callers test the remaining length first. Images
    // without indices pass without a read.
    const auto indexInMap = [&](uint64_t offset) { return kind != kTgaMapped || file[offset] < mapLength; };
    const std::string badIndex =
        "Targa colour index outside its colour map of " + std::to_string(mapLength) + " entries";

    if (!(type & kTgaRle)) {
        if (pixels * pixelBytes > file.size() - at)
            return Short("Targa", at + pixels * pixelBytes, file.size(), "pixels");
        // The loop body runs for colour-mapped images only; their pixels are one byte each, so i
        // serves as the byte offset.
        for (uint64_t i = 0; kind == kTgaMapped && i < pixels; ++i)
            if (!indexInMap(at + i))
                return badIndex;
        return {};
    }

    // Run-length packets: a header byte, then one pixel repeated (top bit
    // set) or that many pixels in a row. No packet may run past the image.
    uint64_t done = 0;
    while (done < pixels) {
        if (at >= file.size())
            return Short("Targa", at + 1, file.size(), "run-length packets");
        const uint8_t packet = file[at++];
        // The low seven bits hold the count less one, giving 1 to 128 pixels. Packet 0x83 covers
        // four pixels from one stored value, while 0x03 stores all four.
        const uint64_t count = (packet & 0x7F) + 1u;
        const uint64_t stored = (packet & 0x80) ? 1 : count;
        if (done + count > pixels)
            return "Targa run-length packet runs past the end of the image";
        if (stored * pixelBytes > file.size() - at)
            return Short("Targa", at + stored * pixelBytes, file.size(), "run-length packets");
        for (uint64_t i = 0; i < stored; ++i)
            if (!indexInMap(at + i * pixelBytes))
                return badIndex;
        at += stored * pixelBytes;
        // A packet adds at least one pixel and cannot pass the total, so the loop ends with
        // exactly the image's pixel count.
        done += count;
    }
    return {};
}

std::string ImageProblem(std::string_view extension, std::span<const uint8_t> file)
{
    const auto is = [extension](const char* ext) {
        // The length test comes first because the comparison reads as many characters from ext as
        // the extension has. Only ASCII letters are folded, independent of locale, and ext must be
        // given in capitals.
        return extension.size() == 4 && std::equal(extension.begin(), extension.end(), ext, [](char a, char b) {
                   return (a >= 'a' && a <= 'z' ? a - 32 : a) == b;
               });
    };
    if (is(".DDS"))
        return DdsProblem(file);
    if (is(".TGA"))
        return TargaProblem(file);
    // For other extensions an empty result means that the bytes were not examined.
    return {};
}

} // namespace corvane
