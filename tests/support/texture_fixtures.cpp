/*
 * Writes small DDS and Targa files byte by byte from four colours. BuildDdsQuadrants puts down the
 * header, the top level as pixels or blocks, then zeros for the smaller levels, with LevelBytes
 * sizing both the header's entry and the filler. BuildTgaQuadrants writes its own header and picks
 * quadrants by the same test as QuadrantColour.
 */
#include "support/texture_fixtures.h"

#include <bit>

namespace corvane::test {
namespace {

uint16_t To565(Rgb c)
{
    // The low bits are dropped: green 255 becomes 63, so pure green is 0x07E0.
    return static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
}

void DdsHeader(Bytes& out, DdsKind kind, uint32_t size, uint32_t mips, uint32_t topBytes)
{
    const bool compressed = kind != DdsKind::Bgra32;
    PutU32(out, 0x20534444); // "DDS "
    PutU32(out, 124);
    // caps, height, width, pixel format, mip count, and linear size or pitch
    PutU32(out, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | (compressed ? 0x80000 : 0x8));
    PutU32(out, size);
    PutU32(out, size);
    PutU32(out, compressed ? topBytes : size * 4);
    PutU32(out, 0);
    PutU32(out, mips);
    for (int i = 0; i < 11; ++i)
        PutU32(out, 0);
    PutU32(out, 32);
    // Both branches write seven more words, which keeps the pixel format at 32 bytes and the whole
    // header at 128.
    if (compressed) {
        PutU32(out, 0x4);
        PutU32(out, kind == DdsKind::Dxt1 ? 0x31545844 : 0x35545844); // "DXT1", "DXT5"
        for (int i = 0; i < 5; ++i)
            PutU32(out, 0);
    } else {
        PutU32(out, 0x41); // RGB with alpha
        PutU32(out, 0);
        PutU32(out, 32);
        PutU32(out, 0x00FF0000);
        PutU32(out, 0x0000FF00);
        PutU32(out, 0x000000FF);
        PutU32(out, 0xFF000000);
    }
    PutU32(out, 0x1000 | 0x400000 | 0x8); // texture, mipmap, complex
    for (int i = 0; i < 4; ++i)
        PutU32(out, 0);
}

uint32_t LevelBytes(DdsKind kind, uint32_t side)
{
    // Rounding up matters for the last levels: sides 2 and 1 still take one whole block.
    const uint32_t blocks = ((side + 3) / 4) * ((side + 3) / 4);
    switch (kind) {
    case DdsKind::Dxt1:
        return blocks * 8;
    case DdsKind::Dxt5:
        return blocks * 16;
    case DdsKind::Bgra32:
        break;
    }
    return side * side * 4;
}

} // namespace

Rgb QuadrantColour(const Quadrants& colours, uint32_t size, uint32_t x, uint32_t y)
{
    return colours[(y < size / 2 ? 0 : 2) + (x < size / 2 ? 0 : 1)];
}

Bytes BuildDdsQuadrants(DdsKind kind, uint32_t size, const Quadrants& colours)
{
    // Size 8 gives 4 levels: 8, 4, 2 and 1.
    const uint32_t mips = static_cast<uint32_t>(std::bit_width(size));
    Bytes out;
    DdsHeader(out, kind, size, mips, LevelBytes(kind, size));
    if (kind == DdsKind::Bgra32) {
        for (uint32_t y = 0; y < size; ++y) // rows top first
            for (uint32_t x = 0; x < size; ++x) {
                const Rgb c = QuadrantColour(colours, size, x, y);
                out.insert(out.end(), {c.b, c.g, c.r, 255});
            }
    } else {
        for (uint32_t by = 0; by < size / 4; ++by)
            for (uint32_t bx = 0; bx < size / 4; ++bx) {
                if (kind == DdsKind::Dxt5)
                    out.insert(out.end(), {255, 255, 0, 0, 0, 0, 0, 0}); // opaque alpha block
                // As the size is a multiple of 8, quadrant edges fall on block edges, so a block's
                // top left pixel stands for all 16.
                const uint16_t c = To565(QuadrantColour(colours, size, bx * 4, by * 4));
                PutU16(out, c);
                PutU16(out, c);
                PutU32(out, 0); // every pixel takes colour 0
            }
    }
    // For DXT1 at size 8 this adds 8 + 8 + 8 bytes to the 32 of the top level.
    for (uint32_t side = size / 2; side >= 1; side /= 2)
        out.resize(out.size() + LevelBytes(kind, side), 0);
    return out;
}

Bytes BuildTgaQuadrants(bool colourMapped, uint16_t size, const Quadrants& colours)
{
    Bytes out;
    out.push_back(0);                     // no image id
    out.push_back(colourMapped ? 1 : 0);  // colour map present
    out.push_back(colourMapped ? 1 : 2);  // colour-mapped or true colour, uncompressed
    PutU16(out, 0);                       // first map entry
    PutU16(out, colourMapped ? 256 : 0);  // map length
    out.push_back(colourMapped ? 24 : 0); // map entry bits
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, size);
    PutU16(out, size);
    out.push_back(colourMapped ? 8 : 24);
    out.push_back(0); // bottom-left origin
    if (colourMapped)
        for (int i = 0; i < 256; ++i) {
            // The map repeats the four colours, so the index 28 + quadrant used below finds the
            // right one: 30 % 4 = 2, bottom left.
            const Rgb c = colours[static_cast<size_t>(i % 4)];
            out.insert(out.end(), {c.b, c.g, c.r});
        }
    // y is signed so that the loop can end below row 0.
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) {
            const int quadrant = (y < size / 2 ? 0 : 2) + (x < size / 2 ? 0 : 1);
            if (colourMapped) {
                out.push_back(static_cast<uint8_t>(quadrant + 4 * 7)); // any entry of that colour
            } else {
                const Rgb c = colours[static_cast<size_t>(quadrant)];
                out.insert(out.end(), {c.b, c.g, c.r});
            }
        }
    return out;
}

} // namespace corvane::test
