// The files of a game folder that an index reads, and how far reading them
// has come. Game data is searched at every depth; where two files define
// the same thing, the one that ranks first wins, so the order is part of
// what an index means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::model {

// Every regular file under `folder`, at any depth, whose extension is one of
// `extensions` (ASCII letters compared without case), ranked by its path
// relative to the folder: ASCII letters folded to upper case first, then
// byte by byte. Linked folders are followed, each folder once whichever
// way it is reached, so links cannot make a loop. A folder below `folder`
// that cannot be read, or one reached again, is passed over with a note in
// `notes` (when given); `folder` itself not being readable throws
// EFOpenError.
std::vector<std::string> FindFilesInRankOrder(const std::string& folder,
                                              std::initializer_list<std::string_view> extensions,
                                              std::vector<std::string>* notes = nullptr);

// Why the file at `path` cannot be a UTF container, judged from its first
// 40 bytes and its size alone, so that an index reads no more of a file
// that is not one (a huge file of another kind costs nothing): the
// signature and version, a header whose node block, name table and data
// area lie inside the file, and a size no game file comes near (256 MiB).
// Empty when it may be one.
std::string UtfHeaderProblem(const std::string& path);

// How far an index of a game folder has come, after each file.
struct FolderIndexProgress {
    size_t filesDone = 0;
    size_t files = 0;
    uint64_t bytesRead = 0;
    std::string current; // the file just read
};

// Runs `read(i)` for every file of `files` on up to `jobs` threads (0: one
// per processor); `read` returns the bytes it counts as read. After each
// file `progress` (when given) is called, one call at a time.
void ReadFilesInParallel(const std::vector<std::string>& files, unsigned jobs,
                         const std::function<void(const FolderIndexProgress&)>& progress,
                         const std::function<uint64_t(size_t index)>& read);

} // namespace corvane::model
