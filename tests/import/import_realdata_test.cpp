// The importer on the game's own files, when the shared folder of real
// data is present.
#include "import/material_scan.h"
#include "import/open_model.h"
#include "import/resolve_level.h"
#include "import/step_states.h"
#include "support/real_data.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane {
namespace {

std::string RealFile(const char* name)
{
    return test::RealFile(name).string();
}

// Every level of every compound model: the groups of the parts that use
// the level's block cover each of its meshes exactly once.
TEST(ImportRealData, GroupsCoverEveryMeshOnce)
{
    REQUIRE_REAL_DATA();
    int levels = 0;
    for (const char* name : {"br_fighter.cmp", "li_elite.cmp", "mining.cmp", "miningbase_small_ice.cmp",
                             "rh_fighter.cmp", "ship_ticket.cmp", "trade_turret01.cmp"}) {
        ImportSession session;
        ASSERT_NE(session.Open(RealFile(name)).kind, ModelOpenOutcome::Kind::Failed) << name;
        for (size_t level = 0; level < session.Levels().size(); ++level) {
            ASSERT_NO_THROW(session.SelectLevel(static_cast<int32_t>(level))) << name;
            const TVMesh& mesh = session.Block();
            std::vector<int> uses(mesh.Meshes.Count(), 0);
            for (const TMeshGroup& g : mesh.Groups)
                for (int32_t m = g.StartMesh; m < g.StartMesh + g.MeshCount; ++m) {
                    ASSERT_LT(m, mesh.Meshes.Count()) << name << " " << g.Name;
                    ++uses[m];
                }
            EXPECT_EQ(uses, std::vector<int>(mesh.Meshes.Count(), 1)) << name << " level " << level;
            ++levels;
        }
    }
    EXPECT_EQ(levels, 18);
}

TEST(ImportRealData, ModelWithItsLibraryIsComplete)
{
    REQUIRE_REAL_DATA();
    ImportSession session;
    ASSERT_EQ(session.Open(RealFile("br_fighter.cmp")).kind, ModelOpenOutcome::Kind::Opened);
    session.SelectLevel(0);
    EXPECT_EQ(DecideSteps(session).CurrentStep(), 2);
    EXPECT_EQ(session.Scan(RealFile("br_playerships.mat")).kind, LibraryScanOutcome::Kind::Scanned);
    EXPECT_EQ(session.Block().Materials.FoundCount(), session.Block().Materials.Count());
    EXPECT_EQ(DecideSteps(session).CurrentStep(), -1);
}

} // namespace
} // namespace corvane
