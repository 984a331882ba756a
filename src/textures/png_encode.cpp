// PNG encoding. Speed over size, losslessly: each row is "sub" filtered
// (every byte less the same byte of the pixel to its left), which on
// texture detail both packs better and runs faster than no filter, and the
// filtered rows are compressed whole by libdeflate at its fastest level
// (about twice as fast as zlib's fastest here, and smaller). The same pixels
// always give the same bytes. The file is a signature, IHDR, the zlib
// stream in IDAT chunks, and IEND.
#include "textures/codec.h"

#include "util/errors.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace corvane::textures {
namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1A\n";
constexpr size_t kIdatBytes = size_t(1) << 20; // zlib stream bytes per IDAT chunk
constexpr uint8_t kSubFilter = 1;
constexpr uint8_t kColourRgb = 2, kColourRgba = 6;

void PutU32(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(value >> shift);
}

// A chunk: its length, type and data, and the CRC-32 of type and data.
void AppendChunk(std::string& out, const char* type, const uint8_t* data, size_t size)
{
    PutU32(out, static_cast<uint32_t>(size));
    const size_t typeAt = out.size();
    out.append(type, 4);
    if (size > 0)
        out.append(reinterpret_cast<const char*>(data), size);
    PutU32(out, static_cast<uint32_t>(libdeflate_crc32(0, out.data() + typeAt, 4 + size)));
}

// One row sub filtered: each byte less the same byte of the pixel to its
// left, from RGBA pixels to `Channels` bytes a pixel. The channel count is
// fixed per call so that the compiler unrolls and vectorises the loop.
template <size_t Channels>
void FilterRow(const uint8_t* __restrict in, uint8_t* __restrict out, size_t width)
{
    for (size_t c = 0; c < Channels; ++c)
        out[c] = in[c];
    for (size_t x = 1; x < width; ++x)
        for (size_t c = 0; c < Channels; ++c)
            out[x * Channels + c] = static_cast<uint8_t>(in[x * 4 + c] - in[(x - 1) * 4 + c]);
}

// The rows as PNG stores them before compression: a filter byte, then the
// row's RGB or RGBA bytes, sub filtered.
std::unique_ptr<uint8_t[]> FilteredRows(const Pixels& pixels, size_t channels, size_t& size)
{
    const size_t width = size_t(pixels.width), row = width * channels + 1;
    size = row * size_t(pixels.height);
    auto filtered = std::make_unique_for_overwrite<uint8_t[]>(size);
    for (size_t y = 0; y < size_t(pixels.height); ++y) {
        const uint8_t* in = pixels.rgba.data() + y * width * 4;
        uint8_t* out = filtered.get() + y * row;
        *out++ = kSubFilter;
        if (channels == 4)
            FilterRow<4>(in, out, width);
        else
            FilterRow<3>(in, out, width);
    }
    return filtered;
}

} // namespace

std::string EncodePng(const Pixels& pixels)
{
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.rgba.size() / 4 / size_t(pixels.width) < size_t(pixels.height))
        throw Exception("PNG encoder failed: the image has no pixels or fewer than its size");
    const bool alpha = pixels.HasAlpha();
    const size_t channels = alpha ? 4 : 3;
    size_t filteredSize = 0;
    std::unique_ptr<uint8_t[]> filtered = FilteredRows(pixels, channels, filteredSize);

    const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(1), libdeflate_free_compressor);
    if (!compressor)
        throw std::bad_alloc();
    // Room for the worst case; pages never written take no memory.
    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filteredSize);
    const auto stream = std::make_unique_for_overwrite<uint8_t[]>(bound);
    const size_t streamSize =
        libdeflate_zlib_compress(compressor.get(), filtered.get(), filteredSize, stream.get(), bound);
    filtered.reset();
    if (streamSize == 0)
        throw Exception("PNG encoder failed: the compressed image did not fit its bound");

    std::string png;
    png.reserve(64 + streamSize + (streamSize / kIdatBytes + 1) * 12);
    png.append(kSignature, 8);
    std::string header;
    PutU32(header, static_cast<uint32_t>(pixels.width));
    PutU32(header, static_cast<uint32_t>(pixels.height));
    header += {8, static_cast<char>(alpha ? kColourRgba : kColourRgb), 0, 0, 0}; // 8 bits, deflate, adaptive, no interlace
    AppendChunk(png, "IHDR", reinterpret_cast<const uint8_t*>(header.data()), header.size());
    for (size_t at = 0; at < streamSize; at += kIdatBytes)
        AppendChunk(png, "IDAT", stream.get() + at, std::min(kIdatBytes, streamSize - at));
    AppendChunk(png, "IEND", nullptr, 0);
    return png;
}

} // namespace corvane::textures
