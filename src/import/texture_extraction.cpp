#include "import/texture_extraction.h"

#include "image/convert.h"
#include "util/paths.h"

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

std::string TextureExtractor::Extract(const TMaterial& material)
{
    const std::string& name = material.TextureName;
    const std::string target = TargetExtension(options_.Format);

    if (!libraryLoaded_ || material.LibraryFile != loadedLibrary_) {
        // A library that is no longer a container leaves the tree empty, so
        // no other library's image can stand in for this one's.
        if (!library_.LoadFromFile(material.LibraryFile))
            library_.Clear();
        loadedLibrary_ = material.LibraryFile;
        libraryLoaded_ = true;
    }

    const std::string texturePath = "\\texture library\\" + name;
    int32_t node = library_.FindNode(texturePath + "\\MIPS");
    std::string source = ".DDS";
    if (node == -1) {
        node = library_.FindNode(texturePath + "\\MIP0");
        source = ".TGA";
    }
    if (node == -1)
        return name;

    const std::string inFolder = JoinPath(options_.TextureFolder, SafeFileName(name));
    std::optional<TempFile> temp;
    std::string sourceFile;
    if (options_.KeepSource) {
        sourceFile = ReplaceExtension(inFolder, source);
    } else {
        temp.emplace(files_, source);
        sourceFile = temp->Path();
    }
    library_.NodeAt(node).SaveDataToFile(sourceFile);

    const std::string targetFile = ReplaceExtension(inFolder, target);
    if (source != target) {
        if (!ConvertTexture(sourceFile, targetFile, files_, images_))
            problems_.push_back(name + ": the " + source + " image in " + material.LibraryFile +
                                " could not be loaded; " + targetFile + " was not written");
    } else if (sourceFile != targetFile) {
        files_.Copy(sourceFile, targetFile);
    }
    return targetFile;
}

} // namespace corvane
