// The control kinds the importer dialog needs beyond Windows' own: panels
// and group boxes that hold other controls (with the panel's bevels and the
// group box's caption), the caption labels that etch a disabled step's
// caption, bevels around edit fields and lists, and the spin edit.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <initializer_list>

#include <string>

namespace corvane::win::controls {

void RegisterClasses(HINSTANCE module);

// The dialog's font, MS Sans Serif of 8 points, regular or bold. The caller
// deletes it.
HFONT CreateDialogFont(bool bold);
void UnregisterClasses(HINSTANCE module);

enum class BevelCut { None, Lowered, Raised };

struct PanelStyle {
    BevelCut outer = BevelCut::Raised;
    BevelCut inner = BevelCut::None;
    int borderWidth = 0;
};

// A container that paints its bevels and border in the button-face colour
// and passes its children's notifications on to the dialog. Containers paint
// around their children, never under them, so what a child shows does not
// depend on which of the two painted last.
HWND CreatePanel(HWND parent, int id, RECT bounds, PanelStyle style);

// A container with an etched frame and a caption at the top left, drawn in
// the font it was given; passes its children's notifications on.
HWND CreateGroupBox(HWND parent, int id, RECT bounds, const char* caption);

// Repaints a group box's caption strip with whatever lies over it (the
// caption labels), after its font or their visibility changed.
void RedrawCaption(HWND groupBox);

// The area of a panel or group box that aligned children fill (inside the
// bevels and border; below the caption of a group box).
RECT ContentRect(HWND container);

// A label in one system colour. An opaque label fills its background; a
// see-through one is drawn over `under` (a label that it overlaps), so the
// pair paints a caption in the etched look of disabled text. Labels take no
// mouse input.
HWND CreateLabel(HWND parent, int id, RECT bounds, const char* text, int colourIndex, HWND under = nullptr);

// A two-pixel bevel, inner edge lowered and outer raised, drawn around a
// control's client area: soft in the enabled look, flat in the disabled one.
enum class BevelKind { Soft = 1, Flat = 2 };
void SetBevel(HWND control, BevelKind kind);

// A push button that shows image `index` of `images` (16 x 16) left of its
// text, the two centred together. The button keeps its own frame, default
// and pushed looks, keys and focus; its face is drawn again each time the
// button has drawn itself.
void SetGlyph(HWND button, HIMAGELIST images, int index);

// Makes a push button behave as a speed button: a click presses and
// releases it and notifies its parent, but it never takes the keyboard focus
// (so it never shows a focus frame) and is not reached by Tab.
void MakeSpeedButton(HWND button);

// Sizes a label to its text in its font, keeping its top left corner.
void FitLabelToText(HWND label);

// Loads bitmaps of the module (magenta is transparent) into a new image
// list of 16 x 16 images, in the order given.
HIMAGELIST LoadImageList(HINSTANCE module, std::initializer_list<const char*> bitmaps);

// Gives `control` and every control inside it the font, except labels,
// which keep their own.
void SetFontDeep(HWND control, HFONT font);

// A spin edit: an edit field with two small buttons. The buttons and the up
// and down keys add or subtract `increment` and keep the result within
// [minimum, maximum]; a number typed outside that range is brought to the
// nearer limit when the field loses the keyboard focus.
HWND CreateSpinEdit(HWND parent, int id, RECT bounds, int minimum, int maximum, int increment, int value);

// The field's value: its text as a decimal integer; a text that is no
// integer reads as 1, the fields' minimum, and the field then shows 1.
int SpinValue(HWND spin);

void EnableSpinEdit(HWND spin, bool enabled);

std::string WindowText(HWND window);

} // namespace corvane::win::controls
