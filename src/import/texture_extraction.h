// Writing a material's texture out of its material library into the chosen
// texture folder, converted to the chosen image type.
#pragma once

#include "image/services.h"
#include "utf/utf_file.h"
#include "vmesh/vmesh.h"

#include <string>
#include <vector>

namespace corvane {

enum class TextureFormat { Targa, Jpeg, Bmp, Png };

// ".TGA", ".JPG", ".BMP" or ".PNG".
const char* TargetExtension(TextureFormat format);

struct ExtractionOptions {
    std::string TextureFolder;
    TextureFormat Format = TextureFormat::Targa;
    bool KeepSource = false; // also keep the library's own image file in the folder
};

// One run of extraction: it keeps the material library it loaded last, so a
// run of materials from one library loads it once.
class TextureExtractor {
public:
    TextureExtractor(ExtractionOptions options, FileServices& files, ImageServices& images);

    // Extracts the texture of `material` (its TextureName is not empty) and
    // returns what the host material's diffuse texture becomes: the path of
    // the target file, or the bare texture name when the library holds no
    // image for it. The file name in the folder is the texture name made safe
    // (SafeFileName, util/paths.h) with the target's extension. Errors of
    // reading the library, of creating files and of JPEG conversion end the
    // extraction; temporary files are gone on every path.
    std::string Extract(const TMaterial& material);

    // Textures whose image could not be converted (the host material still
    // names the target file), as "texture name: reason".
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    ExtractionOptions options_;
    FileServices& files_;
    ImageServices& images_;
    TUTFFile library_;
    std::string loadedLibrary_;
    bool libraryLoaded_ = false;
    std::vector<std::string> problems_;
};

} // namespace corvane
