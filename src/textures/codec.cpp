#include "textures/codec.h"

#include "textures/devil_lock.h"
#include "image/image_check.h"
#include "image/targa_origin.h"
#include "util/errors.h"

#include <IL/il.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace corvane::textures {
namespace {

// One DevIL image name, deleted on every path.
class DevilImage {
public:
    DevilImage()
    {
        ilGenImages(1, &name_);
        ilBindImage(name_);
    }
    ~DevilImage() { ilDeleteImages(1, &name_); }
    DevilImage(const DevilImage&) = delete;
    DevilImage& operator=(const DevilImage&) = delete;

private:
    ILuint name_ = 0;
};

std::string DevilError()
{
    std::string text;
    for (ILenum e = ilGetError(); e != IL_NO_ERROR; e = ilGetError())
        text += (text.empty() ? "DevIL error 0x" : ", 0x") + [&] {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(e));
            return std::string(hex);
        }();
    return text.empty() ? std::string("DevIL could not decode it") : text;
}

std::string EncodeWithDevil(const Pixels& pixels, ILenum type)
{
    const auto devil = UseDevil();
    DevilImage image;
    std::vector<uint8_t> flipped;
    if (!ilTexImage(pixels.width, pixels.height, 1, 4, IL_RGBA, IL_UNSIGNED_BYTE,
                    const_cast<uint8_t*>(pixels.rgba.data())))
        throw Exception("DevIL could not take a " + std::to_string(pixels.width) + "x" + std::to_string(pixels.height) +
                        " image: " + DevilError());
    ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT); // our rows run top first
    const ILuint size = ilSaveL(type, nullptr, 0);
    std::string bytes(size_t(size) + 1024, '\0');
    const ILuint written = size ? ilSaveL(type, bytes.data(), static_cast<ILuint>(bytes.size())) : 0;
    if (written == 0 || written > bytes.size())
        throw Exception("DevIL could not encode the image: " + DevilError());
    bytes.resize(written);
    if (type == IL_TGA)
        MendTargaOrigin({reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()});
    return bytes;
}

} // namespace

bool Pixels::HasAlpha() const
{
    for (size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255)
            return true;
    return false;
}

std::optional<Pixels> DecodeLibraryImage(ImageKind kind, std::span<const uint8_t> bytes, std::string& problem)
{
    const char* extension = kind == ImageKind::Dds ? ".DDS" : ".TGA";
    if (!ImageFitsItsData(extension, bytes)) {
        problem =
            std::string("the ") + extension + " image's header does not fit its data or is of a kind not supported";
        return std::nullopt;
    }
    if (bytes.size() > 0xFFFFFFFFu) {
        problem = "the image is too large";
        return std::nullopt;
    }
    const auto devil = UseDevil();
    DevilImage image;
    // Rows stay in the order stored: the game draws the first one at the top.
    ilDisable(IL_ORIGIN_SET);
    const ILenum type = kind == ImageKind::Dds ? IL_DDS : IL_TGA;
    if (!ilLoadL(type, bytes.data(), static_cast<ILuint>(bytes.size())) || !ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE)) {
        problem = std::string("the ") + extension + " image could not be decoded (" + DevilError() + ")";
        return std::nullopt;
    }
    Pixels pixels;
    pixels.width = ilGetInteger(IL_IMAGE_WIDTH);
    pixels.height = ilGetInteger(IL_IMAGE_HEIGHT);
    const size_t size = size_t(pixels.width) * size_t(pixels.height) * 4;
    if (pixels.width <= 0 || pixels.height <= 0 || size_t(ilGetInteger(IL_IMAGE_SIZE_OF_DATA)) < size) {
        problem = std::string("the ") + extension + " image decoded to no pixels";
        return std::nullopt;
    }
    const uint8_t* data = ilGetData();
    pixels.rgba.assign(data, data + size);
    return pixels;
}

std::string EncodeJpeg(const Pixels& pixels, int quality)
{
    struct Destroyer {
        void operator()(void* h) const { tjDestroy(h); }
    };
    std::unique_ptr<void, Destroyer> compressor(tjInitCompress());
    if (!compressor)
        throw Exception(std::string("JPEG encoder could not start: ") + tjGetErrorStr2(nullptr));
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int rc = tjCompress2(compressor.get(), pixels.rgba.data(), pixels.width, 0, pixels.height, TJPF_RGBA, &out,
                               &outSize, TJSAMP_420, quality, 0);
    std::string bytes = out ? std::string(reinterpret_cast<const char*>(out), outSize) : std::string();
    tjFree(out);
    if (rc != 0)
        throw Exception(std::string("JPEG encoder failed: ") + tjGetErrorStr2(compressor.get()));
    return bytes;
}

std::string EncodeTarga(const Pixels& pixels)
{
    return EncodeWithDevil(pixels, IL_TGA);
}
std::string EncodeBmp(const Pixels& pixels)
{
    return EncodeWithDevil(pixels, IL_BMP);
}

std::optional<Pixels> DecodePngOrJpeg(std::span<const uint8_t> bytes)
{
    Pixels pixels;
    if (bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
            return std::nullopt;
        image.format = PNG_FORMAT_RGBA;
        pixels.width = static_cast<int>(image.width);
        pixels.height = static_cast<int>(image.height);
        pixels.rgba.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) {
            png_image_free(&image);
            return std::nullopt;
        }
        return pixels;
    }
    struct Destroyer {
        void operator()(void* h) const { tjDestroy(h); }
    };
    std::unique_ptr<void, Destroyer> decompressor(tjInitDecompress());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (!decompressor || bytes.size() > 0xFFFFFFFFu ||
        tjDecompressHeader3(decompressor.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                            &subsampling, &colourspace) != 0 ||
        width <= 0 || height <= 0)
        return std::nullopt;
    pixels.width = width;
    pixels.height = height;
    pixels.rgba.resize(size_t(width) * height * 4);
    if (tjDecompress2(decompressor.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), pixels.rgba.data(),
                      width, 0, height, TJPF_RGBA, 0) != 0)
        return std::nullopt;
    return pixels;
}

} // namespace corvane::textures
