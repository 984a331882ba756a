// The file services through the Windows API (ANSI names: the plug-in's code
// page, and UTF-8 in corvane.exe, whose manifest makes UTF-8 its code page).
#include "image/windows_services.h"

#include "util/file_io.h"

namespace corvane::win {

std::string WindowsFileServices::TempFolder()
{
    char buffer[MAX_PATH + 1] = "";
    const DWORD n = GetTempPathA(sizeof buffer, buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

bool WindowsFileServices::Copy(const std::string& from, const std::string& to)
{
    return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

bool WindowsFileServices::Remove(const std::string& path)
{
    return DeleteFileA(path.c_str()) != 0;
}

bool WindowsFileServices::Replace(const std::string& from, const std::string& to, int& error)
{
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        error = 0;
        return true;
    }
    error = ErrnoFromWindowsError(GetLastError());
    return false;
}

} // namespace corvane::win
