// Decides which DDS and Targa files may be handed to the image library.
// DevIL's readers trust their headers (sizes, mip counts, colour maps, run
// lengths, pixel formats) and read or write outside their buffers on many
// kinds they claim to support, so only the kinds that game textures use are
// admitted, and only when the header agrees with the file's length. A file
// refused here is treated as one that cannot be loaded.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

// The largest width or height admitted, for DDS and Targa alike. Game
// textures stay at or below 1024; a 4096 x 4096 image of 32-bit pixels is
// 64 MB, which the 32-bit host can still hold next to its copies.
inline constexpr uint32_t kMaxImageSide = 4096;

// DDS files admitted: magic "DDS ", header and pixel-format sizes as
// written; a 2-D texture (no volume) or a cube map with all six faces;
// DXT1, DXT3 or DXT5 compression, or uncompressed 16-bit (5:6:5, 1:5:5:5,
// 4:4:4:4), 24-bit (8:8:8) or 32-bit (8:8:8:8 in either channel order) RGB
// with or without alpha; sides from 1 to kMaxImageSide; a mip count no
// larger than the halvings of the larger side; a stated linear size or row
// pitch that covers the top level; and the whole mip chain, for every face,
// inside the file. Returns why the file is refused, or an empty text.
std::string DdsProblem(std::span<const uint8_t> file);

// Targa files admitted: image types 1, 2, 3 (colour-mapped, true colour,
// grey) and their run-length forms 9, 10, 11; 8-bit indices for
// colour-mapped images, 16-, 24- or 32-bit true colour, 8-bit grey; a colour
// map, when there is one, of 1 to 256 24- or 32-bit entries from index 0;
// sides from 1 to kMaxImageSide; the image id, colour map and pixel data
// inside the file, run-length packets that end within the image, and
// colour-map indices inside the map. Returns why the file is refused, or an
// empty text.
std::string TargaProblem(std::span<const uint8_t> file);

// Picks the check by the file's extension, without regard to case: ".DDS"
// and ".TGA". Files of any other type pass.
std::string ImageProblem(std::string_view extension, std::span<const uint8_t> file);

// The same checks as yes or no.
inline bool DdsFitsItsData(std::span<const uint8_t> file)
{
    return DdsProblem(file).empty();
}
inline bool TargaFitsItsData(std::span<const uint8_t> file)
{
    return TargaProblem(file).empty();
}
inline bool ImageFitsItsData(std::string_view extension, std::span<const uint8_t> file)
{
    return ImageProblem(extension, file).empty();
}

} // namespace corvane
