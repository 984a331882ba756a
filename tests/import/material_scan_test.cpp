/*
 * Checks how scanning material libraries fills in the materials that a level names. Each test
 * starts a session with unresolved materials, writes small libraries to disk and scans them one
 * after another. The session carries the results from scan to scan: what has been found, the texts
 * of the materials list and the library file name on show. The tests therefore depend on the order
 * of their scans, and look at both the outcome returned and the state left behind.
 */
#include "import/material_scan.h"
#include "support/import_fixtures.h"
#include "support/importer_test.h"
#include "util/crc.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using test::Bytes;
using Kind = LibraryScanOutcome::Kind;

// Sets up a session whose level names the given materials, none found yet,
// listed as the materials list shows them.
std::function<void(ImportSession::State&)> WithMaterials(const std::vector<std::string>& names)
{
    // The names are captured by copy, so the returned function stays usable after the caller's
    // list is gone.
    return [names](ImportSession::State& session) {
        for (const std::string& name : names) {
            const uint32_t id = generate_crc(name);
            session.VMesh.Materials.Add(id, MaterialIdName(id), "", "", -1, false);
        }
        // A separate loop, because the materials are kept in identifier order: a later Add can
        // shift earlier ones, so an index is final only when all are in.
        for (int32_t i = 0; i < session.VMesh.Materials.Count(); ++i)
            session.MaterialItems.push_back({session.VMesh.Materials.Items(i).Name, i});
    };
}

// Looks up by the hash of the name, not by the name shown, so it works before and after a scan
// changes the spelling. The name must be one the session was set up with.
const TMaterial& Material(const ImportSession& session, const std::string& name)
{
    return session.Block().Materials.Items(session.Block().Materials.FindById(generate_crc(name)));
}

using MaterialScanTest = test::ImporterTest;

TEST_F(MaterialScanTest, ResolvesByNameHashWithTheTextureAsItsNodeSpellsIt)
{
    ImportSession session(WithMaterials({"hull_red", "glass", "engine", "blank", "unused"}));
    const std::string path =
        Write("ship.mat",
              test::BuildLibrary({{"Hull_Red", "hull.tga"},
                                     {"glass", "missing.tga"}, // the library lacks this texture
                                     {"engine", {}},           // no "Dt_name"
                                     {"blank", ""},            // an empty name names no texture, not the folder
                                     {"not_in_model", "hull.tga"}},
                                    {"Hull.TGA"}));
    EXPECT_EQ(session.Scan(path).kind, Kind::Scanned);
    EXPECT_EQ(session.MaterialLibraryFileName(), path);

    const struct {
        const char* material;
        const char* name;
        const char* texture;
    } expected[] = {
        {"hull_red", "Hull_Red", "Hull.TGA"}, {"glass", "glass", ""}, {"engine", "engine", ""}, {"blank", "blank", ""}};
    for (const auto& e : expected) {
        const TMaterial& m = Material(session, e.material);
        EXPECT_TRUE(m.Found) << e.material;
        EXPECT_EQ(m.Name, e.name);
        EXPECT_EQ(m.LibraryFile, path);
        EXPECT_EQ(m.TextureName, e.texture) << e.material;
        EXPECT_GT(m.NodeIndex, 0);
        // The row in the materials list has to follow the material's new name while its value
        // stays the material's index.
        const int32_t d = session.Block().Materials.FindById(m.Id);
        EXPECT_EQ(session.MaterialItems()[d].text, e.name);
        EXPECT_EQ(session.MaterialItems()[d].value, d);
    }
    EXPECT_FALSE(Material(session, "unused").Found);
    // Still the five from the setup: the library's "not_in_model" is not added to the level.
    EXPECT_EQ(session.Block().Materials.Count(), 5);
}

// Both libraries match the one material, as "hull" and "HULL" have the same hash. Running both
// orders shows that the order of scanning decides, not the file or the spelling.
TEST_F(MaterialScanTest, FirstLibraryWinsInEitherOrder)
{
    const std::string one = Write("one.mat", test::BuildLibrary({{"hull", "one.tga"}}, {"one.tga"}));
    const std::string two = Write("two.mat", test::BuildLibrary({{"HULL", "two.tga"}}, {"two.tga"}));
    for (const auto& [first, second] : {std::pair{one, two}, std::pair{two, one}}) {
        ImportSession s(WithMaterials({"hull"}));
        s.Scan(first);
        s.Scan(second);
        // Scanning the second library again must not replace the first one's result either.
        s.Scan(second);
        EXPECT_EQ(s.Block().Materials.Items(0).LibraryFile, first);
        EXPECT_EQ(s.Block().Materials.Items(0).Name, first == one ? "hull" : "HULL");
        EXPECT_EQ(s.Block().Materials.Items(0).TextureName, first == one ? "one.tga" : "two.tga");
        // The file name shown follows the last library loaded, even though that one resolved
        // nothing.
        EXPECT_EQ(s.MaterialLibraryFileName(), second);
    }
}

TEST_F(MaterialScanTest, FilesInARowGoOnPastOnesThatFail)
{
    ImportSession session(WithMaterials({"hull", "glass"}));
    const std::string hull = Write("hull.mat", test::BuildLibrary({{"hull", {}}}));
    const std::string text = Write("text.mat", Bytes{'n', 'o', 'p', 'e'});
    const std::string none = Write("none.mat", test::BuildLibrary({}));
    const std::string glass = Write("glass.mat", test::BuildLibrary({{"glass", {}}}));

    EXPECT_EQ(session.Scan(hull).kind, Kind::Scanned);
    // A file that can be read but is no container gives NotContainer with a reason, while the
    // missing file below gives Failed with the exception's class name in front.
    const LibraryScanOutcome notContainer = session.Scan(text);
    EXPECT_EQ(notContainer.kind, Kind::NotContainer);
    EXPECT_NE(notContainer.problem, "");
    EXPECT_EQ(session.MaterialLibraryFileName(), hull); // the field keeps what it showed
    const LibraryScanOutcome missing = session.Scan(dir.File("missing.mat"));
    EXPECT_EQ(missing.kind, Kind::Failed);
    // Finding the text at position 0 makes this a prefix test, which leaves the rest of the
    // message open.
    EXPECT_EQ(missing.problem.rfind("EFOpenError - ", 0), 0u) << missing.problem;
    EXPECT_EQ(session.MaterialLibraryFileName(), hull);
    EXPECT_EQ(session.Scan(none).kind, Kind::Scanned); // nothing to resolve, but it was loaded
    EXPECT_EQ(session.MaterialLibraryFileName(), none);
    // Only "hull" so far: the two failed scans and the empty library neither added to the count
    // nor undid the first result.
    EXPECT_EQ(session.Block().Materials.FoundCount(), 1);
    EXPECT_EQ(session.Scan(glass).kind, Kind::Scanned);
    EXPECT_EQ(session.Block().Materials.FoundCount(), 2);
}

} // namespace
} // namespace corvane
