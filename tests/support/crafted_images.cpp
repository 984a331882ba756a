/*
 * Turns short descriptions of DDS and Targa images into file bytes, and lists named samples that
 * an image check should admit or refuse. BuildDds and BuildTga write header fields as the spec
 * states them, without validating them, so contradictory headers can be made on purpose. The
 * payload is sized from the same spec, unless a DDS spec fixes its length. AdmittedImageKinds and
 * RefusedImageKinds start from the spec defaults and change just the fields that make each case.
 */
#include "support/crafted_images.h"

#include <algorithm>

namespace corvane::test {
namespace {

// Bytes of one level: 4x4 blocks for block formats, pixels otherwise.
uint64_t LevelBytes(const DdsSpec& s, uint64_t w, uint64_t h, uint64_t d)
{
    // Exactly one of these becomes non-zero for a known format. An unknown code leaves both at 0,
    // so its level counts as no bytes.
    uint64_t block = 0, pixel = 0;
    if (s.pfFlags & 0x4) {
        switch (s.fourCC) {
        case MakeFourCC("DXT1"):
        case MakeFourCC("ATI1"):
            block = 8;
            break;
        case MakeFourCC("DXT2"):
        case MakeFourCC("DXT3"):
        case MakeFourCC("DXT4"):
        case MakeFourCC("DXT5"):
        case MakeFourCC("ATI2"):
            block = 16;
            break;
        // The fourCC field can also hold a plain number instead of four letters; these formats are
        // sized per pixel, not per block.
        case 111:
            pixel = 2;
            break;
        case 112:
        case 114:
            pixel = 4;
            break;
        case 113:
        case 115:
        case 36:
            pixel = 8;
            break;
        case 116:
            pixel = 16;
            break;
        default:
            break;
        }
    } else {
        pixel = s.bits / 8;
    }
    // Sides are rounded up to whole blocks: a 6x3 DXT1 level takes 2 x 1 blocks, 16 bytes, and a
    // 1x1 level still takes 8.
    if (block)
        return ((w + 3) / 4) * ((h + 3) / 4) * d * block;
    return w * h * d * pixel;
}

// Does at run time what MakeFourCC does for literals, since the loops below hold their codes as
// plain pointers. At least four characters must be readable. The cast to uint8_t keeps a negative
// char from spreading its sign over the higher bytes.
uint32_t CodeOf(const char* c)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(c[0])) | static_cast<uint32_t>(static_cast<uint8_t>(c[1])) << 8 |
        static_cast<uint32_t>(static_cast<uint8_t>(c[2])) << 16 |
        static_cast<uint32_t>(static_cast<uint8_t>(c[3])) << 24;
}

} // namespace

DdsSpec UncompressedDds(uint32_t bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    DdsSpec s;
    s.flags = 0x1007 | 0x8; // pitch instead of linear size
    // Without an alpha mask the alpha flag stays clear too, which is how the X layouts below
    // differ from their A counterparts.
    s.pfFlags = 0x40 | (alpha ? 0x1 : 0);
    s.fourCC = 0;
    s.bits = bits;
    s.masks[0] = red, s.masks[1] = green, s.masks[2] = blue, s.masks[3] = alpha;
    return s;
}

Bytes BuildDds(const DdsSpec& s)
{
    const bool compressed = s.pfFlags & 0x4;
    uint64_t chain = 0;
    // Each side halves but stops at 1, and a depth or mip count of 0 counts as 1. For DXT1 at
    // 64x16 with 7 levels the sum is 512 + 128 + 32 + 16 + 8 + 8 + 8 = 712 bytes.
    for (uint64_t level = 0, w = s.width, h = s.height, d = std::max(s.depth, 1u); level < std::max(s.mips, 1u);
         ++level, w = std::max<uint64_t>(w / 2, 1), h = std::max<uint64_t>(h / 2, 1), d = std::max<uint64_t>(d / 2, 1))
        chain += LevelBytes(s, w, h, d);
    // Each of the six faces carries its own full chain.
    if (s.caps2 & 0x200)
        chain *= 6;

    Bytes out;
    PutU32(out, MakeFourCC("DDS "));
    PutU32(out, 124);
    PutU32(out, s.flags);
    PutU32(out, s.height);
    PutU32(out, s.width);
    // A non-zero linearSize is written untouched, even when it contradicts the image. Otherwise it
    // is derived: 32 for an 8x8 DXT1 (four blocks of 8 bytes), and also 32 for a row of eight
    // 32-bit pixels.
    PutU32(out,
           s.linearSize ? s.linearSize
                        : static_cast<uint32_t>(compressed ? LevelBytes(s, s.width, s.height, 1)
                                                           : uint64_t{s.width} * (s.bits / 8)));
    PutU32(out, s.depth);
    PutU32(out, s.mips);
    for (int i = 0; i < 11; ++i)
        PutU32(out, 0);
    PutU32(out, 32);
    PutU32(out, s.pfFlags);
    PutU32(out, s.fourCC);
    PutU32(out, s.bits);
    for (const uint32_t mask : s.masks)
        PutU32(out, mask);
    PutU32(out, 0x1000 | (s.mips > 1 ? 0x400008 : 0) | (s.caps2 ? 0x8 : 0));
    PutU32(out, s.caps2);
    for (int i = 0; i < 3; ++i)
        PutU32(out, 0);
    // The header ends at 128 bytes: the 4-byte magic and the 124 stated above. A dataBytes of 0
    // therefore yields a file of the header alone.
    out.resize(out.size() + static_cast<size_t>(s.dataBytes < 0 ? chain : static_cast<uint64_t>(s.dataBytes)), 0);
    return out;
}

Bytes BuildTga(const TgaSpec& s)
{
    Bytes out;
    out.push_back(0);                 // no image id
    out.push_back(s.mapBits ? 1 : 0); // colour map type
    out.push_back(s.type);
    PutU16(out, 0);
    PutU16(out, s.mapLength);
    out.push_back(s.mapBits);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, s.width);
    PutU16(out, s.height);
    out.push_back(s.pixelBits);
    out.push_back(s.pixelBits == 32 ? 8 : 0); // alpha bits
    // Entry sizes round up to whole bytes, so a 15-bit entry takes 2. With a mapLength of 0
    // nothing is added.
    out.resize(out.size() + size_t{s.mapLength} * ((s.mapBits + 7u) / 8u), 0x80);
    const size_t pixelBytes = (s.pixelBits + 7u) / 8u;
    size_t pixels = size_t{s.width} * s.height;
    // Bit 8 separates types 9, 10 and 11 from 1, 2 and 3. Type 32 lacks it, so its pixels are
    // written plain.
    if (!(s.type & 8)) {
        out.resize(out.size() + pixels * pixelBytes, 0);
        return out;
    }
    // Run-length packets, alternately raw and repeated, as encoders write.
    for (bool raw = true; pixels > 0; raw = !raw) {
        // The low seven bits of a packet's first byte hold count - 1, hence the limit of 128. An
        // 8x8 image of 64 pixels becomes a raw packet of 3 (0x02) and a repeated one of 61 (0xBC);
        // at 24 bits that is 1 + 9 + 1 + 3 = 14 bytes.
        const size_t count = std::min<size_t>(pixels, raw ? 3 : 128);
        out.push_back(static_cast<uint8_t>((raw ? 0 : 0x80) | (count - 1)));
        out.resize(out.size() + (raw ? count : 1) * pixelBytes, 0);
        pixels -= count;
    }
    return out;
}

std::vector<NamedImage> AdmittedImageKinds()
{
    std::vector<NamedImage> kinds;
    const auto dds = [&](std::string name, DdsSpec spec) {
        kinds.push_back({std::move(name), ".DDS", BuildDds(spec)});
    };
    for (const char* code : {"DXT1", "DXT3", "DXT5"}) {
        DdsSpec spec;
        spec.fourCC = CodeOf(code);
        dds(std::string(code) + " 8x8", spec);
        // Seven levels take the width from 64 down to 1; the height already reaches 1 at the
        // fifth, so the last levels test the clamping.
        spec.width = 64, spec.height = 16, spec.mips = 7;
        dds(std::string(code) + " 64x16 with a full mip chain", spec);
        spec.width = 6, spec.height = 3, spec.mips = 1;
        dds(std::string(code) + " 6x3", spec);
    }
    dds("R5G6B5", UncompressedDds(16, 0xF800, 0x07E0, 0x001F, 0));
    dds("A1R5G5B5", UncompressedDds(16, 0x7C00, 0x03E0, 0x001F, 0x8000));
    dds("X1R5G5B5", UncompressedDds(16, 0x7C00, 0x03E0, 0x001F, 0));
    dds("A4R4G4B4", UncompressedDds(16, 0x0F00, 0x00F0, 0x000F, 0xF000));
    dds("R8G8B8", UncompressedDds(24, 0xFF0000, 0xFF00, 0xFF, 0));
    dds("A8R8G8B8", UncompressedDds(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000));
    dds("X8R8G8B8", UncompressedDds(32, 0xFF0000, 0xFF00, 0xFF, 0));
    dds("A8B8G8R8", UncompressedDds(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000));
    // Rows of 15 bytes are not a multiple of four. The levels 5x3, 2x1 and 1x1 make 18 pixels, 54
    // bytes.
    DdsSpec odd = UncompressedDds(24, 0xFF0000, 0xFF00, 0xFF, 0);
    odd.width = 5, odd.height = 3, odd.mips = 3;
    dds("R8G8B8 5x3 with mips", odd);

    const auto tga = [&](std::string name, TgaSpec spec) {
        kinds.push_back({std::move(name), ".TGA", BuildTga(spec)});
    };
    // Or-ing in 8 turns types 1, 2 and 3 into their run-length forms 9, 10 and 11.
    for (const uint8_t rle : {0, 8}) {
        const std::string form = rle ? " run-length" : "";
        tga("colour-mapped, 24-bit map" + form, {static_cast<uint8_t>(1 | rle), 8, 24, 256});
        tga("colour-mapped, 32-bit map of 16" + form, {static_cast<uint8_t>(1 | rle), 8, 32, 16});
        for (const uint8_t bits : {16, 24, 32})
            tga("true colour " + std::to_string(bits) + "-bit" + form, {static_cast<uint8_t>(2 | rle), bits});
        tga("grey 8-bit" + form, {static_cast<uint8_t>(3 | rle), 8});
    }
    tga("true colour 7x5", {2, 24, 0, 0, 7, 5});
    return kinds;
}

std::vector<NamedImage> RefusedImageKinds()
{
    std::vector<NamedImage> kinds;
    const auto dds = [&](std::string name, DdsSpec spec) {
        kinds.push_back({std::move(name), ".DDS", BuildDds(spec)});
    };

    for (const char* code : {"ATI1", "ATI2"}) {
        DdsSpec volume; // 176 bytes in all
        volume.fourCC = CodeOf(code);
        volume.width = 3, volume.height = 5, volume.depth = 3, volume.caps2 = 0x200000;
        volume.flags |= 0x800000;
        // Fits ATI1 exactly: 1 x 2 blocks of 8 bytes in 3 slices. ATI2 blocks are twice as large,
        // so its file holds half of the 96 bytes its sides call for.
        volume.dataBytes = 48;
        dds(std::string(code) + " volume 3x5x3 with odd sides", volume);
    }
    for (const uint32_t code : {111u, 112u, 113u, 114u, 115u, 116u, 36u}) {
        DdsSpec floats;
        floats.fourCC = code;
        floats.flags = 0x1007 | 0x8; // stated by pitch
        dds("float or 16-bit integer format " + std::to_string(code) + " with a pitch", floats);
    }
    DdsSpec luminance = UncompressedDds(32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000);
    // Replaces the RGB flag but keeps the masks, so this case differs from the next one in its
    // pixel format flags alone.
    luminance.pfFlags = 0x20000 | 0x1;
    dds("32-bit luminance with A2B10G10R10 masks", luminance);
    dds("32-bit A2B10G10R10", UncompressedDds(32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000));
    DdsSpec huge;
    // At four bytes a pixel this is 4,362,076,160 bytes, just above 2^32. Leaving out the data
    // also spares the test an allocation of about 545 MB.
    huge.width = 4096, huge.height = 4096, huge.depth = 65, huge.caps2 = 0x200000, huge.flags |= 0x800000;
    huge.dataBytes = 0; // its size wraps 32-bit arithmetic; the header alone must be refused
    dds("DXT1 volume 4096x4096x65", huge);
    dds("8-bit uncompressed", UncompressedDds(8, 0xE0, 0x1C, 0x03, 0));
    DdsSpec depthOnly;
    // The payload still covers both slices, 64 bytes, so the depth disagrees with the missing flag
    // and not with the data.
    depthOnly.depth = 2;
    dds("DXT1 with a depth of 2 but no volume flag", depthOnly);
    DdsSpec cube;
    cube.caps2 = 0x200 | 0xFC00;
    dds("DXT1 cube map with all faces", cube);
    for (const char* code : {"DXT2", "DXT4"}) {
        DdsSpec spec;
        spec.fourCC = CodeOf(code);
        dds(std::string(code) + " (premultiplied alpha)", spec);
    }
    DdsSpec wide;
    wide.width = 4097, wide.height = 4;
    dds("DXT1 wider than the cap", wide);
    DdsSpec pitchTooSmall = UncompressedDds(32, 0xFF0000, 0xFF00, 0xFF, 0);
    // A row of eight pixels needs 32 bytes; the payload keeps its full 256.
    pitchTooSmall.linearSize = 4;
    dds("32-bit with a row pitch shorter than a row", pitchTooSmall);
    DdsSpec pitchTooLarge = UncompressedDds(32, 0xFF0000, 0xFF00, 0xFF, 0);
    pitchTooLarge.linearSize = 64; // twice a row: the reader would step past the data
    dds("32-bit with a row pitch beyond the data", pitchTooLarge);

    const auto tga = [&](std::string name, TgaSpec spec) {
        kinds.push_back({std::move(name), ".TGA", BuildTga(spec)});
    };
    for (const uint8_t type : {1, 9}) {
        const std::string form = type == 9 ? " run-length" : "";
        tga("colour-mapped with a 15-bit map" + form, {type, 8, 15, 256});
        tga("colour-mapped with a 16-bit map" + form, {type, 8, 16, 256});
        tga("colour-mapped with 16-bit indices" + form, {type, 16, 24, 256});
    }
    // An 8-bit index reaches entries 0 to 255, so the last two can never be used.
    tga("run-length colour-mapped with a map of 258 entries", {9, 8, 24, 258});
    tga("true colour 15-bit", {2, 15});
    tga("true colour 8-bit", {2, 8});
    // The map puts 4 entries of 2 bytes before the pixels, though true colour pixels do not index
    // it.
    tga("true colour with a 15-bit map", {2, 24, 15, 4});
    tga("grey 16-bit", {3, 16});
    tga("type 32 (Huffman)", {32, 8});
    tga("wider than the cap", {2, 24, 0, 0, 4097, 1});
    return kinds;
}

} // namespace corvane::test
