// Checks that a DDS or Targa file's header agrees with its length before the
// file is handed to an image library. DevIL's readers trust these headers
// (sizes, mip counts, colour maps, run lengths) and read or write outside
// their buffers when a file lies; a file that fails here is treated as one
// that cannot be loaded.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace corvane {

// The largest width, height or depth accepted.
inline constexpr uint32_t kMaxImageSide = 16384;

// A DDS file: magic "DDS ", header and pixel-format sizes, a pixel format
// whose size is known (DXT1-5, ATI1/ATI2, the 16- and 32-bit float and
// 16-bit integer formats, uncompressed 8/16/24/32-bit RGB, luminance or
// alpha), sides from 1 to kMaxImageSide, a stated linear size that covers the
// top-level image, and the top-level image and its whole mip chain (for
// every face of a cube map, every slice of a volume) inside the file.
bool DdsFitsItsData(std::span<const uint8_t> file);

// A Targa file: a known image type (colour-mapped, true-colour or grey, plain
// or run-length encoded), pixel and colour-map entry sizes of those types,
// sides from 1 to kMaxImageSide, the image id, colour map and pixel data
// inside the file, run-length packets that end within the image, and
// colour-map indices inside the colour map.
bool TargaFitsItsData(std::span<const uint8_t> file);

// Picks the check by the file's extension, without regard to case: ".DDS"
// and ".TGA". Files of any other type pass.
bool ImageFitsItsData(std::string_view extension, std::span<const uint8_t> file);

} // namespace corvane
