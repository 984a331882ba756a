// Temporary files and private work folders: the one naming scheme every
// part of the program uses, and the ways of making them that never open
// an existing entry and never follow a link.
//
//   file:   "~corvane-<pid>-<token><suffix>"   (suffix: the final file's
//           extension, which image writers go by)
//   folder: ".corvane-work-<pid>-<token>", made private to the user, with a
//           marker file ".corvane-work" inside holding the folder's name
//
// <pid> is the process id in decimal, <token> 16 upper-case hexadecimal
// digits from the system's random source, so no one can know a name before
// it is made. Temporary files are made inside work folders only, so a later
// run removes nothing but a work folder: one whose name has exactly this
// form, that holds its marker, and whose process is gone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// 16 upper-case hexadecimal digits from the system's random source.
std::string RandomToken();

// For tests: RandomToken returns these (each 16 upper-case hexadecimal
// digits) in turn before it draws random ones again, so a test can plant an
// entry at the name a write is about to pick.
void UseTempTokensNext(std::vector<std::string> tokens);

uint32_t ProcessId();

// A fresh temporary file name (no folder) ending in `suffix`.
std::string TempFileName(std::string_view suffix);

// `folder`, a separator when it does not end with one, and TempFileName.
// No file is made.
std::string MakeTempFileName(std::string_view folder, std::string_view suffix);

inline constexpr std::string_view kWorkFolderPrefix = ".corvane-work-";
inline constexpr std::string_view kWorkFolderMarker = ".corvane-work";

// What a name made by this scheme says about itself.
struct TempEntryName {
    bool folder = false; // a work folder, not a file
    uint32_t owner = 0;  // the process that made it
};

// The name's kind and owner when it has exactly the form above; nothing for
// every other name.
std::optional<TempEntryName> ParseTempEntryName(std::string_view name);

// Creates a new private folder in `parent` (readable and writable by the
// user alone where the system has such modes) under a fresh work-folder
// name, with its marker. The path, or empty with `error` (an errno value)
// set when it cannot be made.
std::string CreateWorkFolder(const std::string& parent, int& error);

// Whether `path` is a work folder of this scheme: a real folder (not a
// link) whose marker is a plain file holding the folder's name.
bool IsMarkedWorkFolder(const std::string& path);

// Removes a work folder made by CreateWorkFolder and everything in it.
// False when something stayed.
bool RemoveWorkFolder(const std::string& path);

} // namespace corvane
