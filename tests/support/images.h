// Tiny image files made in code: the texture data that material libraries
// hold (DDS under "MIPS", Targa under "MIP0").
#pragma once

#include "support/utf_writer.h"

#include <cstdint>

namespace corvane::test {

struct Rgb {
    uint8_t r, g, b;
};

// A DXT1 DDS of width x height (multiples of 4), one mip level, checkered in
// 4x4 cells of the two colours.
Bytes BuildDdsDxt1Checker(uint32_t width, uint32_t height, Rgb a, Rgb b);

// An uncompressed 24-bit Targa, rows stored bottom first, checkered in 4x4
// cells of the two colours.
Bytes BuildTgaChecker(uint16_t width, uint16_t height, Rgb a, Rgb b);

} // namespace corvane::test
