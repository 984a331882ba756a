// Writing a material's texture out of its material library into the chosen
// texture folder, converted to the chosen image type.
#pragma once

#include "image/services.h"
#include "util/errors.h"
#include "util/notice.h"
#include "util/paths.h"
#include "utf/utf_file.h"
#include "vmesh/vmesh.h"

#include <atomic>
#include <functional>
#include <memory>
#include <span>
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
    // When given and set, extraction stops before the next texture by
    // throwing Interrupted (util/errors.h: a user's interrupt).
    const std::atomic<bool>* Stop = nullptr;
};

// One run of extraction. A material's texture comes from the library tree
// its caller hands over (the tree the material scan read); without one,
// the extractor reads the material's library itself and keeps the one it
// read last, so a run of materials from one library reads it once.
class TextureExtractor {
public:
    TextureExtractor(ExtractionOptions options, FileServices& files, ImageServices& images);

    // Extracts the texture of `material` (its TextureName is not empty) from
    // `scanned`, the tree the material was resolved from, or when that is
    // null from its LibraryFile read now, and returns what the host
    // material's diffuse texture becomes: the path of the target file when
    // it was written, otherwise the bare texture name.
    // The file name in the folder is the texture name made safe and unique
    // within this run (UniqueFileNames, util/paths.h) with the target's
    // extension. Every file is written in a private work folder made in the
    // texture folder for the one texture (temporary names of
    // util/temp_files.h, never an existing entry or a link) and renamed into
    // place only when whole, so a final name holds either its old file or a
    // complete new one; the work folder goes when the texture is done.
    //
    // A texture whose image is empty, not of a supported kind, cannot be
    // loaded (Targa or BMP output) or cannot be written (name too long,
    // folder missing, disk full) is added to Problems() and the extraction
    // goes on, as does one for which no work folder can be made. A library
    // read now that is no container has none of the textures (no other
    // library's image stands in). Errors of reading the library (with their
    // own kind) and of loading a JPEG conversion's source end it; temporary
    // files are gone on every path.
    std::string Extract(const TMaterial& material, const TUTFFile* scanned = nullptr);

    // Textures that were not written: each texture's name, the reason and
    // what was not written.
    const std::vector<Notice>& Notices() const { return notices_; }
    // The same as texts, "texture name: reason[; FILE was not written]".
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    // Makes `path` through a file staged in the work folder (a group of one,
    // util/staged_files.h): `produce` writes the staged file and returns why
    // it could not (empty when it did); then the file is moved into place.
    // False, and a problem for `texture` saying that `target` was not
    // written, when any step fails; the staged file is gone on every path.
    bool Stage(const std::string& texture, const std::string& path, const std::string& target,
               const std::function<std::string(const std::string& staged)>& produce);
    // Writes `data` to `path` through a staged file; false, and a problem
    // for `texture` saying that `target` was not written, when it fails.
    bool Publish(const std::string& texture, std::span<const uint8_t> data, const std::string& path,
                 const std::string& target);
    // Converts `source` to `target` through a staged file; false (and a
    // problem) when it fails.
    bool ConvertInto(const std::string& texture, const std::string& library, const std::string& source,
                     const std::string& target);
    // Records that `texture` was not made, for `reason`; unless the reason
    // is said of `target` itself (`about`), it adds that `target` was not
    // written.
    void Problem(const std::string& texture, const std::string& reason, const std::string& target,
                 const std::string& about = {});
    // The tree to take `material`'s texture from: `scanned` when given, else
    // its library as read by this run (null when that is no container).
    const TUTFFile* LibraryOf(const TMaterial& material, const TUTFFile* scanned);

    UniqueFileNames names_;
    ExtractionOptions options_;
    FileServices& files_;
    ImageServices& images_;
    std::shared_ptr<const TUTFFile> read_; // the library this run read last
    std::string readPath_;
    bool readDone_ = false;
    std::string work_; // the work folder of the texture under way
    std::vector<Notice> notices_;
    std::vector<std::string> problems_; // their texts
};

} // namespace corvane
