// Path rules that every writer shares: the folder separator, extensions,
// joining and splitting paths, and names taken from files made into safe
// and distinct file names (texture files; OBJ and Collada names use the
// same tag rule). Temporary names are util/temp_files.h's.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace corvane {

// The folder separator the import inserts: '\' on Windows, '/' elsewhere.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Whether `c` ends a folder or drive part of a path: '\', '/' and ':' on
// Windows, '/' elsewhere.
bool IsPathBreak(char c);

// The extension of `path`: from the last '.' after the last path break to
// the end, '.' included; empty when there is none.
std::string_view ExtensionOf(std::string_view path);

// `path` with its extension (as above) replaced by `extension`, or with
// `extension` appended when it has none.
std::string ReplaceExtension(std::string_view path, std::string_view extension);

// `folder`, the separator, then `name`. The separator is always inserted,
// even when the folder already ends with one.
std::string JoinPath(std::string_view folder, std::string_view name);

// The folder part of a path: everything before its last path break ("/"
// for a file in the root folder), or "." when it has none.
std::string FolderOf(std::string_view path);

// A name taken from a file, made safe to use as one plain file name inside a
// folder on any system: path separators, control characters (DEL included)
// and the characters Windows does not allow in file names become '_', so do
// leading dots (no hidden files, no "." or ".."), and a reserved device name
// (CON, PRN, AUX, NUL, COM0-9, LPT0-9, with or without an extension, in any
// letter case) gets a '_' in front. Other names are returned unchanged.
std::string SafeFileName(std::string_view name);

// File names for names taken from files, given out within one folder so that
// two different names never share a file. A name is made safe
// (SafeFileName) and loses its extension; when that base is already held by
// a different name (compared without regard to letter case, as Windows
// compares file names), "~" and 8 hexadecimal digits of a hash of the name
// follow it. The same name always gets the same base, and the suffix depends
// only on the name, so it is stable from one run to the next.
class UniqueFileNames {
public:
    // The base file name, without extension, for `name`.
    std::string BaseFor(std::string_view name);

private:
    std::map<std::string, std::string> holders_; // folded base -> folded name
    std::map<std::string, std::string> given_;   // folded name -> base
};

// A short stable tag of `name`: FNV-1a of its bytes with A-Z lowered, as 8
// upper-case hexadecimal digits.
std::string NameTag(std::string_view name);

// How a name made safe stays distinct: `base` when no other name holds it;
// otherwise `base` + "~" + NameTag(original), and should another hold that
// too, the same with "-2", "-3"... until one is free.
std::string DistinctName(const std::string& base, std::string_view original,
                         const std::function<bool(const std::string& candidate)>& heldByOther);

} // namespace corvane
