// std::filesystem lists a folder through the C runtime's _wopendir, which
// makes the folder's full path in a buffer of 260 characters: for a longer
// path it fails silently and lists the current folder instead. These
// definitions take the place of the runtime's in the programs built with
// this file (corvane.exe and its tests; the build adds it to each), listing
// through FindFirstFileW on the form of the path that has no such limit
// (see SystemPath). std::filesystem keeps the path as it was given and
// joins the names found to it, so they print as the user typed them.
#include "util/file_io.h"
#include "util/system_paths.h"

#include <cerrno>
#include <cwchar>
#include <dirent.h>
#include <new>
#include <string>
#include <windows.h>

namespace {

struct Listing {
    HANDLE search = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW found{};
    bool foundUnread = false;
    _wdirent entry{};
};

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/' || c == L':';
}

} // namespace

extern "C" {

_WDIR* _wopendir(const wchar_t* path)
{
    if (!path || !*path) {
        errno = ENOENT;
        return nullptr;
    }
    std::wstring folder = corvane::SystemPath(std::wstring(path));
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        errno = corvane::ErrnoFromWindowsError(GetLastError());
        return nullptr;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = ENOTDIR;
        return nullptr;
    }
    auto* listing = new (std::nothrow) Listing;
    if (!listing) {
        errno = ENOMEM;
        return nullptr;
    }
    if (!IsSeparator(folder.back()))
        folder += L'\\';
    folder += L'*';
    listing->search = FindFirstFileW(folder.c_str(), &listing->found);
    if (listing->search != INVALID_HANDLE_VALUE) {
        listing->foundUnread = true;
    } else if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        delete listing;
        errno = corvane::ErrnoFromWindowsError(error);
        return nullptr;
    }
    return reinterpret_cast<_WDIR*>(listing);
}

_wdirent* _wreaddir(_WDIR* dir)
{
    auto* listing = reinterpret_cast<Listing*>(dir);
    if (!listing || listing->search == INVALID_HANDLE_VALUE)
        return nullptr;
    if (!listing->foundUnread && !FindNextFileW(listing->search, &listing->found)) {
        // The end of the folder leaves errno as it was; anything else is an error.
        if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES)
            errno = corvane::ErrnoFromWindowsError(error);
        return nullptr;
    }
    listing->foundUnread = false;
    // A name holds at most 255 characters; the entry has room for 260.
    const size_t length = wcsnlen(listing->found.cFileName, MAX_PATH - 1);
    wmemcpy(listing->entry.d_name, listing->found.cFileName, length);
    listing->entry.d_name[length] = L'\0';
    listing->entry.d_namlen = static_cast<unsigned short>(length);
    return &listing->entry;
}

int _wclosedir(_WDIR* dir)
{
    auto* listing = reinterpret_cast<Listing*>(dir);
    if (!listing) {
        errno = EBADF;
        return -1;
    }
    if (listing->search != INVALID_HANDLE_VALUE)
        FindClose(listing->search);
    delete listing;
    return 0;
}

} // extern "C"
