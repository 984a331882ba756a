/*
 * Converts image files on disk: Load picks a decoder and yields Pixels, the codec encodes them in
 * memory, and Save writes the result. Nothing is written unless decoding and encoding have both
 * succeeded. An unreadable source makes LoadAndSave return false but WriteJpegFromBmp throw; a
 * failed write throws from both.
 */
#include "textures/codec_services.h"

#include "textures/codec.h"
#include "util/errors.h"
#include "util/file_io.h"
#include "util/paths.h"

#include <algorithm>
#include <optional>

namespace corvane::textures {
namespace {

// Whether the path's extension is `upper` (".BMP") in any letter case.
bool HasExtension(const std::string& path, std::string_view upper)
{
    // Only ASCII letters of the path are raised, so `upper` must already be in capitals.
    const std::string_view extension = ExtensionOf(path);
    return extension.size() == upper.size() &&
        std::equal(extension.begin(), extension.end(), upper.begin(),
                   [](char a, char b) { return (a >= 'a' && a <= 'z' ? char(a - 32) : a) == b; });
}

std::optional<Pixels> Load(const std::string& path)
{
    FileBytes bytes;
    if (ReadWholeFile(path, bytes).status != FileReadStatus::Ok)
        return std::nullopt;
    const std::span<const uint8_t> view(bytes.data.get(), bytes.size);
    std::string problem;
    // DDS and Targa go by extension alone; other names, BMP included, are recognised by content.
    // The reason in `problem` is dropped.
    if (HasExtension(path, ".DDS"))
        return DecodeLibraryImage(ImageKind::Dds, view, problem);
    if (HasExtension(path, ".TGA"))
        return DecodeLibraryImage(ImageKind::Targa, view, problem, TargaRows::ByOrigin);
    return DecodeImageFile(view);
}

void Save(const std::string& path, const std::string& bytes)
{
    if (const FileWriteResult written = WriteFileInPlace(path, bytes.data(), bytes.size()); !written)
        throw EFCreateError(WriteFailureText(path, written));
}

} // namespace

bool CodecImageServices::LoadAndSave(const std::string& source, const std::string& target)
{
    const std::optional<Pixels> pixels = Load(source);
    if (!pixels)
        return false;
    // A target with an extension other than .BMP is written as Targa.
    Save(target, HasExtension(target, ".BMP") ? EncodeBmp(*pixels) : EncodeTarga(*pixels));
    return true;
}

void CodecImageServices::WriteJpegFromBmp(const std::string& bmp, const std::string& jpeg)
{
    const std::optional<Pixels> pixels = Load(bmp);
    if (!pixels)
        throw EReadError("\"" + bmp + "\" could not be read as an image");
    Save(jpeg, EncodeJpeg(*pixels));
}

} // namespace corvane::textures
