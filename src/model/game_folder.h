// The files of a game folder that an index reads, and how far reading them
// has come. Game data is searched at every depth; where two files define
// the same thing, the one that ranks first wins, so the order is part of
// what an index means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::model {

// Every regular file under `folder`, at any depth, whose extension is one of
// `extensions` (ASCII letters compared without case), ranked by its path
// relative to the folder: ASCII letters folded to upper case first, then
// byte by byte. Folders it may not enter are passed over; any other failure
// to list the folder throws EFOpenError.
std::vector<std::string> FindFilesInRankOrder(const std::string& folder,
                                              std::initializer_list<std::string_view> extensions);

// How far an index of a game folder has come, after each file.
struct FolderIndexProgress {
    size_t filesDone = 0;
    size_t files = 0;
    uint64_t bytesRead = 0;
    std::string current; // the file just read
};

} // namespace corvane::model
