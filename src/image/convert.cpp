/*
 * Converts a texture by vetting the source bytes first and then letting the image services load
 * and save by file name. JPEG output takes two steps: ConvertTexture calls itself to make a
 * temporary BMP, then encodes that. Temporary files and folders are tied to objects, so leaving a
 * scope by return or exception removes them.
 */
#include "image/convert.h"

#include "image/image_check.h"
#include "image/targa_origin.h"
#include "util/errors.h"
#include "util/file_io.h"
#include "util/paths.h"
#include "util/temp_files.h"

#include <cerrno>
#include <span>

namespace corvane {
namespace {

// Names tried before giving up: a clash of random names is all but
// impossible, so a second failure means the folder refuses every name.
constexpr int kTempNameTries = 2;

// Why the file at `path` may not be handed to the image library, or empty.
std::string SourceProblem(const std::string& path)
{
    FileBytes bytes;
    if (const FileReadResult read = ReadWholeFile(path, bytes); read.status != FileReadStatus::Ok)
        return "cannot read " + path + ": " + ErrorText(read.error);
    return ImageProblem(ExtensionOf(path), std::span<const uint8_t>(bytes.data.get(), bytes.size));
}

} // namespace

WorkFolder::WorkFolder(FileServices& files, const std::string& parent) : files_(files)
{
    int error = 0;
    path_ = files.CreateWorkFolder(parent, error);
    // An empty path is the failure signal; an error code left at 0 is reported as EIO so that the
    // message still gives a reason.
    if (path_.empty())
        throw EFCreateError("Cannot create a work folder in " + parent + ": " + ErrorText(error ? error : EIO));
}

WorkFolder::~WorkFolder()
{
    files_.RemoveWorkFolder(path_);
}

TempFile::TempFile(FileServices& files, std::string_view folder, std::string_view suffix) : files_(files)
{
    int error = 0;
    for (int i = 0; i < kTempNameTries; ++i) {
        path_ = MakeTempFileName(folder, suffix);
        // Cleared so that a failure that sets no errno is not blamed on an older error.
        errno = 0;
        if (files.CreateNew(path_))
            return;
        error = errno;
        if (error != EEXIST && error != 0)
            break; // another name would fail the same way
    }
    // When the constructor throws, the destructor does not run, so an existing entry whose name
    // clashed is not deleted.
    if (error == 0 || error == EEXIST)
        ThrowCannotCreateFile(path_);
    throw EFCreateError("Cannot create file " + path_ + ": " + ErrorText(error));
}

TempFile::~TempFile()
{
    files_.Remove(path_);
}

bool ConvertTexture(const std::string& source, const std::string& target, FileServices& files, ImageServices& images,
                    std::string* whyNot)
{
    if (ExtensionOf(target) != ".JPG") {
        std::string problem = SourceProblem(source);
        // The library runs only when the check found nothing, and the origin step below only after
        // a successful save.
        if (problem.empty() && !images.LoadAndSave(source, target))
            problem = "the image library could not load it";
        if (problem.empty() && ExtensionOf(target) == ".TGA")
            MendTargaOriginOfFile(target);
        if (whyNot)
            *whyNot = problem;
        return problem.empty();
    }
    TempFile bitmap(files, FolderOf(target), ".BMP");
    // The recursion is one level deep, because the temporary name ends in .BMP and takes the
    // branch above. On failure whyNot is already filled when the exception leaves.
    if (!ConvertTexture(source, bitmap.Path(), files, images, whyNot))
        throw Exception("Error while converting " + std::string(ExtensionOf(source)) + " to " +
                        std::string(ExtensionOf(target)) + ": Could not load source file.");
    images.WriteJpegFromBmp(bitmap.Path(), target);
    return true;
}

} // namespace corvane
