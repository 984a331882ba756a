// TCorvane: the modal dialog through which one import runs. Step 1 chooses
// a model file, Step 2 a level of detail, Step 3 scans material libraries;
// below them the options, OK, Cancel and Help, and a status bar of four
// counts. Every decision is made by the portable importer on `Session`; the
// handlers here pass the user's input to it and show what it left behind.
#pragma once

#include "host/msModelLib.h"
#include "import/session.h"
#include "import/status.h"
#include "import/step_states.h"

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace corvane::win {

class TCorvane {
public:
    TCorvane();
    ~TCorvane();
    TCorvane(const TCorvane&) = delete;
    TCorvane& operator=(const TCorvane&) = delete;

    // Shows the dialog modally; returns when it has closed. Throws when the
    // dialog cannot be created.
    void Run(msModel* model);

    // Puts one step into one state (ssDisabled, ssEnabled, ssCurrent) and
    // shows it on the controls.
    void SetStepState(uint8_t step, uint8_t state);
    // Decides the steps from the loaded data, sets the level list's scroll
    // extent and writes the status panels.
    void UpdateStatus();

    void OpenModel(const std::string& path);
    void ScanMaterialLibrary(const std::string& path);

    // Fields of the dialog.
    std::string GameFolder;
    std::string TextureFolder;
    bool FirstActivation = true;
    ImportSession Session; // the open model file, the level of detail, the lists
    WNDPROC OldFileNameWndProc = nullptr;
    WNDPROC OldMaterialsWndProc = nullptr;
    msModel* Model = nullptr;

    // The form and its controls.
    HWND Handle = nullptr;
    HWND pnlClient = nullptr, pnlFile = nullptr, edtFileName = nullptr, btnOpen = nullptr;
    HWND pnlLOD = nullptr, lblLODPanelCaptionHighlight = nullptr, lblLODPanelCaptionShadow = nullptr;
    HWND pnlLODClient = nullptr, lbLOD = nullptr;
    HWND pnlMaterials = nullptr, btnScan = nullptr, lblMaterialPanelCaptionHighlight = nullptr;
    HWND lblMaterialPanelCaptionShadow = nullptr, lbMaterials = nullptr, edtMaterialLibrary = nullptr;
    HWND pnlButtons = nullptr, btnOK = nullptr, btnCancel = nullptr, btnHelp = nullptr;
    HWND gbOptions = nullptr, checkExtract = nullptr, radioTarga = nullptr, radioJPEG = nullptr, radioBMP = nullptr;
    HWND checkLeaveDDS = nullptr, checkScale = nullptr;
    HWND lblScaleX = nullptr, spinX = nullptr, lblScaleY = nullptr, spinY = nullptr, lblScaleZ = nullptr,
         spinZ = nullptr;
    HWND StatusBar = nullptr;
    HIMAGELIST ImageList = nullptr;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK FileNameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK MaterialsWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static TCorvane* Of(HWND window);

    // The controls, in the order of their parts: the form, the three steps,
    // the buttons, the options, the status bar, then glyphs and fonts.
    void CreateControls();
    void SetUpForm();
    void CreateFileStep(const RECT& client);
    void CreateLevelStep(const RECT& client);
    void CreateMaterialStep(const RECT& client);
    void CreateButtons(const RECT& client);
    void CreateOptions(const RECT& client);
    void CreateStatusBar();
    void SetGlyphsAndFonts();
    void PrepareDialog();
    void FormActivate();

    // Event handlers.
    void btnOpenClick();
    void lbLODClick();
    void btnScanClick();
    void checkExtractClick();
    void checkScaleClick();
    void btnOKClick();
    void lbMaterialsDrawItem(const DRAWITEMSTRUCT& item);
    void StatusBarDrawPanel(const DRAWITEMSTRUCT& item);
    void OnHelp(const HELPINFO& info);
    void OnCommand(int id, int code, HWND control);

    // Runs a handler; an error that escapes it is shown to the user.
    void Guarded(const std::function<void()>& handler);
    // Copies what the session holds onto the file fields and the two lists.
    void ShowSession();
    void ShowSteps();
    // The file fields show their paths shortened to fit in their fonts.
    void ShowPaths();
    std::string ShortenedToFit(HWND field, const std::string& path) const;
    std::vector<std::string> AskForFiles(bool materialLibraries);

    StepStates steps_;
    StatusPanels status_;
    std::array<std::string, 4> panelTexts_; // what the status bar's panels point at
    std::vector<ListItem> shownLevels_;
    std::vector<ListItem> shownMaterials_;
    std::string shownModelFile_, shownLibraryFile_;
    HFONT font_ = nullptr, boldFont_ = nullptr;
    HBRUSH windowBrush_ = nullptr;
    HIMAGELIST glyphs_ = nullptr;   // OK, Cancel and Help
    std::exception_ptr startError_; // why the dialog could not be built
};

// Width in pixels of the widest of `items` in the regular dialog font,
// measured on `listBox`'s window, plus 5: the level list's scroll extent.
int ListBoxExtent(const std::vector<std::string>& items, HWND listBox);

} // namespace corvane::win
