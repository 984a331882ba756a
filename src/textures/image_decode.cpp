// Decoding the library's images: DDS through libsquish's block decoder (and
// the uncompressed layouts the header check admits, by their channel
// masks), Targa and BMP through stb_image. Both libraries keep no state
// between calls, so images decode on any number of threads at once.
#include "textures/codec.h"

#include "image/image_check.h"
#include "util/byte_reader.h"

#include <squish.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace corvane::textures {
namespace {

constexpr size_t kDdsHeaderEnd = 128;
constexpr uint32_t kDdsPitchFlag = 0x8, kPfAlphaPixels = 0x1, kPfFourCC = 0x4;

// One channel of an uncompressed pixel, widened to 8 bits by rounding.
uint8_t Channel(uint32_t pixel, uint32_t mask)
{
    if (mask == 0)
        return 255;
    const uint32_t max = mask >> std::countr_zero(mask);
    const uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    return static_cast<uint8_t>((value * 255 + max / 2) / max);
}

// DXT blocks into RGBA pixels, one 4x4 block at a time. libsquish's
// DecompressImage spreads each image over an OpenMP team whose idle
// threads spin: on a real model's small textures the spinning took twenty
// times the decoding's own time, and more on a busy machine.
void DecompressBlocks(uint8_t* rgba, int width, int height, const uint8_t* blocks, int flags)
{
    const size_t blockBytes = (flags & squish::kDxt1) ? 8 : 16;
    uint8_t block[16 * 4];
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; x += 4, blocks += blockBytes) {
            squish::Decompress(block, blocks, flags);
            for (int row = 0; row < 4 && y + row < height; ++row) {
                const int columns = std::min(4, width - x);
                std::memcpy(rgba + (size_t(y + row) * size_t(width) + size_t(x)) * 4, block + row * 16,
                            size_t(columns) * 4);
            }
        }
}

// The top level of a DDS file that the header check admitted.
Pixels DecodeDds(std::span<const uint8_t> file)
{
    const uint8_t* h = file.data();
    Pixels pixels;
    pixels.height = static_cast<int>(ReadLE32(h + 12));
    pixels.width = static_cast<int>(ReadLE32(h + 16));
    pixels.rgba.resize(size_t(pixels.width) * size_t(pixels.height) * 4);
    const uint8_t* data = h + kDdsHeaderEnd;
    const uint32_t pfFlags = ReadLE32(h + 80);
    if (pfFlags & kPfFourCC) {
        const uint32_t fourCC = ReadLE32(h + 84);
        const int flags = fourCC == ReadLE32(reinterpret_cast<const uint8_t*>("DXT1")) ? squish::kDxt1
            : fourCC == ReadLE32(reinterpret_cast<const uint8_t*>("DXT3"))             ? squish::kDxt3
                                                                                       : squish::kDxt5;
        DecompressBlocks(pixels.rgba.data(), pixels.width, pixels.height, data, flags);
        return pixels;
    }
    const uint32_t bytesPerPixel = ReadLE32(h + 88) / 8;
    const uint32_t red = ReadLE32(h + 92), green = ReadLE32(h + 96), blue = ReadLE32(h + 100);
    const uint32_t alpha = (pfFlags & kPfAlphaPixels) ? ReadLE32(h + 104) : 0;
    const uint32_t statedPitch = ReadLE32(h + 20);
    const size_t pitch = (ReadLE32(h + 8) & kDdsPitchFlag) && statedPitch != 0
        ? statedPitch
        : size_t(pixels.width) * bytesPerPixel;
    uint8_t* out = pixels.rgba.data();
    for (int y = 0; y < pixels.height; ++y) {
        const uint8_t* row = data + size_t(y) * pitch;
        for (int x = 0; x < pixels.width; ++x, out += 4) {
            uint32_t pixel = 0;
            for (uint32_t b = 0; b < bytesPerPixel; ++b)
                pixel |= uint32_t{row[size_t(x) * bytesPerPixel + b]} << (8 * b);
            out[0] = Channel(pixel, red);
            out[1] = Channel(pixel, green);
            out[2] = Channel(pixel, blue);
            out[3] = Channel(pixel, alpha);
        }
    }
    return pixels;
}

struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

// A Targa or BMP file (or a PNG) through stb_image, which returns rows in
// the order the picture is shown.
std::optional<Pixels> DecodeWithStb(std::span<const uint8_t> bytes, std::string& problem)
{
    if (bytes.size() > 0x7FFFFFFFu) {
        problem = "the image is too large";
        return std::nullopt;
    }
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, StbFree> data(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4));
    if (!data || width <= 0 || height <= 0) {
        problem = stbi_failure_reason() ? stbi_failure_reason() : "not an image";
        return std::nullopt;
    }
    Pixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.rgba.assign(data.get(), data.get() + size_t(width) * size_t(height) * 4);
    return pixels;
}

void FlipRows(Pixels& pixels)
{
    const size_t row = size_t(pixels.width) * 4;
    for (int y = 0; y < pixels.height / 2; ++y)
        std::swap_ranges(pixels.rgba.begin() + y * row, pixels.rgba.begin() + (y + 1) * row,
                         pixels.rgba.begin() + (pixels.height - 1 - y) * row);
}

bool TargaStoredBottomFirst(std::span<const uint8_t> bytes)
{
    return bytes.size() > 17 && (bytes[17] & 0x20) == 0;
}

} // namespace

std::optional<Pixels> DecodeLibraryImage(ImageKind kind, std::span<const uint8_t> bytes, std::string& problem,
                                         TargaRows rows)
{
    const char* extension = kind == ImageKind::Dds ? ".DDS" : ".TGA";
    if (const std::string refused = ImageProblem(extension, bytes); !refused.empty()) {
        problem = std::string("the ") + extension + " image is not supported: " + refused;
        return std::nullopt;
    }
    if (kind == ImageKind::Dds)
        return DecodeDds(bytes);
    std::string why;
    std::optional<Pixels> pixels = DecodeWithStb(bytes, why);
    if (!pixels) {
        problem = std::string("the ") + extension + " image could not be decoded (" + why + ")";
        return std::nullopt;
    }
    // stb shows the picture by its origin bit; the game draws the first
    // stored row at the top whatever that bit says.
    if (rows == TargaRows::AsStored && TargaStoredBottomFirst(bytes))
        FlipRows(*pixels);
    return pixels;
}

std::optional<Pixels> DecodeImageFile(std::span<const uint8_t> bytes)
{
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "DDS ", 4) == 0) {
        std::string problem;
        return DecodeLibraryImage(ImageKind::Dds, bytes, problem);
    }
    if (auto pixels = DecodePngOrJpeg(bytes))
        return pixels;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        std::string problem;
        return DecodeWithStb(bytes, problem);
    }
    // Targa has no signature: what the header check admits.
    std::string problem;
    return DecodeLibraryImage(ImageKind::Targa, bytes, problem, TargaRows::ByOrigin);
}

std::optional<Pixels> DecodePng(std::span<const uint8_t> bytes)
{
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
        return std::nullopt;
    std::string problem;
    return DecodeWithStb(bytes, problem);
}

} // namespace corvane::textures
