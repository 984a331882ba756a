#pragma once
// Paths as the system's file functions take them. The program keeps and
// prints every path as the user typed it; only the calls that open, list,
// create or move files see these forms.
#include <filesystem>
#include <string>
#include <string_view>

namespace corvane {

#ifdef _WIN32
// `path` (in the process's code page: UTF-8 in corvane.exe) as a wide name.
// A path too long for the plain form (260 characters, 248 for a folder) is
// made absolute and given its \\?\ (or \\?\UNC\) form, the one in which
// Windows takes long paths whatever its settings; a shorter one is kept as
// it is, so that it means what it always meant.
std::wstring SystemPath(std::string_view path);
// The same for a path that is wide already.
std::wstring SystemPath(std::wstring path);
#endif

// `path` as a std::filesystem path for the system's calls (see SystemPath).
inline std::filesystem::path FileSystemPath(const std::string& path)
{
#ifdef _WIN32
    return std::filesystem::path(SystemPath(path));
#else
    return std::filesystem::path(path);
#endif
}

} // namespace corvane
