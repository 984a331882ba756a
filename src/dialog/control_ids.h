// Control identifiers of the importer dialog. The end-to-end tests find the
// controls by these numbers, searching the dialog's whole window tree.
#pragma once

namespace corvane::win {

inline constexpr const char* kDialogCaption = "Corvane";

enum ControlId : int {
    idOK = 1,     // IDOK: Enter
    idCancel = 2, // IDCANCEL: Esc
    idHelp = 9,   // IDHELP
    idClient = 100,
    idFileGroup,
    idFileName,
    idOpen,
    idLODGroup,
    idLODCaptionHighlight,
    idLODCaptionShadow,
    idLODClient,
    idLODList,
    idMaterialsGroup,
    idScan,
    idMaterialCaptionHighlight,
    idMaterialCaptionShadow,
    idMaterialsList,
    idMaterialLibrary,
    idButtons,
    idOptions,
    idExtract,
    idTarga,
    idJPEG,
    idBMP,
    idLeaveDDS,
    idScale,
    idScaleXLabel,
    idSpinX,
    idScaleYLabel,
    idSpinY,
    idScaleZLabel,
    idSpinZ,
    idStatusBar,
};

// The window property that holds a control's bevel (1 soft, 2 flat), so the
// state can be read from outside the dialog.
inline constexpr const char* kBevelProperty = "CorvaneBevel";

} // namespace corvane::win
