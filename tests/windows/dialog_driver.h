// Driving a dialog of the plug-in from a second thread of the test program,
// through window messages, the way a user's clicks and drops reach it. The
// dialog runs modally on the main thread inside the plug-in's Execute.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace corvane::test {

// Polls `condition` every 20 ms until it holds or `ms` have passed.
bool WaitFor(const std::function<bool()>& condition, DWORD ms = 30000);

// The visible dialog of the given caption, or null.
HWND FindDialog(const char* caption);

// The control with identifier `id` anywhere inside `root`, or null.
HWND Control(HWND root, int id);

// A visible dialog-class window of `owner`'s thread other than `owner` and
// `besides`: a message box, a file dialog or the folder browser.
HWND FindPopup(HWND owner, HWND besides = nullptr);
// Waits for such a popup (30 s).
HWND WaitForPopup(HWND owner, HWND besides = nullptr);

std::string Text(HWND window);
// The texts of a message box's text fields, joined by "|".
std::string StaticTexts(HWND popup);

bool IsBold(HWND window);
bool IsVisible(HWND window);
bool AcceptsDrops(HWND window);
int BevelOf(HWND window); // 1 soft, 2 flat, 0 none

// A shell drop of these files, as the shell hands it over.
HGLOBAL MakeDrop(const std::vector<std::string>& files);

// Posts a drop of `files` onto `target`.
void Drop(HWND target, const std::vector<std::string>& files);

// Clicks a button by posting to it (a click that opens a modal window must
// not wait for it).
void PostClick(HWND button);
// Clicks a button and waits until the dialog has handled the click.
void Click(HWND button);

// Selects item `index` of a list box as a click does, notifying its owner.
void SelectListItem(HWND list, int index);
std::vector<std::string> ListItems(HWND list);

// The texts of an owner-drawn status bar's panels.
std::vector<std::string> StatusTexts(HWND statusBar);

// Renders a window into a bitmap of its size (WM_PRINTCLIENT) and returns the
// colour at a point of its client area.
struct Pixels {
    int width = 0, height = 0;
    std::vector<COLORREF> data;
    COLORREF At(int x, int y) const { return data[static_cast<size_t>(y) * width + x]; }
};
Pixels Render(HWND window);
// The same with its visible child windows drawn over it, each where it lies,
// as the screen shows them.
Pixels RenderWithChildren(HWND window);

// Keeps the help requests the plug-in makes (WinHelp hands them to a window
// of class "MS_WINHELP"), on a thread of its own.
class HelpRecorder {
public:
    struct Request {
        UINT command = 0;
        ULONG_PTR data = 0;
        std::string keyword; // for keyword requests
        std::string file;
    };
    HelpRecorder();
    ~HelpRecorder();
    std::vector<Request> Requests();
    void Clear();

private:
    static DWORD WINAPI Thread(LPVOID self);
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HANDLE thread_ = nullptr;
    HANDLE ready_ = nullptr;
    HWND window_ = nullptr;
    CRITICAL_SECTION lock_;
    std::vector<Request> requests_;
};

} // namespace corvane::test
