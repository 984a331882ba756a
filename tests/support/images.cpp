#include "support/images.h"

#include <utility>

namespace corvane::test {
namespace {

uint16_t To565(Rgb c)
{
    return static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
}

} // namespace

Bytes BuildDdsDxt1Checker(uint32_t width, uint32_t height, Rgb a, Rgb b)
{
    const uint32_t blocksX = width / 4, blocksY = height / 4;
    Bytes out;
    PutU32(out, 0x20534444);                         // "DDS "
    PutU32(out, 124);                                // header size
    PutU32(out, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000); // caps, height, width, pixel format, linear size
    PutU32(out, height);
    PutU32(out, width);
    PutU32(out, blocksX * blocksY * 8); // linear size
    PutU32(out, 0);                     // depth
    PutU32(out, 1);                     // mip levels
    for (int i = 0; i < 11; ++i)
        PutU32(out, 0);
    PutU32(out, 32);         // pixel format size
    PutU32(out, 0x4);        // four-character code present
    PutU32(out, 0x31545844); // "DXT1"
    for (int i = 0; i < 5; ++i)
        PutU32(out, 0);
    PutU32(out, 0x1000); // a texture
    for (int i = 0; i < 4; ++i)
        PutU32(out, 0);

    uint16_t ca = To565(a), cb = To565(b);
    // Four-colour mode needs colour 0 above colour 1; index 0 or 1 then
    // picks one of them for the whole block.
    bool swapped = ca <= cb;
    if (swapped)
        std::swap(ca, cb);
    if (ca == cb)
        ca = static_cast<uint16_t>(ca + 1);
    for (uint32_t by = 0; by < blocksY; ++by)
        for (uint32_t bx = 0; bx < blocksX; ++bx) {
            const bool useA = (bx + by) % 2 == 0;
            PutU16(out, ca);
            PutU16(out, cb);
            PutU32(out, (useA != swapped) ? 0x00000000u : 0x55555555u);
        }
    return out;
}

Bytes BuildTgaChecker(uint16_t width, uint16_t height, Rgb a, Rgb b)
{
    Bytes out;
    out.push_back(0); // no image id
    out.push_back(0); // no colour map
    out.push_back(2); // uncompressed true colour
    for (int i = 0; i < 5; ++i)
        out.push_back(0);
    PutU16(out, 0); // origin x
    PutU16(out, 0); // origin y
    PutU16(out, width);
    PutU16(out, height);
    out.push_back(24);
    out.push_back(0); // bottom-left origin
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const Rgb c = ((x / 4 + y / 4) % 2 == 0) ? a : b;
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
    return out;
}

} // namespace corvane::test
