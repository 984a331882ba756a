/*
 * Builds the dialog's custom controls on plain Win32 windows, in two ways. Panels, group boxes and
 * labels are window classes of their own, each window carrying a heap copy of its data in
 * GWLP_USERDATA. Bevels, glyphs, speed buttons and spin edits are comctl32 subclasses laid over
 * standard controls, with their state in window properties or the subclass reference data.
 * RegisterClasses has to run before the first panel, group box or label is created, and
 * UnregisterClasses after the last one is destroyed. What is allocated for a window is freed in
 * its WM_NCDESTROY, while fonts and image lists are only borrowed from the caller.
 */
#include "dialog/controls.h"

#include "dialog/control_ids.h"
#include "import/host_import.h"

#include <commctrl.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace corvane::win::controls {
namespace {

constexpr const char* kContainerClass = "CorvaneContainer";
constexpr const char* kLabelClass = "CorvaneLabel";
// comctl32 tells subclasses apart by the pair of procedure and id, so one window can carry several
// of these at once. Installing the same pair again replaces its reference data and adds no second
// layer.
constexpr UINT_PTR kBevelSubclass = 1;
constexpr UINT_PTR kSpinSubclass = 2;
constexpr UINT_PTR kGlyphSubclass = 3;
constexpr UINT_PTR kSpeedButtonSubclass = 4;
constexpr int kSpinButtonWidth = 15;
constexpr const char* kSpinProperty = "CorvaneSpin";

// `group` picks the look, and `style` counts only while it is false. A null font means
// DEFAULT_GUI_FONT, both in painting and in measuring.
struct ContainerData {
    bool group = false;
    PanelStyle style;
    HFONT font = nullptr;
};

struct LabelData {
    int colourIndex = COLOR_WINDOWTEXT;
    // The label to paint first, at its own screen position, or null for an opaque label. Not
    // owned.
    HWND under = nullptr;
    HFONT font = nullptr;
};

// GlyphProc deletes this struct but not the image list, so the list must outlive the button.
struct GlyphData {
    HIMAGELIST images;
    int index;
};

// One allocation reached by two paths: the kSpinProperty window property and the reference data of
// SpinProc. SpinProc deletes it when the edit field is destroyed.
struct SpinData {
    int minimum, maximum, increment;
    HWND buttons;
};

// Climbs past any number of nested panels, so a notification reaches the dialog in one hop.
HWND Root(HWND window)
{
    return GetAncestor(window, GA_ROOT);
}

// Right and bottom are exclusive, as in FillRect, so a line one pixel wide runs from `left` to
// `left + 1`. System colour brushes belong to Windows and are not deleted.
void FillColour(HDC dc, int left, int top, int right, int bottom, int colourIndex)
{
    RECT r{left, top, right, bottom};
    FillRect(dc, &r, GetSysColorBrush(colourIndex));
}

// One ring of a 3-D frame: the top and left edges in one colour, the right
// and bottom edges in the other; the rectangle shrinks by one pixel.
void FrameRing(HDC dc, RECT& r, int topColour, int bottomColour)
{
    // The first two edges stop one pixel short, so the top right and bottom left corners take the
    // bottom colour. On a 10 x 10 ring the left edge covers y 0 to 8 and the right edge y 0 to 9.
    FillColour(dc, r.left, r.top, r.left + 1, r.bottom - 1, topColour);
    FillColour(dc, r.left, r.top, r.right - 1, r.top + 1, topColour);
    FillColour(dc, r.right - 1, r.top, r.right, r.bottom, bottomColour);
    FillColour(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomColour);
    InflateRect(&r, -1, -1);
}

// A cut of None draws nothing and leaves the rectangle as it was, which matches ContentRect adding
// a pixel only for the other cuts.
void BevelRing(HDC dc, RECT& r, BevelCut cut)
{
    if (cut == BevelCut::Raised)
        FrameRing(dc, r, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    else if (cut == BevelCut::Lowered)
        FrameRing(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
}

// Measures with the font selected in `dc`, so the caller selects the font first. The height is
// that of a text line and does not depend on the digit.
int TextHeightOf(HDC dc)
{
    SIZE size{};
    GetTextExtentPoint32A(dc, "0", 1, &size);
    return size.cy;
}

// Serves WM_PAINT and WM_PRINTCLIENT alike, so it draws only through the given dc and puts that
// dc's font back at the end.
void PaintContainer(HWND window, ContainerData& data, HDC dc)
{
    RECT r;
    GetClientRect(window, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(dc, data.font ? data.font : GetStockObject(DEFAULT_GUI_FONT));
    if (data.group) {
        const int h = TextHeightOf(dc);
        // The frame's top edge runs behind the middle of the caption. With text 13 pixels high the
        // light line falls on y 6 and, after the shift by one pixel, the shadow line on y 5; the
        // two together look like an etched groove.
        RECT frame{r.left + 1, r.top + h / 2, r.right, r.bottom};
        HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
        FrameRect(dc, &frame, light);
        OffsetRect(&frame, -1, -1);
        FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
        char caption[256];
        const int n = GetWindowTextA(window, caption, sizeof caption);
        if (n > 0) {
            RECT text{8, 0, 0, h};
            // DT_CALCRECT only measures: it widens `text` to the caption, which starts at x 8, and
            // draws nothing.
            DrawTextA(dc, caption, n, &text, DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
            // The opaque background in the face colour blots out the stretch of frame behind the
            // caption; a transparent one would leave the lines running through the text.
            SetBkMode(dc, OPAQUE);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            DrawTextA(dc, caption, n, &text, DT_SINGLELINE | DT_LEFT);
        }
    } else {
        // Each ring shrinks `r` itself, so the insets add up just as in ContentRect. A raised
        // outer ring, a border of 3 and no inner ring put the children 4 pixels in.
        BevelRing(dc, r, data.style.outer);
        InflateRect(&r, -data.style.borderWidth, -data.style.borderWidth);
        BevelRing(dc, r, data.style.inner);
    }
    SelectObject(dc, oldFont);
}

// The dc may belong to another label, which is how a see-through label shows the one beneath it.
// `label` must be of the label class, since its user data is read as LabelData; without data or
// text nothing is drawn.
void PaintLabelText(HDC dc, HWND label, int dx, int dy)
{
    auto* data = reinterpret_cast<LabelData*>(GetWindowLongPtrA(label, GWLP_USERDATA));
    char text[256];
    const int n = GetWindowTextA(label, text, sizeof text);
    if (!data || n <= 0)
        return;
    HGDIOBJ oldFont = SelectObject(dc, data->font ? data->font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(data->colourIndex));
    TextOutA(dc, dx, dy, text, n);
    SelectObject(dc, oldFont);
}

// The background is filled in either case, so see-through means that the lower label's text is
// drawn again here: background first, then the lower text, then this label's own on top.
void PaintLabel(HWND window, LabelData& label, HDC dc)
{
    const LabelData* data = &label;
    RECT r;
    GetClientRect(window, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (data && data->under && IsWindowVisible(data->under)) {
        // See-through: show the label underneath where it lies.
        RECT mine, under;
        // Screen rectangles give the offset between the two labels. With this one at (8, 0) and
        // the lower one at (9, 1) in the same parent, the lower text is drawn at (1, 1).
        GetWindowRect(window, &mine);
        GetWindowRect(data->under, &under);
        PaintLabelText(dc, data->under, under.left - mine.left, under.top - mine.top);
    }
    PaintLabelText(dc, window, 0, 0);
}

// What both kinds of own window do alike: keep their data (copied from the
// creation parameters, freed with the window), paint everything in
// WM_PAINT, and hold a font. Returns whether `message` was one of these.
template <typename Data, void (*Paint)(HWND, Data&, HDC)>
bool OwnWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // Null until WM_NCCREATE has stored it and again after WM_NCDESTROY, so the cases below test
    // it before use.
    auto* data = reinterpret_cast<Data*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    result = 0;
    switch (message) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // lpCreateParams points to a local variable of the creating function, gone once that
        // returns, so the window needs a copy of its own.
        auto owned = std::make_unique<Data>(*static_cast<const Data*>(create->lpCreateParams));
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owned.release()));
        result = DefWindowProcA(window, message, wParam, lParam);
        return true;
    }
    case WM_NCDESTROY:
        delete data;
        // Cleared so that a later message finds null and not the freed data.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        result = DefWindowProcA(window, message, wParam, lParam);
        return true;
    case WM_ERASEBKGND:
        result = 1; // WM_PAINT fills everything
        return true;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (data)
            Paint(window, *data, dc);
        EndPaint(window, &ps);
        return true;
    }
    case WM_PRINTCLIENT:
        // The caller supplies the dc and there is no update region to validate, so BeginPaint has
        // no place here.
        if (data)
            Paint(window, *data, reinterpret_cast<HDC>(wParam));
        return true;
    case WM_SETFONT:
        if (data) {
            data->font = reinterpret_cast<HFONT>(wParam);
            // The low word of lParam asks for an immediate repaint: SetFontDeep passes TRUE, the
            // setup code for single windows FALSE. The font stays the sender's to delete.
            if (LOWORD(lParam))
                InvalidateRect(window, nullptr, TRUE);
        }
        return true;
    case WM_GETFONT:
        result = data ? reinterpret_cast<LRESULT>(data->font) : 0;
        return true;
    }
    return false;
}

LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result;
    if (OwnWindowMessage<ContainerData, PaintContainer>(window, message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_SETTEXT:
        result = DefWindowProcA(window, message, wParam, lParam);
        // The caption is painted in the client area, which DefWindowProc does not repaint when it
        // stores a new text.
        InvalidateRect(window, nullptr, TRUE);
        return result;
    // Children talk to their parent; the dialog answers for all of them.
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
        // Sent, not posted, because the control needs the dialog's answer, for example the brush
        // for a WM_CTLCOLOR message. DefWindowProc would drop WM_COMMAND and answer the colour
        // messages with the defaults.
        return SendMessageA(Root(window), message, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK LabelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result;
    if (OwnWindowMessage<LabelData, PaintLabel>(window, message, wParam, lParam, result))
        return result;
    // HTTRANSPARENT hands the hit to the window beneath, here the group box, so a caption label
    // does not get in the way of the mouse.
    if (message == WM_NCHITTEST)
        return HTTRANSPARENT;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Class names are compared without regard to case, as Windows does. A name cut off by the buffer
// is 31 characters long and so cannot equal the 12 characters of the label class.
bool IsLabel(HWND window)
{
    char name[32];
    return GetClassNameA(window, name, sizeof name) > 0 && lstrcmpiA(name, kLabelClass) == 0;
}

// Draws on the window dc, since the bevel lies outside the client area in the two pixels that
// BevelProc reserves. The kind is read from the property at each drawing, so changing the look
// takes a new property value and a frame repaint.
void DrawBevel(HWND window)
{
    const auto kind = static_cast<BevelKind>(reinterpret_cast<INT_PTR>(GetPropA(window, kBevelProperty)));
    HDC dc = GetWindowDC(window);
    RECT r;
    GetWindowRect(window, &r);
    // A window dc has its origin at the window's top left corner, so the screen rectangle is moved
    // to (0, 0).
    OffsetRect(&r, -r.left, -r.top);
    DrawEdge(dc, &r, BDR_SUNKENINNER | BDR_RAISEDOUTER, BF_RECT | (kind == BevelKind::Soft ? BF_SOFT : BF_FLAT));
    ReleaseDC(window, dc);
}

LRESULT CALLBACK BevelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message) {
    case WM_NCCALCSIZE: {
        // The control first takes off its own non-client parts, then two more pixels go on each
        // side: a borderless field of 322 x 22 keeps a client area of 318 x 18. `wParam` tells
        // whether lParam is an NCCALCSIZE_PARAMS or a bare RECT.
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        RECT* client =
            wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        InflateRect(client, -2, -2);
        return result;
    }
    case WM_NCPAINT: {
        // The control paints its own frame parts, such as scroll bars, before the bevel goes over
        // them.
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        DrawBevel(window);
        return result;
    }
    case WM_NCDESTROY:
        RemovePropA(window, kBevelProperty);
        // A subclass may remove itself while handling a message; the DefSubclassProc call below
        // still reaches the rest of the chain.
        RemoveWindowSubclass(window, BevelProc, kBevelSubclass);
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// Null for a window that CreateSpinEdit did not make.
SpinData* SpinDataOf(HWND spin)
{
    return static_cast<SpinData*>(GetPropA(spin, kSpinProperty));
}

void SetSpinText(HWND spin, int value)
{
    // Room for any 32-bit value: -2147483648 takes 11 characters. to_chars writes no terminator,
    // so the last place is held back for it.
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text - 1, value).ptr;
    *end = 0;
    SetWindowTextA(spin, text);
}

void StepSpin(HWND spin, const SpinData& data, int direction)
{
    // Added in 64 bits, so a huge typed number cannot overflow before the clamp. With limits 1 and
    // 10000 and an increment of 10, 100 steps up to 110, 9995 up to 10000, and 5 down to 1.
    const long long next = static_cast<long long>(SpinValue(spin)) + static_cast<long long>(direction) * data.increment;
    SetSpinText(spin, static_cast<int>(std::clamp<long long>(next, data.minimum, data.maximum)));
}

LRESULT CALLBACK SpinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR ref)
{
    auto* data = reinterpret_cast<SpinData*>(ref);
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_DOWN) {
            StepSpin(window, *data, wParam == VK_UP ? 1 : -1);
            // Answered here, or the edit field would also move its caret.
            return 0;
        }
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // The buttons are a child of the edit field, so their notifications arrive here and not at
        // the dialog.
        if (header->hwndFrom == data->buttons && header->code == UDN_DELTAPOS) {
            const auto* delta = reinterpret_cast<const NMUPDOWN*>(lParam);
            // Only the sign counts: a held button makes the up-down control report larger deltas,
            // which would otherwise multiply the increment.
            StepSpin(window, *data, delta->iDelta > 0 ? 1 : -1);
            return 1; // the buttons keep no position of their own
        }
        break;
    }
    case WM_VSCROLL:
        return 0; // the value changed on UDN_DELTAPOS already
    case WM_KILLFOCUS: {
        const int value = SpinValue(window);
        const int clamped = std::clamp(value, data->minimum, data->maximum);
        // Written only when out of range, so a good number stays as typed. A 20000 in a field
        // limited to 10000 becomes 10000. The message then goes on to the edit field, which has
        // its own work to do when it loses the focus.
        if (clamped != value)
            SetSpinText(window, clamped);
        break;
    }
    case WM_NCDESTROY:
        // The subclass goes before the data is deleted, so no later message can enter SpinProc
        // with a dangling pointer.
        RemoveWindowSubclass(window, SpinProc, kSpinSubclass);
        RemovePropA(window, kSpinProperty);
        delete data;
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// `param` arrives in WM_NCCREATE as lpCreateParams. The module comes from the parent, so the
// container and label classes are found only if the parent was created with the module they were
// registered for.
HWND Create(const char* className, const char* text, DWORD style, DWORD exStyle, HWND parent, int id, RECT b,
            void* param = nullptr)
{
    return CreateWindowExA(exStyle, className, text, style | WS_CHILD | WS_VISIBLE, b.left, b.top, b.right - b.left,
                           b.bottom - b.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)), param);
}

// Draws a glyph button's face over what the button drew: inside its frame
// (one pixel more for the default button's black border), the image and
// the text centred together, one pixel down and right while pushed.
void DrawGlyphFace(HWND button, const GlyphData& glyph)
{
    // Read at each drawing, because the dialog manager moves the default style from button to
    // button as the focus moves.
    const bool isDefault = (GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    const LRESULT state = SendMessageA(button, BM_GETSTATE, 0, 0);
    const bool pushed = (state & BST_PUSHED) != 0;
    // Tells whether Windows hides focus frames and accelerator underlines until the keyboard is
    // used.
    const LRESULT ui = SendMessageA(button, WM_QUERYUISTATE, 0, 0);
    RECT r;
    GetClientRect(button, &r);
    RECT face = r;
    InflateRect(&face, -(2 + isDefault), -(2 + isDefault));
    if (face.right <= face.left || face.bottom <= face.top)
        return;
    HDC dc = GetDC(button);
    // Wipes out the text the button has just drawn for itself, leaving its frame.
    FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));

    const std::string text = WindowText(button);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(button, WM_GETFONT, 0, 0)));
    RECT measure{0, 0, 0, 0};
    // An ampersand counts as an accelerator prefix here as in the drawing below, so \"&Help\" is
    // measured as \"Help\".
    DrawTextA(dc, text.c_str(), -1, &measure, DT_SINGLELINE | DT_CALCRECT);
    const int spacing = text.empty() ? 0 : 4;
    const int width = 16 + spacing + (measure.right - measure.left);
    const int shift = pushed ? 1 : 0;
    // For a button 75 wide and a text 30 wide: 16 + 4 + 30 is 50, so the image starts at x 12 and
    // the text at 32. The 16-pixel image is centred by going 8 up from the middle.
    const int left = (r.right - width) / 2 + shift;
    const int middle = (r.bottom - r.top) / 2 + shift;
    ImageList_Draw(glyph.images, glyph.index, dc, left, middle - 8, ILD_TRANSPARENT);
    RECT textBox{left + 16 + spacing, r.top + shift, r.right, r.bottom + shift};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(button) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextA(dc, text.c_str(), -1, &textBox,
              DT_SINGLELINE | DT_VCENTER | DT_LEFT | ((ui & UISF_HIDEACCEL) ? DT_HIDEPREFIX : 0));
    SelectObject(dc, oldFont);
    // Drawn last and on a freshly filled face, since DrawFocusRect inverts pixels and a second
    // call on the same ones would erase the frame.
    if ((state & BST_FOCUS) && !(ui & UISF_HIDEFOCUS)) {
        RECT focus = r;
        InflateRect(&focus, -(3 + isDefault), -(3 + isDefault));
        DrawFocusRect(dc, &focus);
    }
    ReleaseDC(button, dc);
}

// Lets the button act first and then covers its face. Standard buttons also draw outside WM_PAINT,
// for instance on BM_SETSTATE or a focus change, so reacting to WM_PAINT alone would leave the
// plain face showing.
LRESULT CALLBACK GlyphProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR ref)
{
    auto* glyph = reinterpret_cast<GlyphData*>(ref);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, GlyphProc, kGlyphSubclass);
        delete glyph;
        return DefSubclassProc(window, message, wParam, lParam);
    }
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    switch (message) {
    // Everything after which the button has drawn itself.
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SETTEXT:
    case WM_UPDATEUISTATE:
    case BM_SETSTATE:
    case BM_SETSTYLE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (IsWindowVisible(window))
            DrawGlyphFace(window, *glyph);
        break;
    }
    return result;
}

bool IsPushed(HWND button)
{
    return (SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
}

// The mouse handled here rather than by the button, whose own handling
// takes the focus on the press.
LRESULT CALLBACK SpeedButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    // A quick second press arrives as a double click in place of WM_LBUTTONDOWN; without this case
    // it would be lost.
    case WM_LBUTTONDBLCLK:
        if (IsWindowEnabled(window)) {
            // The capture brings the release here even when the pointer has left the button.
            SetCapture(window);
            SendMessageA(window, BM_SETSTATE, TRUE, 0);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == window) {
            RECT r;
            GetClientRect(window, &r);
            // Under capture the pointer can be left of or above the button, so the coordinates are
            // signed: -5 read as an unsigned word would be 65531.
            const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            const bool inside = PtInRect(&r, at) != 0;
            // Sent on a change only, so that moving about inside the button does not redraw it
            // each time.
            if (inside != IsPushed(window))
                SendMessageA(window, BM_SETSTATE, inside, 0);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == window) {
            // Read before ReleaseCapture, which sends WM_CAPTURECHANGED, and that case clears the
            // pushed state. Releasing outside the button finds it unpushed and counts as no click.
            const bool click = IsPushed(window);
            ReleaseCapture();
            SendMessageA(window, BM_SETSTATE, FALSE, 0);
            if (click)
                SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
                             reinterpret_cast<LPARAM>(window));
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Covers the capture being taken by another window in mid-press: the button comes up
        // without a click.
        SendMessageA(window, BM_SETSTATE, FALSE, 0);
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, SpeedButtonProc, kSpeedButtonSubclass);
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

HFONT CreateDialogFont(bool bold)
{
    // A negative height asks for character height in pixels: 8 points at 96 dpi are 8 * 96 / 72,
    // rounded to 11.
    return CreateFontA(-11, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       "MS Sans Serif");
}

void RegisterClasses(HINSTANCE module)
{
    // No background brush is given: OwnWindowMessage answers WM_ERASEBKGND and the painters fill
    // the whole area, which avoids flicker.
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.hInstance = module;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // Frames run along the right and bottom edges, so a change of size has to repaint the whole
    // window.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ContainerProc;
    wc.lpszClassName = kContainerClass;
    RegisterClassExA(&wc);
    wc.lpfnWndProc = LabelProc;
    wc.lpszClassName = kLabelClass;
    RegisterClassExA(&wc);
}

// Windows refuses to unregister a class that still has windows.
void UnregisterClasses(HINSTANCE module)
{
    UnregisterClassA(kContainerClass, module);
    UnregisterClassA(kLabelClass, module);
}

HWND CreatePanel(HWND parent, int id, RECT bounds, PanelStyle style)
{
    ContainerData data{false, style, nullptr};
    // WS_CLIPCHILDREN keeps the container's fill off its children, and WS_EX_CONTROLPARENT lets
    // Tab go into them. Passing a local's address is enough, as it is copied before CreateWindowEx
    // returns.
    return Create(kContainerClass, "", WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, parent, id, bounds,
                  &data);
}

HWND CreateGroupBox(HWND parent, int id, RECT bounds, const char* caption)
{
    ContainerData data{true, {}, nullptr};
    return Create(kContainerClass, caption, WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, parent, id, bounds,
                  &data);
}

void RedrawCaption(HWND groupBox)
{
    RECT strip;
    GetClientRect(groupBox, &strip);
    HDC dc = GetDC(groupBox);
    auto* data = reinterpret_cast<ContainerData*>(GetWindowLongPtrA(groupBox, GWLP_USERDATA));
    HGDIOBJ old = SelectObject(dc, data && data->font ? data->font : GetStockObject(DEFAULT_GUI_FONT));
    // With text 13 pixels high the strip is 15, which also takes in the lower caption label,
    // ending at y 14.
    strip.bottom = std::min<LONG>(strip.bottom, TextHeightOf(dc) + 2);
    SelectObject(dc, old);
    ReleaseDC(groupBox, dc);
    // RDW_ALLCHILDREN is needed because the container clips its children: repainting it alone
    // would leave the labels stale.
    RedrawWindow(groupBox, &strip, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

RECT ContentRect(HWND container)
{
    RECT r;
    GetClientRect(container, &r);
    auto* data = reinterpret_cast<ContainerData*>(GetWindowLongPtrA(container, GWLP_USERDATA));
    if (!data)
        return r;
    // Depends on the container's current font, so set the font before asking. With text 13 pixels
    // high, a box of 361 x 108 gives left 2, top 15, right 359 and bottom 106.
    if (data->group) {
        HDC dc = GetDC(container);
        HGDIOBJ old = SelectObject(dc, data->font ? data->font : GetStockObject(DEFAULT_GUI_FONT));
        r.top += TextHeightOf(dc);
        SelectObject(dc, old);
        ReleaseDC(container, dc);
        InflateRect(&r, -2, -2);
    } else {
        int inset = data->style.borderWidth;
        // The comparison adds 1 for a ring that is drawn and 0 for none.
        inset += data->style.outer != BevelCut::None;
        inset += data->style.inner != BevelCut::None;
        InflateRect(&r, -inset, -inset);
    }
    return r;
}

HWND CreateLabel(HWND parent, int id, RECT bounds, const char* text, int colourIndex, HWND under)
{
    LabelData data{colourIndex, under, nullptr};
    return Create(kLabelClass, text, WS_CLIPSIBLINGS, 0, parent, id, bounds, &data);
}

void SetBevel(HWND control, BevelKind kind)
{
    const bool first = GetPropA(control, kBevelProperty) == nullptr;
    // Set before the subclass and the frame change, because BevelProc draws from this property.
    SetPropA(control, kBevelProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(kind)));
    if (first) {
        SetWindowSubclass(control, BevelProc, kBevelSubclass, 0);
        // Makes Windows send WM_NCCALCSIZE at once; otherwise the two pixels would be reserved
        // only at the next resize. Later calls change colours alone, so there a frame repaint is
        // enough.
        SetWindowPos(control, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        RedrawWindow(control, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    }
}

void SetGlyph(HWND button, HIMAGELIST images, int index)
{
    // GlyphProc takes over the new GlyphData and deletes it with the button.
    SetWindowSubclass(button, GlyphProc, kGlyphSubclass, reinterpret_cast<DWORD_PTR>(new GlyphData{images, index}));
    InvalidateRect(button, nullptr, TRUE);
}

void MakeSpeedButton(HWND button)
{
    // Takes the button out of the Tab order; SpeedButtonProc sees to it that a click brings no
    // focus either.
    SetWindowLongA(button, GWL_STYLE, GetWindowLongA(button, GWL_STYLE) & ~WS_TABSTOP);
    SetWindowSubclass(button, SpeedButtonProc, kSpeedButtonSubclass, 0);
}

void FitLabelToText(HWND label)
{
    const std::string text = WindowText(label);
    HDC dc = GetDC(label);
    // Uses the font the window reports, so the font must be set before this call.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HIMAGELIST LoadImageList(HINSTANCE module, std::initializer_list<const char*> bitmaps)
{
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, static_cast<int>(bitmaps.size()), 0);
    for (const char* name : bitmaps) {
        HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(module, name, IMAGE_BITMAP, 0, 0, 0));
        // The list copies the pixels, so the bitmap can be deleted at once.
        ImageList_AddMasked(images, bitmap, RGB(255, 0, 255));
        DeleteObject(bitmap);
    }
    return images;
}

// Goes through the children recursively. Only children are tested for being labels, so a label
// passed in directly does take the font.
void SetFontDeep(HWND control, HFONT font)
{
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    for (HWND child = GetWindow(control, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (!IsLabel(child))
            SetFontDeep(child, font);
}

HWND CreateSpinEdit(HWND parent, int id, RECT bounds, int minimum, int maximum, int increment, int value)
{
    HWND spin = Create("EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, parent, id, bounds);
    RECT client;
    GetClientRect(spin, &client);
    // The buttons sit inside the field's client area as its child and have no buddy, so SpinProc
    // is what changes the number.
    HWND buttons = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | WS_VISIBLE, client.right - kSpinButtonWidth, 0,
                                   kSpinButtonWidth, client.bottom, spin, nullptr,
                                   reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)), nullptr);
    // The control's default range runs from 100 down to 0 and would turn the two arrows round.
    SendMessageA(buttons, UDM_SETRANGE32, 0, 2); // up is +1, down -1
    // The high word is the right margin, 16 pixels here, so that text does not run under the
    // buttons.
    SendMessageA(spin, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, kSpinButtonWidth + 1));
    auto* data = new SpinData{minimum, maximum, increment, buttons};
    SetPropA(spin, kSpinProperty, data);
    SetWindowSubclass(spin, SpinProc, kSpinSubclass, reinterpret_cast<DWORD_PTR>(data));
    SetSpinText(spin, value);
    return spin;
}

int SpinValue(HWND spin)
{
    const std::string text = WindowText(spin);
    const int value = ReadSpinValue(text);
    // Reading can therefore write: any text that reads as 1 without being exactly \"1\" is
    // replaced.
    if (value == 1 && text != "1")
        SetSpinText(spin, 1); // no number in the field: it is read, and shown, as 1
    return value;
}

void EnableSpinEdit(HWND spin, bool enabled)
{
    // Disabling the field alone would leave the buttons looking enabled, so both are switched.
    EnableWindow(spin, enabled);
    if (const SpinData* data = SpinDataOf(spin))
        EnableWindow(data->buttons, enabled);
}

std::string WindowText(HWND window)
{
    // The reported length can exceed the real one and leaves out the terminator, hence the extra
    // character and the resize to what was copied.
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace corvane::win::controls
