// What texture extraction needs from the system, kept small so that each
// platform supplies its own: file services (the temporary folder, making,
// copying and deleting files) and image services (DevIL's load and save, and
// a JPEG writer).
#pragma once

#include "util/file_io.h"
#include "util/temp_files.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane {

class FileServices {
public:
    virtual ~FileServices() = default;

    // The folder for temporary files.
    virtual std::string TempFolder() = 0;
    // Creates a new, empty file; false with errno set when anything of that
    // name exists (a link included) or the file cannot be created. Never
    // opens an existing entry (WriteNewFile, util/file_io.h).
    virtual bool CreateNew(const std::string& path)
    {
        const FileWriteResult made = WriteNewFile(path, nullptr, 0);
        errno = made.error;
        return bool(made);
    }
    // A new private work folder in `parent` (CreateWorkFolder,
    // util/temp_files.h); empty with `error` set when it cannot be made.
    virtual std::string CreateWorkFolder(const std::string& parent, int& error)
    {
        return corvane::CreateWorkFolder(parent, error);
    }
    // Removes a work folder and everything in it.
    virtual bool RemoveWorkFolder(const std::string& path) { return corvane::RemoveWorkFolder(path); }
    // Copies a file, replacing the target; false on failure.
    virtual bool Copy(const std::string& from, const std::string& to) = 0;
    // Deletes a file; false on failure.
    virtual bool Remove(const std::string& path) = 0;

    // Writes `size` bytes to the file at `path`, creating or truncating it,
    // with every step checked (WriteFileInPlace, util/file_io.h): for files
    // in a work folder.
    virtual FileWriteResult Write(const std::string& path, const void* data, size_t size)
    {
        return WriteFileInPlace(path, data, size);
    }
    // Moves `from` over `to`, replacing a file there, in one step; false with
    // `error` set (an errno value) on failure.
    virtual bool Replace(const std::string& from, const std::string& to, int& error)
    {
        return ReplaceFile(from, to, error);
    }
};

class ImageServices {
public:
    virtual ~ImageServices() = default;

    // Loads the image file `source` and saves it as `target`, each file's type
    // following its extension in any letter case (".DDS", ".TGA", ".BMP"),
    // replacing an existing target. Rows keep their order: the picture's top
    // stays at the top. Returns false when the source cannot be loaded, true
    // otherwise. An implementation that can tell a failed or short save
    // throws FileWriteError (util/file_io.h) for the target, so that a
    // caller saving to a staged copy can name its final file; a target
    // that failed part way may be left for the caller to remove.
    virtual bool LoadAndSave(const std::string& source, const std::string& target) = 0;

    // Reads the BMP file `bmp` and writes it to `jpeg` as a JPEG file with
    // the encoder's default settings. Throws an error of the family in
    // util/errors.h when either step fails.
    virtual void WriteJpegFromBmp(const std::string& bmp, const std::string& jpeg) = 0;
};

} // namespace corvane
