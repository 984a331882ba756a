#include "import/texture_extraction.h"

#include "image/convert.h"
#include "model/material_library.h"
#include "model/texture_image.h"
#include "util/file_io.h"

#include <functional>
#include <optional>

namespace corvane {

const char* TargetExtension(TextureFormat format)
{
    switch (format) {
    case TextureFormat::Bmp:
        return ".BMP";
    case TextureFormat::Jpeg:
        return ".JPG";
    case TextureFormat::Png:
        return ".PNG";
    case TextureFormat::Targa:
        break;
    }
    return ".TGA";
}

TextureExtractor::TextureExtractor(ExtractionOptions options, FileServices& files, ImageServices& images)
    : options_(std::move(options)), files_(files), images_(images)
{
}

namespace {

// `message` with the staging file's path replaced by the final one, which is
// the name the user knows.
std::string WithFinalName(std::string message, const std::optional<TempFile>& staged, const std::string& path)
{
    if (staged)
        for (size_t at; (at = message.find(staged->Path())) != std::string::npos;)
            message.replace(at, staged->Path().size(), path);
    return message;
}

} // namespace

void TextureExtractor::Problem(const std::string& texture, const std::string& reason, const std::string& target)
{
    // A reason that names the target already says it was not written.
    if (reason.find(target) != std::string::npos)
        problems_.push_back(texture + ": " + reason);
    else
        problems_.push_back(texture + ": " + reason + "; " + target + " was not written");
}

bool TextureExtractor::Stage(const std::string& texture, const std::string& path, const std::string& target,
                             const std::function<std::string(const std::string& staged)>& produce)
{
    std::optional<TempFile> staged;
    try {
        staged.emplace(files_, work_, ExtensionOf(path));
        int error = 0;
        if (const std::string problem = produce(staged->Path()); !problem.empty())
            Problem(texture, problem, target);
        else if (!staged->MoveTo(path, error))
            Problem(texture, WriteFailureText(path, {FileWriteStatus::WriteFailed, error}), target);
        else
            return true;
    } catch (const EFCreateError& e) {
        Problem(texture, WithFinalName(e.Message(), staged, path), target);
    }
    return false;
}

bool TextureExtractor::Publish(const std::string& texture, std::span<const uint8_t> data, const std::string& path,
                               const std::string& target)
{
    return Stage(texture, path, target, [&](const std::string& staged) {
        const FileWriteResult written = files_.Write(staged, data.data(), data.size());
        return written ? std::string() : WriteFailureText(path, written);
    });
}

bool TextureExtractor::ConvertInto(const std::string& texture, const std::string& library, const std::string& source,
                                   const std::string& target)
{
    return Stage(texture, target, target, [&](const std::string& staged) {
        std::string whyNot;
        if (ConvertTexture(source, staged, files_, images_, &whyNot))
            return std::string();
        return "the " + std::string(ExtensionOf(source).substr(1)) + " image in " + library + ": " + whyNot;
    });
}

const TUTFFile* TextureExtractor::LibraryOf(const TMaterial& material, const TUTFFile* scanned)
{
    if (scanned)
        return scanned;
    if (!readDone_ || material.LibraryFile != readPath_) {
        model::LibraryFile file = model::ReadLibraryFile(material.LibraryFile);
        if (file.status == model::LibraryFile::Status::Failed)
            std::rethrow_exception(file.error);
        // A library that is no longer a container leaves no tree, so no
        // other library's image can stand in for this one's.
        read_ = std::move(file.tree);
        readPath_ = material.LibraryFile;
        readDone_ = true;
    }
    return read_.get();
}

std::string TextureExtractor::Extract(const TMaterial& material, const TUTFFile* scanned)
{
    if (options_.Stop && options_.Stop->load())
        throw Interrupted("Texture extraction stopped before it was complete");
    const std::string& name = material.TextureName;
    const std::string target = TargetExtension(options_.Format);

    const TUTFFile* library = LibraryOf(material, scanned);
    if (!library)
        return name;
    const std::optional<model::TextureImage> image = model::FindTextureImage(*library, name);
    if (!image)
        return name;
    const std::string source = image->kind == model::TextureImageKind::Dds ? ".DDS" : ".TGA";

    const std::string inFolder = JoinPath(options_.TextureFolder, names_.BaseFor(name));
    const std::string targetFile = inFolder + target;
    const std::span<const uint8_t> data = image->bytes;
    if (data.empty()) {
        Problem(name, "its image node in " + material.LibraryFile + " holds no data", targetFile);
        return name;
    }

    std::optional<WorkFolder> work;
    try {
        work.emplace(files_, options_.TextureFolder);
    } catch (const EFCreateError& e) {
        Problem(name, e.Message(), targetFile);
        return name;
    }
    work_ = work->Path();

    if (options_.KeepSource) {
        const std::string sourceFile = inFolder + source;
        if (!Publish(name, data, sourceFile, targetFile))
            return name;
        if (source == target)
            return targetFile; // the library's own file is the target
        return ConvertInto(name, material.LibraryFile, sourceFile, targetFile) ? targetFile : name;
    }
    if (source == target)
        return Publish(name, data, targetFile, targetFile) ? targetFile : name;

    TempFile temp(files_, work_, source);
    if (const FileWriteResult written = files_.Write(temp.Path(), data.data(), data.size()); !written) {
        Problem(name, WriteFailureText(temp.Path(), written), targetFile);
        return name;
    }
    return ConvertInto(name, material.LibraryFile, temp.Path(), targetFile) ? targetFile : name;
}

} // namespace corvane
