// Texture conversion between image files, on top of the platform's file and
// image services.
#pragma once

#include "image/services.h"

#include <string>
#include <string_view>

namespace corvane {

// A private work folder (util/temp_files.h) in `parent`, removed with
// everything in it when the object goes. Files that an image library writes
// by name are written here, where no one else can plant an entry. Throws
// EFCreateError naming the folder when it cannot be made.
class WorkFolder {
public:
    WorkFolder(FileServices& files, const std::string& parent);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    FileServices& files_;
    std::string path_;
};

// A new, empty file in `folder` under a fresh temporary name
// (MakeTempFileName, util/temp_files.h) ending in `suffix`, deleted again
// when the object goes: for files that are only read on the way (files
// that are kept go through util/staged_files.h). It is made as a new file (never an existing entry
// or a link), so the name is this program's alone. Throws EFCreateError
// when no such file can be created.
class TempFile {
public:
    TempFile(FileServices& files, std::string_view folder, std::string_view suffix);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    FileServices& files_;
    std::string path_;
};

// Converts the image file `source` into the type that `target`'s extension
// names and writes it there. Targa and BMP targets (any extension but
// ".JPG") go through the image services' load and save, which write by
// name, so `target` belongs in a work folder; the result is false
// when the source cannot be read, fails the header check of
// image/image_check.h or cannot be loaded, with `whyNot` (when given) set to
// the reason, and true otherwise. A ".JPG" target goes through a temporary
// BMP file beside it and the JPEG writer; a source that cannot be loaded then raises
// an Exception "Error while converting <source extension> to .JPG: Could not
// load source file." Errors of writing the target propagate from the image
// services. The temporary file is gone afterwards on every path.
bool ConvertTexture(const std::string& source, const std::string& target, FileServices& files, ImageServices& images,
                    std::string* whyNot = nullptr);

} // namespace corvane
