// Output names: each model of a run gets an output of its own, also where a
// folder holds models of one name with different extensions.
#include "export/output_names.h"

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
        // One name and one kind in two spellings: still one stem each as
        // spelled, for the caller to judge.
        {{"a.cmp", "A.CMP"}, {"a", "A"}},
        {{"a.cmp", "a.cmp"}, {"a", "a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutputStems(c.models), c.stems) << c.models.front();
}

} // namespace
} // namespace corvane::exporter
