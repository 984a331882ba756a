#include "export/staged_output.h"

#include "util/errors.h"
#include "util/file_io.h"
#include "util/paths.h"
#include "util/temp_files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::exporter {
namespace fs = std::filesystem;
namespace {

void CreateFolderOf(const fs::path& target)
{
    std::error_code ec;
    if (!target.parent_path().empty())
        fs::create_directories(target.parent_path(), ec);
}

std::string FolderPathOf(const fs::path& target)
{
    return target.parent_path().empty() ? std::string(".") : target.parent_path().string();
}

bool Running(pid_t pid)
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// Whether the entry at `path` (not followed if a link) is a plain file or a
// folder, as `folder` says, owned by this user.
bool OwnEntryOfKind(const std::string& path, bool folder)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || st.st_uid != ::geteuid())
        return false;
    return folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

} // namespace

LeftoverCleanup RemoveLeftoversOfEndedRuns(const std::vector<std::string>& folders)
{
    LeftoverCleanup cleanup;
    for (const std::string& folder : folders) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const std::optional<TempEntryName> parsed = ParseTempEntryName(name);
            if (!parsed || parsed->owner == ProcessId() || Running(static_cast<pid_t>(parsed->owner)))
                continue;
            const std::string path = it->path().string();
            if (!OwnEntryOfKind(path, parsed->folder) || (parsed->folder && !IsMarkedWorkFolder(path)))
                continue;
            std::error_code removeError;
            if (parsed->folder)
                fs::remove_all(it->path(), removeError);
            else
                fs::remove(it->path(), removeError);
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

StagedOutput::~StagedOutput()
{
    for (size_t i = published_; i < temporaries_.size(); ++i)
        std::remove(temporaries_[i].c_str());
    for (const std::string& folder : workFolders_)
        RemoveWorkFolder(folder);
}

std::string StagedOutput::NewTemporary(const std::string& finalPath)
{
    const fs::path target(finalPath);
    CreateFolderOf(target);
    int error = 0;
    const std::string work = CreateWorkFolder(FolderPathOf(target), error);
    if (work.empty())
        throw EFCreateError(WriteFailureText(finalPath, {FileWriteStatus::CreateFailed, error}));
    workFolders_.push_back(work); // removed on every path from here on
    temporaries_.push_back(JoinPath(work, "output" + std::string(ExtensionOf(finalPath))));
    finals_.push_back(finalPath);
    return temporaries_.back();
}

void StagedOutput::Add(const std::string& finalPath, std::string_view bytes)
{
    const fs::path target(finalPath);
    CreateFolderOf(target);
    std::string temporary;
    const FileWriteResult written =
        WriteNewTempFile(FolderPathOf(target), ExtensionOf(finalPath), bytes.data(), bytes.size(), temporary);
    if (!written)
        throw EFCreateError(WriteFailureText(finalPath, written));
    temporaries_.push_back(temporary);
    finals_.push_back(finalPath);
}

void StagedOutput::Publish(const std::atomic<bool>* stop)
{
    // Existence is checked without following links: a link at a final name
    // counts as a file there.
    if (!overwrite_)
        for (const std::string& path : finals_)
            if (fs::exists(fs::symlink_status(path)))
                throw OutputExists(path);
    // Renaming is quick: once begun, the whole set goes into place. A rename
    // replaces a link at the final name; it never writes through it.
    if (stop && stop->load())
        throw Interrupted();
    for (; published_ < temporaries_.size(); ++published_) {
        std::error_code ec;
        fs::rename(temporaries_[published_], finals_[published_], ec);
        if (ec)
            throw EFCreateError("Cannot rename " + temporaries_[published_] + " to " + finals_[published_] + ": " +
                                ec.message());
    }
}

} // namespace corvane::exporter
