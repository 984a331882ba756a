// Output names: each model of a run gets an output of its own, also where a
// folder holds models of one name with different extensions.
#include "export/output_names.h"
#include "util/paths.h"

#include <gtest/gtest.h>

namespace corvane::exporter {
namespace {
namespace fs = std::filesystem;

TEST(OutputStems, ModelsOfOneNameInOneFolderKeepTheirExtensions)
{
    const struct {
        std::vector<fs::path> models;
        std::vector<fs::path> stems;
    } cases[] = {
        {{"li_elite.cmp", "ships/b.3db"}, {"li_elite", "ships/b"}},
        // One name, two kinds: each keeps its extension, letter case aside.
        {{"bw_pygar_airlock.cmp", "bw_pygar_airlock.3db"}, {"bw_pygar_airlock.cmp", "bw_pygar_airlock.3db"}},
        {{"x/Door.CMP", "x/door.3db", "x/door2.3db"}, {"x/Door.CMP", "x/door.3db", "x/door2"}},
        // The same name in other folders does not count.
        {{"a/hull.cmp", "b/hull.3db"}, {"a/hull", "b/hull"}},
        // The same file twice: one stem, for the caller to judge.
        {{"a.cmp", "a.cmp"}, {"a", "a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutputStems(c.models), c.stems) << c.models.front();
}

TEST(OutputStems, NamesWindowsRefusesOrHoldsAsOneAreChangedWithANote)
{
    const struct {
        std::vector<fs::path> models;
        std::vector<fs::path> stems;
        size_t notes;
    } cases[] = {
        {{"CON.cmp", "x/aux.3db", "nul.cmp", "com1.cmp", "console.cmp"}, {"_CON", "x/_aux", "_nul", "_com1", "console"}, 4},
        {{"a?b.cmp", "c<d>.3db"}, {"a_b", "c_d_"}, 2},
        // Two spellings of one name in one folder: distinct on any disk.
        {{"a.cmp", "A.CMP"}, {"a", "A~" + NameTag("A")}, 1},
        {{"d/Ship.cmp", "d/ship.cmp", "e/SHIP.cmp"}, {"d/Ship", "d/ship~" + NameTag("ship"), "e/SHIP"}, 1},
        // A changed name that would meet another still gets one of its own.
        {{"_CON.cmp", "CON.cmp"}, {"_CON", "_CON~" + NameTag("CON")}, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> notes;
        EXPECT_EQ(OutputStems(c.models, &notes), c.stems) << c.models.front();
        EXPECT_EQ(notes.size(), c.notes) << c.models.front();
    }
}

} // namespace
} // namespace corvane::exporter
