#include "util/system_paths.h"

#include <windows.h>

namespace corvane {
namespace {

// The plain form's limit for a folder (a file's is 260): a folder must leave
// room for an 8.3 name inside it.
constexpr size_t kPlainFormLimit = MAX_PATH - 12;

std::wstring Wide(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), size, out.data(), n);
    return out;
}

bool StartsWith(const std::wstring& text, std::wstring_view start)
{
    return text.compare(0, start.size(), start) == 0;
}

} // namespace

std::wstring SystemPath(std::string_view path)
{
    return SystemPath(Wide(path));
}

std::wstring SystemPath(std::wstring wide)
{
    // Already in a form the system takes as it is (\\?\, \\.\ or \??\).
    if (wide.size() < kPlainFormLimit || StartsWith(wide, L"\\\\?\\") || StartsWith(wide, L"\\\\.\\") ||
        StartsWith(wide, L"\\??\\"))
        return wide;
    // The \\?\ form is taken literally: the full path resolves the current
    // folder, "." and ".." and turns slashes into backslashes first.
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return wide;
    std::wstring full(needed, L'\0');
    const DWORD got = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (got == 0 || got >= needed)
        return wide;
    full.resize(got);
    if (StartsWith(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2); // \\server\share\...
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return L"\\\\?\\" + full;
    return wide;
}

} // namespace corvane
