// The Windows services the importer dialog asks for input: the game folder
// in the registry, files dropped from the shell, the file-open dialog and
// the folder browser.
#pragma once

#include <windows.h>
#include <shellapi.h>
#include <commdlg.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace corvane::win {

inline constexpr const char* kGameKey = "SOFTWARE\\Microsoft\\Microsoft Games\\Freelancer\\1.0";
inline constexpr const char* kGameFolderValue = "AppPath";

// The "AppPath" value of the game's key under HKEY_LOCAL_MACHINE, a plain or
// expandable string taken as stored (nothing expanded) up to its first zero
// character. "" when the key or the value is missing, or the value is not a
// string.
std::string ReadGameFolder();

// The names of the first `limit` files of a drop, in the order the drop
// lists them, whatever their length; names that come back empty are left
// out. Releases the drop.
std::vector<std::string> DroppedFiles(HDROP drop, size_t limit);

// Runs the file-open dialog. `filter` is written as "Text|pattern|Text|
// pattern"; `initialFolder` may be ""; its Help button opens `helpContext`.
// Returns the chosen files (several when OFN_ALLOWMULTISELECT is among
// `flags`), or none when the user cancelled.
std::vector<std::string> AskForOpenFiles(HWND owner, const char* title, const char* filter,
                                         const std::string& initialFolder, int helpContext, DWORD flags);

// The hook of the file dialogs: their Help button (CDN_HELP, or the common
// dialogs' help message) opens the help context carried in lCustData.
UINT_PTR CALLBACK FileDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The shell's folder browser (file-system folders only, an edit box, the
// resizable new-style browser), rooted at the desktop. The chosen folder's
// path, or nothing when the user cancelled or chose something that is no
// file-system folder.
std::optional<std::string> BrowseForFolder(HWND owner, const char* title);

} // namespace corvane::win
