/*
 * Turns Pixels into JPEG through libjpeg-turbo and into Targa or BMP through the stb writers, and
 * reads PNG or JPEG bytes back into RGBA. The two stb formats share one path: the alpha channel is
 * dropped when nothing is transparent, and the writer's output gathers in a string through a
 * callback. The encoders throw when their library reports failure, while the decoder returns
 * nothing. Each JPEG call creates its own TurboJPEG handle, so calls share no codec state here.
 */
#include "textures/codec.h"

#include "textures/stb_writers.h"
#include "util/errors.h"

#include <turbojpeg.h>

#include <memory>

namespace corvane::textures {
namespace {

// The pixels as stb_image_write takes them: RGBA, or RGB when every pixel is
// opaque; the number of channels in `channels`.
std::vector<uint8_t> ForWriter(const Pixels& pixels, int& channels)
{
    channels = pixels.HasAlpha() ? 4 : 3;
    if (channels == 4)
        return pixels.rgba;
    std::vector<uint8_t> rgb(pixels.rgba.size() / 4 * 3);
    for (size_t i = 0, o = 0; i < pixels.rgba.size(); i += 4, o += 3) {
        rgb[o] = pixels.rgba[i];
        rgb[o + 1] = pixels.rgba[i + 1];
        rgb[o + 2] = pixels.rgba[i + 2];
    }
    return rgb;
}

// The writer may deliver the file in several pieces; `context` is the string in EncodeWithStb that
// joins them in order of arrival.
void Append(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

using StbWriter = int (*)(stbi_write_func*, void*, int, int, int, const void*);

std::string EncodeWithStb(const Pixels& pixels, StbWriter write, const char* type)
{
    int channels = 0;
    const std::vector<uint8_t> data = ForWriter(pixels, channels);
    std::string bytes;
    if (!write(Append, &bytes, pixels.width, pixels.height, channels, data.data()))
        throw Exception(std::string("could not encode a ") + std::to_string(pixels.width) + "x" +
                        std::to_string(pixels.height) + " image as " + type);
    return bytes;
}

} // namespace

// Alpha is every fourth byte from index 3; an image without pixels counts as opaque.
bool Pixels::HasAlpha() const
{
    for (size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255)
            return true;
    return false;
}

std::string EncodeJpeg(const Pixels& pixels, int quality)
{
    struct Destroyer {
        void operator()(void* h) const { tjDestroy(h); }
    };
    std::unique_ptr<void, Destroyer> compressor(tjInitCompress());
    if (!compressor)
        throw Exception(std::string("JPEG encoder could not start: ") + tjGetErrorStr2(nullptr));
    // A null buffer and no flags let TurboJPEG allocate the output itself, so it has to go back
    // through tjFree.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int rc = tjCompress2(compressor.get(), pixels.rgba.data(), pixels.width, 0, pixels.height, TJPF_RGBA, &out,
                               &outSize, TJSAMP_420, quality, 0);
    // Copied and freed before the result is checked, so a failed compression does not leak the
    // buffer when it throws.
    std::string bytes = out ? std::string(reinterpret_cast<const char*>(out), outSize) : std::string();
    tjFree(out);
    if (rc != 0)
        throw Exception(std::string("JPEG encoder failed: ") + tjGetErrorStr2(compressor.get()));
    return bytes;
}

std::string EncodeTarga(const Pixels& pixels)
{
    return EncodeWithStb(pixels, WriteTarga, "Targa");
}
std::string EncodeBmp(const Pixels& pixels)
{
    return EncodeWithStb(pixels, WriteBmp, "BMP");
}

std::optional<Pixels> DecodePngOrJpeg(std::span<const uint8_t> bytes)
{
    if (auto png = DecodePng(bytes))
        return png;
    struct Destroyer {
        void operator()(void* h) const { tjDestroy(h); }
    };
    std::unique_ptr<void, Destroyer> decompressor(tjInitDecompress());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    // The length is checked before the casts because unsigned long has only 32 bits on Windows,
    // where a longer input would be cut short.
    if (!decompressor || bytes.size() > 0xFFFFFFFFu ||
        tjDecompressHeader3(decompressor.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                            &subsampling, &colourspace) != 0 ||
        width <= 0 || height <= 0)
        return std::nullopt;
    Pixels pixels;
    pixels.width = width;
    pixels.height = height;
    // Widened before multiplying: 30000 x 30000 x 4 does not fit in an int.
    pixels.rgba.resize(size_t(width) * height * 4);
    if (tjDecompress2(decompressor.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), pixels.rgba.data(),
                      width, 0, height, TJPF_RGBA, 0) != 0)
        return std::nullopt;
    return pixels;
}

} // namespace corvane::textures
