// Texture files in the forms material libraries hold, each picture split
// into four quadrants of one colour: a converted file read back shows at
// once whether it lies the right way up.
#pragma once

#include "support/images.h"
#include "support/utf_writer.h"

#include <array>
#include <cstdint>

namespace corvane::test {

// Top left, top right, bottom left, bottom right.
using Quadrants = std::array<Rgb, 4>;

inline constexpr Quadrants kQuadrants = {Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255}, Rgb{255, 255, 255}};

enum class DdsKind { Dxt1, Dxt5, Bgra32 };

// A DDS of size x size pixels (a multiple of 8) with a full mip chain, the
// lower levels filled with zeros.
Bytes BuildDdsQuadrants(DdsKind kind, uint32_t size, const Quadrants& colours = kQuadrants);

// A Targa of size x size pixels, rows stored bottom first: 24-bit true colour,
// or 8-bit indices into a 256-entry colour map of 24-bit entries.
Bytes BuildTgaQuadrants(bool colourMapped, uint16_t size, const Quadrants& colours = kQuadrants);

// The colour of pixel (x, y), y = 0 at the top.
Rgb QuadrantColour(const Quadrants& colours, uint32_t size, uint32_t x, uint32_t y);

} // namespace corvane::test
