// The Targa header's X- and Y-origin fields (the screen position of the
// image's lower-left corner, which no reader of textures uses). DevIL 1.7.8
// leaves stray bytes in their high halves, so one image saved twice gives
// two different files; a name taken from the content then changes from run
// to run. Every Targa the project writes through DevIL is mended here after
// the save, whichever DevIL wrote it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace corvane {

// Byte layout of the fields in the 18-byte header: two little-endian 16-bit
// numbers, X then Y.
inline constexpr size_t kTargaOriginOffset = 8;
inline constexpr size_t kTargaOriginSize = 4;

// Sets both origins to 0 in a whole Targa file in memory; shorter data is
// left alone.
void MendTargaOrigin(std::span<uint8_t> file);

// The same for the file at `path`, rewriting the four bytes in place when
// they are not 0 already. Throws EFCreateError naming the file when it
// cannot be opened or written; a file shorter than the header is left alone.
void MendTargaOriginOfFile(const std::string& path);

} // namespace corvane
