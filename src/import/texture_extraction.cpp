/*
 * Takes a material's texture out of a library tree and puts it into the texture folder, copied as
 * it is or converted. Extract finds the image, makes a work folder and then uses Publish for plain
 * bytes or ConvertInto for a conversion; both go through Stage, which moves a file into place only
 * once it is made. A failed write is recorded through Problem and Extract returns the bare texture
 * name, while a failed library read leaves as an exception.
 */
#include "import/texture_extraction.h"

#include "image/convert.h"
#include "model/material_library.h"
#include "model/texture_image.h"
#include "util/file_io.h"
#include "util/staged_files.h"

#include <cerrno>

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
        // Leaves the switch for the final return, which also gives a value outside the enumerators
        // an extension.
        break;
    }
    return ".TGA";
}

TextureExtractor::TextureExtractor(ExtractionOptions options, FileServices& files, ImageServices& images)
    : options_(std::move(options)), files_(files), images_(images)
{
}

void TextureExtractor::Problem(const std::string& texture, const std::string& reason, const std::string& target,
                               const std::string& about)
{
    // A reason that names the target says already that it was not written.
    notices_.push_back({Severity::Error, texture, reason, about == target ? "" : target + " was not written"});
    // Taken from the notice just added, so both lists stay the same length and in the same order.
    problems_.push_back(notices_.back().Text());
}

bool TextureExtractor::Stage(const std::string& texture, const std::string& path, const std::string& target,
                             const std::function<std::string(const std::string& staged)>& produce)
{
    StagedFiles staged(true, work_);
    FileWriteResult made;
    const std::string file = staged.Reserve(path, made);
    try {
        // An empty name skips the creation and leaves the result as Reserve set it. EIO stands in
        // when errno is 0, so that a failure never carries the code for success.
        if (!file.empty() && !files_.CreateNew(file))
            made = {FileWriteStatus::CreateFailed, errno ? errno : EIO};
        if (!made) {
            Problem(texture, WriteFailureText(path, made), target, path);
            return false;
        }
        if (const std::string problem = produce(file); !problem.empty()) {
            Problem(texture, problem, target);
            return false;
        }
    } catch (const FileWriteError& e) {
        // Said of the file the user knows, not of its staged copy.
        const FileWriteError shown = e.Path() == file ? e.For(path) : e;
        Problem(texture, shown.Message(), target, shown.Path());
        return false;
    } catch (const EFCreateError& e) {
        Problem(texture, e.Message(), target);
        return false;
    }
    // Reached only when produce returned an empty reason, so a file that was not fully made never
    // takes the final name.
    if (const StagedFiles::PublishResult published = staged.Publish(); !published) {
        Problem(texture, WriteFailureText(path, {FileWriteStatus::WriteFailed, published.error}), target, path);
        return false;
    }
    return true;
}

bool TextureExtractor::Publish(const std::string& texture, std::span<const uint8_t> data, const std::string& path,
                               const std::string& target)
{
    return Stage(texture, path, target, [&](const std::string& staged) {
        const FileWriteResult written = files_.Write(staged, data.data(), data.size());
        // Names the final path rather than the staged one. When a kept .DDS fails on the way to a
        // .TGA, path and target differ, and the notice adds that the .TGA was not written.
        if (!written)
            throw FileWriteError(path, written);
        return std::string();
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
    // readDone_ is needed beside the path: readPath_ starts empty, so a material with an empty
    // LibraryFile would otherwise seem already read. A failed read throws before the members
    // change, so the tree read earlier stays and the next call for the failed library tries again.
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

    // Asked for only once an image is found, so a texture missing from its library takes no name
    // in this run.
    const std::string inFolder = JoinPath(options_.TextureFolder, names_.BaseFor(name));
    const std::string targetFile = inFolder + target;
    const std::span<const uint8_t> data = image->bytes;
    if (data.empty()) {
        Problem(name, "its image node in " + material.LibraryFile + " holds no data", targetFile);
        return name;
    }

    // Optional so that the folder can be made inside the try and still live until Extract returns.
    // Stage reads its path from work_, which must therefore be set before Publish or ConvertInto
    // is called.
    std::optional<WorkFolder> work;
    try {
        work.emplace(files_, options_.TextureFolder);
    } catch (const EFCreateError& e) {
        Problem(name, e.Message(), targetFile);
        return name;
    }
    work_ = work->Path();

    // The source is put in place first and the conversion reads that file, so a failed conversion
    // still leaves the kept source in the folder.
    if (options_.KeepSource) {
        const std::string sourceFile = inFolder + source;
        if (!Publish(name, data, sourceFile, targetFile))
            return name;
        if (source == target)
            return targetFile; // the library's own file is the target
        return ConvertInto(name, material.LibraryFile, sourceFile, targetFile) ? targetFile : name;
    }
    // A library image that already has the target's extension is written byte for byte, without a
    // conversion.
    if (source == target)
        return Publish(name, data, targetFile, targetFile) ? targetFile : name;

    // Declared after the work folder, so it is destroyed first, while the folder that holds it
    // still exists.
    TempFile temp(files_, work_, source);
    if (const FileWriteResult written = files_.Write(temp.Path(), data.data(), data.size()); !written) {
        Problem(name, WriteFailureText(temp.Path(), written), targetFile);
        return name;
    }
    return ConvertInto(name, material.LibraryFile, temp.Path(), targetFile) ? targetFile : name;
}

} // namespace corvane
