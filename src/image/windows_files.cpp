// The file services through the Windows API (names in the process's code
// page: the plug-in's host's, and UTF-8 in corvane.exe, whose manifest makes
// UTF-8 its code page; SystemPath gives long paths the form Windows takes).
#include "image/windows_services.h"
// windows.h makes "ReplaceFile" stand for ReplaceFileA.
#undef ReplaceFile

#include "util/file_io.h"
#include "util/system_paths.h"

namespace corvane::win {

std::string WindowsFileServices::TempFolder()
{
    char buffer[MAX_PATH + 1] = "";
    const DWORD n = GetTempPathA(sizeof buffer, buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

bool WindowsFileServices::Copy(const std::string& from, const std::string& to)
{
    return CopyFileW(SystemPath(from).c_str(), SystemPath(to).c_str(), FALSE) != 0;
}

bool WindowsFileServices::Remove(const std::string& path)
{
    return RemoveFile(path);
}

bool WindowsFileServices::Replace(const std::string& from, const std::string& to, int& error)
{
    return ReplaceFile(from, to, error);
}

} // namespace corvane::win
