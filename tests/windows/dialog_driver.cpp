/*
 * Finds a running dialog and its controls, acts on them through window messages and reads back
 * their texts, styles and pixels. A test waits for a window first, then looks up a control by
 * identifier and passes that handle to the other functions. Sent messages block until the dialog's
 * thread has handled them, while posted ones return at once, which matters when the action opens a
 * modal window. HelpRecorder runs apart from this, with its own window and message loop on another
 * thread and a lock around the list it shares with the test.
 */
#include "windows/dialog_driver.h"

#include "dialog/control_ids.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

namespace corvane::test {

bool WaitFor(const std::function<bool()>& condition, DWORD ms)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        if (GetTickCount() - start > ms)
            return false;
        Sleep(20);
    }
    return true;
}

// "#32770" is the system's class for dialogs. A hidden one counts as absent, so polling goes on
// until it is shown.
HWND FindDialog(const char* caption)
{
    HWND dialog = FindWindowA("#32770", caption);
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

namespace {

// Enumeration callbacks get a single LPARAM, so this carries the wanted identifier in and the
// window out.
struct ControlSearch {
    int id;
    HWND found;
};

BOOL CALLBACK MatchControl(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<ControlSearch*>(param);
    if (GetDlgCtrlID(window) == search->id) {
        search->found = window;
        // Returning FALSE ends the enumeration, so the first match wins.
        return FALSE;
    }
    return TRUE;
}

struct PopupSearch {
    DWORD thread;
    HWND owner, besides, found;
};

BOOL CALLBACK MatchPopup(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<PopupSearch*>(param);
    char name[64] = "";
    // Message boxes and file dialogs share the dialog class with the owner, so the owner is
    // excluded by handle, and windows of other threads and programs by thread.
    if (window == search->owner || window == search->besides || !IsWindowVisible(window) ||
        GetWindowThreadProcessId(window, nullptr) != search->thread)
        return TRUE;
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, "#32770") == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectStatic(HWND window, LPARAM param)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    // Class names are compared without regard to case. Empty fields are skipped so that they leave
    // no stray "|" in the result.
    if (lstrcmpiA(name, "Static") == 0) {
        const std::string text = Text(window);
        if (!text.empty()) {
            auto* all = reinterpret_cast<std::string*>(param);
            if (!all->empty())
                *all += "|";
            *all += text;
        }
    }
    return TRUE;
}

} // namespace

HWND Control(HWND root, int id)
{
    ControlSearch search{id, nullptr};
    EnumChildWindows(root, MatchControl, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindPopup(HWND owner, HWND besides)
{
    PopupSearch search{GetWindowThreadProcessId(owner, nullptr), owner, besides, nullptr};
    EnumWindows(MatchPopup, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForPopup(HWND owner, HWND besides)
{
    HWND popup = nullptr;
    // The lambda stores its latest result in popup, so after a timeout the function returns null.
    WaitFor([&] { return (popup = FindPopup(owner, besides)) != nullptr; });
    return popup;
}

std::string Text(HWND window)
{
    char buffer[1024] = "";
    // The time limit keeps a dialog thread that has stopped answering from hanging the test. The
    // buffer starts empty, so a failed call gives "", and longer texts are cut to 1023 characters.
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), SMTO_NORMAL, 10000,
                        nullptr);
    return buffer;
}

std::string StaticTexts(HWND popup)
{
    std::string all;
    EnumChildWindows(popup, CollectStatic, reinterpret_cast<LPARAM>(&all));
    return all;
}

bool IsBold(HWND window)
{
    const HFONT font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    LOGFONTA info{};
    // A control that uses the system font answers WM_GETFONT with null, which counts as not bold.
    return font && GetObjectA(font, sizeof info, &info) && info.lfWeight >= FW_BOLD;
}

bool IsVisible(HWND window)
{
    // Reads the window's own style bit. IsWindowVisible would also need its parents to be visible,
    // and so would report false for a control on a hidden page.
    return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool AcceptsDrops(HWND window)
{
    return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
}

int BevelOf(HWND window)
{
    // A window without the property gives null, which becomes 0.
    return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropA(window, corvane::win::kBevelProperty)));
}

HGLOBAL MakeDrop(const std::vector<std::string>& files)
{
    size_t size = sizeof(DROPFILES) + 2; // the list ends with an empty name
    for (const std::string& file : files)
        size += file.size() + 1;
    // GHND gives zeroed memory, so the closing empty name needs no write. For "a" and "bc" the
    // names take 2 + 3 bytes, plus the 2 reserved above.
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // pFiles is the offset from the start of the block to the names; fWide FALSE marks them as
    // single-byte text.
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = {10, 10};
    drop->fWide = FALSE;
    char* names = reinterpret_cast<char*>(drop) + sizeof(DROPFILES);
    for (const std::string& file : files) {
        std::memcpy(names, file.c_str(), file.size() + 1);
        names += file.size() + 1;
    }
    GlobalUnlock(memory);
    return memory;
}

void Drop(HWND target, const std::vector<std::string>& files)
{
    // The memory goes with the message: the receiver releases it with DragFinish, so it is not
    // freed here.
    PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(files)), 0);
}

void PostClick(HWND button)
{
    PostMessageA(button, BM_CLICK, 0, 0);
}

void Click(HWND button)
{
    SendMessageA(button, BM_CLICK, 0, 0);
}

void SelectListItem(HWND list, int index)
{
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // LB_SETCURSEL does not notify the parent by itself, so the selection change is sent by hand.
    SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
}

std::vector<std::string> ListItems(HWND list)
{
    std::vector<std::string> items;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // LB_GETTEXT also writes a terminating null, hence the extra character, which the resize
        // to the returned length removes.
        std::string text(static_cast<size_t>(SendMessageA(list, LB_GETTEXTLEN, i, 0)) + 1, '\0');
        text.resize(static_cast<size_t>(SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
        items.push_back(text);
    }
    return items;
}

std::vector<std::string> StatusTexts(HWND statusBar)
{
    std::vector<std::string> texts;
    const int parts = static_cast<int>(SendMessageA(statusBar, SB_GETPARTS, 0, 0));
    for (int i = 0; i < parts; ++i) {
        // An owner-drawn panel answers with the value it was given: here the
        // address of its text, in this same process.
        const auto* text = reinterpret_cast<const char*>(SendMessageA(statusBar, SB_GETTEXTA, i, 0));
        texts.push_back(text ? text : "");
    }
    return texts;
}

Pixels Render(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    Pixels pixels;
    pixels.width = r.right;
    pixels.height = r.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = pixels.width;
    // A negative height makes the bitmap top-down, so row 0 comes first and Pixels::At can index
    // by y * width + x.
    info.bmiHeader.biHeight = -pixels.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageA(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    // GDI may batch drawing calls; the bits must not be read before they are carried out.
    GdiFlush();
    const auto* raw = static_cast<const uint32_t*>(bits);
    // Bitmap pixels are 0x00RRGGBB but COLORREF is 0x00BBGGRR, so red and blue change places:
    // 0x00FF8000 becomes 0x000080FF. The copy is made here because the bits go away with the
    // bitmap.
    for (int i = 0; i < pixels.width * pixels.height; ++i)
        pixels.data.push_back(RGB((raw[i] >> 16) & 0xFF, (raw[i] >> 8) & 0xFF, raw[i] & 0xFF));
    // A bitmap cannot be deleted while selected into a device context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

Pixels RenderWithChildren(HWND window)
{
    Pixels pixels = Render(window);
    // Children from the bottom of the z-order up, so the top one wins.
    for (HWND child = GetWindow(GetWindow(window, GW_CHILD), GW_HWNDLAST); child;
         child = GetWindow(child, GW_HWNDPREV)) {
        if (!IsWindowVisible(child))
            continue;
        // The recursion brings in the child's own children before it is copied. Parts that reach
        // outside the parent are clipped below.
        const Pixels inner = RenderWithChildren(child);
        POINT at{0, 0};
        MapWindowPoints(child, window, &at, 1);
        for (int y = 0; y < inner.height; ++y)
            for (int x = 0; x < inner.width; ++x)
                if (at.x + x >= 0 && at.x + x < pixels.width && at.y + y >= 0 && at.y + y < pixels.height)
                    pixels.data[static_cast<size_t>(at.y + y) * pixels.width + at.x + x] = inner.At(x, y);
    }
    return pixels;
}

// The lock and the event must exist before the thread starts, as it uses both. Waiting for the
// event, for at most 30 s, means help requests made after construction can find the window.
HelpRecorder::HelpRecorder()
{
    InitializeCriticalSection(&lock_);
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Thread, this, 0, nullptr);
    WaitForSingleObject(ready_, 30000);
}

HelpRecorder::~HelpRecorder()
{
    // The window belongs to the other thread, and DestroyWindow works only on its own thread, so
    // it is asked to close by message. The thread is waited for before the lock it uses is
    // deleted.
    if (window_)
        PostMessageA(window_, WM_CLOSE, 0, 0);
    WaitForSingleObject(thread_, 30000);
    CloseHandle(thread_);
    CloseHandle(ready_);
    DeleteCriticalSection(&lock_);
}

std::vector<HelpRecorder::Request> HelpRecorder::Requests()
{
    EnterCriticalSection(&lock_);
    std::vector<Request> copy = requests_;
    LeaveCriticalSection(&lock_);
    return copy;
}

void HelpRecorder::Clear()
{
    EnterCriticalSection(&lock_);
    requests_.clear();
    LeaveCriticalSection(&lock_);
}

DWORD WINAPI HelpRecorder::Thread(LPVOID param)
{
    auto* self = static_cast<HelpRecorder*>(param);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MS_WINHELP";
    RegisterClassA(&wc);
    // The window is created on the thread that runs the loop below, because messages are delivered
    // to the creating thread. The recorder travels as the creation parameter for Proc to pick up.
    self->window_ = CreateWindowExA(0, "MS_WINHELP", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, self);
    SetEvent(self->ready_);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    // The class is released once the window is gone, so that a later recorder can register it
    // again.
    UnregisterClassA("MS_WINHELP", wc.hInstance);
    return 0;
}

LRESULT CALLBACK HelpRecorder::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Keeps the recorder's pointer with the window. Messages that arrive before this one find null
    // and get default handling.
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    auto* self = reinterpret_cast<HelpRecorder*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_COPYDATA && self) {
        // The block WinHelp sends: size, command, data, offset of the file
        // name, offset of the data block (keywords are copied there).
        const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const auto* block = static_cast<const BYTE*>(copy->lpData);
        struct Head {
            WORD size, command;
            LONG data;
            DWORD reserved;
            WORD ofsFilename, ofsData;
        };
        // A block shorter than the 16-byte head leaves it zeroed, and an offset of 0 means absent,
        // so neither string is then read.
        Head head{};
        if (copy->cbData >= sizeof head)
            std::memcpy(&head, block, sizeof head);
        Request request;
        request.command = head.command;
        request.data = static_cast<ULONG_PTR>(head.data);
        if (head.ofsFilename && head.ofsFilename < copy->cbData)
            request.file = reinterpret_cast<const char*>(block + head.ofsFilename);
        if (head.ofsData && head.ofsData < copy->cbData)
            request.keyword = reinterpret_cast<const char*>(block + head.ofsData);
        // Requests and Clear run on the test's thread, so the list is changed under the lock.
        EnterCriticalSection(&self->lock_);
        self->requests_.push_back(request);
        LeaveCriticalSection(&self->lock_);
        return 1;
    }
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    // Ends the message loop: GetMessageA then returns 0 and the thread goes on to its clean-up.
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace corvane::test
