// Whole-file reading and writing with the error number kept, so callers can
// word their own messages.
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

// Creates (or truncates) the file at `path` and writes `size` bytes.
// Returns false when the file cannot be created; a short write is not
// reported, matching how the node data writer is specified to behave.
bool WriteWholeFile(const std::string& path, const void* data, size_t size);

// The C library's text for an error number.
std::string ErrorText(int error);

} // namespace corvane
