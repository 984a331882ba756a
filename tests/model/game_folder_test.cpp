#include "model/game_folder.h"
#include "support/temp_dir.h"
#include "support/utf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane::model {
namespace {

namespace fs = std::filesystem;

// The rank of a game folder's files: paths relative to the folder compared
// as strings, ASCII letters folded to upper case. The names are chosen so
// that every other plausible rule gives another order: bytes unfolded
// ("B" before "a"), letters folded to lower case ("_" before "a"), and
// paths compared folder by folder ("a/" before "a-b/" and "a.mat").
TEST(GameFolder, FilesRankByTheirPathWithLettersFoldedToUpperCase)
{
    test::TempDir dir;
    const fs::path root = dir.Path() / "DATA";
    const std::vector<std::string> ranked = {"a-b/z.mat", "a.mat", "a/y.MAT", "A[.mat", "a_b.mat", "B.mat", "_x.mat"};
    for (auto it = ranked.rbegin(); it != ranked.rend(); ++it) { // created in the reverse order
        fs::create_directories((root / *it).parent_path());
        test::WriteFile((root / *it).string(), test::Bytes{1});
    }
    test::WriteFile((root / "a" / "notes.txt").string(), test::Bytes{1});

    std::vector<std::string> found;
    for (const std::string& path : FindFilesInRankOrder(root.string(), {".mat"}))
        found.push_back(fs::path(path).lexically_relative(root).generic_string());
    EXPECT_EQ(found, ranked);
}

} // namespace
} // namespace corvane::model
