// Texture pixels in and out: the library's DDS and Targa images decoded by
// DevIL (which keeps global state, so only under the DevIL lock); PNG
// encoded with libdeflate (png_encode.cpp) and decoded with libpng, JPEG
// with libjpeg-turbo, all safe to use from several threads at once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane::textures {

// 8-bit RGBA pixels, the top row first.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool HasAlpha() const; // any pixel less than fully opaque
};

enum class ImageKind { Dds, Targa };

// Decodes a texture as the game shows it: the first stored row is the top
// of the picture (v = 0) whatever a Targa's origin bit says. Returns nothing
// and sets `problem` when the image is refused or cannot be decoded.
std::optional<Pixels> DecodeLibraryImage(ImageKind kind, std::span<const uint8_t> bytes, std::string& problem);

// Encoders; an image without transparency is written without an alpha
// channel. Throw corvane::Exception when the encoder fails.
std::string EncodePng(const Pixels& pixels);
std::string EncodeJpeg(const Pixels& pixels, int quality = 90);
// Targa or BMP through DevIL (takes the DevIL lock); top row first.
std::string EncodeTarga(const Pixels& pixels);
std::string EncodeBmp(const Pixels& pixels);

// Decodes a PNG or JPEG file's bytes; nothing when they are neither or broken.
std::optional<Pixels> DecodePngOrJpeg(std::span<const uint8_t> bytes);

} // namespace corvane::textures
