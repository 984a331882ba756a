// Texture pixels in and out: the library's DDS images decoded by libsquish,
// Targa and BMP by stb_image (image_decode.cpp); PNG encoded with libdeflate
// (png_encode.cpp), JPEG with libjpeg-turbo, Targa and BMP with
// stb_image_write. The same decoders and encoders serve every platform, so
// a texture's bytes (and the hash in its file name) agree between them. All
// are safe to use from several threads at once.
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

// Which row of a Targa file is the top of the picture: the first stored, as
// the game draws its textures (v = 0), or the one its origin bit names, as
// image viewers show the file.
enum class TargaRows { AsStored, ByOrigin };

// Decodes a library image, behind the header check of image/image_check.h:
// only the kinds game textures use reach a decoder. Returns nothing and sets
// `problem` when the image is refused or cannot be decoded.
std::optional<Pixels> DecodeLibraryImage(ImageKind kind, std::span<const uint8_t> bytes, std::string& problem,
                                         TargaRows rows = TargaRows::AsStored);

// Decodes a file the converter wrote or a library holds: PNG, JPEG, BMP,
// DDS or Targa (as viewers show it), by its content; nothing when it is
// none of these or broken.
std::optional<Pixels> DecodeImageFile(std::span<const uint8_t> bytes);

// Encoders; an image without transparency is written without an alpha
// channel. Throw corvane::Exception when the encoder fails.
std::string EncodePng(const Pixels& pixels);
std::string EncodeJpeg(const Pixels& pixels, int quality = 90);
// Targa (uncompressed, rows stored bottom first as its origin bit says) and
// BMP.
std::string EncodeTarga(const Pixels& pixels);
std::string EncodeBmp(const Pixels& pixels);

// Decodes a PNG or JPEG file's bytes; nothing when they are neither or broken.
std::optional<Pixels> DecodePngOrJpeg(std::span<const uint8_t> bytes);
std::optional<Pixels> DecodePng(std::span<const uint8_t> bytes);

} // namespace corvane::textures
