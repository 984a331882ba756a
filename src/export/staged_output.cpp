#include "export/staged_output.h"

#include "util/errors.h"
#include "util/file_io.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <signal.h>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace corvane::exporter {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kTemporarySuffix = ".corvane-part";

std::string TemporaryPath(const fs::path& finalPath)
{
    static std::atomic<unsigned> counter{0};
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about `"." + std::string`.
    std::string name = ".";
    name += finalPath.filename().string();
    name += '.';
    name += std::to_string(getpid());
    name += '-';
    name += std::to_string(counter++);
    name += kTemporarySuffix;
    return (finalPath.parent_path() / name).string();
}

} // namespace

bool IsTemporaryName(std::string_view fileName)
{
    return fileName.size() > kTemporarySuffix.size() && fileName.front() == '.' &&
        fileName.substr(fileName.size() - kTemporarySuffix.size()) == kTemporarySuffix;
}

namespace {

// The process id in a leftover's name: after the work folder prefix, or
// between the last '.' before the suffix and the '-' of the counter.
std::optional<pid_t> OwnerOf(std::string_view name)
{
    std::string_view digits;
    if (name.substr(0, kWorkFolderPrefix.size()) == kWorkFolderPrefix) {
        digits = name.substr(kWorkFolderPrefix.size());
    } else if (IsTemporaryName(name)) {
        const std::string_view stem = name.substr(0, name.size() - kTemporarySuffix.size());
        const size_t dot = stem.rfind('.');
        const size_t dash = stem.rfind('-');
        if (dot == std::string_view::npos || dash == std::string_view::npos || dash < dot)
            return std::nullopt;
        digits = stem.substr(dot + 1, dash - dot - 1);
    } else {
        return std::nullopt;
    }
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return static_cast<pid_t>(std::stol(std::string(digits)));
}

bool Running(pid_t pid)
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

} // namespace

size_t RemoveLeftoversOfEndedRuns(const std::string& folder)
{
    size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::optional<pid_t> owner = OwnerOf(name);
        if (!owner || *owner == getpid() || Running(*owner))
            continue;
        std::error_code removeError;
        if (fs::remove_all(it->path(), removeError) > 0 && !removeError)
            ++removed;
    }
    return removed;
}

StagedOutput::~StagedOutput()
{
    for (size_t i = published_; i < temporaries_.size(); ++i)
        std::remove(temporaries_[i].c_str());
}

std::string StagedOutput::NewTemporary(const std::string& finalPath)
{
    const fs::path target(finalPath);
    std::error_code ec;
    if (!target.parent_path().empty())
        fs::create_directories(target.parent_path(), ec);
    temporaries_.push_back(TemporaryPath(target)); // removed on every path from here on
    finals_.push_back(finalPath);
    return temporaries_.back();
}

void StagedOutput::Add(const std::string& finalPath, std::string_view bytes)
{
    const std::string temporary = NewTemporary(finalPath);
    if (const FileWriteResult written = WriteWholeFile(temporary, bytes.data(), bytes.size()); !written)
        throw EFCreateError(WriteFailureText(finalPath, written));
}

void StagedOutput::Publish(const std::atomic<bool>* stop)
{
    if (!overwrite_)
        for (const std::string& path : finals_)
            if (fs::exists(fs::symlink_status(path)))
                throw OutputExists(path);
    // Renaming is quick: once begun, the whole set goes into place.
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
