#include "util/staged_files.h"

#include "util/file_io.h"
#include "util/paths.h"
#include "util/system_paths.h"
#include "util/temp_files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The list of moves in a work folder: "overwrite" or "keep" and a line
// break, then for each file its name in the work folder and its final name,
// each ended by a zero byte (a final name may hold any other byte).
constexpr const char* kMovesName = "moves";
constexpr std::string_view kOverwrite = "overwrite\n", kKeep = "keep\n";

std::string NameOf(const std::string& path)
{
    for (size_t i = path.size(); i-- > 0;)
        if (IsPathBreak(path[i]))
            return path.substr(i + 1);
    return path;
}

// Whether anything is at `path`, a link (even a dangling one) included.
bool Exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(FileSystemPath(path), ec));
}

bool IsPlainFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(FileSystemPath(path), ec));
}

// A name that stays inside its folder: no path break, not "." or "..".
bool IsPlainName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name)
        if (IsPathBreak(c) || c == '/' || c == '\\')
            return false;
    return true;
}

} // namespace

StagedFiles::~StagedFiles()
{
    if (ownsWork_ && !work_.empty()) {
        RemoveWorkFolder(work_);
        return;
    }
    for (size_t i = moved_; i < staged_.size(); ++i)
        RemoveFile(staged_[i]);
}

bool StagedFiles::MakeWorkFolder(const std::string& finalPath, FileWriteResult& result)
{
    if (!work_.empty()) {
        if (finals_.empty() || FolderOf(finalPath) == FolderOf(finals_.front()))
            return true;
        result = {FileWriteStatus::CreateFailed, EXDEV}; // one group, one folder
        return false;
    }
    int error = 0;
    work_ = CreateWorkFolder(FolderOf(finalPath), error);
    if (!work_.empty())
        return true;
    result = {FileWriteStatus::CreateFailed, error ? error : EIO};
    return false;
}

std::string StagedFiles::Reserve(const std::string& finalPath, FileWriteResult& result)
{
    result = {};
    if (!MakeWorkFolder(finalPath, result))
        return {};
    // A fresh name, so that groups can share a caller's work folder.
    staged_.push_back(JoinPath(work_, TempFileName(ExtensionOf(finalPath))));
    finals_.push_back(finalPath);
    return staged_.back();
}

FileWriteResult StagedFiles::Add(const std::string& finalPath, const void* data, size_t size)
{
    FileWriteResult result;
    const std::string path = Reserve(finalPath, result);
    if (path.empty())
        return result;
    result = WriteNewFile(path, data, size);
    if (!result) {
        staged_.pop_back();
        finals_.pop_back();
    }
    return result;
}

std::string StagedFiles::FileInTheWay() const
{
    if (!overwrite_)
        for (const std::string& path : finals_)
            if (Exists(path))
                return path;
    return {};
}

StagedFiles::PublishResult StagedFiles::Publish()
{
    if (std::string inTheWay = FileInTheWay(); !inTheWay.empty())
        return {PublishStatus::Exists, std::move(inTheWay), {}, EEXIST};
    if (moved_ == staged_.size())
        return {};
    // One move is whole by itself; several get their list first, so that a
    // kill between two of them leaves what the next run needs to finish.
    if (staged_.size() - moved_ > 1) {
        std::string moves(overwrite_ ? kOverwrite : kKeep);
        for (size_t i = moved_; i < staged_.size(); ++i) {
            moves += NameOf(staged_[i]);
            moves += '\0';
            moves += NameOf(finals_[i]);
            moves += '\0';
        }
        const std::string listed = JoinPath(work_, std::string(kMovesName) + ".new");
        FileWriteResult written = WriteNewFile(listed, moves.data(), moves.size());
        int error = written.error;
        if (!written || !ReplaceFile(listed, JoinPath(work_, kMovesName), error))
            return {PublishStatus::MoveFailed, finals_[moved_], listed, error ? error : EIO};
    }
    for (; moved_ < staged_.size(); ++moved_) {
        int error = 0;
        if (!ReplaceFile(staged_[moved_], finals_[moved_], error))
            return {PublishStatus::MoveFailed, finals_[moved_], staged_[moved_], error};
    }
    return {};
}

FileWriteResult WriteFileAllOrNothing(const std::string& path, const void* data, size_t size)
{
    StagedFiles staged(true);
    FileWriteResult result = staged.Add(path, data, size);
    if (!result)
        return result;
    if (const StagedFiles::PublishResult published = staged.Publish(); !published)
        return {FileWriteStatus::WriteFailed, published.error};
    return result;
}

size_t FinishStagedMoves(const std::string& workFolder)
{
    FileBytes list;
    const std::string listPath = JoinPath(workFolder, kMovesName);
    if (!IsPlainFile(listPath) || ReadWholeFile(listPath, list).status != FileReadStatus::Ok)
        return 0;
    std::string_view text(reinterpret_cast<const char*>(list.data.get()), list.size);
    bool overwrite = false;
    if (text.starts_with(kOverwrite))
        overwrite = true;
    else if (!text.starts_with(kKeep))
        return 0;
    text.remove_prefix(overwrite ? kOverwrite.size() : kKeep.size());
    const std::string folder = FolderOf(workFolder);
    size_t made = 0;
    while (!text.empty()) {
        const size_t end = text.find('\0');
        const size_t finalEnd = end == std::string_view::npos ? end : text.find('\0', end + 1);
        if (finalEnd == std::string_view::npos)
            break; // not a list this program wrote
        const std::string_view staged = text.substr(0, end), final = text.substr(end + 1, finalEnd - end - 1);
        text.remove_prefix(finalEnd + 1);
        if (!IsPlainName(staged) || !IsPlainName(final))
            continue;
        const std::string from = JoinPath(workFolder, staged), to = JoinPath(folder, final);
        if (!IsPlainFile(from) || (!overwrite && Exists(to)))
            continue;
        int error = 0;
        made += ReplaceFile(from, to, error) ? 1 : 0;
    }
    return made;
}

} // namespace corvane
