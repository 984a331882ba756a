// Whole-file reading and writing with the error number kept, so callers can
// word their own messages, and writes that publish a file only when whole.
#pragma once

#include "util/errors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace corvane {

struct FileBytes {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};

enum class FileReadStatus { Ok, OpenFailed, ReadFailed };

struct FileReadResult {
    FileReadStatus status = FileReadStatus::Ok;
    int error = 0; // errno of the failing step
};

// Reads the whole file at `path` with one read into one buffer. The file is
// closed on every path. Throws std::bad_alloc when the buffer cannot be had.
FileReadResult ReadWholeFile(const std::string& path, FileBytes& out);

// Has `observer` called with the path of every file ReadWholeFile opens from
// now on, from any thread; null stops it. Tests count reads of inputs by it.
void SetWholeFileReadObserver(void (*observer)(const std::string& path));

// Reads at most `limit` bytes from the start of the file at `path` (fewer
// when the file is shorter): a header, without the cost of the rest.
FileReadResult ReadFileStart(const std::string& path, size_t limit, FileBytes& out);

enum class FileWriteStatus { Ok, CreateFailed, WriteFailed };

struct FileWriteResult {
    FileWriteStatus status = FileWriteStatus::Ok;
    int error = 0; // errno of the failing step

    explicit operator bool() const { return status == FileWriteStatus::Ok; }
};

// Creates (or truncates) the file at `path` and writes `size` bytes. Every
// step is checked: a short write, a failed flush or close (a full disk shows
// itself at any of them) gives WriteFailed. A file that failed part way is
// left behind, and a link at `path` is followed: for files in folders of the
// program's own (see WriteFileAllOrNothing for anything else).
FileWriteResult WriteFileInPlace(const std::string& path, const void* data, size_t size);

// Creates the file at `path` as a new file and writes `size` bytes: fails
// with CreateFailed (EEXIST) when anything has that name already, a link or
// a dangling link included, so it never writes through a planted entry. A
// file that failed part way is removed again.
FileWriteResult WriteNewFile(const std::string& path, const void* data, size_t size);

// Moves `from` over `to`, replacing a file there, in one step on one file
// system. A link at `to` is itself replaced, never followed. False with
// `error` set when it fails; `from` is then untouched.
bool ReplaceFile(const std::string& from, const std::string& to, int& error);

// Removes the file at `path` (a link itself, not its target); false when
// nothing was removed.
bool RemoveFile(const std::string& path);

// Writes `size` bytes for `path` as a group of one file
// (util/staged_files.h: in a work folder beside it) and moves it over
// `path` only once every byte is written: `path` holds either its old
// content or the whole new one, never a part. The staged file is gone on
// every path.
FileWriteResult WriteFileAllOrNothing(const std::string& path, const void* data, size_t size);

// Walks the folders of `relative` down from the output folder `root` (one
// the user named, which may itself be a link), creating the missing ones
// when `create` is set. An entry on the way that is a link or not a folder
// is never followed: "cannot create the output folder <entry>: <reason>",
// or empty when the whole path is (or now is) plain folders.
std::string OutputFoldersProblem(const std::string& root, const std::string& relative, bool create);

#ifdef _WIN32
// The errno value closest to a Windows error code.
int ErrnoFromWindowsError(unsigned long windowsError);
#endif

// "Cannot write file <path>: <reason>" (or "Cannot create file ..."): the
// text of a failed write, for messages and reports.
std::string WriteFailureText(const std::string& path, const FileWriteResult& result);

// A file that could not be created or written in full, with the file, the
// failed step and the reason kept apart from the text (WriteFailureText, or
// `reason` in place of the error number's text), so that a caller that had
// a staged copy written can name the file the user knows instead.
class FileWriteError : public EFCreateError {
public:
    FileWriteError(const std::string& path, const FileWriteResult& result, const std::string& reason = {});
    const std::string& Path() const { return path_; }
    // The same error said of the file `path`.
    FileWriteError For(const std::string& path) const { return FileWriteError(path, result_, reason_); }

private:
    std::string path_;
    FileWriteResult result_;
    std::string reason_;
};

// The C library's text for an error number.
std::string ErrorText(int error);

} // namespace corvane
