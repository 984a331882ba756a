/*
 * Reads whole files or their first bytes, writes, moves and removes files, and checks output
 * folders, reporting failures as errno values on both platforms. The readers fill a local buffer
 * and hand it over only on success, so a failed read leaves the caller's buffer as it was. On
 * Windows, paths pass through SystemPath or FileSystemPath before they reach the system, and
 * system error codes are mapped to errno. The write results are later turned into text by
 * WriteFailureText or carried by FileWriteError.
 */
#include "util/file_io.h"

#include "util/paths.h"
#include "util/system_paths.h"

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
// windows.h makes "ReplaceFile" stand for ReplaceFileA.
#undef ReplaceFile
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace corvane {
namespace {

// Lets FilePtr close the file on each way out of a reader, including when the buffer allocation
// throws.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// fopen, with the form of a long path that Windows takes (SystemPath).
FILE* OpenFile(const std::string& path, const char* mode)
{
#ifdef _WIN32
    // Widening character by character is enough because the modes passed here, "rb" and "wb", are
    // plain ASCII.
    const std::wstring wideMode(mode, mode + std::strlen(mode));
    return _wfopen(SystemPath(path).c_str(), wideMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

// The size of an open file, or -1.
long long FileSize(FILE* f)
{
#ifdef _WIN32
    // The 64-bit form is needed for files of 2 GiB and more, since long has only 32 bits on
    // Windows.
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

namespace {
// Atomic because the observer may be replaced on one thread while others are reading files.
std::atomic<void (*)(const std::string&)> g_readObserver{nullptr};
} // namespace

void SetWholeFileReadObserver(void (*observer)(const std::string& path))
{
    g_readObserver = observer;
}

FileReadResult ReadWholeFile(const std::string& path, FileBytes& out)
{
    // Loaded once, so the pointer tested is the pointer called. It runs before the open, so a path
    // that then fails to open is reported too.
    if (const auto observer = g_readObserver.load())
        observer(path);
    // Cleared before each step, so that a value left by earlier work is not reported as this
    // step's error.
    errno = 0;
    FilePtr file(OpenFile(path, "rb"));
    if (!file)
        return {FileReadStatus::OpenFailed, errno};

    errno = 0;
    const long long size = FileSize(file.get());
    if (size < 0)
        return {FileReadStatus::ReadFailed, errno};
    // Where size_t is narrower than long long, the cast below would cut the size short; such a
    // file counts as a failed allocation.
    if (static_cast<unsigned long long>(size) > SIZE_MAX)
        throw std::bad_alloc();

    FileBytes bytes;
    bytes.size = static_cast<size_t>(size);
    // The bytes stay uninitialised because fread fills them. An empty file still gets one byte, so
    // data is not null while size is 0.
    bytes.data = std::make_unique_for_overwrite<uint8_t[]>(bytes.size ? bytes.size : 1);

    // A file that shrank after its size was taken gives a short read without setting errno, which
    // is why EIO stands in below. If it grew, only the size measured earlier is read.
    errno = 0;
    const size_t got = bytes.size ? std::fread(bytes.data.get(), 1, bytes.size, file.get()) : 0;
    // A directory opens on some systems but cannot be read; a zero-sized
    // regular file reads as nothing, which is its whole content.
    if (got != bytes.size || std::ferror(file.get()))
        return {FileReadStatus::ReadFailed, errno ? errno : EIO};

    out = std::move(bytes);
    return {};
}

// Unlike in ReadWholeFile, a short read is no failure: with a limit of 64 and a 10-byte file, the
// result is Ok and out.size is 10. The buffer takes the full limit whatever the file's length.
FileReadResult ReadFileStart(const std::string& path, size_t limit, FileBytes& out)
{
    errno = 0;
    FilePtr file(OpenFile(path, "rb"));
    if (!file)
        return {FileReadStatus::OpenFailed, errno};
    FileBytes bytes;
    bytes.data = std::make_unique_for_overwrite<uint8_t[]>(limit ? limit : 1);
    errno = 0;
    bytes.size = limit ? std::fread(bytes.data.get(), 1, limit, file.get()) : 0;
    if (std::ferror(file.get()))
        return {FileReadStatus::ReadFailed, errno ? errno : EIO};
    out = std::move(bytes);
    return {};
}

FileWriteResult WriteFileInPlace(const std::string& path, const void* data, size_t size)
{
    errno = 0;
    // A plain pointer instead of FilePtr, because the result of fclose has to be checked.
    std::FILE* file = OpenFile(path, "wb");
    if (!file)
        return {FileWriteStatus::CreateFailed, errno ? errno : EIO};
    errno = 0;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    const bool flushed = written && std::fflush(file) == 0;
    // Saved before fclose, which may overwrite errno. The value counts only if one of the three
    // steps failed, since a successful call may also leave errno set.
    int error = errno;
    // Closing can be where a full disk or a network folder reports itself.
    const bool closed = std::fclose(file) == 0;
    if (!error)
        error = errno;
    if (written && flushed && closed)
        return {};
    return {FileWriteStatus::WriteFailed, error ? error : ENOSPC};
}

#ifdef _WIN32
// Must be given GetLastError's value before another system call changes it. The result is never 0,
// as unlisted codes become EIO, so a failure mapped here always has a reason to show.
int ErrnoFromWindowsError(unsigned long windowsError)
{
    switch (windowsError) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EIO;
    }
}

FileWriteResult WriteNewFile(const std::string& path, const void* data, size_t size)
{
    // CREATE_NEW refuses any existing entry; a reparse point (a link) at the
    // name is opened as itself, never followed.
    const std::wstring name = SystemPath(path);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {FileWriteStatus::CreateFailed, ErrnoFromWindowsError(GetLastError())};
    const auto* bytes = static_cast<const char*>(data);
    DWORD error = 0;
    for (size_t done = 0; done < size && !error;) {
        // WriteFile takes a 32-bit count, so the data goes out in pieces of at most 1 GiB: 2.5 GiB
        // takes pieces of 1, 1 and 0.5.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        DWORD wrote = 0;
        // A call that succeeds but writes nothing counts as an error too; otherwise the loop would
        // never end.
        if (!WriteFile(file, bytes + done, chunk, &wrote, nullptr) || wrote == 0)
            error = GetLastError() ? GetLastError() : ERROR_DISK_FULL;
        done += wrote;
    }
    // The first error is kept; a failing close only matters when the writes went through.
    if (!CloseHandle(file) && !error)
        error = GetLastError();
    if (!error)
        return {};
    // The handle shares nothing, so the file can be deleted only after it is closed. CREATE_NEW
    // succeeded, so the file removed is the one made here.
    DeleteFileW(name.c_str());
    return {FileWriteStatus::WriteFailed, ErrnoFromWindowsError(error)};
}
#else
FileWriteResult WriteNewFile(const std::string& path, const void* data, size_t size)
{
    // O_EXCL refuses any existing entry, a dangling link included; O_NOFOLLOW
    // says the same for links on its own.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return {FileWriteStatus::CreateFailed, errno ? errno : EIO};
    const auto* bytes = static_cast<const char*>(data);
    int error = 0;
    for (size_t done = 0; done < size && !error;) {
        const ssize_t wrote = ::write(fd, bytes + done, size - done);
        // A signal arrived before anything was written; the same bytes are tried again.
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write may take only part of the bytes, and the next round continues after them. A
        // count of 0 is turned into an error so that the loop ends.
        if (wrote <= 0)
            error = wrote < 0 ? errno : ENOSPC;
        else
            done += static_cast<size_t>(wrote);
    }
    // Closing can be where a network folder reports a full disk.
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error)
        return {};
    ::unlink(path.c_str());
    return {FileWriteStatus::WriteFailed, error};
}
#endif

bool ReplaceFile(const std::string& from, const std::string& to, int& error)
{
#ifdef _WIN32
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy,
    // which could be seen half done.
    if (MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        error = 0;
        return true;
    }
    error = ErrnoFromWindowsError(GetLastError());
    return false;
#else
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from), std::filesystem::path(to), ec);
    error = ec.value();
    return !ec;
#endif
}

bool RemoveFile(const std::string& path)
{
#ifdef _WIN32
    return DeleteFileW(SystemPath(path).c_str()) != 0;
#else
    return ::unlink(path.c_str()) == 0;
#endif
}

// Checks one level at a time: for "a/b" below "out" it looks at out/a, then out/a/b, and stops at
// the first problem. Only the root is created through create_directories, which accepts a link to
// a folder. Without create, the root itself is not examined.
std::string OutputFoldersProblem(const std::string& root, const std::string& relative, bool create)
{
    namespace fs = std::filesystem;
    const auto problem = [](const fs::path& folder, const std::string& reason) {
        return "cannot create the output folder " + folder.string() + ": " + reason;
    };
    std::error_code ec;
    if (create) {
        fs::create_directories(FileSystemPath(root), ec);
        if (ec)
            return problem(root, ec.message());
    }
    fs::path at(root); // as typed, for messages
    for (const fs::path& part : fs::path(relative)) {
        if (part.empty() || part == ".")
            continue;
        at /= part;
        // The folders inside may take a path past the plain form's limit.
        const fs::path system = FileSystemPath(at.string());
        // symlink_status describes the entry itself; plain status would follow a link and report
        // its target.
        fs::file_status status = fs::symlink_status(system, ec);
        if (status.type() == fs::file_type::not_found && create) {
            // One made by another job in the meantime does as well.
            fs::create_directory(system, ec);
            if (ec)
                return problem(at, ec.message());
            // Read again because another process may have put the entry there; it has to pass the
            // same link and folder tests as one found earlier.
            status = fs::symlink_status(system, ec);
        }
        if (fs::is_symlink(status))
            return problem(at, "it is a link, and folders inside the output folder are not written through links");
        if (status.type() == fs::file_type::not_found)
            return problem(at, ErrorText(ENOENT));
        if (!fs::is_directory(status))
            return problem(at, ErrorText(ENOTDIR));
    }
    return {};
}

// An error of 0 means no reason is known, and the text then ends after the path.
std::string WriteFailureText(const std::string& path, const FileWriteResult& result)
{
    const char* what = result.status == FileWriteStatus::CreateFailed ? "Cannot create file " : "Cannot write file ";
    return what + path + (result.error ? ": " + ErrorText(result.error) : std::string());
}

namespace {

// A given reason replaces the error number's text, while the status still chooses between "create"
// and "write".
std::string FileWriteErrorText(const std::string& path, const FileWriteResult& result, const std::string& reason)
{
    if (reason.empty())
        return WriteFailureText(path, result);
    return (result.status == FileWriteStatus::CreateFailed ? "Cannot create file " : "Cannot write file ") + path +
        ": " + reason;
}

} // namespace

// The base class is built first, so the text is made from the parameters. The parts are stored as
// well so that For can word the error again for another path.
FileWriteError::FileWriteError(const std::string& path, const FileWriteResult& result, const std::string& reason)
    : EFCreateError(FileWriteErrorText(path, result, reason)), path_(path), result_(result), reason_(reason)
{
}

std::string ErrorText(int error)
{
    return std::strerror(error);
}

} // namespace corvane
