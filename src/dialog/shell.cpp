/*
 * Collects paths from Windows for the caller, through the registry, a shell drop and two dialogs.
 * Whatever handle or item list a function opens, is given or receives, it releases before
 * returning. The help context travels to FileDialogHook inside the dialog's own structure, so it
 * needs no global. Cancelling a dialog gives an empty result, while a file dialog that fails
 * throws.
 */
#include "dialog/shell.h"

#include "app/application.h"
#include "util/errors.h"

#include <commdlg.h>
#include <shlobj.h>

#include <cstring>

namespace corvane::win {

std::string ReadGameFolder()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    std::string value;
    DWORD type = 0;
    DWORD size = 0;
    // Without a buffer this call reports only type and size, so a value that is no string is
    // turned away before anything is allocated.
    if (RegQueryValueExA(key, kGameFolderValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // The spare zero byte is there because registry strings may be stored without a
        // terminator.
        std::vector<char> buffer(size + 1, '\0');
        // The call overwrites `got`, so `size` keeps the buffer's limit. If the value has grown
        // since the first call, this one fails and the result stays "".
        DWORD got = size;
        if (RegQueryValueExA(key, kGameFolderValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) ==
            ERROR_SUCCESS)
            value.assign(buffer.data(), strnlen(buffer.data(), std::min<size_t>(got, size)));
    }
    RegCloseKey(key);
    return value;
}

std::vector<std::string> DroppedFiles(HDROP drop, size_t limit)
{
    std::vector<std::string> files;
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    // The limit counts names kept, not entries looked at: with limit 2, the drop "", "a", "b"
    // gives both "a" and "b".
    for (UINT i = 0; i < count && files.size() < limit; ++i) {
        const UINT length = DragQueryFileA(drop, i, nullptr, 0);
        if (length == 0)
            continue;
        // The reported length leaves out the terminator but the call needs room for it; the resize
        // then cuts it off.
        std::string name(length + 1, '\0');
        name.resize(DragQueryFileA(drop, i, name.data(), length + 1));
        if (!name.empty())
            files.push_back(std::move(name));
    }
    // Frees the memory behind the handle, so the caller must not use `drop` afterwards.
    DragFinish(drop);
    return files;
}

UINT_PTR CALLBACK FileDialogHook(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    static const UINT helpMessage = RegisterWindowMessageA(HELPMSGSTRINGA);
    const OPENFILENAMEA* asked = nullptr;
    if (message == WM_NOTIFY && reinterpret_cast<const OFNOTIFYA*>(lParam)->hdr.code == CDN_HELP)
        asked = reinterpret_cast<const OFNOTIFYA*>(lParam)->lpOFN;
    else if (message == helpMessage)
        asked = reinterpret_cast<const OPENFILENAMEA*>(lParam);
    if (asked)
        Application::HelpContext(dialog, static_cast<int>(asked->lCustData));
    // Zero leaves the message to the dialog's default handling.
    return 0;
}

std::vector<std::string> AskForOpenFiles(HWND owner, const char* title, const char* filter,
                                         const std::string& initialFolder, int helpContext, DWORD flags)
{
    std::string filters(filter);
    for (char& c : filters)
        if (c == '|')
            c = '\0';
    // The dialog reads pairs of strings up to an empty one: "Text|*.txt" ends as "Text", zero,
    // "*.txt", zero, zero.
    filters.append(2, '\0');
    // Zeroed because the dialog also reads it as the initial file name.
    std::vector<char> buffer(64 * 1024, '\0');

    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filters.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
    ofn.lpstrTitle = title;
    // The Explorer style separates several chosen names with zeros, which the loop below relies
    // on.
    ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLEHOOK;
    ofn.lpfnHook = FileDialogHook;
    ofn.lCustData = static_cast<LPARAM>(helpContext);
    if (!GetOpenFileNameA(&ofn)) {
        // Zero here means the user cancelled.
        const DWORD error = CommDlgExtendedError();
        if (error == FNERR_BUFFERTOOSMALL)
            throw Exception("Too many files were chosen at once. Please choose fewer files");
        if (error != 0)
            throw Exception("The file dialog could not be shown (error " + std::to_string(error) + ")");
        return {};
    }

    // One file: its full path. Several: the folder, then each file's name.
    std::vector<std::string> names;
    for (const char* p = buffer.data(); *p && p < buffer.data() + buffer.size(); p += std::strlen(p) + 1)
        names.emplace_back(p);
    if (names.size() <= 1)
        return names;
    std::string folder = names.front();
    // A drive root such as "C:\" already ends in a backslash.
    if (folder.back() != '\\')
        folder += '\\';
    std::vector<std::string> files;
    for (size_t i = 1; i < names.size(); ++i)
        files.push_back(folder + names[i]);
    return files;
}

std::optional<std::string> BrowseForFolder(HWND owner, const char* title)
{
    char displayName[MAX_PATH] = "";
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.pszDisplayName = displayName;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE; // 0x51
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&info);
    if (!chosen)
        return std::nullopt;
    char path[MAX_PATH] = "";
    const bool isFolder = SHGetPathFromIDListA(chosen, path) && path[0];
    // Freed ahead of the check so that both returns release it.
    CoTaskMemFree(chosen);
    if (!isFolder)
        return std::nullopt;
    return std::string(path);
}

} // namespace corvane::win
