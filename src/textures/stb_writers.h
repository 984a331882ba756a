// stb_image_write's Targa and BMP writers with the project's settings,
// compiled in stb_image_impl.cpp: images of 3 (RGB) or 4 (RGBA) channels,
// the top row first, handed to `write` in pieces. Return 0 on failure.
#pragma once

#include <stb/stb_image_write.h>

namespace corvane::textures {

// Uncompressed, rows stored bottom first as its origin bit says.
int WriteTarga(stbi_write_func* write, void* context, int width, int height, int channels, const void* data);
int WriteBmp(stbi_write_func* write, void* context, int width, int height, int channels, const void* data);

} // namespace corvane::textures
