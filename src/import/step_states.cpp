/*
 * Works out which importer step is current from what the session holds, and keeps the three step
 * views consistent with that. DecideSteps starts from fresh states and makes its changes through
 * SetStep, which adjusts the other steps whenever one becomes current.
 */
#include "import/step_states.h"

namespace corvane {
namespace {

// Steps 2 and 3: the etched caption, the inner controls and their bevel,
// and for Step 3 the group's drop acceptance.
void ShowControls(StepView& view, bool enabled, bool dropTarget)
{
    view.etchedCaption = !enabled;
    view.enabled = enabled;
    view.softBevel = enabled;
    view.acceptsDrops = dropTarget && enabled;
}

} // namespace

int StepStates::CurrentStep() const
{
    for (int i = 0; i < 3; ++i)
        if (steps[i].bold)
            return i;
    return -1;
}

StepState StepStates::StateOf(int step) const
{
    const StepView& view = steps.at(step);
    // Bold is tested first because a current step has its controls enabled too and would otherwise
    // read as merely enabled.
    return view.bold ? ssCurrent : view.enabled ? ssEnabled : ssDisabled;
}

void SetStep(StepStates& states, uint8_t step, uint8_t state)
{
    if (step > 2)
        return;
    StepView& view = states.steps[step];
    if (step == 0) {
        if (state == ssDisabled)
            throw Exception(kStepOneDisabledMessage);
        view.bold = state == ssCurrent;
        if (state == ssCurrent) {
            // The nested calls here and below pass only enabled or disabled, never current, so the
            // recursion ends after one level.
            SetStep(states, 1, ssDisabled);
            SetStep(states, 2, ssDisabled);
        }
        return;
    }
    ShowControls(view, state != ssDisabled, step == 2);
    view.bold = state == ssCurrent;
    if (state != ssCurrent)
        return;
    if (step == 1) {
        // Set here and cleared nowhere in this function, so a StepStates that is reused keeps the
        // focus request.
        states.focusLevelList = true;
        SetStep(states, 0, ssEnabled);
        SetStep(states, 2, ssDisabled);
    } else {
        SetStep(states, 0, ssEnabled);
        SetStep(states, 1, ssEnabled);
    }
}

StepStates DecideSteps(const ImportSession& session)
{
    StepStates states;
    const TVMesh& mesh = session.Block();
    // The order matters: each later test relies on the earlier ones having failed. A model with
    // geometry and no materials passes the last test, 0 being not below 0, and gets all three
    // steps enabled.
    if (session.File().NodeCount() == 0 || session.Levels().empty()) {
        SetStep(states, 0, ssCurrent);
    } else if (!mesh.HasGeometry()) {
        SetStep(states, 1, ssCurrent);
    } else if (mesh.Materials.FoundCount() < mesh.Materials.Count()) {
        SetStep(states, 2, ssCurrent);
    } else {
        SetStep(states, 0, ssEnabled);
        SetStep(states, 1, ssEnabled);
        SetStep(states, 2, ssEnabled);
    }
    return states;
}

} // namespace corvane
