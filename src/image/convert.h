// Texture conversion between image files, on top of the platform's file and
// image services.
#pragma once

#include "image/services.h"

#include <string>
#include <string_view>

namespace corvane {

// A new, empty file in the temporary folder under a name from
// MakeTempFileName (util/paths.h), deleted again when the object goes. The
// file is created before it is used, so the name is this program's alone.
// Throws EFCreateError when no such file can be created.
class TempFile {
public:
    TempFile(FileServices& files, std::string_view suffix);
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
// ".JPG") go through the image services' load and save; the result is false
// when the source cannot be loaded or fails the header check of
// image/image_check.h, and true otherwise. A ".JPG" target goes through a
// temporary BMP file and the JPEG writer; a source that cannot be loaded then
// raises an Exception "Error while converting <source extension> to .JPG:
// Could not load source file." The temporary file is gone afterwards on
// every path.
bool ConvertTexture(const std::string& source, const std::string& target, FileServices& files,
                    ImageServices& images);

} // namespace corvane
