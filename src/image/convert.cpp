#include "image/convert.h"

#include "image/image_check.h"
#include "util/errors.h"
#include "util/file_io.h"
#include "util/paths.h"

#include <span>

namespace corvane {
namespace {

// Names tried before giving up: more than enough to step past names that
// other programs hold, few enough to fail fast in a folder that cannot be
// written.
constexpr int kTempNameTries = 64;

// Whether the file at `path` may be handed to the image library.
bool SourcePassesCheck(const std::string& path)
{
    FileBytes bytes;
    if (ReadWholeFile(path, bytes).status != FileReadStatus::Ok)
        return false;
    return ImageFitsItsData(ExtensionOf(path), std::span<const uint8_t>(bytes.data.get(), bytes.size));
}

} // namespace

TempFile::TempFile(FileServices& files, std::string_view suffix) : files_(files)
{
    const std::string folder = files.TempFolder();
    const uint32_t id = files.TempNameId();
    for (int i = 0; i < kTempNameTries; ++i) {
        path_ = MakeTempFileName(folder, id, suffix);
        if (files.CreateNew(path_))
            return;
    }
    ThrowCannotCreateFile(path_);
}

TempFile::~TempFile()
{
    files_.Remove(path_);
}

bool ConvertTexture(const std::string& source, const std::string& target, FileServices& files,
                    ImageServices& images)
{
    if (ExtensionOf(target) != ".JPG") {
        if (!SourcePassesCheck(source))
            return false;
        return images.LoadAndSave(source, target);
    }
    TempFile bitmap(files, ".BMP");
    if (!ConvertTexture(source, bitmap.Path(), files, images))
        throw Exception("Error while converting " + std::string(ExtensionOf(source)) + " to " +
                        std::string(ExtensionOf(target)) + ": Could not load source file.");
    images.WriteJpegFromBmp(bitmap.Path(), target);
    return true;
}

} // namespace corvane
