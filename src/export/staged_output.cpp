#include "export/staged_output.h"

#include "util/errors.h"
#include "util/file_io.h"
#include "util/paths.h"
#include "util/system_paths.h"
#include "util/temp_files.h"

#include <cerrno>
#include <filesystem>
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvane::exporter {
namespace fs = std::filesystem;
namespace {

void CreateFolderOf(const fs::path& target)
{
    std::error_code ec;
    if (!target.parent_path().empty())
        fs::create_directories(target.parent_path(), ec);
}

#ifdef _WIN32
// Whether process `pid` still runs; one that cannot be opened for lack of
// rights runs (another user's).
bool Running(uint32_t pid)
{
    if (pid == 0)
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

// Whether the entry at `path` is a folder itself, not a link or junction to
// one (a reparse point is never followed or removed). Windows keeps another
// user's folders from this one by their permissions.
bool OwnFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
#else
bool Running(pid_t pid)
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// Whether the entry at `path` is a folder itself (not a link to one) owned
// by this user.
bool OwnFolder(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid() && S_ISDIR(st.st_mode);
}
#endif

} // namespace

LeftoverCleanup RemoveLeftoversOfEndedRuns(const std::vector<std::string>& folders)
{
    LeftoverCleanup cleanup;
    for (const std::string& folder : folders) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const std::optional<TempEntryName> parsed = ParseTempEntryName(name);
            if (!parsed || !parsed->folder || parsed->owner == ProcessId() || Running(parsed->owner))
                continue;
            const std::string path = it->path().string();
            if (!OwnFolder(path) || !IsMarkedWorkFolder(path))
                continue;
            cleanup.finished += FinishStagedMoves(path);
            std::error_code removeError;
            fs::remove_all(it->path(), removeError);
            if (removeError)
                cleanup.problems.push_back(path + ": " + removeError.message());
            else
                ++cleanup.removed;
        }
        if (ec && ec != std::errc::no_such_file_or_directory)
            cleanup.problems.push_back(folder + ": " + ec.message());
    }
    return cleanup;
}

std::string StagedOutput::NewTemporary(const std::string& finalPath)
{
    CreateFolderOf(fs::path(finalPath));
    FileWriteResult result;
    std::string path = files_.Reserve(finalPath, result);
    if (path.empty())
        throw EFCreateError(WriteFailureText(finalPath, result));
    return path;
}

void StagedOutput::Add(const std::string& finalPath, std::string_view bytes)
{
    CreateFolderOf(fs::path(finalPath));
    if (const FileWriteResult written = files_.Add(finalPath, bytes.data(), bytes.size()); !written)
        throw EFCreateError(WriteFailureText(finalPath, written));
}

void StagedOutput::Publish(const std::atomic<bool>* stop)
{
    if (const std::string inTheWay = files_.FileInTheWay(); !inTheWay.empty())
        throw OutputExists(inTheWay);
    // Moving is quick: once begun, the whole set goes into place.
    if (stop && stop->load())
        throw Interrupted();
    const StagedFiles::PublishResult published = files_.Publish();
    if (published.status == StagedFiles::PublishStatus::Exists)
        throw OutputExists(published.path);
    if (!published)
        throw EFCreateError("Cannot rename " + published.staged + " to " + published.path + ": " +
                            ErrorText(published.error));
}

} // namespace corvane::exporter
