// End-to-end tests of the plug-in: this program plays the host. It loads a
// copy of msCorvane.dll from a plug-in folder (with the stand-in DevIL.dll
// beside it, as a user installs it), calls it through the object's table,
// and runs imports into models of the stand-in msModelLib.dll. While
// Execute runs the modal dialog on the main thread, a second thread works
// the dialog through window messages: drops, clicks, keys, the file dialogs,
// the folder browser and message boxes.
//
//   corvane_dialog_tests frame|steps|import|errors
//
// Prints "ok - ..." or "not ok - ..." per check and "N passed, N failed"
// last; the exit code is 0 only when every check passed. With WT_SHOT_DIR
// set, the import group pauses at each step (writing NAME.ready there and
// waiting for NAME.done) so that a script can take screenshots.
#include "dialog/control_ids.h"
#include "host/memory_model.h"
#include "image/windows_services.h"
#include "import/host_import.h"
#include "import/material_scan.h"
#include "import/open_model.h"
#include "import/resolve_level.h"
#include "support/mesh_fixtures.h"
#include "support/sample_model.h"
#include "support/temp_dir.h"
#include "support/utf_writer.h"
#include "util/crc.h"
#include "windows/dialog_driver.h"
#include "windows/plugin_host.h"
#include "windows/standin_model.h"
#include "windows/test_files.h"

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <ole2.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace corvane;
using namespace corvane::test;
using namespace corvane::win;

namespace {

// Check adds to these from two threads: the driver thread while Execute runs the dialog, and the
// main thread between imports. RunImport waits for its driver thread before it makes a check of
// its own, so the two take turns. Watchdog reads them for its last line.
int g_passed = 0, g_failed = 0;

// Returns `ok`, so that a caller can stop a group when something it needs failed, as the groups do
// with host.Loaded(). `detail` is printed after a colon for a failed check and dropped for a
// passed one.
bool Check(bool ok, const std::string& what, const std::string& detail = "")
{
    std::printf("%s - %s%s%s\n", ok ? "ok" : "not ok", what.c_str(), ok || detail.empty() ? "" : ": ",
                ok ? "" : detail.c_str());
    // Flushed line by line, so the output shows how far a run came even when it hangs or crashes
    // afterwards.
    std::fflush(stdout);
    (ok ? g_passed : g_failed)++;
    return ok;
}

// Both arguments must deduce the same T, which is why callers wrap literals as std::string("...")
// or size_t(2). It also makes sure that texts are compared by content and not by pointer. T needs
// == and stream output.
template <typename T> bool CheckEqual(const T& actual, const T& expected, const std::string& what)
{
    std::ostringstream detail;
    detail << "got [" << actual << "], expected [" << expected << "]";
    return Check(actual == expected, what, detail.str());
}

// Puts a bar between items: {"tick", "cross"} gives "tick|cross" and an empty list gives "". The
// bar depends on text being there already, so an empty item at the front adds nothing. Whole lists
// can then be checked as one string, with order and count included.
std::string Join(const std::vector<std::string>& items)
{
    std::string all;
    for (const std::string& item : items)
        all += (all.empty() ? "" : "|") + item;
    return all;
}

// Limits the whole run to 300000 ms, five minutes, since a modal dialog that nobody closes would
// hold the main thread in Execute for ever. The hang is counted as one more failure in the summary
// line, and g_failed itself is left alone.
DWORD WINAPI Watchdog(LPVOID)
{
    Sleep(300000);
    std::printf("not ok - watchdog: the test hung and was stopped\n%d passed, %d failed\n", g_passed, g_failed + 1);
    std::fflush(stdout);
    // Ends the process from this thread whatever the main thread is doing. Exit code 3 tells a
    // hang from failed checks (1) and a wrong argument (2). No destructor of main's World runs on
    // this way out.
    ExitProcess(3);
}

// ---- the world around the plug-in ------------------------------------------

struct World {
    // Root of every path below. As the first member it is destroyed last, after `help`.
    TempDir dir;
    std::string plugins; // msCorvane.dll and DevIL.dll, as a user installs them
    // Holds a copy of the plug-in with no DevIL.dll beside it, for the last case of ErrorsGroup.
    std::string pluginsNoDevil;
    std::string models;   // fixture files
    std::string textures; // chosen as the texture folder
    std::string devilLog;
    HelpRecorder help;

    // Everything a group needs is on disk, and the log variable is set, before main calls the
    // group and the group loads a plug-in. Copy results are not looked at here; a plug-in that was
    // not copied shows up as the group's failed "the plug-in loads" check.
    World()
    {
        plugins = Folder("plugins");
        pluginsNoDevil = Folder("plugins without DevIL");
        models = Folder("models");
        textures = Folder("textures");
        devilLog = dir.File("devil.log");
        // ProgramFolder ends its path with a backslash, so file names are appended directly,
        // unlike the World folders, which need one added.
        const std::string build = ProgramFolder();
        CopyFileA((build + "msCorvane.dll").c_str(), (plugins + "\\msCorvane.dll").c_str(), FALSE);
        CopyFileA((build + "standin\\DevIL.dll").c_str(), (plugins + "\\DevIL.dll").c_str(), FALSE);
        CopyFileA((build + "msCorvane.dll").c_str(), (pluginsNoDevil + "\\msCorvane.dll").c_str(), FALSE);
        SetEnvironmentVariableA("CORVANE_DEVIL_LOG", devilLog.c_str());
        WriteSample(models);
    }

    std::string Folder(const std::string& name)
    {
        const std::string path = dir.File(name);
        // Creates parents as needed and accepts a folder that exists, so a nested name such as
        // "game\\Data" works whether or not "game" was made first.
        fs::create_directories(path);
        return path;
    }
    // A folder whose name is given in the ANSI code page, as the folder
    // browser hands names to the plug-in (the name may lie outside ASCII).
    std::string AnsiFolder(const std::string& name)
    {
        // The bytes of `name` go straight to the ANSI file function, so a byte such as 0xE9 is
        // read in the same code page as a path the plug-in receives from the browser. Whether the
        // folder came into being is left to the caller to check.
        const std::string path = dir.Path().string() + "\\" + name;
        CreateDirectoryA(path.c_str(), nullptr);
        return path;
    }
    std::string Model() const { return models + "\\" + kSampleModelName; }
    std::string Library() const { return models + "\\" + kSampleLibraryName; }
    // Writes a fixture beside the sample files and returns its full path, ready to be dropped on
    // the dialog or passed to ExpectedDump.
    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        const std::string path = models + "\\" + name;
        WriteFile(path, bytes);
        return path;
    }
};

// Sets the registry value from which the dialog finds the game's folder, or removes its key when
// given nothing. This is state of the whole machine that outlives the process, so main clears it
// both before and after the group. Writing under HKEY_LOCAL_MACHINE needs the rights for it.
void SetGameFolder(const std::optional<std::string>& folder)
{
    const char* key = "SOFTWARE\\Microsoft\\Microsoft Games\\Freelancer\\1.0";
    // Deleting a key that does not exist merely returns an error, which is ignored, so this branch
    // can be called at any time.
    if (!folder) {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
        return;
    }
    HKEY handle = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr);
    // A REG_SZ value is stored with its terminating null, hence the size plus one.
    RegSetValueExA(handle, "AppPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder->c_str()),
                   static_cast<DWORD>(folder->size() + 1));
    RegCloseKey(handle);
}

// Names, not contents, of the files in the temporary folder that start like the plug-in's own.
// ImportGroup takes one set before an import and one after; equal sets mean that nothing new
// stayed behind, whatever other runs left there earlier.
std::set<std::string> TempFiles()
{
    char folder[MAX_PATH + 1] = "";
    GetTempPathA(sizeof folder, folder);
    std::set<std::string> names;
    // With an error code the iterator does not throw when the folder cannot be opened; the loop
    // then has nothing to visit and the set is empty.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        for (const char* prefix : {"~", "cvd"}) // extraction's own, and the DevIL check's
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                names.insert(entry.path().filename().string());
    return names;
}

// The texture paths that a model dump's materials name which do not exist.
std::vector<std::string> MissingTextureFiles(const std::string& dump)
{
    std::vector<std::string> missing;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        // The two leading spaces belong to the key: the dump indents a material's lines, and rfind
        // at position 0 accepts the key at the very start of a line.
        const std::string key = "  texture \"";
        if (line.rfind(key, 0) != 0)
            continue;
        std::string path;
        // Undoes the dump's escaping while copying. A backslash is skipped and the character after
        // it taken as it is, so `textures\\a.JPG` in the dump becomes `textures\a.JPG`, and an
        // escaped quote does not end the path.
        for (size_t i = key.size(); i < line.size() && line[i] != '"'; ++i)
            path += line[i] == '\\' ? line[++i] : line[i];
        // A name without a backslash gives no folder to look in, so it is not reported. This is
        // what lets a material keep a bare texture name when its file could not be extracted.
        if (path.find('\\') != std::string::npos && !Exists(path))
            missing.push_back(path);
    }
    return missing;
}

// The top rows of a step group, where its caption and caption labels lie,
// as the screen shows them.
std::vector<COLORREF> CaptionPixels(HWND group)
{
    // Takes at most the first 15 rows. The caption labels checked in StepsGroup reach down to row
    // 13 or 14 of their group, so they fit, while the lists further down, whose content changes
    // between two captures, stay mostly out of the comparison.
    const Pixels pixels = RenderWithChildren(group);
    return {pixels.data.begin(), pixels.data.begin() + std::min(pixels.height, 15) * pixels.width};
}

// A click of the left mouse button inside `button`, posted as the mouse
// sends it.
void PostMouseClick(HWND button)
{
    // Posted and not sent, because the click may open a modal dialog, and a sent message would not
    // return until that was closed. Going through real mouse messages also gives the button its
    // usual chance to take the focus, which a bare click command would not. The point (5, 5) lies
    // inside a "..." button of 23 by 22 pixels.
    PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

// Asks the button itself for its focus state, which a button can show even when the keyboard focus
// is elsewhere; the checks therefore look at this and at Dialog::Focus.
bool HasFocusFrame(HWND button)
{
    return (SendMessageA(button, BM_GETSTATE, 0, 0) & BST_FOCUS) != 0;
}

// Runs on the driver thread, so the dialog on the main thread goes on painting while this one
// waits. Without WT_SHOT_DIR it returns at once.
void Snapshot(const char* name)
{
    char dir[MAX_PATH] = "";
    if (!GetEnvironmentVariableA("WT_SHOT_DIR", dir, sizeof dir))
        return;
    const std::string ready = std::string(dir) + "\\" + name + ".ready";
    const std::string done = std::string(dir) + "\\" + name + ".done";
    Sleep(300); // let the dialog finish painting
    WriteFile(ready, {});
    // Goes on after 60 seconds even when no script answers. The four snapshots of ImportGroup can
    // thus use up to 240 of the watchdog's 300 seconds.
    WaitFor([&] { return Exists(done); }, 60000);
}

// ---- running one import -------------------------------------------------------

// The dialog's controls, found by their identifiers.
struct Dialog {
    HWND window = nullptr;
    // Looks the control up at every use instead of keeping handles, so a Dialog needs nothing but
    // its window.
    HWND operator[](int id) const { return Control(window, id); }
    DWORD Thread() const { return GetWindowThreadProcessId(window, nullptr); }
    // GetFocus reports only on the calling thread's own windows, and the scenarios run on another
    // thread than the dialog, so the state of the dialog's thread is asked for. Gives null when
    // that fails or nothing has the focus.
    HWND Focus() const
    {
        GUITHREADINFO info{};
        // The call fails unless the structure states its size.
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(Thread(), &info) ? info.hwndFocus : nullptr;
    }
};

// Shared by RunImport and its driver thread. It lives on RunImport's stack; the thread reads
// `drive` and writes `found`, and RunImport reads `found` after waiting for the thread.
struct DriveContext {
    std::function<void(Dialog&)> drive;
    bool found = false;
};

// The second thread of an import: waits for the dialog, then for its activation, runs the scenario
// and finally makes sure that the dialog goes away. When no dialog appears within 60 seconds it
// ends with `found` false, which RunImport reports as a failed check.
DWORD WINAPI DriverThread(LPVOID param)
{
    auto* context = static_cast<DriveContext*>(param);
    Dialog dialog;
    context->found = WaitFor([&] { return (dialog.window = FindDialog(kDialogCaption)) != nullptr; }, 60000);
    if (!context->found)
        return 1;
    // The dialog prepares itself when it is first activated.
    WaitFor([&] {
        // The active window is kept per thread too, so it is read from the dialog's thread.
        // Starting the scenario before this holds would let it act on a dialog that has not yet
        // set itself up.
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(dialog.Thread(), &info) && info.hwndActive == dialog.window;
    });
    context->drive(dialog);
    // A scenario should end by closing the dialog, but an OK that is posted may still be at work
    // when it returns, so five seconds are allowed.
    if (IsWindow(dialog.window) && WaitFor([&] { return !IsWindow(dialog.window); }, 5000) == false) {
        Check(false, "the dialog was closed by the scenario");
        // Without this Cancel the main thread would stay in the modal loop until the watchdog
        // ended the run, and the remaining checks would be lost.
        PostMessageA(dialog.window, WM_COMMAND, IDCANCEL, 0);
    }
    return 0;
}

// Runs Execute on this thread while `drive` works the dialog.
int RunImport(PlugInHost& host, msModel* model, const std::function<void(Dialog&)>& drive)
{
    // The driver thread has to exist before Execute is called, since Execute does not return while
    // the dialog is open. `context` is used by that thread, so this function waits for it before
    // returning. The result is what Execute gave the host; whether the dialog appeared is checked
    // here for every import.
    DriveContext context{drive};
    HANDLE thread = CreateThread(nullptr, 0, DriverThread, &context, 0, nullptr);
    const int result = host.Execute(model);
    WaitForSingleObject(thread, 60000);
    CloseHandle(thread);
    Check(context.found, "the dialog appeared");
    return result;
}

struct MessageBoxSeen {
    std::string caption, text;
};

// Waits for a message box over the dialog, reads it and presses its OK.
std::optional<MessageBoxSeen> CloseMessageBox(const Dialog& dialog)
{
    // Gives nothing when no box comes up, so callers test the result before they read it, and a
    // check then fails with "no message box" as its detail.
    HWND box = WaitForPopup(dialog.window);
    if (!box)
        return std::nullopt;
    // Read before OK is pressed, as the window and its texts are gone afterwards.
    MessageBoxSeen seen{Text(box), StaticTexts(box)};
    PostClick(GetDlgItem(box, IDOK));
    // Waiting for the box to disappear keeps a later FindPopup or CloseMessageBox from finding
    // this same one again.
    WaitFor([&] { return !IsWindow(box); });
    return seen;
}

// Sends a drop and waits until the dialog has handled it.
bool DropAndWait(HWND target, const std::vector<std::string>& files)
{
    // Returns once the dialog's handler has returned, so the next line of a scenario sees the
    // result of the drop. A handler that opens a message box does not return until the box is
    // closed: a drop expected to end in one must use Drop followed by CloseMessageBox, or this
    // would wait out its 30 seconds.
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(files)), 0, SMTO_NORMAL, 30000,
                               &result) != 0;
}

// Opens the sample model at `level` and scans `libraries` on Step 3.
void OpenSample(const Dialog& d, const World& world, int level, const std::vector<std::string>& libraries)
{
    // The order is that of the dialog's steps. Opening the model fills the level list, and the
    // Step 3 group takes drops only after a level has been chosen.
    DropAndWait(d[idFileName], {world.Model()});
    SelectListItem(d[idLODList], level);
    DropAndWait(d[idMaterialsGroup], libraries);
}

// A key pressed on a control, handled by the control itself.
void PressKey(HWND window, WPARAM key)
{
    // Sent past the message loop, so the control has finished with the key when this returns. In
    // the last argument 1 is the repeat count; 0xC0000001 adds bits 30 and 31, which mark a key
    // that was down and is being released.
    SendMessageA(window, WM_KEYDOWN, key, 1);
    SendMessageA(window, WM_KEYUP, key, 0xC0000001);
}

// A key pressed while `window` has the focus, going through the dialog's
// message loop as typed keys do (Esc, Enter and F1 are the dialog's).
void PostKey(HWND window, WPARAM key)
{
    // Posted, so this returns before the key is handled. A scenario that goes on afterwards has to
    // wait for the effect.
    PostMessageA(window, WM_KEYDOWN, key, 1);
    PostMessageA(window, WM_KEYUP, key, 0xC0000001);
}

// Gives a control the keyboard focus the way the dialog manager moves it.
void FocusControl(const Dialog& dialog, HWND control)
{
    // TRUE says that the first argument is a window handle and not a direction. SetFocus would not
    // do here, since it works on windows of the calling thread. The control losing the focus gets
    // its usual notice, on which the spin fields' range check depends.
    SendMessageA(dialog.window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

// Picks `folder` in the folder browser that `checkExtract` opens, or cancels
// it when `folder` is empty. Returns whether the browser was seen.
bool AnswerFolderBrowser(const Dialog& dialog, const std::string& folder)
{
    // Posted because the check box's handler stays inside the browser until it is answered, which
    // is this same thread's next task.
    PostClick(dialog[idExtract]);
    HWND browser = WaitForPopup(dialog.window);
    if (!browser)
        return false;
    // An empty `folder` stands for Cancel, which StepsGroup uses to see that extraction then stays
    // off.
    if (folder.empty()) {
        PostClick(GetDlgItem(browser, IDCANCEL));
    } else {
        // Select the folder until the browser's tree shows it selected: a
        // browser still filling its tree may pass over an early selection.
        const std::string name = folder.substr(folder.rfind('\\') + 1);
        HWND tree = FindWindowExA(browser, nullptr, WC_TREEVIEWA, nullptr);
        WaitFor(
            [&] {
                // TRUE means that the last argument is a path and not an item list. The browser
                // belongs to this process, so the string and the text buffer below can be passed
                // by address from this thread.
                SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
                // The caret item is the tree's selected one. It is null while nothing is selected,
                // and the loop then asks again.
                const auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
                char text[MAX_PATH] = "";
                TVITEMA info{};
                info.mask = TVIF_TEXT;
                info.hItem = item;
                info.pszText = text;
                info.cchTextMax = sizeof text;
                return item && SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info)) && name == text;
            },
            10000);
        PostClick(GetDlgItem(browser, IDOK));
    }
    WaitFor([&] { return !IsWindow(browser); });
    // The check box's handler carries on after the browser: a sent message
    // is handled once it has returned.
    SendMessageA(dialog.window, WM_NULL, 0, 0);
    return true;
}

// What the dialog shows of its three steps: for each, bold caption, etched
// caption labels, the inner controls enabled, and their bevel.
std::string StepsShown(const Dialog& d)
{
    // Squeezes the state of many controls into one line, so that a single comparison covers a
    // whole step change and a failure shows everything at once. Fresh, for example, gives the text
    // of kFreshSteps. The words and their order must match the four constants below exactly.
    std::string s;
    s += IsBold(d[idFileGroup]) ? "1:bold" : "1:normal";
    s += std::string(" 2:") + (IsBold(d[idLODGroup]) ? "bold" : "normal") +
        (IsVisible(d[idLODCaptionShadow]) && IsVisible(d[idLODCaptionHighlight]) ? ",etched" : "") +
        (IsWindowEnabled(d[idLODList]) ? ",enabled" : ",disabled") + (BevelOf(d[idLODList]) == 1 ? ",soft" : ",flat");
    // The three inner controls of Step 3 must agree. When only some are enabled the text says
    // "mixed", which none of the expected strings contains, so a half-enabled step fails instead
    // of passing for either state.
    const bool inner =
        IsWindowEnabled(d[idMaterialsList]) && IsWindowEnabled(d[idMaterialLibrary]) && IsWindowEnabled(d[idScan]);
    const bool innerOff =
        !IsWindowEnabled(d[idMaterialsList]) && !IsWindowEnabled(d[idMaterialLibrary]) && !IsWindowEnabled(d[idScan]);
    s += std::string(" 3:") + (IsBold(d[idMaterialsGroup]) ? "bold" : "normal") +
        (IsVisible(d[idMaterialCaptionShadow]) && IsVisible(d[idMaterialCaptionHighlight]) ? ",etched" : "") +
        (inner          ? ",enabled"
             : innerOff ? ",disabled"
                        : ",mixed") +
        (BevelOf(d[idMaterialsList]) == 1 && BevelOf(d[idMaterialLibrary]) == 1 ? ",soft" : ",flat") +
        (AcceptsDrops(d[idMaterialsGroup]) ? ",drops" : "");
    return s;
}

// What StepsShown gives at the start, and again when the opened file has no levels: both later
// steps are etched and disabled.
constexpr const char* kFreshSteps = "1:bold 2:normal,etched,disabled,flat 3:normal,etched,disabled,flat";
// After a model with levels was opened and before one is chosen. Step 3 still takes no drops here.
constexpr const char* kStep2Current = "1:normal 2:bold,enabled,soft 3:normal,etched,disabled,flat";
// A level is chosen but some of its materials are not found yet.
constexpr const char* kStep3Current = "1:normal 2:normal,enabled,soft 3:bold,enabled,soft,drops";
// With all materials found no caption is bold, yet every step can still be used.
constexpr const char* kAllEnabled = "1:normal 2:normal,enabled,soft 3:normal,enabled,soft,drops";

// The width of a text in the dialog's regular font, MS Sans Serif 8 point.
int RegularTextWidth(const std::string& text)
{
    HDC dc = GetDC(nullptr);
    // A negative height asks for the height of the characters themselves: 8 points at 96 dots per
    // inch are 8 * 96 / 72 = 10.7, rounded to 11.
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // A font cannot be deleted properly while it is selected into a device context, so the
    // previous one is put back first.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

// The colour a status panel is filled with: "none" when it keeps the
// status bar's own background.
std::string PanelColour(HWND statusBar, int panel)
{
    RECT r{};
    SendMessageA(statusBar, SB_GETRECT, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(&r));
    const Pixels pixels = Render(statusBar);
    // One pixel stands for the whole panel: halfway down and 4 pixels in from the right edge,
    // inside the border.
    const COLORREF c = pixels.At(r.right - 4, (r.top + r.bottom) / 2);
    if (c == RGB(255, 0, 0))
        return "red";
    if (c == RGB(255, 255, 0))
        return "yellow";
    if (c == GetSysColor(COLOR_BTNFACE))
        return "none";
    char text[32];
    // Any other colour is reported as a number, so that a failure shows what was drawn. A COLORREF
    // holds blue in its high byte, so RGB(255, 128, 0) reads "#0080FF".
    std::snprintf(text, sizeof text, "#%06lX", static_cast<unsigned long>(c));
    return text;
}

std::string PanelColours(HWND statusBar)
{
    // The four panels are those for materials, meshes, triangles and vertices, from left to right.
    std::vector<std::string> colours;
    for (int i = 0; i < 4; ++i)
        colours.push_back(PanelColour(statusBar, i));
    return Join(colours);
}

// The mark drawn before each item of the materials list: "tick", "cross",
// or "?" when neither shows.
std::string MaterialMarks(HWND list)
{
    // The marks are drawn and cannot be asked for, so the list is rendered once and the reddish
    // and greenish pixels in the first 16 columns of each item are counted.
    const Pixels pixels = Render(list);
    std::vector<std::string> marks;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        RECT r{};
        SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        int red = 0, green = 0;
        // Clipped to the rendered picture. An item scrolled out of view has no rows here, counts
        // nothing and comes out as "?".
        for (int y = std::max(0L, r.top); y < std::min<LONG>(r.bottom, pixels.height); ++y)
            for (int x = r.left; x < r.left + 16 && x < pixels.width; ++x) {
                const COLORREF c = pixels.At(x, y);
                red += GetRValue(c) > 150 && GetGValue(c) < 60 && GetBValue(c) < 60;
                green += GetGValue(c) > 100 && GetRValue(c) < 60 && GetBValue(c) < 60;
            }
        // More than 6 pixels of one colour and none of the other are needed: 7 red and 0 green
        // make a cross, 7 red and 1 green a "?". A few stray pixels therefore do not pass for a
        // mark.
        marks.push_back(red > 6 && green == 0 ? "cross" : green > 6 && red == 0 ? "tick" : "?");
    }
    return Join(marks);
}

// What an import of the same file, level, libraries and options gives
// without the dialog: the portable importer into an in-memory model.
std::string ExpectedDump(const std::string& model, int level, const std::vector<std::string>& libraries,
                         const ImportOptions& options, const std::string& pluginFolder)
{
    // Follows the order of the dialog: open, choose the level, scan the libraries in turn, build.
    // With options.Extract set it runs a real extraction into the same folder through the
    // DevIL.dll of `pluginFolder`, so a caller must look at written files, temporary names and the
    // DevIL log before calling this.
    ImportSession session;
    session.Open(model);
    session.SelectLevel(level);
    for (const std::string& library : libraries)
        session.Scan(library);
    host::MemoryModel memory;
    host::MemoryModelLibrary library;
    WindowsFileServices files;
    WindowsImageServices images(pluginFolder);
    BuildHostModel(session, options, library, memory.Handle(), {&files, &images});
    return memory.Dump();
}

// ---- fixtures -------------------------------------------------------------------

// A model whose one level's block is shorter than its header says.
Bytes TruncatedLevelModel()
{
    BlockSpec block;
    block.meshes = {{generate_crc("m"), 0, 2, 3}};
    block.triangles = {{0, 1, 2}};
    block.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    Bytes data = BuildMeshBlock(block);
    // The cut falls in the vertices at the end of the block. ErrorsGroup accordingly expects the
    // status bar to show the mesh, the triangle and 2 of the 3 vertices.
    data.resize(data.size() - 20);
    UtfWriter w;
    // The same shortened data goes under both names, so whichever block is read ends too early.
    w.Data(w.Folder(w.Folder(0, "VMeshLibrary"), "short.vms"), "VMeshData", data);
    w.Data(w.Folder(w.Folder(0, "VMeshLibrary2"), "other.vms"), "VMeshData", data);
    return w.Build();
}

// A model with a part whose mesh reference is not 60 bytes by its own count.
Bytes WrongSignatureModel()
{
    BlockSpec block;
    block.meshes = {{generate_crc("m"), 0, 2, 3}};
    block.triangles = {{0, 1, 2}};
    block.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    UtfWriter w;
    w.Data(w.Folder(w.Folder(0, "VMeshLibrary"), "only.vms"), "VMeshData", BuildMeshBlock(block));
    const int part = w.Folder(w.Folder(0, "Cmpnd"), "Root");
    w.Text(part, "File name", "only.3db");
    w.Text(part, "Object name", "Root");
    MeshRef ref;
    // The only wrong value in this model; 60 is what the reader accepts. ErrorsGroup sees the
    // error on dropping the file, before any level is chosen.
    ref.refSize = 59;
    // Points at the block written above by the checksum of its name, so the reference is faulty in
    // its size and not in its target.
    ref.blockId = generate_crc("only.vms");
    w.Data(w.Folder(w.Folder(w.Folder(w.Folder(0, "only.3db"), "MultiLevel"), "Level0"), "VMeshPart"), "VMeshRef",
           BuildMeshRef(ref));
    return w.Build();
}

// A library whose hull texture data is no image at all.
Bytes BrokenTextureLibrary()
{
    UtfWriter w;
    const int materials = w.Folder(0, "material library");
    // Material and texture use the same name, so the texture is found and the import gets as far
    // as converting it. The 256 equal bytes written next then fail to load as an image.
    w.Text(w.Folder(materials, kSampleHullMaterial), "Dt_name", kSampleHullTexture);
    w.Data(w.Folder(w.Folder(0, "texture library"), kSampleHullTexture), "MIPS", Bytes(256, 0x42));
    return w.Build();
}

Bytes NoMeshDataModel()
{
    // A well-formed container, so it passes the format check that stops "not a model.cmp" and
    // fails at the later search for mesh data, which has a message of its own.
    UtfWriter w;
    w.Text(w.Folder(0, "Cmpnd"), "Object name", "nothing");
    return w.Build();
}

// ---- the groups -------------------------------------------------------------

void FrameGroup(World& world)
{
    PlugInHost host(world.plugins + "\\msCorvane.dll");
    // Without a loaded plug-in no further call makes sense, so the group ends with this one
    // failure. The other groups do the same.
    if (!Check(host.Loaded(), "the plug-in loads and CreatePlugIn makes an object", host.Problem()))
        return;
    CheckEqual(host.GetType(), 1, "slot 1 GetType");
    CheckEqual(host.GetTitle(), std::string("Corvane"), "slot 2 GetTitle");

    msModel* model = StandIn_NewModel();
    const std::string empty = StandIn_DumpModel(model, 0);
    const DWORD start = GetTickCount();
    // Called directly, with no driver thread: a dialog shown here would have nobody to close it
    // and would end in the watchdog.
    CheckEqual(host.Execute(nullptr), -1, "Execute with no model returns -1");
    Check(GetTickCount() - start < 5000 && !FindDialog(kDialogCaption), "... at once, showing nothing");

    // The count is taken before the import and compared after it. This catches operations that
    // would leave the same dump behind, such as adding something and removing it again.
    long calls = StandIn_CallCount();
    int result = RunImport(host, model, [&](Dialog& d) {
        CheckEqual(Text(d.window), std::string(kDialogCaption), "the dialog's caption");
        RECT client{};
        GetClientRect(d.window, &client);
        // The height agrees with the layout in StepsGroup, where the status bar ends at 369 by
        // 572.
        CheckEqual(std::to_string(client.right) + "x" + std::to_string(client.bottom), std::string("369x572"),
                   "client area");
        RECT frame{};
        GetWindowRect(d.window, &frame);
        CheckEqual(std::to_string(frame.left) + "," + std::to_string(frame.top), std::string("154,57"),
                   "placed where it was designed");
        const LONG style = GetWindowLongA(d.window, GWL_STYLE);
        // WS_CAPTION consists of two style bits, so the masked value is compared with the whole of
        // it; a plain test for non-zero would accept a border alone.
        Check((style & WS_CAPTION) == WS_CAPTION && !(style & WS_SYSMENU), "a caption with no buttons");
        // Drop a model, then cancel: nothing reaches the host's model.
        DropAndWait(d[idFileName], {world.Model()});
        Click(d[idCancel]);
    });
    CheckEqual(result, 0, "Execute returns 0 after Cancel");
    CheckEqual(StandIn_CallCount(), calls, "Cancel makes no model operation");
    CheckEqual(std::string(StandIn_DumpModel(model, 0)), empty, "Cancel leaves the model as it was");

    // The key goes to whichever control has the focus, through the message loop, because Esc is
    // handled there and not by the control.
    result = RunImport(host, model, [&](Dialog& d) { PostKey(d.Focus(), VK_ESCAPE); });
    CheckEqual(result, 0, "Esc closes the dialog as Cancel does");

    // Help: the button, F1 on a control (Windows turns the key into
    // WM_HELP for the focused control; Wine does not, so the test sends that
    // message), and the keyword of OK.
    world.help.Clear();
    RunImport(host, model, [&](Dialog& d) {
        Click(d[idHelp]);
        for (int id : {idFileName, idOptions, idSpinX, idOK}) {
            // Sent to the control itself. Default handling passes WM_HELP on to the parent, so the
            // request can reach the dialog from a control that does not deal with it.
            HELPINFO info{sizeof info, HELPINFO_WINDOW, id, d[id], 0, {0, 0}};
            SendMessageA(d[id], WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        }
        Click(d[idCancel]);
    });
    const auto requests = world.help.Requests();
    std::vector<std::string> seen;
    // Requests by keyword and by context number are written differently, so the joined text checks
    // the kind of each request as well as its order.
    for (const auto& r : requests)
        seen.push_back(r.command == HELP_KEY ? "key " + r.keyword : "context " + std::to_string(r.data));
    const std::string joined = Join(seen);
    CheckEqual(joined, std::string("context 1|context 2|context 5|context 5|key 1"),
               "help: button context 1, file field 2, options 5, a spin field 5, OK by keyword 1");
    Check(!requests.empty() && requests[0].file == world.plugins + "\\msCorvane.hlp",
          "the help file lies beside the plug-in", requests.empty() ? "" : requests[0].file);

    // Two imports in a row: the second starts from the defaults.
    RunImport(host, model, [&](Dialog& d) {
        // Changes at least one setting of each kind and then cancels, so that anything the plug-in
        // kept between two calls of Execute would show in the next dialog. The same host object
        // serves both.
        DropAndWait(d[idFileName], {world.Model()});
        Click(d[idScale]);
        SetWindowTextA(d[idSpinX], "250");
        AnswerFolderBrowser(d, world.textures);
        Click(d[idJPEG]);
        Click(d[idLeaveDDS]);
        Click(d[idCancel]);
    });
    RunImport(host, model, [&](Dialog& d) {
        // The level list must be empty and the dependent controls disabled, not merely the values
        // reset: the spin fields follow Scale, and the formats follow Extract Textures.
        const bool defaults = Text(d[idFileName]).empty() && ListItems(d[idLODList]).empty() &&
            SendMessageA(d[idScale], BM_GETCHECK, 0, 0) == BST_UNCHECKED &&
            SendMessageA(d[idExtract], BM_GETCHECK, 0, 0) == BST_UNCHECKED &&
            SendMessageA(d[idTarga], BM_GETCHECK, 0, 0) == BST_CHECKED &&
            SendMessageA(d[idJPEG], BM_GETCHECK, 0, 0) == BST_UNCHECKED &&
            SendMessageA(d[idLeaveDDS], BM_GETCHECK, 0, 0) == BST_UNCHECKED && Text(d[idSpinX]) == "100" &&
            !IsWindowEnabled(d[idSpinX]) && !IsWindowEnabled(d[idTarga]);
        Check(defaults, "a second import starts from the defaults");
        CheckEqual(StepsShown(d), std::string(kFreshSteps), "... at Step 1");
        Click(d[idCancel]);
    });
    StandIn_FreeModel(model);
}

void StepsGroup(World& world)
{
    PlugInHost host(world.plugins + "\\msCorvane.dll");
    if (!Check(host.Loaded(), "the plug-in loads", host.Problem()))
        return;
    msModel* model = StandIn_NewModel();
    const std::string game = world.Folder("game");
    const std::string data = world.Folder("game\\Data");
    // Set before the import, so the dialog finds it whenever it looks. The group removes it again
    // for its second part.
    SetGameFolder(game);

    RunImport(host, model, [&](Dialog& d) {
        // Where the controls sit, relative to their parents.
        const struct {
            int id;
            // Left, top, right and bottom in the parent's client coordinates, the last two
            // exclusive: the OK button, {120, 10, 195, 35}, is 75 wide and 25 high.
            RECT box;
        } layout[] = {
            {idFileGroup, {4, 4, 365, 69}},        {idFileName, {8, 24, 330, 46}},
            {idOpen, {330, 24, 353, 46}},          {idLODGroup, {4, 69, 365, 177}},
            {idLODList, {6, 6, 351, 85}},          {idMaterialsGroup, {4, 177, 365, 424}},
            {idMaterialsList, {8, 40, 353, 241}},  {idMaterialLibrary, {8, 16, 330, 38}},
            {idScan, {330, 16, 353, 38}},          {idOptions, {4, 424, 365, 505}},
            {idButtons, {4, 505, 365, 549}},       {idOK, {120, 10, 195, 35}},
            {idCancel, {200, 10, 275, 35}},        {idHelp, {278, 10, 353, 35}},
            {idExtract, {8, 16, 105, 33}},         {idTarga, {112, 16, 161, 33}},
            {idJPEG, {160, 16, 207, 33}},          {idBMP, {208, 16, 249, 33}},
            {idLeaveDDS, {256, 16, 353, 33}},      {idScale, {8, 43, 65, 60}},
            {idSpinX, {128, 40, 185, 62}},         {idSpinY, {208, 40, 265, 62}},
            {idSpinZ, {288, 40, 345, 62}},         {idStatusBar, {0, 553, 369, 572}},
            {idLODCaptionShadow, {8, 0, 144, 13}}, {idMaterialCaptionHighlight, {9, 1, 208, 14}},
        };
        // Collects every misplaced control, so one failed check lists them all with their actual
        // positions.
        std::string wrong;
        for (const auto& item : layout) {
            HWND control = d[item.id];
            RECT r{};
            GetWindowRect(control, &r);
            // Turns screen coordinates into the parent's. The rectangle is passed as its two
            // corner points, hence the count of 2.
            MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
            if (!EqualRect(&r, &item.box))
                wrong += " id " + std::to_string(item.id) + " at " + std::to_string(r.left) + "," +
                    std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
        }
        Check(wrong.empty(), "every control at its place", wrong);
        const std::vector<std::pair<int, std::string>> texts = {
            {idFileGroup, "Step 1: Select File to Import"},
            {idLODGroup, "Step 2: Select LOD to Import"},
            {idMaterialsGroup, "Step 3: Scan Associated Material Libraries"},
            {idOptions, "Options"},
            {idExtract, "Extract Textures"},
            {idLeaveDDS, "Extract DDS too"},
            {idHelp, "&Help"},
            {idScaleZLabel, "Z%"},
        };
        for (const auto& [id, text] : texts)
            CheckEqual(Text(d[id]), text, "text of control " + std::to_string(id));
        for (int id : {idScaleXLabel, idScaleYLabel, idScaleZLabel}) {
            RECT r{};
            GetClientRect(d[id], &r);
            Check(r.right >= RegularTextWidth(Text(d[id])), "the label " + Text(d[id]) + " is wide enough for its text",
                  std::to_string(r.right) + " pixels");
        }

        CheckEqual(StepsShown(d), std::string(kFreshSteps), "fresh dialog: Step 1 current, Steps 2 and 3 disabled");
        // The width is that of the widest name plus 5, so with no names 5 remains. The check after
        // opening the model uses the same sum.
        CheckEqual(static_cast<int>(SendMessageA(d[idLODList], LB_GETHORIZONTALEXTENT, 0, 0)), 5,
                   "an empty level list scrolls 5 pixels wide");
        Check(AcceptsDrops(d[idFileName]), "the file field takes drops");
        CheckEqual(Join(StatusTexts(d[idStatusBar])), std::string("0/0 materials|0 meshes|0 triangles|0 vertices"),
                   "status with nothing loaded");
        CheckEqual(PanelColours(d[idStatusBar]), std::string("none|none|none|none"), "... with no warning colour");

        // The model dialog opens in the game's Data folder. (Its Help button
        // does nothing in Wine's file dialog; the unit tests give the hook
        // the notice Windows sends.)
        PostClick(d[idOpen]);
        HWND files = WaitForPopup(d.window);
        if (Check(files != nullptr, "the model file dialog opens")) {
            CheckEqual(Text(files), std::string("Select model to import..."), "... with its title");
            char folder[MAX_PATH] = "";
            SendMessageA(files, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
            CheckEqual(std::string(folder), data, "... in the game's Data folder");
            HWND types = GetDlgItem(files, cmb1);
            std::vector<std::string> filters;
            for (LRESULT i = 0, n = SendMessageA(types, CB_GETCOUNT, 0, 0); i < n; ++i) {
                char text[256] = "";
                SendMessageA(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                filters.push_back(text);
            }
            CheckEqual(Join(filters), std::string("Freelancer Models (*.cmp, *.3db)|All Files (*.*)"),
                       "... its filter");
            Check(IsWindowVisible(GetDlgItem(files, pshHelp)), "... and a Help button");
            // Choose the sample model by its name.
            SendMessageA(GetDlgItem(files, cmb13), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(world.Model().c_str()));
            PostClick(GetDlgItem(files, IDOK));
            WaitFor([&] { return !IsWindow(files); });
        }
        // The model is opened after the file dialog has gone, so its closing alone does not mean
        // that the list is filled.
        WaitFor([&] { return ListItems(d[idLODList]).size() == 2; });
        CheckEqual(Join(ListItems(d[idLODList])), std::string("corvane_sample_lod0.vms|corvane_sample_lod1.vms"),
                   "the chosen model's levels, sorted");
        Check(Text(d[idFileName]).find(kSampleModelName) != std::string::npos, "its name in the file field",
              Text(d[idFileName]));
        CheckEqual(StepsShown(d), std::string(kStep2Current), "Step 2 current, Step 3 disabled");
        CheckEqual(static_cast<int>(SendMessageA(d[idLODList], LB_GETHORIZONTALEXTENT, 0, 0)),
                   RegularTextWidth("corvane_sample_lod0.vms") + 5,
                   "the level list scrolls to its widest name in the regular font, though it shows bold");
        Check(d.Focus() == d[idLODList], "the level list has the keyboard focus");

        // The level list moved by the keyboard resolves the level.
        PressKey(d[idLODList], VK_DOWN);
        WaitFor([&] { return ListItems(d[idMaterialsList]).size() == 2; });
        CheckEqual(StepsShown(d), std::string(kStep3Current), "a level chosen by the keyboard: Step 3 current");
        CheckEqual(PanelColour(d[idStatusBar], 0), std::string("yellow"), "materials not found: yellow");
        CheckEqual(MaterialMarks(d[idMaterialsList]), std::string("cross|cross"), "both materials marked missing");

        // The library dialog: several files at once.
        PostClick(d[idScan]);
        HWND scan = WaitForPopup(d.window);
        if (Check(scan != nullptr, "the library dialog opens")) {
            CheckEqual(Text(scan), std::string("Select one or more material libraries..."), "... with its title");
            Check(IsWindowVisible(GetDlgItem(scan, pshHelp)), "... and a Help button");
            // 64 spaces are no library. Choosing this file together with the sample's shows that a
            // multiple choice is taken in and that the bad file does not stop the good one.
            const std::string other = world.Write("another.mat", Bytes(64, 0x20));
            // Several names in one field have to be quoted and separated by spaces. They are
            // relative to the folder shown, which is why the folder is entered first.
            const std::string names = "\"" + std::string(kSampleLibraryName) + "\" \"another.mat\"";
            SendMessageA(GetDlgItem(scan, cmb13), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(world.models.c_str()));
            PostClick(GetDlgItem(scan, IDOK)); // into the models folder
            // The dialog stays open while it changes folder, so there is no closing window to wait
            // for as there is elsewhere.
            Sleep(500);
            SendMessageA(GetDlgItem(scan, cmb13), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(names.c_str()));
            PostClick(GetDlgItem(scan, IDOK));
            WaitFor([&] { return !IsWindow(scan); });
        }
        Check(d.Focus() != d[idScan] && !HasFocusFrame(d[idScan]) && !HasFocusFrame(d[idOpen]),
              "the \"...\" buttons never take the focus nor show its frame");
        WaitFor([&] { return MaterialMarks(d[idMaterialsList]) == "tick|tick"; }, 10000);
        CheckEqual(MaterialMarks(d[idMaterialsList]), std::string("tick|tick"), "both chosen libraries scanned");
        CheckEqual(StepsShown(d), std::string(kAllEnabled), "every material found: no step current");

        // Spin fields.
        Click(d[idScale]);
        Check(IsWindowEnabled(d[idSpinX]) && IsWindowEnabled(d[idSpinZ]), "Scale enables the three fields");
        const struct {
            // Each case types a text, presses a key and reads the field. A step is 10 and the
            // range 1 to 10000: 9995 + 10 is held at 10000 and 5 - 10 at 1. A text that is no
            // number counts as 1, so "abc" and Up give 11.
            const char* typed;
            WPARAM key;
            const char* shown;
        } spins[] = {
            {"100", VK_UP, "110"}, {"9995", VK_UP, "10000"}, {"5", VK_DOWN, "1"},
            {"abc", VK_UP, "11"},  {"42", VK_DOWN, "32"},
        };
        for (const auto& s : spins) {
            SetWindowTextA(d[idSpinY], s.typed);
            PressKey(d[idSpinY], s.key);
            CheckEqual(Text(d[idSpinY]), std::string(s.shown), std::string("spin: ") + s.typed + " and a key");
        }
        SetWindowTextA(d[idSpinY], "7");
        HWND buttons = GetWindow(d[idSpinY], GW_CHILD);
        // The notice the up-down control sends on a click, with a change of 1. The field turns
        // that into its own step of 10, so 7 becomes 17. It goes to the edit field, which is the
        // parent of the arrows.
        NMUPDOWN up{{buttons, 0, UDN_DELTAPOS}, 0, 1};
        SendMessageA(d[idSpinY], WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&up));
        CheckEqual(Text(d[idSpinY]), std::string("17"), "spin: the up button adds 10");
        // The range check happens when the field loses the focus, so the field must have it before
        // the text is set.
        FocusControl(d, d[idSpinZ]);
        SetWindowTextA(d[idSpinZ], "20000");
        CheckEqual(Text(d[idSpinZ]), std::string("20000"), "spin: a number out of range stays while typing");
        FocusControl(d, d[idSpinX]);
        CheckEqual(Text(d[idSpinZ]), std::string("10000"), "... and is brought to the limit on leaving the field");
        Click(d[idScale]);
        // The value 17 from the arrow test must still be there, though the field is now disabled.
        Check(!IsWindowEnabled(d[idSpinX]) && Text(d[idSpinY]) == "17", "unchecking Scale keeps the values");

        // Texture extraction: the folder browser.
        Check(AnswerFolderBrowser(d, ""), "Extract Textures opens the folder browser");
        Check(SendMessageA(d[idExtract], BM_GETCHECK, 0, 0) == BST_UNCHECKED && !IsWindowEnabled(d[idTarga]) &&
                  !IsWindowEnabled(d[idLeaveDDS]),
              "cancelling it leaves extraction off");
        AnswerFolderBrowser(d, world.textures);
        Check(SendMessageA(d[idExtract], BM_GETCHECK, 0, 0) == BST_CHECKED && IsWindowEnabled(d[idTarga]) &&
                  IsWindowEnabled(d[idJPEG]) && IsWindowEnabled(d[idBMP]) && IsWindowEnabled(d[idLeaveDDS]),
              "choosing a folder enables the formats");
        Click(d[idBMP]);
        // Unchecking asks for no folder, so a plain click is enough; checking again below opens
        // the browser once more.
        Click(d[idExtract]);
        Check(!IsWindowEnabled(d[idBMP]) && SendMessageA(d[idBMP], BM_GETCHECK, 0, 0) == BST_CHECKED,
              "unchecking keeps the chosen format");
        AnswerFolderBrowser(d, world.textures);
        Check(IsWindowEnabled(d[idBMP]) && SendMessageA(d[idBMP], BM_GETCHECK, 0, 0) == BST_CHECKED &&
                  SendMessageA(d[idTarga], BM_GETCHECK, 0, 0) == BST_UNCHECKED,
              "checking again offers the same choice");

        // Tab order, with everything enabled: the steps, the buttons, then
        // the options; the chosen format stands for its group.
        Click(d[idScale]);
        std::vector<std::string> order;
        HWND control = d[idFileName];
        // Fourteen stops are expected and the walk ends on coming back to the file field. The
        // limit of 16 ends it when the ring never returns there, and still lets an extra stop show
        // in the comparison.
        for (int i = 0; i < 16 && control; ++i) {
            order.push_back(std::to_string(GetDlgCtrlID(control)));
            control = GetNextDlgTabItem(d.window, control, FALSE);
            if (control == d[idFileName])
                break;
        }
        std::vector<std::string> expected;
        for (int id : {idFileName, idLODList, idMaterialsList, idMaterialLibrary, idOK, idCancel, idHelp, idExtract,
                       idSpinX, idSpinY, idSpinZ, idScale, idBMP, idLeaveDDS})
            expected.push_back(std::to_string(id));
        CheckEqual(Join(order), Join(expected), "tab order");
        Click(d[idCancel]);
    });

    // Without the registry value the dialog opens where the system says.
    SetGameFolder(std::nullopt);
    RunImport(host, model, [&](Dialog& d) {
        PostMouseClick(d[idOpen]);
        HWND files = WaitForPopup(d.window);
        char folder[MAX_PATH] = "";
        if (files) {
            SendMessageA(files, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
            PostClick(GetDlgItem(files, IDCANCEL));
            WaitFor([&] { return !IsWindow(files); });
        }
        // Tests the handle as well: without it an empty `folder`, left by a dialog that did not
        // open, would also count as "elsewhere".
        Check(files && std::string(folder) != data, "no game folder: the model dialog opens elsewhere", folder);
        Check(Text(d[idFileName]).empty(), "cancelling it changes nothing");
        Check(d.Focus() != d[idOpen] && !HasFocusFrame(d[idOpen]),
              "a mouse click on \"...\" leaves the focus where it was");
        Click(d[idCancel]);
    });
    StandIn_FreeModel(model);
}

void ImportGroup(World& world)
{
    PlugInHost host(world.plugins + "\\msCorvane.dll");
    if (!Check(host.Loaded(), "the plug-in loads", host.Problem()))
        return;
    const std::string junk = world.Write("junk.cmp", Bytes(100, 'x'));

    // The whole road: drop, level, libraries, JPEG extraction, scaling, OK.
    msModel* model = StandIn_NewModel();
    const std::set<std::string> tempBefore = TempFiles();
    // The log must tell of this import alone, so that the lines looked for below cannot come from
    // an earlier one.
    DeleteFileA(world.devilLog.c_str());
    int result = RunImport(host, model, [&](Dialog& d) {
        Snapshot("step1");
        // Three files dropped: only the first is opened.
        DropAndWait(d[idFileName], {world.Model(), junk, world.Library()});
        CheckEqual(ListItems(d[idLODList]).size(), size_t(2), "three files dropped, the first opened");
        Snapshot("step2");
        SelectListItem(d[idLODList], 0);
        CheckEqual(Join(StatusTexts(d[idStatusBar])), std::string("0/2 materials|4 meshes|32 triangles|25 vertices"),
                   "status of level 0");
        Snapshot("step3");
        // Two libraries dropped on Step 3: a file that is no library, then the sample's.
        DropAndWait(d[idMaterialsGroup], {junk, world.Library()});
        // The list follows the materials' identifiers.
        const bool hullFirst = generate_crc(kSampleHullMaterial) < generate_crc(kSampleGlassMaterial);
        CheckEqual(Join(ListItems(d[idMaterialsList])),
                   std::string(hullFirst ? "sample_hull|sample_glass" : "sample_glass|sample_hull"),
                   "the library names the materials");
        CheckEqual(PanelColour(d[idStatusBar], 0), std::string("none"), "all found: no warning");
        AnswerFolderBrowser(d, world.textures);
        Click(d[idJPEG]);
        Click(d[idScale]);
        SetWindowTextA(d[idSpinX], "200");
        SetWindowTextA(d[idSpinZ], "50");
        // X and Z are typed, while Y goes from its default of 100 to 110 by a key press; the
        // options below expect exactly that.
        PressKey(d[idSpinY], VK_UP);
        Snapshot("ready");
        PostClick(d[idOK]);
    });
    CheckEqual(result, 0, "Execute returns 0 after OK");

    // Must repeat the dialog's choices one by one, since ExpectedDump is compared with the host
    // model byte for byte.
    ImportOptions options;
    options.Scale = true;
    options.ScaleX = "200";
    options.ScaleY = "110";
    options.ScaleZ = "50";
    options.Extract = true;
    options.Extraction.TextureFolder = world.textures;
    options.Extraction.Format = TextureFormat::Jpeg;
    // Dump, temporary names, written files and log are all taken before ExpectedDump runs, because
    // that call extracts the same textures itself.
    const std::string dump = StandIn_DumpModel(model, 0);
    const std::set<std::string> tempAfter = TempFiles();
    Check(tempAfter == tempBefore, "no temporary file is left behind");
    for (const char* name : {"sample_hull.JPG", "sample_glass.JPG"})
        Check(IsJpeg(ReadAll(world.textures + "\\" + name)), std::string("wrote ") + name);
    const std::string log = ReadAll(world.devilLog);
    Check(log.find("ilLoadImage") != std::string::npos && log.find(".DDS ok") != std::string::npos &&
              log.find(".TGA ok") != std::string::npos,
          "DevIL.dll beside the plug-in converted both textures", log);
    // The dump doubles backslashes and the literal doubles them again, so four here stand for one
    // in the path.
    Check(dump.find("textures\\\\sample_hull.JPG\"") != std::string::npos, "the host material names the JPEG file",
          dump.substr(0, 800));
    const std::string expected = ExpectedDump(world.Model(), 0, {junk, world.Library()}, options, world.plugins);
    Check(dump == expected, "the host model is the importer's, option for option",
          "dialog:\n" + dump.substr(0, 1500) + "\nexpected:\n" + expected.substr(0, 1500));

    // BMP with the stored files kept, level 1, libraries chosen through the
    // file field's neighbour: scan only, no scale.
    msModel* second = StandIn_NewModel();
    const std::string bmpFolder = world.AnsiFolder("textures \xE9 bmp");
    Check(Exists(bmpFolder), "a texture folder named outside ASCII", bmpFolder);
    result = RunImport(host, second, [&](Dialog& d) {
        OpenSample(d, world, 1, {world.Library()});
        AnswerFolderBrowser(d, bmpFolder);
        Click(d[idBMP]);
        Click(d[idLeaveDDS]);
        PostClick(d[idOK]);
    });
    Check(Exists(bmpFolder + "\\sample_hull.DDS") && Exists(bmpFolder + "\\sample_hull.BMP") &&
              Exists(bmpFolder + "\\sample_glass.TGA") && Exists(bmpFolder + "\\sample_glass.BMP"),
          "BMP with the stored files kept: both forms in the folder, whose name lies outside ASCII");
    ImportOptions bmp;
    bmp.Extract = true;
    // Folder, format and the choice to keep the stored files, in this order; true matches the
    // click on "Extract DDS too".
    bmp.Extraction = {bmpFolder, TextureFormat::Bmp, true};
    CheckEqual(std::string(StandIn_DumpModel(second, 0)),
               ExpectedDump(world.Model(), 1, {world.Library()}, bmp, world.plugins), "level 1 with BMP textures");

    // Scale left off: the fields are not read.
    msModel* third = StandIn_NewModel();
    RunImport(host, third, [&](Dialog& d) {
        DropAndWait(d[idFileName], {world.Model()});
        SelectListItem(d[idLODList], 0);
        // Writes 300 into a field that is disabled while Scale is off. The expected model uses
        // default options, so a plug-in that read the field anyway would differ in its positions.
        SetWindowTextA(d[idSpinX], "300");
        PostClick(d[idOK]);
    });
    CheckEqual(std::string(StandIn_DumpModel(third, 0)), ExpectedDump(world.Model(), 0, {}, {}, world.plugins),
               "Scale off, libraries not scanned: names from the ids, positions unscaled");
    for (msModel* m : {model, second, third})
        StandIn_FreeModel(m);
}

void ErrorsGroup(World& world)
{
    PlugInHost host(world.plugins + "\\msCorvane.dll");
    if (!Check(host.Loaded(), "the plug-in loads", host.Problem()))
        return;
    msModel* model = StandIn_NewModel();
    const std::string notUtf = world.Write("not a model.cmp", Bytes(300, 'Q'));
    const std::string noMesh = world.Write("no mesh.cmp", NoMeshDataModel());
    const std::string truncated = world.Write("truncated.cmp", TruncatedLevelModel());
    const std::string wrongRef = world.Write("wrong ref.cmp", WrongSignatureModel());
    // Works out the caption that error boxes get from the application: the program's file name up
    // to its first dot, the first letter as it is and the rest in lower case. "My_Tests.exe" would
    // give "My_tests".
    const std::string title = []() {
        char path[MAX_PATH] = "";
        GetModuleFileNameA(nullptr, path, sizeof path);
        std::string name = std::strrchr(path, '\\') + 1;
        name = name.substr(0, name.find('.'));
        for (size_t i = 1; i < name.size(); ++i)
            name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
        return name;
    }();

    RunImport(host, model, [&](Dialog& d) {
        // Taken before anything is opened, as the pattern for the later comparisons: different
        // while a caption is bold, equal again once its step is etched.
        const std::vector<COLORREF> freshCaptions[] = {CaptionPixels(d[idLODGroup]),
                                                       CaptionPixels(d[idMaterialsGroup])};
        // Drop instead of DropAndWait, because the handler stays inside the message box that the
        // next line closes.
        Drop(d[idFileName], {notUtf});
        auto box = CloseMessageBox(d);
        Check(box && box->caption == "Error" &&
                  box->text ==
                      "EFOpenError - Could not open model:\nFile does not appear to be a Freelancer CMP model "
                      "in UTF format.",
              "a file that is no container", box ? box->caption + " / " + box->text : "no message box");
        Check(Text(d[idFileName]).empty(), "... leaves the file field as it was");

        DropAndWait(d[idFileName], {world.Model()});
        Check(IsBold(d[idLODGroup]) && CaptionPixels(d[idLODGroup]) != freshCaptions[0],
              "Step 2 current: its caption shows bold");
        SelectListItem(d[idLODList], 0);
        Check(IsBold(d[idMaterialsGroup]) && CaptionPixels(d[idMaterialsGroup]) != freshCaptions[1],
              "Step 3 current: its caption shows bold");
        // Opened while Step 3 is current, so Steps 2 and 3 both have to go back from bold or
        // enabled to their first look.
        Drop(d[idFileName], {noMesh});
        box = CloseMessageBox(d);
        Check(box &&
                  box->text ==
                      "Exception - Could not open model:\nFreelancer UTF file contains no VMeshData nodes "
                      "- no models present in file",
              "a container without mesh data", box ? box->text : "no message box");
        Check(Text(d[idFileName]).find("no mesh.cmp") != std::string::npos && ListItems(d[idLODList]).empty(),
              "... is the open file, with no levels");
        CheckEqual(StepsShown(d), std::string(kFreshSteps), "... and Step 1 is current");
        Click(d[idHelp]);
        Check(CaptionPixels(d[idLODGroup]) == freshCaptions[0] &&
                  CaptionPixels(d[idMaterialsGroup]) == freshCaptions[1],
              "after a failed open and Help, the captions of Steps 2 and 3 show etched as in a fresh dialog, "
              "with nothing of their bold form");

        // A path that names no file: a folder. Nothing happens.
        DropAndWait(d[idFileName], {world.models});
        // The drop has been handled completely by now, so a box it opened would have to be
        // visible.
        Check(!FindPopup(d.window) && Text(d[idFileName]).find("no mesh.cmp") != std::string::npos,
              "dropping a folder shows nothing and changes nothing");

        // A level whose block is cut short: the handler's error is shown.
        DropAndWait(d[idFileName], {truncated});
        // Both messages are posted, since the handler ends in a message box and a sent notice
        // would not come back. The second is needed because setting the selection from outside
        // does not make the list box notify its parent.
        PostMessageA(d[idLODList], LB_SETCURSEL, 0, 0);
        PostMessageA(GetParent(d[idLODList]), WM_COMMAND, MAKEWPARAM(idLODList, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(d[idLODList]));
        box = CloseMessageBox(d);
        Check(box && box->caption == title && box->text == "Stream read error.",
              "a block cut short: its error, a full stop added, titled by the application",
              box ? box->caption + " / " + box->text : "no message box");
        Check(IsWindow(d.window), "... and the dialog stays open");
        // The truncated model replaces the earlier figures even though its level failed.
        CheckEqual(Join(StatusTexts(d[idStatusBar])), std::string("0/1 materials|1 meshes|1 triangles|2 vertices"),
                   "... showing the block as far as it was read");

        Drop(d[idFileName], {wrongRef});
        box = CloseMessageBox(d);
        Check(box && box->text.find("EListError") == std::string::npos &&
                  box->text ==
                      "Exception - Could not open model:\nError:  VMeshRef data has wrong signature.  The "
                      "model .cmp file\r\nmay have corrupted data in it.",
              "a mesh reference with the wrong signature", box ? box->text : "no message box");

        // Libraries that cannot be read are passed over without a word.
        OpenSample(d, world, 0, {world.models + "\\missing.mat", world.models});
        Check(!FindPopup(d.window) && MaterialMarks(d[idMaterialsList]) == "cross|cross",
              "a library that cannot be opened is passed over silently");
        Click(d[idCancel]);
    });

    // OK that stops on a conversion error: the error is shown, the dialog
    // closes, the materials made so far stay and no mesh is made.
    const std::string broken = world.Write("broken.mat", BrokenTextureLibrary());
    // Uses the same model as above. The import before it was cancelled, so whatever the dump shows
    // was made by this one.
    int result = RunImport(host, model, [&](Dialog& d) {
        OpenSample(d, world, 0, {broken});
        AnswerFolderBrowser(d, world.textures);
        Click(d[idJPEG]);
        PostClick(d[idOK]);
        const auto box = CloseMessageBox(d);
        Check(box && box->text == "Error while converting .DDS to .JPG: Could not load source file.",
              "OK: a texture that cannot be converted to JPEG", box ? box->text : "no message box");
    });
    CheckEqual(result, 0, "... and the dialog closes with Execute returning 0");
    const std::string dump = StandIn_DumpModel(model, 0);
    // Mesh names start with "Group1", so its absence shows that the import stopped before the
    // meshes, while the hull material is already there.
    Check(dump.find("sample_hull") != std::string::npos && dump.find("Group1") == std::string::npos,
          "... with the materials so far and no mesh", dump.substr(0, 600));
    StandIn_FreeModel(model);

    // A DevIL.dll that cannot read some textures: the import completes, and
    // one message afterwards names each texture that was not extracted.
    SetEnvironmentVariableA("CORVANE_DEVIL_MODE", "no-dds");
    msModel* partly = StandIn_NewModel();
    const std::string noDds = world.Folder("textures without DDS");
    result = RunImport(host, partly, [&](Dialog& d) {
        OpenSample(d, world, 0, {world.Library()});
        AnswerFolderBrowser(d, noDds);
        // No format is clicked, so the default, Targa, applies. The hull texture is stored as DDS
        // and fails; the glass texture still gets its file.
        PostClick(d[idOK]);
        const auto box = CloseMessageBox(d);
        Check(box && box->caption == "Corvane" &&
                  box->text.find("1 texture could not be extracted") != std::string::npos &&
                  box->text.find(kSampleHullTexture) != std::string::npos &&
                  box->text.find(kSampleGlassTexture) == std::string::npos,
              "a texture DevIL cannot load: one message after the import names it", box ? box->text : "no message box");
        Check(!FindPopup(d.window), "... and no other message");
    });
    CheckEqual(result, 0, "... Execute returns 0");
    const std::string partial = StandIn_DumpModel(partly, 0);
    Check(partial.find("Group1") != std::string::npos && Exists(noDds + "\\sample_glass.TGA"),
          "... with the meshes and the texture that could be written", partial.substr(0, 600));
    // The material of the failed texture must not point at a Targa file that was never written.
    CheckEqual(Join(MissingTextureFiles(partial)), std::string(),
               "... and no host material names a file that is not there");
    StandIn_FreeModel(partly);

    // A DevIL.dll built with wide-character file names is caught when it is
    // bound, and the message says what is wrong with it.
    SetEnvironmentVariableA("CORVANE_DEVIL_MODE", "wide");
    msModel* wide = StandIn_NewModel();
    RunImport(host, wide, [&](Dialog& d) {
        OpenSample(d, world, 0, {world.Library()});
        AnswerFolderBrowser(d, world.Folder("textures wide"));
        Click(d[idBMP]);
        PostClick(d[idOK]);
        const auto box = CloseMessageBox(d);
        Check(box && box->text.find("wide characters (a Unicode build of DevIL)") != std::string::npos &&
                  box->text.find(world.plugins + "\\DevIL.dll") != std::string::npos,
              "a Unicode build of DevIL.dll is named and said to be wrong", box ? box->text : "no message box");
    });
    CheckEqual(Join(MissingTextureFiles(StandIn_DumpModel(wide, 0))), std::string(),
               "... and no host material names a file that is not there");
    StandIn_FreeModel(wide);
    // Removed so that the case after this one fails for want of DevIL.dll and not because of the
    // mode.
    SetEnvironmentVariableA("CORVANE_DEVIL_MODE", nullptr);

    // DevIL.dll missing beside the plug-in and nowhere else.
    PlugInHost bare(world.pluginsNoDevil + "\\msCorvane.dll");
    msModel* other = StandIn_NewModel();
    RunImport(bare, other, [&](Dialog& d) {
        OpenSample(d, world, 0, {world.Library()});
        AnswerFolderBrowser(d, world.textures);
        PostClick(d[idOK]);
        const auto box = CloseMessageBox(d);
        Check(box && box->text.find("DevIL.dll") != std::string::npos &&
                  box->text.find(world.pluginsNoDevil) != std::string::npos,
              "extraction without DevIL.dll says what is missing and where it belongs", box ? box->text : "no box");
    });
    StandIn_FreeModel(other);
}

} // namespace

int main(int argc, char** argv)
{
    // Closing the handle does not stop the thread; it runs until the process ends. It is started
    // first, so the five minutes cover the setup as well.
    CloseHandle(CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr));
    OleInitialize(nullptr); // as the host's user-interface thread has it
    const std::map<std::string, void (*)(World&)> groups = {
        {"frame", FrameGroup}, {"steps", StepsGroup}, {"import", ImportGroup}, {"errors", ErrorsGroup}};
    // No argument gives an empty name, which is in no group and leads to the usage line and exit
    // code 2.
    const std::string group = argc > 1 ? argv[1] : "";
    const auto found = groups.find(group);
    if (found == groups.end()) {
        std::fprintf(stderr, "usage: corvane_dialog_tests frame|steps|import|errors\n");
        return 2;
    }
    // Kept outside the block, since the path is needed after World has been destroyed.
    std::string folder;
    {
        World world;
        folder = world.dir.Path().string();
        // Clears a value that an interrupted run may have left, so that each group starts without
        // a game folder; the call after the group removes what the group itself set.
        SetGameFolder(std::nullopt);
        found->second(world);
        SetGameFolder(std::nullopt);
        // The model file dialog made the folder of the chosen model the
        // current one, as the host's user expects; a current folder cannot
        // be removed.
        SetCurrentDirectoryA(ProgramFolder().c_str());
    }
    // Checked after the block has ended, when World's destructor has run. A file still open or a
    // DLL still loaded would keep the folder there, so this also shows that the group let go of
    // everything.
    Check(!Exists(folder), "the test's own folder is removed with everything in it", folder);
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    std::fflush(stdout);
    OleUninitialize();
    return g_failed == 0 ? 0 : 1;
}
