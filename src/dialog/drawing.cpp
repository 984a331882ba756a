// Drawing of the owner-drawn status bar and materials list, and the level
// list's scroll extent.
#include "dialog/corvane.h"

#include "dialog/controls.h"

#include <algorithm>

namespace corvane::win {
namespace {

// Any colour other than Red comes back as yellow, None included, so a caller must rule out None
// first.
COLORREF ColourOf(PanelColour colour)
{
    const Rgb rgb = colour == PanelColour::Red ? kPanelRed : kPanelYellow;
    return RGB(rgb.r, rgb.g, rgb.b);
}

} // namespace

void TCorvane::StatusBarDrawPanel(const DRAWITEMSTRUCT& item)
{
    // The panel number indexes both the texts and the colours. It is unsigned, so an id of -1 is
    // turned away here too.
    if (item.itemID >= panelTexts_.size())
        return;
    const HDC dc = item.hDC;
    const std::string& text = panelTexts_[item.itemID];
    const PanelColour colour = status_.colours[item.itemID];
    RECT r = item.rcItem;
    HGDIOBJ oldFont = SelectObject(dc, font_);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    UINT options = ETO_CLIPPED;
    if (colour != PanelColour::None) {
        // A warning: the panel filled with its colour, the text on it.
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, ColourOf(colour));
        options |= ETO_OPAQUE;
    } else {
        // No warning: the status bar's own background shows.
        SetBkMode(dc, TRANSPARENT);
    }
    // With ETO_OPAQUE the whole panel rectangle is filled, not just the cells behind the letters;
    // text too long for the panel is clipped.
    ExtTextOutA(dc, r.left + 2, r.top, options, &r, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    SelectObject(dc, oldFont);
}

void TCorvane::lbMaterialsDrawItem(const DRAWITEMSTRUCT& item)
{
    const HDC dc = item.hDC;
    const RECT r = item.rcItem;
    // An item id of -1 means the list is empty; then there is no row to draw, only the focus
    // rectangle below.
    if (item.itemID != static_cast<UINT>(-1)) {
        const bool selected = (item.itemState & ODS_SELECTED) != 0;
        const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
        HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(lbMaterials, WM_GETFONT, 0, 0)));
        SetBkColor(dc, back);
        SetBkMode(dc, OPAQUE);
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        // An empty string with ETO_OPAQUE just fills the row with the background colour. It must
        // come before the image and text, which it would otherwise cover.
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);

        // The row's item data, not its position in the list, is the index into the session's
        // materials. An index out of range draws as not found.
        const auto index = static_cast<int32_t>(item.itemData);
        const TMaterials& materials = Session.Block().Materials;
        const bool found = index >= 0 && index < materials.Count() && materials.Items(index).Found;
        ImageList_Draw(ImageList, found ? 1 : 0, dc, r.left, r.top - 1, ILD_TRANSPARENT);

        const LRESULT length = SendMessageA(lbMaterials, LB_GETTEXTLEN, item.itemID, 0);
        if (length > 0) {
            // LB_GETTEXT also writes a terminating null, hence the extra byte. The resize then
            // trims to the length copied, and an error result of -1 becomes an empty text.
            std::string text(static_cast<size_t>(length) + 1, '\0');
            text.resize(static_cast<size_t>(std::max<LRESULT>(
                0, SendMessageA(lbMaterials, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data())))));
            TextOutA(dc, r.left + 16 + 2, r.top, text.c_str(), static_cast<int>(text.size()));
        }
        SelectObject(dc, oldFont);
    }
    if (item.itemState & ODS_FOCUS)
        DrawFocusRect(dc, &r);
}

// Widths of 40, 120 and 90 give 125; an empty list gives 5.
int ListBoxExtent(const std::vector<std::string>& items, HWND listBox)
{
    HDC dc = GetDC(listBox);
    HFONT font = controls::CreateDialogFont(false);
    HGDIOBJ old = SelectObject(dc, font);
    int widest = 0;
    for (const std::string& item : items) {
        SIZE size{};
        GetTextExtentPoint32A(dc, item.c_str(), static_cast<int>(item.size()), &size);
        widest = std::max<int>(widest, size.cx);
    }
    // The font must be out of the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(listBox, dc);
    return widest + 5;
}

} // namespace corvane::win
