/*
 * Checks the display state of the three import steps and the status line. The first tests move a
 * StepStates by hand with SetStep and compare the look of the panels. The next one fills an import
 * session directly and lets DecideSteps derive the states from the tree, the levels and the mesh
 * data. The last one checks the texts and warning colours that DescribeStatus makes from the mesh
 * data alone. Steps are numbered from 0 in the code and from 1 in the messages.
 */
#include "import/status.h"
#include "import/step_states.h"
#include "support/load.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// bold, etched caption, enabled, soft bevel, accepts drops
using View = std::array<bool, 5>;

// Packs the display flags into an array that can be compared as a whole. The order must match that
// of the constants below.
View Shown(const StepView& v)
{
    return {v.bold, v.etchedCaption, v.enabled, v.softBevel, v.acceptsDrops};
}

// Current differs from enabled in the bold flag alone, and disabled is the state with the etched
// caption. Step 1 has no disabled view because it cannot be disabled, and step 2 accepts drops in
// no state.
constexpr View kStep1Current{true, false, true, true, true};
constexpr View kStep1Enabled{false, false, true, true, true};
constexpr View kStep2Disabled{false, true, false, false, false};
constexpr View kStep2Enabled{false, false, true, true, false};
constexpr View kStep2Current{true, false, true, true, false};
constexpr View kStep3Disabled{false, true, false, false, false};
constexpr View kStep3Enabled{false, false, true, true, true};
constexpr View kStep3Current{true, false, true, true, true};

void ExpectViews(const StepStates& s, const std::array<View, 3>& expected, const std::string& what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Shown(s.steps[i]), expected[i]) << what << ", step " << i + 1;
}

TEST(StepStates, MakingAStepCurrentSetsTheOthers)
{
    // Making a step current enables the steps before it and disables those after it. The focus
    // goes to the level list when the second step becomes current.
    const struct {
        uint8_t step;
        std::array<View, 3> views;
        bool focus;
    } cases[] = {
        {0, {kStep1Current, kStep2Disabled, kStep3Disabled}, false},
        {1, {kStep1Enabled, kStep2Current, kStep3Disabled}, true},
        {2, {kStep1Enabled, kStep2Enabled, kStep3Current}, false},
    };
    for (const auto& c : cases) {
        // From every starting point: the outcome does not depend on it.
        for (const uint8_t before : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
            StepStates s;
            SetStep(s, before, ssCurrent);
            // The first call may have set the flag, so it is cleared here to let the second call
            // alone decide it. Making step 1 current again while it already is must set it once
            // more.
            s.focusLevelList = false;
            SetStep(s, c.step, ssCurrent);
            const std::string what = "current " + std::to_string(c.step) + " after " + std::to_string(before);
            ExpectViews(s, c.views, what);
            EXPECT_EQ(s.focusLevelList, c.focus) << what;
            EXPECT_EQ(s.CurrentStep(), c.step) << what;
            EXPECT_EQ(s.StateOf(c.step), ssCurrent) << what;
        }
    }
}

TEST(StepStates, EnablingOrDisablingTouchesOnlyThatStep)
{
    StepStates s;
    SetStep(s, 2, ssCurrent);
    SetStep(s, 2, ssEnabled);
    ExpectViews(s, {kStep1Enabled, kStep2Enabled, kStep3Enabled}, "Step 3 enabled");
    // No step has to be current: once the current one is merely enabled, -1 is returned.
    EXPECT_EQ(s.CurrentStep(), -1);
    SetStep(s, 1, ssDisabled);
    ExpectViews(s, {kStep1Enabled, kStep2Disabled, kStep3Enabled}, "Step 2 disabled");
    EXPECT_EQ(s.StateOf(1), ssDisabled);
    SetStep(s, 3, ssDisabled); // no such step
    // The largest value the type holds is ignored like 3, without an error and without touching
    // the other steps.
    SetStep(s, 255, ssCurrent);
    ExpectViews(s, {kStep1Enabled, kStep2Disabled, kStep3Enabled}, "steps above 2");
}

TEST(StepStates, StepOneCannotBeDisabled)
{
    StepStates s;
    SetStep(s, 0, ssCurrent);
    try {
        // The error must come before any change, as the views checked after it are still those of
        // step 1 being current.
        SetStep(s, 0, ssDisabled);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.KindName(), "Exception");
        EXPECT_EQ(e.Message(), "Program logic error: Attempt to set panelFile (Step 1 panel) to disabled.  Wierd.");
    }
    ExpectViews(s, {kStep1Current, kStep2Disabled, kStep3Disabled}, "after the error");
}

// Fills the mesh data model with the given counts; the first `found`
// materials are found.
void Fill(TVMesh& mesh, int materials, int found, int meshes, int triangles, int vertices)
{
    // The ids run from 0, so no two materials share one. With materials 2 and found 1, id 0 is
    // found and id 1 is not.
    for (int i = 0; i < materials; ++i)
        mesh.Materials.Add(static_cast<uint32_t>(i), MaterialIdName(i), "", "", -1, i < found);
    // The contents of these entries do not matter to the code under test, which goes by their
    // number.
    for (int i = 0; i < meshes; ++i)
        mesh.Meshes.Add(0, 0, 0, 3);
    for (int i = 0; i < triangles; ++i)
        mesh.Triangles.Add(0, 1, 2);
    for (int i = 0; i < vertices; ++i)
        mesh.Vertices.Add({});
}

TEST(StepStates, DecidedFromTheLoadedData)
{
    // A single folder is enough, since the levels are put into the session separately and not
    // searched for in this tree.
    const test::Bytes tree = [] {
        test::UtfWriter w;
        w.Folder(0, "VMeshLibrary");
        return w.Build();
    }();
    // The conditions build on one another. Without a tree and levels the first step is current;
    // without triangles and vertices the second is; with a material missing the third is. When
    // nothing is missing, which includes having no materials at all, every step is enabled and
    // none is current.
    const struct {
        const char* what;
        bool tree;
        bool levels;
        std::array<int, 5> counts; // materials, found, meshes, triangles, vertices
        std::array<StepState, 3> steps;
    } cases[] = {
        {"nothing loaded", false, false, {0, 0, 0, 0, 0}, {ssCurrent, ssDisabled, ssDisabled}},
        {"a level held, but no tree", false, true, {1, 1, 1, 1, 3}, {ssCurrent, ssDisabled, ssDisabled}},
        {"a tree without levels", true, false, {1, 1, 1, 1, 3}, {ssCurrent, ssDisabled, ssDisabled}},
        {"levels, none resolved", true, true, {0, 0, 0, 0, 0}, {ssEnabled, ssCurrent, ssDisabled}},
        {"triangles but no vertices", true, true, {1, 1, 1, 1, 0}, {ssEnabled, ssCurrent, ssDisabled}},
        {"no triangles", true, true, {1, 1, 1, 0, 3}, {ssEnabled, ssCurrent, ssDisabled}},
        {"one of two materials found", true, true, {2, 1, 1, 1, 3}, {ssEnabled, ssEnabled, ssCurrent}},
        {"every material found", true, true, {2, 2, 1, 1, 3}, {ssEnabled, ssEnabled, ssEnabled}},
        {"no materials at all", true, true, {0, 0, 1, 1, 3}, {ssEnabled, ssEnabled, ssEnabled}},
    };
    for (const auto& c : cases) {
        // Fills the state directly, without Open, so that combinations no file would produce can
        // be tested, such as levels without a tree. A failed ASSERT in here leaves just the
        // callback.
        ImportSession session([&](ImportSession::State& state) {
            if (c.tree) {
                ASSERT_TRUE(test::LoadBytes(state.UTFFile, tree));
            }
            if (c.levels)
                state.Levels.push_back({"level", 1});
            Fill(state.VMesh, c.counts[0], c.counts[1], c.counts[2], c.counts[3], c.counts[4]);
        });
        const StepStates s = DecideSteps(session);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.StateOf(i), c.steps[i]) << c.what << ", step " << i + 1;
        // The level list gets the focus exactly when choosing a level is the next thing to do.
        EXPECT_EQ(s.focusLevelList, c.steps[1] == ssCurrent) << c.what;
    }
}

TEST(Status, TextsAndWarningColoursWithInclusiveLimits)
{
    using C = PanelColour;
    // The limits are 128 materials, 128 meshes, 16384 triangles and 8192 vertices; the limit
    // itself gives no warning, one more gives red. Missing materials give yellow, as in 127/128,
    // but red takes precedence: 0/129 is both incomplete and over the limit and shows red. With
    // 0/0 nothing is missing, so there is no colour.
    const struct {
        std::array<int, 5> counts; // materials, found, meshes, triangles, vertices
        std::array<const char*, 4> texts;
        std::array<C, 4> colours;
    } cases[] = {
        {{0, 0, 0, 0, 0},
         {"0/0 materials", "0 meshes", "0 triangles", "0 vertices"},
         {C::None, C::None, C::None, C::None}},
        {{5, 3, 1, 1, 1},
         {"3/5 materials", "1 meshes", "1 triangles", "1 vertices"},
         {C::Yellow, C::None, C::None, C::None}},
        {{128, 128, 128, 16384, 8192},
         {"128/128 materials", "128 meshes", "16384 triangles", "8192 vertices"},
         {C::None, C::None, C::None, C::None}},
        {{128, 127, 129, 16385, 8193},
         {"127/128 materials", "129 meshes", "16385 triangles", "8193 vertices"},
         {C::Yellow, C::Red, C::Red, C::Red}},
        {{129, 129, 0, 0, 0},
         {"129/129 materials", "0 meshes", "0 triangles", "0 vertices"},
         {C::Red, C::None, C::None, C::None}},
        {{129, 0, 0, 0, 0},
         {"0/129 materials", "0 meshes", "0 triangles", "0 vertices"},
         {C::Red, C::None, C::None, C::None}},
    };
    for (const auto& c : cases) {
        TVMesh mesh;
        Fill(mesh, c.counts[0], c.counts[1], c.counts[2], c.counts[3], c.counts[4]);
        const StatusPanels panels = DescribeStatus(mesh);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(panels.texts[i], c.texts[i]);
            EXPECT_EQ(panels.colours[i], c.colours[i]) << c.texts[i];
        }
    }
}

} // namespace
} // namespace corvane
