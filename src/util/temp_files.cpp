/*
 * Builds, parses and draws the names of temporary files and work folders, and creates, checks and
 * removes the folders themselves. Building and parsing share the prefixes and the token length, so
 * a change to one side must be matched in the other. A work folder is made first and its marker
 * second, with the folder's own name as content; the later check compares that content with the
 * last part of the path it is given. The queue of forced tokens is the only state that outlives a
 * call, and a mutex guards it.
 */
#ifdef _WIN32
#define _CRT_RAND_S // rand_s: the system's random source, through the C library
#endif
#include "util/temp_files.h"

#include "util/file_io.h"
#include "util/paths.h"
#include "util/system_paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#undef ReplaceFile
#else
#include <fcntl.h>
#include <filesystem>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvane {
namespace {

constexpr std::string_view kFilePrefix = "~corvane-";
constexpr size_t kTokenDigits = 16;
// Work-folder names tried before giving up: a clash of 64 random bits is
// all but impossible, so after a few (tests plant entries at the first
// names) the folder refuses every name.
constexpr int kNameTries = 8;

uint64_t RandomBits()
{
#ifdef _WIN32
    unsigned low = 0, high = 0;
    if (rand_s(&low) != 0 || rand_s(&high) != 0)
        throw std::runtime_error("the system's random source failed");
    return (uint64_t(high) << 32) | low;
#else
    // getrandom may be interrupted or return fewer bytes than asked for, so the loop goes on from
    // `got` until all eight are filled. Any other failure throws, so a partly filled value never
    // becomes a token.
    uint64_t bits = 0;
    auto* out = reinterpret_cast<unsigned char*>(&bits);
    size_t got = 0;
    while (got < sizeof bits) {
        const ssize_t n = getrandom(out + got, sizeof bits - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("the system's random source failed");
        got += static_cast<size_t>(n);
    }
    return bits;
#endif
}

bool AllDigits(std::string_view text, bool hex)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (hex && c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// "<pid>-<token>" at the start of `rest`: the owner, and `rest` moved past it.
std::optional<uint32_t> OwnerAndToken(std::string_view& rest)
{
    const size_t dash = rest.find('-');
    // Ten digits are enough for 4294967295 and cannot overflow strtoull. A leading zero is refused
    // so that each id has one spelling: "012-" stops here, while "0-" passes and is refused by the
    // zero test below.
    if (dash == std::string_view::npos || dash > 10 || !AllDigits(rest.substr(0, dash), false) ||
        (dash > 1 && rest[0] == '0'))
        return std::nullopt;
    const unsigned long long pid = std::strtoull(std::string(rest.substr(0, dash)).c_str(), nullptr, 10);
    const std::string_view token = rest.substr(dash + 1, kTokenDigits);
    if (pid == 0 || pid > UINT32_MAX || token.size() != kTokenDigits || !AllDigits(token, true))
        return std::nullopt;
    // Moved only on success, so the caller is left with what follows the token:
    // "1234-0123456789ABCDEF.png" loses 4 + 1 + 16 characters and leaves ".png".
    rest.remove_prefix(dash + 1 + kTokenDigits);
    return static_cast<uint32_t>(pid);
}

enum class EntryKind { Folder, File };

// True when `path` is, itself and not through a link, a folder or a file.
bool IsOwnEntry(const std::string& path, EntryKind kind)
{
#ifdef _WIN32
    // These are the attributes of the entry itself, so a link shows up as a reparse point and is
    // refused whatever it leads to.
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    return ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == (kind == EntryKind::Folder);
#else
    struct stat status;
    // lstat, not stat: stat would describe a link's target, and a link to a folder would then pass
    // as a folder.
    if (::lstat(path.c_str(), &status) != 0)
        return false;
    return kind == EntryKind::Folder ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode);
#endif
}

std::string Joined(const std::string& folder, std::string_view name)
{
    // Unlike JoinPath, adds no second separator after "/" or a drive's ':'. An empty folder does
    // get one, so "" and "x" give "/x" outside Windows.
    std::string out = folder;
    if (out.empty() || !IsPathBreak(out.back()))
        out += kPathSeparator;
    out += name;
    return out;
}

bool MakePrivateFolder(const std::string& path, int& error)
{
#ifdef _WIN32
    if (CreateDirectoryW(SystemPath(path).c_str(), nullptr))
        return true;
    error = ErrnoFromWindowsError(GetLastError());
    return false;
#else
    // mkdir fails with EEXIST on any existing entry, a dangling link included, which is what lets
    // CreateWorkFolder move on to another name.
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    error = errno;
    return false;
#endif
}

std::mutex forcedLock;
std::deque<std::string> forcedTokens;

} // namespace

void UseTempTokensNext(std::vector<std::string> tokens)
{
    std::lock_guard guard(forcedLock);
    forcedTokens.assign(tokens.begin(), tokens.end());
}

std::string RandomToken()
{
    {
        // The inner block releases the lock before random bits are drawn, so threads wait for one
        // another only over the queue.
        std::lock_guard guard(forcedLock);
        if (!forcedTokens.empty()) {
            std::string token = std::move(forcedTokens.front());
            forcedTokens.pop_front();
            return token;
        }
    }
    // Sixteen digits and the terminating zero. The zero padding keeps small values at full length,
    // as OwnerAndToken demands: 0x2A becomes 000000000000002A.
    char text[kTokenDigits + 1];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(RandomBits()));
    return text;
}

uint32_t ProcessId()
{
#ifdef _WIN32
    return static_cast<uint32_t>(_getpid());
#else
    return static_cast<uint32_t>(::getpid());
#endif
}

std::string TempFileName(std::string_view suffix)
{
    return std::string(kFilePrefix) + std::to_string(ProcessId()) + "-" + RandomToken() + std::string(suffix);
}

std::string MakeTempFileName(std::string_view folder, std::string_view suffix)
{
    return Joined(std::string(folder), TempFileName(suffix));
}

std::optional<TempEntryName> ParseTempEntryName(std::string_view name)
{
    TempEntryName parsed;
    if (name.starts_with(kWorkFolderPrefix)) {
        name.remove_prefix(kWorkFolderPrefix.size());
        parsed.folder = true;
    } else if (name.starts_with(kFilePrefix)) {
        name.remove_prefix(kFilePrefix.size());
    } else {
        return std::nullopt;
    }
    const std::optional<uint32_t> owner = OwnerAndToken(name);
    if (!owner)
        return std::nullopt;
    parsed.owner = *owner;
    // A file keeps its final file's extension: a dot and a few letters or
    // digits; a folder has nothing after its token.
    if (parsed.folder ? !name.empty()
                      : !name.empty() && (name.size() > 9 || name[0] != '.' ||
                                          name.substr(1).find_first_not_of(
                                              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") !=
                                              std::string_view::npos))
        return std::nullopt;
    return parsed;
}

std::string CreateWorkFolder(const std::string& parent, int& error)
{
    error = 0;
    // Only a name already taken is worth another try; any other error would most likely meet every
    // name, so it ends the loop at once.
    for (int i = 0; i < kNameTries; ++i) {
        const std::string name = std::string(kWorkFolderPrefix) + std::to_string(ProcessId()) + "-" + RandomToken();
        const std::string path = Joined(parent, name);
        if (!MakePrivateFolder(path, error)) {
            if (error == EEXIST)
                continue;
            return {};
        }
        const FileWriteResult marked = WriteNewFile(Joined(path, kWorkFolderMarker), name.data(), name.size());
        // `error` may still hold EEXIST from an earlier try here, so callers must judge success by
        // the returned path, not by `error`.
        if (marked)
            return path;
        // A folder without its full marker would not pass IsMarkedWorkFolder in a later run, so it
        // is removed now.
        error = marked.error ? marked.error : EIO;
        RemoveWorkFolder(path);
        return {};
    }
    // Reached only when every try met a taken name, so `error` is EEXIST.
    return {};
}

bool IsMarkedWorkFolder(const std::string& path)
{
    std::string name = path;
    // Trailing separators go first; otherwise the search for the last path break would leave an
    // empty name for "work/".
    while (!name.empty() && IsPathBreak(name.back()))
        name.pop_back();
    for (size_t i = name.size(); i-- > 0;)
        if (IsPathBreak(name[i])) {
            name.erase(0, i + 1);
            break;
        }
    const std::string markerPath = Joined(path, kWorkFolderMarker);
    if (!IsOwnEntry(path, EntryKind::Folder) || !IsOwnEntry(markerPath, EntryKind::File))
        return false;
    FileBytes marker;
    // One byte more than the name is asked for, so a marker that holds the name followed by
    // anything else differs in size and is refused.
    if (ReadFileStart(markerPath, name.size() + 1, marker).status != FileReadStatus::Ok)
        return false;
    return marker.size == name.size() && std::memcmp(marker.data.get(), name.data(), name.size()) == 0;
}

bool RemoveWorkFolder(const std::string& path)
{
#ifdef _WIN32
    // A work folder holds files only (staged files, temporaries, the list of
    // moves and the marker).
    const std::wstring folder = SystemPath(path);
    const std::wstring inside = IsPathBreak(path.empty() ? '\\' : path.back()) ? folder : folder + L'\\';
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((inside + L'*').c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        // Skipping directories also skips "." and "..".
        do
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((inside + entry.cFileName).c_str());
        while (FindNextFileW(search, &entry));
        // An open search handle would keep the folder from being removed.
        FindClose(search);
    }
    // Failed deletions above need no check of their own: a folder that still holds something
    // cannot be removed, so this result covers them.
    return RemoveDirectoryW(folder.c_str()) != 0;
#else
    std::error_code ec;
    // remove_all deletes links without following them, and a path that does not exist counts as
    // success.
    std::filesystem::remove_all(path, ec);
    return !ec;
#endif
}

} // namespace corvane
