// Whole-file reading and writing with the error number kept, so callers can
// word their own messages, and writes that publish a file only when whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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

enum class FileWriteStatus { Ok, CreateFailed, WriteFailed };

struct FileWriteResult {
    FileWriteStatus status = FileWriteStatus::Ok;
    int error = 0; // errno of the failing step

    explicit operator bool() const { return status == FileWriteStatus::Ok; }
};

// Creates (or truncates) the file at `path` and writes `size` bytes. Every
// step is checked: a short write, a failed flush or close (a full disk shows
// itself at any of them) gives WriteFailed. A file that failed part way may
// be left behind; WriteFileWhole never leaves one.
FileWriteResult WriteWholeFile(const std::string& path, const void* data, size_t size);

// A name for staging a file that will become `finalPath`: in the same folder
// (so a rename publishes it), with the same extension (image writers pick the
// type by it), "~" and the process's and a counter's hexadecimal digits in
// front (see MakeTempFileName in util/paths.h). No file is made.
std::string StagingPathFor(const std::string& finalPath);

// Moves `from` over `to`, replacing a file there, in one step on one file
// system. False with `error` set when it fails; `from` is then untouched.
bool ReplaceFile(const std::string& from, const std::string& to, int& error);

// Writes `size` bytes under a staging name beside `path` and renames the
// result over `path` only once every byte is written: `path` holds either
// its old content or the whole new one, never a part. The staging file is
// gone on every path.
FileWriteResult WriteFileWhole(const std::string& path, const void* data, size_t size);

// "Cannot write file <path>: <reason>" (or "Cannot create file ..."): the
// text of a failed write, for messages and reports.
std::string WriteFailureText(const std::string& path, const FileWriteResult& result);

// The C library's text for an error number.
std::string ErrorText(int error);

} // namespace corvane
