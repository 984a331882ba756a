#include "util/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace corvane {
namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The size of an open file, or -1.
long long FileSize(FILE* f)
{
#ifdef _WIN32
    struct _stat64 st;
    if (_fstat64(_fileno(f), &st) != 0)
        return -1;
#else
    struct stat st;
    if (fstat(fileno(f), &st) != 0)
        return -1;
#endif
    return static_cast<long long>(st.st_size);
}

} // namespace

FileReadResult ReadWholeFile(const std::string& path, FileBytes& out)
{
    errno = 0;
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return {FileReadStatus::OpenFailed, errno};

    errno = 0;
    const long long size = FileSize(file.get());
    if (size < 0)
        return {FileReadStatus::ReadFailed, errno};
    if (static_cast<unsigned long long>(size) > SIZE_MAX)
        throw std::bad_alloc();

    FileBytes bytes;
    bytes.size = static_cast<size_t>(size);
    bytes.data = std::make_unique_for_overwrite<uint8_t[]>(bytes.size ? bytes.size : 1);

    errno = 0;
    const size_t got = bytes.size ? std::fread(bytes.data.get(), 1, bytes.size, file.get()) : 0;
    // A directory opens on some systems but cannot be read; a zero-sized
    // regular file reads as nothing, which is its whole content.
    if (got != bytes.size || std::ferror(file.get()))
        return {FileReadStatus::ReadFailed, errno ? errno : EIO};

    out = std::move(bytes);
    return {};
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size)
{
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    if (size)
        std::fwrite(data, 1, size, file.get());
    return true;
}

std::string ErrorText(int error)
{
    return std::strerror(error);
}

} // namespace corvane
