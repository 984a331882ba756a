/*
 * Runs the modal import dialog from a template without controls and turns its messages into calls
 * on `Session`, which holds the opened model with its levels and materials. WM_INITDIALOG builds
 * the controls, and the first activation hooks the two drop targets; after that, commands and
 * dropped files lead to the handlers. A handler that changes `Session` copies it back to the
 * screen, ShowSession for paths and lists and UpdateStatus for the steps and the status bar.
 * Handlers run inside Guarded, which shows an exception instead of letting it leave a window
 * procedure. OK builds the host model from `Session` and the option controls, then closes the
 * dialog.
 */
#include "dialog/corvane.h"

#include "dialog/control_ids.h"
#include "dialog/controls.h"
#include "dialog/shell.h"
#include "host/host_library.h"
#include "image/windows_services.h"
#include "import/error_text.h"
#include "import/host_import.h"
#include "import/material_scan.h"
#include "import/open_model.h"
#include "app/application.h"
#include "app/frame_text.h"
#include "util/errors.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <stdexcept>
#include <vector>

namespace corvane::win {
namespace {

using controls::BevelKind;

constexpr int kClientWidth = 369;
constexpr int kClientHeight = 572;
// Taken from the bottom of the client area, leaving 553 of the 572 pixels for the main panel.
constexpr int kStatusHeight = 19;
constexpr int kPanelWidth = 92;
// Used both in the template and by AdjustWindowRectEx; if the two differed, the client area would
// not come out at the size the layout counts on.
constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN | DS_MODALFRAME;
constexpr DWORD kFormExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

// Turns a position and size into edges: Box(8, 24, 322, 22) ends at x 330 and y 46, so a button
// placed at 330 touches the field.
RECT Box(int left, int top, int width, int height)
{
    return RECT{left, top, left + width, top + height};
}

HWND Make(const char* className, const char* text, DWORD style, DWORD exStyle, HWND parent, int id, RECT b)
{
    return CreateWindowExA(exStyle, className, text, style | WS_CHILD | WS_VISIBLE, b.left, b.top, b.right - b.left,
                           b.bottom - b.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           Application::Module(), nullptr);
}

// OnHelp reads these ids back and climbs to the parent when a control has none.
void SetHelpContext(std::initializer_list<HWND> windows, DWORD context)
{
    for (HWND window : windows)
        SetWindowContextHelpId(window, context);
}

bool Checked(HWND button)
{
    return SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void EnableAll(std::initializer_list<HWND> windows, bool enabled)
{
    for (HWND window : windows)
        EnableWindow(window, enabled);
}

// A dialog template with no controls: the controls are made in code at
// their pixel positions when the dialog starts.
std::vector<WORD> EmptyDialogTemplate()
{
    // The header takes 9 words, and the menu, class and caption follow it as 16-bit units. The 11
    // words behind the header hold a caption of up to 8 characters; a longer one needs more room
    // here. The zero fill also sets the control count to 0.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD) + 3 + 8, 0);
    auto* dlg = reinterpret_cast<DLGTEMPLATE*>(words.data());
    dlg->style = kFormStyle;
    dlg->dwExtendedStyle = kFormExStyle;
    WORD* after = words.data() + sizeof(DLGTEMPLATE) / sizeof(WORD);
    after[0] = 0; // no menu
    after[1] = 0; // the standard dialog class
    const char* caption = kDialogCaption;
    size_t i = 2;
    // Template strings are UTF-16 even for the ANSI call, so each byte is widened on its own,
    // which is right for an ASCII caption.
    for (const char* c = caption; *c; ++c)
        after[i++] = static_cast<WORD>(static_cast<unsigned char>(*c));
    after[i] = 0;
    words.resize(sizeof(DLGTEMPLATE) / sizeof(WORD) + i + 1);
    return words;
}

} // namespace

TCorvane::TCorvane() = default;

// The object has to outlive the dialog's windows, which use these fonts and image lists to the
// end. `windowBrush_` is a system brush and is not deleted.
TCorvane::~TCorvane()
{
    if (ImageList)
        ImageList_Destroy(ImageList);
    if (glyphs_)
        ImageList_Destroy(glyphs_);
    if (font_)
        DeleteObject(font_);
    if (boldFont_)
        DeleteObject(boldFont_);
}

// Works from any window inside the dialog: it climbs to the top and takes the pointer that
// WM_INITDIALOG stored there.
TCorvane* TCorvane::Of(HWND window)
{
    return reinterpret_cast<TCorvane*>(GetWindowLongPtrA(GetAncestor(window, GA_ROOT), DWLP_USER));
}

// Blocks until the dialog has closed. The two window classes exist only for the length of this
// call.
void TCorvane::Run(msModel* model)
{
    Model = model;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&icc);
    controls::RegisterClasses(Application::Module());
    const std::vector<WORD> dialog = EmptyDialogTemplate();
    // Cleared so that an older error code does not end up in the message below.
    SetLastError(0);
    const INT_PTR result =
        DialogBoxIndirectParamA(Application::Module(), reinterpret_cast<const DLGTEMPLATE*>(dialog.data()),
                                GetActiveWindow(), DialogProc, reinterpret_cast<LPARAM>(this));
    // Read at once, before UnregisterClasses can overwrite it.
    const DWORD error = GetLastError();
    controls::UnregisterClasses(Application::Module());
    // Tested before `result`, because a dialog whose controls could not be built ends with
    // IDCANCEL, just like one the user cancelled.
    if (startError_)
        std::rethrow_exception(startError_);
    // -1 is the call's own failure; 0 with a null Handle means that WM_INITDIALOG was never
    // reached.
    if (result == -1 || (result == 0 && Handle == nullptr))
        throw Exception("The import dialog could not be created (system error " + std::to_string(error) + ")");
}

void TCorvane::CreateControls()
{
    SetUpForm();
    pnlClient = controls::CreatePanel(Handle, idClient, Box(0, 0, kClientWidth, kClientHeight - kStatusHeight),
                                      {controls::BevelCut::Raised, controls::BevelCut::None, 3});
    // The panel is 369 x 553 and loses 4 pixels a side, one for the ring and three for the border,
    // so `client` is (4, 4) to (365, 549) and each step is 361 wide.
    const RECT client = controls::ContentRect(pnlClient);
    // Created in this order: the tab order runs through the steps, then the
    // buttons, then the options.
    CreateFileStep(client);
    CreateLevelStep(client);
    CreateMaterialStep(client);
    CreateButtons(client);
    CreateOptions(client);
    CreateStatusBar();
    // Has to come last, since it sets fonts and glyphs on controls that must already exist.
    SetGlyphsAndFonts();
}

void TCorvane::SetUpForm()
{
    font_ = controls::CreateDialogFont(false);
    boldFont_ = controls::CreateDialogFont(true);
    // A system brush, kept for the answers to WM_CTLCOLORSTATIC.
    windowBrush_ = GetSysColorBrush(COLOR_WINDOW);

    // Starts as the wanted client area and grows by caption and borders. Only its size is used:
    // the window's outer corner stays at (154, 57).
    RECT frame = Box(154, 57, kClientWidth, kClientHeight);
    AdjustWindowRectEx(&frame, kFormStyle, FALSE, kFormExStyle);
    SetWindowPos(Handle, nullptr, 154, 57, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowTextA(Handle, kDialogCaption);
    SendMessageA(Handle, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    SetWindowContextHelpId(Handle, 1);
}

void TCorvane::CreateFileStep(const RECT& client)
{
    const int innerWidth = client.right - client.left;
    pnlFile = controls::CreateGroupBox(pnlClient, idFileGroup, Box(client.left, client.top, innerWidth, 65),
                                       "Step 1: Select File to Import");
    edtFileName =
        Make("EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, 0, pnlFile, idFileName, Box(8, 24, 322, 22));
    btnOpen = Make("BUTTON", "...", BS_PUSHBUTTON, 0, pnlFile, idOpen, Box(330, 24, 23, 22));
    // Stays soft for good: ShowSteps changes only the bevels of steps 2 and 3.
    controls::SetBevel(edtFileName, BevelKind::Soft);
    SetHelpContext({pnlFile, edtFileName, btnOpen}, 2);
}

void TCorvane::CreateLevelStep(const RECT& client)
{
    using controls::BevelCut;
    const int innerWidth = client.right - client.left;
    pnlLOD = controls::CreateGroupBox(pnlClient, idLODGroup, Box(client.left, client.top + 65, innerWidth, 108),
                                      "Step 2: Select LOD to Import");
    // The highlight text lies one pixel right of and below the shadow text, which gives the etched
    // look. The shadow label at (8, 0) covers the group box's own caption, which also starts at x
    // 8.
    lblLODPanelCaptionHighlight = controls::CreateLabel(pnlLOD, idLODCaptionHighlight, Box(9, 1, 136, 13),
                                                        "Step 2: Select LOD to Import", COLOR_BTNHIGHLIGHT);
    lblLODPanelCaptionShadow =
        controls::CreateLabel(pnlLOD, idLODCaptionShadow, Box(8, 0, 136, 13), "Step 2: Select LOD to Import",
                              COLOR_BTNSHADOW, lblLODPanelCaptionHighlight);
    // The see-through label lies on top of the one it shows through.
    SetWindowPos(lblLODPanelCaptionShadow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Set before ContentRect, whose top edge depends on the height of this font.
    SendMessageA(pnlLOD, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    const RECT lodInside = controls::ContentRect(pnlLOD);
    pnlLODClient = controls::CreatePanel(pnlLOD, idLODClient, lodInside, {BevelCut::None, BevelCut::None, 6});
    // The border of 6 goes off a second time: with text 13 pixels high the inner panel is 357 x
    // 91, and the list gets 345 x 79 at (6, 6).
    const RECT lodList = controls::ContentRect(pnlLODClient);
    // LBS_NOINTEGRALHEIGHT keeps the list at the given height; without it Windows would shrink it
    // to whole rows.
    lbLOD = Make("LISTBOX", "", WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0,
                 pnlLODClient, idLODList, lodList);
    SendMessageA(lbLOD, LB_SETITEMHEIGHT, 0, 13);
    controls::SetBevel(lbLOD, BevelKind::Flat);
    SetHelpContext({pnlLOD, pnlLODClient, lbLOD}, 3);
}

// Step 3 fills what the options and buttons leave free.
void TCorvane::CreateMaterialStep(const RECT& client)
{
    const int innerWidth = client.right - client.left;
    const int materialsTop = client.top + 65 + 108;
    // With `client` ending at 549, the 44 of the buttons, the 81 of the options and the top at 177
    // leave 247 pixels.
    const int materialsHeight = client.bottom - 44 - 81 - materialsTop;
    pnlMaterials = controls::CreateGroupBox(pnlClient, idMaterialsGroup,
                                            Box(client.left, materialsTop, innerWidth, materialsHeight),
                                            "Step 3: Scan Associated Material Libraries");
    // Owner-drawn, yet LBS_HASSTRINGS makes the list keep the texts, which ShowSession replaces
    // one by one. Its height of 201 ends 6 pixels above the group box's lower edge.
    lbMaterials =
        Make("LISTBOX", "",
             WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0,
             pnlMaterials, idMaterialsList, Box(8, 40, 345, materialsHeight - 46));
    edtMaterialLibrary = Make("EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, 0, pnlMaterials, idMaterialLibrary,
                              Box(8, 16, 322, 22));
    // Starts disabled; ShowSteps enables it together with the rest of step 3.
    btnScan = Make("BUTTON", "...", BS_PUSHBUTTON | WS_DISABLED, 0, pnlMaterials, idScan, Box(330, 16, 23, 22));
    lblMaterialPanelCaptionHighlight =
        controls::CreateLabel(pnlMaterials, idMaterialCaptionHighlight, Box(9, 1, 199, 13),
                              "Step 3: Scan Associated Material Libraries", COLOR_BTNHIGHLIGHT);
    lblMaterialPanelCaptionShadow = controls::CreateLabel(pnlMaterials, idMaterialCaptionShadow, Box(8, 0, 199, 13),
                                                          "Step 3: Scan Associated Material Libraries", COLOR_BTNSHADOW,
                                                          lblMaterialPanelCaptionHighlight);
    // Raised above the highlight label, which would otherwise cover the label that paints them
    // both.
    SetWindowPos(lblMaterialPanelCaptionShadow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    controls::SetBevel(lbMaterials, BevelKind::Flat);
    controls::SetBevel(edtMaterialLibrary, BevelKind::Flat);
    SetHelpContext({btnScan, lbMaterials, edtMaterialLibrary}, 4);
}

void TCorvane::CreateButtons(const RECT& client)
{
    using controls::BevelCut;
    const int innerWidth = client.right - client.left;
    // Takes the lowest 44 pixels, y 505 to 549. CreateOptions places its box right above, from 424
    // to 505, and repeats both heights, as CreateMaterialStep does, so they change together.
    pnlButtons = controls::CreatePanel(pnlClient, idButtons, Box(client.left, client.bottom - 44, innerWidth, 44),
                                       {BevelCut::Lowered, BevelCut::Raised, 0});
    btnOK = Make("BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, pnlButtons, idOK, Box(120, 10, 75, 25));
    btnCancel = Make("BUTTON", "Cancel", WS_TABSTOP | BS_PUSHBUTTON, 0, pnlButtons, idCancel, Box(200, 10, 75, 25));
    btnHelp = Make("BUTTON", "&Help", WS_TABSTOP | BS_PUSHBUTTON, 0, pnlButtons, idHelp, Box(278, 10, 75, 25));
    SetHelpContext({btnHelp}, 1);
}

void TCorvane::CreateOptions(const RECT& client)
{
    const int innerWidth = client.right - client.left;
    gbOptions = controls::CreateGroupBox(pnlClient, idOptions,
                                         Box(client.left, client.bottom - 44 - 81, innerWidth, 81), "Options");
    checkExtract = Make("BUTTON", "Extract Textures", WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, gbOptions, idExtract,
                        Box(8, 16, 97, 17));
    // The three scales are percentages from 1 to 10000 that start at 100 and move in steps of 10.
    spinX = controls::CreateSpinEdit(gbOptions, idSpinX, Box(128, 40, 57, 22), 1, 10000, 10, 100);
    spinY = controls::CreateSpinEdit(gbOptions, idSpinY, Box(208, 40, 57, 22), 1, 10000, 10, 100);
    spinZ = controls::CreateSpinEdit(gbOptions, idSpinZ, Box(288, 40, 57, 22), 1, 10000, 10, 100);
    checkScale =
        Make("BUTTON", "Scale", WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, gbOptions, idScale, Box(8, 43, 57, 17));
    // WS_GROUP starts a group that runs through BMP and JPEG up to the next control with that
    // style, checkLeaveDDS. Inside it the automatic radio buttons clear one another.
    radioTarga = Make("BUTTON", "Targa", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON | WS_DISABLED, 0, gbOptions,
                      idTarga, Box(112, 16, 49, 17));
    radioBMP = Make("BUTTON", "BMP", BS_AUTORADIOBUTTON | WS_DISABLED, 0, gbOptions, idBMP, Box(208, 16, 41, 17));
    radioJPEG = Make("BUTTON", "JPEG", BS_AUTORADIOBUTTON | WS_DISABLED, 0, gbOptions, idJPEG, Box(160, 16, 47, 17));
    checkLeaveDDS = Make("BUTTON", "Extract DDS too", WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX | WS_DISABLED, 0,
                         gbOptions, idLeaveDDS, Box(256, 16, 97, 17));
    // The scale labels take the width of their text once their font is set.
    lblScaleX =
        Make("STATIC", "X%", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, gbOptions, idScaleXLabel, Box(112, 45, 14, 13));
    lblScaleY =
        Make("STATIC", "Y%", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, gbOptions, idScaleYLabel, Box(192, 45, 14, 13));
    lblScaleZ =
        Make("STATIC", "Z%", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, gbOptions, idScaleZLabel, Box(272, 45, 14, 13));
    // One format is checked from the start, the same one that btnOKClick falls back on.
    SendMessageA(radioTarga, BM_SETCHECK, BST_CHECKED, 0);
    // Matches checkScale, which starts unchecked; checkScaleClick keeps the two in step from then
    // on.
    for (HWND spin : {spinX, spinY, spinZ})
        controls::EnableSpinEdit(spin, false);
    SetHelpContext({gbOptions, checkExtract, radioTarga, radioJPEG, radioBMP, checkLeaveDDS, checkScale, lblScaleX,
                    spinX, lblScaleY, spinY, lblScaleZ, spinZ},
                   5);
}

void TCorvane::CreateStatusBar()
{
    // The CCS styles keep the bar where it is put; by default it would size and align itself to
    // its parent.
    StatusBar = Make(STATUSCLASSNAMEA, "", CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0, Handle, idStatusBar,
                     Box(0, kClientHeight - kStatusHeight, kClientWidth, kStatusHeight));
    // Right edges, not widths: 92, 184 and 276, while -1 lets the fourth part run to the end.
    // UpdateStatus fills the same four.
    const int edges[4] = {kPanelWidth, 2 * kPanelWidth, 3 * kPanelWidth, -1};
    SendMessageA(StatusBar, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(edges));
}

// The buttons' glyphs, and the dialog font on every control.
void TCorvane::SetGlyphsAndFonts()
{
    // The two lists hold the same names in a different order, CROSS being 0 here and 1 in
    // `glyphs_`, so an index of one must not be used with the other.
    ImageList = controls::LoadImageList(Application::Module(), {"CROSS", "TICK"});
    glyphs_ = controls::LoadImageList(Application::Module(), {"TICK", "CROSS", "HELPGLYPH"});
    controls::SetGlyph(btnOK, glyphs_, 0);
    controls::SetGlyph(btnCancel, glyphs_, 1);
    controls::SetGlyph(btnHelp, glyphs_, 2);

    controls::SetFontDeep(pnlClient, font_);
    // Comes after the fonts, because the fitting measures with the font each label then has.
    for (HWND label : {lblScaleX, lblScaleY, lblScaleZ})
        controls::FitLabelToText(label);
    for (HWND button : {btnOpen, btnScan})
        controls::MakeSpeedButton(button);
    // SetFontDeep passes over labels, so these get the regular font by hand and keep it when
    // ShowSteps turns their step bold.
    for (HWND label : {lblLODPanelCaptionHighlight, lblLODPanelCaptionShadow, lblMaterialPanelCaptionHighlight,
                       lblMaterialPanelCaptionShadow})
        SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // The bar is a child of the dialog and not of pnlClient, so SetFontDeep above did not reach
    // it.
    SendMessageA(StatusBar, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
}

INT_PTR CALLBACK TCorvane::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_INITDIALOG carries the object in lParam; later messages find it in DWLP_USER. What
    // arrives before that has no object and is left to the default handling.
    TCorvane* self = message == WM_INITDIALOG ? reinterpret_cast<TCorvane*>(lParam)
                                              : reinterpret_cast<TCorvane*>(GetWindowLongPtrA(window, DWLP_USER));
    if (!self)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        // Stored before the controls are made, since they send messages such as WM_MEASUREITEM
        // while being created and those need the object.
        SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        self->Handle = window;
        try {
            self->CreateControls();
            // Only switches drops on; FileNameWndProc, installed at the first activation, is what
            // handles them.
            DragAcceptFiles(self->edtFileName, TRUE);
            self->UpdateStatus();
        } catch (...) {
            // A dialog that could not be built is not shown; Run reports why.
            self->startError_ = std::current_exception();
            EndDialog(window, IDCANCEL);
        }
        return TRUE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            self->Guarded([self] { self->FormActivate(); });
        // FALSE leaves the message to the dialog manager, which restores the focus on activation.
        return FALSE;
    case WM_COMMAND:
        self->OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return TRUE;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // Compared by id because the message arrives while the list is being created, before
        // `lbMaterials` has been assigned.
        if (measure->CtlID == idMaterialsList) {
            measure->itemHeight = 13;
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->hwndItem == self->StatusBar)
            self->StatusBarDrawPanel(*item);
        else if (item->hwndItem == self->lbMaterials)
            self->lbMaterialsDrawItem(*item);
        else
            return FALSE;
        // A dialog procedure hands the result back through DWLP_MSGRESULT; its own TRUE only says
        // that the message was handled.
        SetWindowLongPtrA(window, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
        // The read-only fields keep the window colour, as the lists do.
        const HWND control = reinterpret_cast<HWND>(lParam);
        // A read-only or disabled edit field asks for its colours with this message and not with
        // WM_CTLCOLOREDIT.
        if (control == self->edtFileName || control == self->edtMaterialLibrary) {
            const HDC dc = reinterpret_cast<HDC>(wParam);
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            SetTextColor(dc, GetSysColor(IsWindowEnabled(control) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
            // Colour messages are an exception among dialog messages: the brush is returned
            // directly and not through DWLP_MSGRESULT.
            return reinterpret_cast<INT_PTR>(self->windowBrush_);
        }
        return FALSE;
    }
    case WM_HELP:
        self->OnHelp(*reinterpret_cast<const HELPINFO*>(lParam));
        return TRUE;
    }
    return FALSE;
}

void TCorvane::OnCommand(int id, int code, HWND)
{
    switch (id) {
    case idOK:
        // OK closes the dialog even when the import stops on an error.
        Guarded([this] { btnOKClick(); });
        EndDialog(Handle, IDOK);
        break;
    case idCancel:
        EndDialog(Handle, IDCANCEL);
        break;
    case idHelp:
        Application::HelpContext(Handle, 1);
        break;
    case idOpen:
        if (code == BN_CLICKED)
            Guarded([this] { btnOpenClick(); });
        break;
    case idScan:
        if (code == BN_CLICKED)
            Guarded([this] { btnScanClick(); });
        break;
    case idLODList:
        // Sent for a choice by the user but not for LB_SETCURSEL, so ShowSession can set the
        // selection without coming back here.
        if (code == LBN_SELCHANGE)
            Guarded([this] { lbLODClick(); });
        break;
    case idExtract:
        if (code == BN_CLICKED)
            Guarded([this] { checkExtractClick(); });
        break;
    case idScale:
        if (code == BN_CLICKED)
            Guarded([this] { checkScaleClick(); });
        break;
    }
}

void TCorvane::OnHelp(const HELPINFO& info)
{
    if (info.iContextType != HELPINFO_WINDOW)
        return;
    HWND control = static_cast<HWND>(info.hItemHandle);
    // These two have no context id, and climbing from them would end at the dialog's general one,
    // so they ask by keyword instead.
    if (control == btnOK || control == btnCancel) {
        Application::HelpKeyword(Handle, "1");
        return;
    }
    // The focused control's context, or that of the nearest enclosing
    // control that has one.
    for (HWND window = control; window; window = GetParent(window)) {
        // Zero means no id. The buttons inside a spin edit have none, so the search goes on to the
        // field and finds 5.
        if (const DWORD context = GetWindowContextHelpId(window)) {
            Application::HelpContext(Handle, static_cast<int>(context));
            return;
        }
        // The parent of the dialog would be its owner, whose contexts are not ours, so the climb
        // ends here.
        if (window == Handle)
            break;
    }
}

// Runs `handler` at once, so a lambda may capture locals by reference. The exception ends here:
// the rest of that handler is skipped and the dialog carries on.
void TCorvane::Guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        Application::ShowException(Handle, std::current_exception());
    }
}

void TCorvane::FormActivate()
{
    // WM_ACTIVATE comes again after each message box or file dialog. A second PrepareDialog would
    // save our own hooks as the old procedures, and these would then call themselves without end.
    if (FirstActivation) {
        PrepareDialog();
        FirstActivation = false;
    }
}

void TCorvane::PrepareDialog()
{
    // The hook goes on top of the field's procedure and the bevel subclass. The saved pointer must
    // get every message except WM_DROPFILES, or painting and editing would stop.
    OldFileNameWndProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(edtFileName, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FileNameWndProc)));
    // Here the old procedure leads to the container's own, which also forwards the notifications
    // of the controls in step 3 to the dialog.
    OldMaterialsWndProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(pnlMaterials, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MaterialsWndProc)));
    // Serves as the starting point of the model file dialog.
    GameFolder = ReadGameFolder();
}

LRESULT CALLBACK TCorvane::FileNameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TCorvane* self = Of(window);
    if (message == WM_DROPFILES) {
        // Asks for one file only, since the dialog holds a single model at a time.
        const std::vector<std::string> files = DroppedFiles(reinterpret_cast<HDROP>(wParam), 1);
        if (!files.empty())
            self->Guarded([self, &files] { self->OpenModel(files[0]); });
        return 0;
    }
    return CallWindowProcA(self->OldFileNameWndProc, window, message, wParam, lParam);
}

LRESULT CALLBACK TCorvane::MaterialsWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TCorvane* self = Of(window);
    if (message == WM_DROPFILES) {
        const std::vector<std::string> files = DroppedFiles(reinterpret_cast<HDROP>(wParam), SIZE_MAX);
        // Guarded encloses the whole loop, so an exception in one library also ends the scan of
        // those after it.
        self->Guarded([self, &files] {
            for (const std::string& file : files)
                self->ScanMaterialLibrary(file);
        });
        return 0;
    }
    return CallWindowProcA(self->OldMaterialsWndProc, window, message, wParam, lParam);
}

void TCorvane::btnOpenClick()
{
    const std::vector<std::string> files = AskForFiles(false);
    if (!files.empty())
        OpenModel(files[0]);
}

// Scans in the order the file dialog returned; an empty list leaves everything as it was.
void TCorvane::btnScanClick()
{
    const std::vector<std::string> files = AskForFiles(true);
    for (const std::string& file : files)
        ScanMaterialLibrary(file);
}

std::vector<std::string> TCorvane::AskForFiles(bool materialLibraries)
{
    if (materialLibraries)
        return AskForOpenFiles(Handle, "Select one or more material libraries...",
                               "Freelancer Material Libraries (*.mat)|*.mat|All files (*.*)|*.*", "", 4,
                               OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_SHOWHELP | OFN_ALLOWMULTISELECT |
                                   OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_DONTADDTORECENT | OFN_ENABLESIZING);
    // Starts in the Data folder of the game when that was found, otherwise with an empty starting
    // folder. Unlike the library dialog above, it takes one file and may change the current
    // directory.
    return AskForOpenFiles(Handle, "Select model to import...",
                           "Freelancer Models (*.cmp, *.3db)|*.cmp;*.3db|All Files (*.*)|*.*",
                           GameFolder.empty() ? std::string() : GameFolder + "\\Data", 2,
                           OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING);
}

void TCorvane::OpenModel(const std::string& path)
{
    // A failure comes back as an outcome, not as an exception, so the lines below run in either
    // case.
    const ModelOpenOutcome outcome = Session.Open(path);
    // The paths and lists are refreshed before the message box, so what shows behind it already
    // matches the session. The steps and the status follow once it is closed.
    ShowSession();
    if (outcome.kind == ModelOpenOutcome::Kind::Failed)
        MessageBoxA(Handle, outcome.message.c_str(), "Error", MB_OK | MB_ICONERROR);
    UpdateStatus();
}

void TCorvane::lbLODClick()
{
    const LRESULT selected = SendMessageA(lbLOD, LB_GETCURSEL, 0, 0);
    try {
        // No selection is passed on as -1, otherwise the row number, which is the index of the
        // level since the list is not sorted.
        Session.SelectLevel(selected == LB_ERR ? -1 : static_cast<int32_t>(selected));
    } catch (...) {
        // The lists must never point at materials that are gone, and the
        // status shows what is loaded now.
        ShowSession();
        UpdateStatus();
        // Guarded, further up, shows the error; by then the screen agrees with the session again.
        throw;
    }
    ShowSession();
    UpdateStatus();
}

void TCorvane::ScanMaterialLibrary(const std::string& path)
{
    Session.Scan(path); // reports nothing: a library that fails is passed over
    ShowSession();
    UpdateStatus();
}

void TCorvane::checkScaleClick()
{
    // The fields keep their numbers while disabled, and btnOKClick reads them only when the box is
    // checked.
    const bool on = Checked(checkScale);
    for (HWND spin : {spinX, spinY, spinZ})
        controls::EnableSpinEdit(spin, on);
}

void TCorvane::checkExtractClick()
{
    if (Checked(checkExtract)) {
        // Extraction needs a folder, so ticking the box asks for one first. The format controls
        // are enabled only once a folder has been chosen.
        const std::optional<std::string> folder = BrowseForFolder(Handle, "Select folder to save textures...");
        if (folder) {
            TextureFolder = *folder;
            EnableAll({radioTarga, radioBMP, radioJPEG, checkLeaveDDS}, true);
            return;
        }
        // No folder was chosen: the box is cleared and the code goes on as if the user had
        // unticked it. BM_SETCHECK sends no BN_CLICKED, so this does not start the handler again.
        SendMessageA(checkExtract, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    TextureFolder.clear();
    EnableAll({radioTarga, radioBMP, radioJPEG, checkLeaveDDS}, false);
}

// Called by OnCommand, which closes the dialog afterwards whether this returns or throws.
void TCorvane::btnOKClick()
{
    ImportOptions options;
    options.Scale = Checked(checkScale);
    if (options.Scale) {
        // A field that holds no number is read as 1 and shows it.
        for (HWND spin : {spinX, spinY, spinZ})
            controls::SpinValue(spin);
        // The texts are passed on, not the numbers, which is why the loop above first replaces
        // unreadable ones.
        options.ScaleX = controls::WindowText(spinX);
        options.ScaleY = controls::WindowText(spinY);
        options.ScaleZ = controls::WindowText(spinZ);
    }
    options.Extract = Checked(checkExtract);
    options.Extraction.TextureFolder = TextureFolder;
    // Targa is the fallback when neither of the other two is checked. The format is filled in even
    // without extraction; `Extract` tells whether it was asked for.
    options.Extraction.Format = Checked(radioBMP) ? TextureFormat::Bmp
        : Checked(radioJPEG)                      ? TextureFormat::Jpeg
                                                  : TextureFormat::Targa;
    options.Extraction.KeepSource = Checked(checkLeaveDDS);

    // The services are locals passed by address below, so they live until the end of this method,
    // past the build.
    WindowsFileServices files;
    WindowsImageServices images(ModuleFolderOf(Application::ModuleFileName()));
    HostModelLibrary library;
    const ImportReport report =
        BuildHostModel(Session, options, library, HostModelLibrary::HandleOf(Model), {&files, &images});
    // Textures that could not be extracted, all in one message.
    const std::string problems = TextureProblemsText(report.TextureProblems);
    if (!problems.empty())
        MessageBoxA(Handle, problems.c_str(), kDialogCaption, MB_OK | MB_ICONWARNING);
}

void TCorvane::SetStepState(uint8_t step, uint8_t state)
{
    // Overrides one step for the time being: the next UpdateStatus works out all the steps anew
    // from the session.
    SetStep(steps_, step, state);
    ShowSteps();
}

void TCorvane::UpdateStatus()
{
    // Decided from the session alone, so it can be called after any change without knowing what
    // changed.
    steps_ = DecideSteps(Session);
    ShowSteps();

    std::vector<std::string> levels;
    for (const ListItem& item : Session.Levels())
        levels.push_back(item.text);
    // A list box does not widen its scroll range for long texts by itself. The extent is measured
    // after ShowSteps, which may have switched the list between regular and bold.
    SendMessageA(lbLOD, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(ListBoxExtent(levels, lbLOD)), 0);

    status_ = DescribeStatus(Session.Block());
    for (int i = 0; i < 4; ++i) {
        panelTexts_[i] = status_.texts[i];
        // For an owner-drawn part the bar keeps only the pointer, not the text. The strings
        // therefore live in `panelTexts_` and must stay unchanged until the next call sets them
        // again.
        SendMessageA(StatusBar, SB_SETTEXTA, static_cast<WPARAM>(i) | SBT_OWNERDRAW,
                     reinterpret_cast<LPARAM>(panelTexts_[i].c_str()));
    }
    InvalidateRect(StatusBar, nullptr, TRUE);
}

// Puts `steps_` on the screen without asking the session. It can run repeatedly, since each call
// sets every state outright and toggles nothing.
void TCorvane::ShowSteps()
{
    const auto font = [this](bool bold) { return bold ? boldFont_ : font_; };
    const StepView& file = steps_.steps[0];
    const StepView& lod = steps_.steps[1];
    const StepView& materials = steps_.steps[2];

    controls::SetFontDeep(pnlFile, font(file.bold));

    // Reaches the group box itself and the list inside it, but not the caption labels, which stay
    // regular.
    controls::SetFontDeep(pnlLOD, font(lod.bold));
    for (HWND label : {lblLODPanelCaptionShadow, lblLODPanelCaptionHighlight})
        ShowWindow(label, lod.etchedCaption ? SW_SHOWNA : SW_HIDE);
    controls::SetBevel(lbLOD, lod.softBevel ? BevelKind::Soft : BevelKind::Flat);
    // Kept apart from the bevel above: enabling and the soft look are separate flags of the step.
    EnableWindow(lbLOD, lod.enabled);

    controls::SetFontDeep(pnlMaterials, font(materials.bold));
    for (HWND label : {lblMaterialPanelCaptionShadow, lblMaterialPanelCaptionHighlight})
        ShowWindow(label, materials.etchedCaption ? SW_SHOWNA : SW_HIDE);
    controls::SetBevel(edtMaterialLibrary, materials.softBevel ? BevelKind::Soft : BevelKind::Flat);
    controls::SetBevel(lbMaterials, materials.softBevel ? BevelKind::Soft : BevelKind::Flat);
    EnableAll({edtMaterialLibrary, btnScan, lbMaterials}, materials.enabled);
    // Drops are refused while the step does not accept them; when they are accepted they arrive in
    // MaterialsWndProc.
    DragAcceptFiles(pnlMaterials, materials.acceptsDrops);

    // Captions change font and etching together: both are painted anew.
    for (HWND group : {pnlFile, pnlLOD, pnlMaterials})
        controls::RedrawCaption(group);

    // A field's text was shortened to fit in the font it had then.
    ShowPaths();
    // Comes after the list has been enabled, as a disabled window cannot take the keyboard focus.
    if (steps_.focusLevelList)
        SetFocus(lbLOD);
}

void TCorvane::ShowPaths()
{
    for (auto [field, path] :
         {std::pair{edtFileName, &shownModelFile_}, std::pair{edtMaterialLibrary, &shownLibraryFile_}}) {
        // Fitted from the full path each time and not from the shown text, so a path shortened for
        // the bold font gets its folders back in the regular one.
        const std::string text = ShortenedToFit(field, *path);
        // Compared first, so an unchanged field is not repainted.
        if (controls::WindowText(field) != text)
            SetWindowTextA(field, text.c_str());
    }
}

// The `shown` members record what the controls were last given. Each part is compared with its
// record and sent only if it differs, so this can be called after any change of the session.
void TCorvane::ShowSession()
{
    if (Session.ModelFileName() != shownModelFile_ || Session.MaterialLibraryFileName() != shownLibraryFile_) {
        shownModelFile_ = Session.ModelFileName();
        shownLibraryFile_ = Session.MaterialLibraryFileName();
        ShowPaths();
    }

    const auto sameItems = [](const std::vector<ListItem>& a, const std::vector<ListItem>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].text != b[i].text || a[i].value != b[i].value)
                return false;
        return true;
    };
    if (!sameItems(Session.Levels(), shownLevels_)) {
        // Emptying the list also drops its selection, which is set again below.
        SendMessageA(lbLOD, LB_RESETCONTENT, 0, 0);
        for (const ListItem& item : Session.Levels()) {
            const LRESULT at = SendMessageA(lbLOD, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
            SendMessageA(lbLOD, LB_SETITEMDATA, static_cast<WPARAM>(at), item.value);
        }
        shownLevels_ = Session.Levels();
    }
    // Done even when the items are unchanged, since the selected level can change on its own.
    SendMessageA(lbLOD, LB_SETCURSEL, static_cast<WPARAM>(Session.SelectedLevel()), 0);

    // A scan renames items in place: the list keeps its selection and scroll.
    const std::vector<ListItem>& materials = Session.MaterialItems();
    // Only a different count or a different value rebuilds the list; a change of text alone takes
    // the other branch. Of three materials with the same values and a new second name, only row 1
    // is replaced.
    bool rebuild = materials.size() != shownMaterials_.size();
    for (size_t i = 0; !rebuild && i < materials.size(); ++i)
        rebuild = materials[i].value != shownMaterials_[i].value;
    if (rebuild) {
        SendMessageA(lbMaterials, LB_RESETCONTENT, 0, 0);
        for (const ListItem& item : materials) {
            // The list returns the row it used, and that row gets the value.
            const LRESULT at = SendMessageA(lbMaterials, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
            SendMessageA(lbMaterials, LB_SETITEMDATA, static_cast<WPARAM>(at), item.value);
        }
    } else {
        // Remembered because deleting the selected row removes the selection.
        const LRESULT selected = SendMessageA(lbMaterials, LB_GETCURSEL, 0, 0);
        for (size_t i = 0; i < materials.size(); ++i) {
            if (materials[i].text == shownMaterials_[i].text)
                continue;
            // List boxes have no message for changing a text, so the row is deleted and put back
            // at the same index, together with its value.
            SendMessageA(lbMaterials, LB_DELETESTRING, i, 0);
            SendMessageA(lbMaterials, LB_INSERTSTRING, i, reinterpret_cast<LPARAM>(materials[i].text.c_str()));
            SendMessageA(lbMaterials, LB_SETITEMDATA, i, materials[i].value);
        }
        if (selected != LB_ERR)
            SendMessageA(lbMaterials, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    }
    // Recorded last, since the comparisons above need the earlier items.
    shownMaterials_ = materials;
    InvalidateRect(lbMaterials, nullptr, TRUE);
}

std::string TCorvane::ShortenedToFit(HWND field, const std::string& path) const
{
    if (path.empty())
        return path;
    RECT r;
    GetClientRect(field, &r);
    // The low word is the left margin and the high word the right one; neither has room for text.
    const LRESULT margins = SendMessageA(field, EM_GETMARGINS, 0, 0);
    const int width = r.right - r.left - LOWORD(margins) - HIWORD(margins);
    std::vector<char> buffer(path.begin(), path.end());
    // PathCompactPath wants a buffer of at least MAX_PATH characters. A path of 40 gets 260, one
    // of 300 gets 301, which includes the terminator.
    buffer.resize(std::max<size_t>(buffer.size() + 1, MAX_PATH), '\0');
    HDC dc = GetDC(field);
    // The shortening is measured with the dc's font, so the field's own must be selected first.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(field, WM_GETFONT, 0, 0)));
    // At least 1, in case the margins leave no width at all.
    PathCompactPathA(dc, buffer.data(), static_cast<UINT>(std::max(width, 1)));
    SelectObject(dc, old);
    ReleaseDC(field, dc);
    // The string is built up to the first zero, so the padding of the buffer falls away.
    return buffer.data();
}

} // namespace corvane::win
