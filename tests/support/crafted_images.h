// DDS and Targa files of any header the tests need, their pixel data zeros:
// the kinds game textures use, and the kinds that must never reach the
// image library.
#pragma once

#include "support/utf_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::test {

constexpr uint32_t MakeFourCC(const char (&c)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(c[0])) | static_cast<uint32_t>(static_cast<uint8_t>(c[1])) << 8 |
        static_cast<uint32_t>(static_cast<uint8_t>(c[2])) << 16 |
        static_cast<uint32_t>(static_cast<uint8_t>(c[3])) << 24;
}

struct DdsSpec {
    uint32_t width = 8, height = 8, depth = 0, mips = 1;
    uint32_t flags = 0x1007 | 0x20000 | 0x80000; // caps, height, width, pixel format, mip count, linear size
    uint32_t linearSize = 0;                     // 0: the top level's size when compressed, else the row pitch
    uint32_t pfFlags = 0x4;                      // four-character code
    uint32_t fourCC = MakeFourCC("DXT1");
    uint32_t bits = 0;
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    uint32_t caps2 = 0;
    // Bytes after the header: what the mip chain needs (for every face of a
    // cube map and slice of a volume) when negative.
    long long dataBytes = -1;
};

// An uncompressed RGB format of `bits` with the given masks.
DdsSpec UncompressedDds(uint32_t bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);

Bytes BuildDds(const DdsSpec& spec);

struct TgaSpec {
    uint8_t type = 2; // 1, 2, 3, or 9, 10, 11 run-length encoded
    uint8_t pixelBits = 24;
    uint8_t mapBits = 0; // with a colour map when not 0
    uint16_t mapLength = 0;
    uint16_t width = 8, height = 8;
};

Bytes BuildTga(const TgaSpec& spec);

// One named file of a table of cases.
struct NamedImage {
    std::string name;
    std::string extension; // ".DDS" or ".TGA"
    Bytes file;
};

// Every kind of image the checks admit, one small file each: DDS DXT1, DXT3,
// DXT5 with mip chains, uncompressed 16-, 24- and 32-bit layouts; Targa
// types 1, 2, 3, 9, 10, 11 with each admitted pixel and colour-map size.
std::vector<NamedImage> AdmittedImageKinds();

// Images that once crashed or corrupted the image library though an earlier
// header check let them through, and their neighbours: each must be refused.
std::vector<NamedImage> RefusedImageKinds();

} // namespace corvane::test
