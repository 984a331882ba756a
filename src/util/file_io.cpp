#include "util/file_io.h"

#include "util/paths.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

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

uint32_t ProcessId()
{
#ifdef _WIN32
    return static_cast<uint32_t>(_getpid());
#else
    return static_cast<uint32_t>(::getpid());
#endif
}

// The folder part of a path, "." when it has none.
std::string FolderOf(const std::string& path)
{
    for (size_t i = path.size(); i-- > 0;)
        if (IsPathBreak(path[i]))
            return i == 0 ? path.substr(0, 1) : path.substr(0, i);
    return ".";
}

} // namespace

namespace {
std::atomic<void (*)(const std::string&)> g_readObserver{nullptr};
} // namespace

void SetWholeFileReadObserver(void (*observer)(const std::string& path))
{
    g_readObserver = observer;
}

FileReadResult ReadWholeFile(const std::string& path, FileBytes& out)
{
    if (const auto observer = g_readObserver.load())
        observer(path);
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

FileWriteResult WriteWholeFile(const std::string& path, const void* data, size_t size)
{
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return {FileWriteStatus::CreateFailed, errno ? errno : EIO};
    errno = 0;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    const bool flushed = written && std::fflush(file) == 0;
    int error = errno;
    // Closing can be where a full disk or a network folder reports itself.
    const bool closed = std::fclose(file) == 0;
    if (!error)
        error = errno;
    if (written && flushed && closed)
        return {};
    return {FileWriteStatus::WriteFailed, error ? error : ENOSPC};
}

std::string StagingPathFor(const std::string& finalPath)
{
    return MakeTempFileName(FolderOf(finalPath), ProcessId(), ExtensionOf(finalPath));
}

bool ReplaceFile(const std::string& from, const std::string& to, int& error)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from), std::filesystem::path(to), ec);
    error = ec.value();
    return !ec;
}

FileWriteResult WriteFileWhole(const std::string& path, const void* data, size_t size)
{
    const std::string staging = StagingPathFor(path);
    FileWriteResult result = WriteWholeFile(staging, data, size);
    if (result && !ReplaceFile(staging, path, result.error))
        result.status = FileWriteStatus::WriteFailed;
    if (!result)
        std::remove(staging.c_str());
    return result;
}

std::string WriteFailureText(const std::string& path, const FileWriteResult& result)
{
    const char* what = result.status == FileWriteStatus::CreateFailed ? "Cannot create file " : "Cannot write file ";
    return what + path + (result.error ? ": " + ErrorText(result.error) : std::string());
}

std::string ErrorText(int error)
{
    return std::strerror(error);
}

} // namespace corvane
