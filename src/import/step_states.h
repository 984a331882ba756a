// The three steps of the importer dialog (1 choose a model file, 2 choose a
// level of detail, 3 scan material libraries) and what their controls show.
// The state is plain data; the dialog copies it onto its controls.
#pragma once

#include "import/session.h"

#include <array>
#include <cstdint>

namespace corvane {

enum StepState : uint8_t { ssDisabled = 0, ssEnabled = 1, ssCurrent = 2 };

inline constexpr const char* kStepOneDisabledMessage =
    "Program logic error: Attempt to set panelFile (Step 1 panel) to disabled.  Wierd.";

// What one step's group shows. Step 1 has only its font to change: its file
// field is always enabled, bevelled and open to drops, and it has no etched
// caption labels.
struct StepView {
    bool bold = false;          // the group's font, and with it its controls' texts, bold
    bool etchedCaption = false; // the two caption labels over the group's caption shown
    bool enabled = true;        // the controls inside enabled (for Step 3 its button too)
    bool softBevel = true;      // their bevel soft; flat when false
    bool acceptsDrops = true;   // the group accepts dropped files (Step 3; Step 1's field always does)
};

struct StepStates {
    // Step 1, 2, 3 at indices 0, 1, 2; Step 2's group never takes drops.
    std::array<StepView, 3> steps{StepView{}, StepView{.acceptsDrops = false}, StepView{}};
    bool focusLevelList = false; // Step 2 was made current: the level list takes the keyboard focus

    // The step shown as current (bold), or -1 when none is.
    int CurrentStep() const;
    // How step `step` (0 to 2) shows: current, enabled or disabled.
    StepState StateOf(int step) const;
};

// Puts step `step` into `state`; making a step current also sets the other
// two (Step 1 current disables Steps 2 and 3; Step 2 current enables Step 1
// and disables Step 3; Step 3 current enables Steps 1 and 2). A step above
// 2 changes nothing. Throws Exception (kStepOneDisabledMessage), changing
// nothing, for Step 1 disabled.
void SetStep(StepStates& states, uint8_t step, uint8_t state);

// The steps as the loaded data decides them, first rule that applies: no
// tree or no level listed, Step 1 current; no geometry in the mesh data
// model, Step 2 current; a material not found, Step 3 current; otherwise
// all three enabled and none current.
StepStates DecideSteps(const ImportSession& session);

} // namespace corvane
