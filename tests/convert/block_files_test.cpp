// The files a model draws mesh blocks from are held whole while it is
// converted: together they may not pass the model's budget.
#include "convert/game_level.h"
#include "support/temp_dir.h"
#include "support/utf_writer.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane::convert {
namespace {
namespace fs = std::filesystem;

// Loads three files of equal size against a budget of exactly two.
TEST(BlockFiles, FilesPastTheModelsBudgetTogetherFailTheModel)
{
    test::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        test::UtfWriter w;
        // The block names differ only in one digit, so all three files come out equally long and
        // the size of the first stands for each.
        w.Data(w.Folder(0, "VMeshLibrary"), "block" + std::to_string(i), test::Bytes(1000, 0));
        paths.push_back(dir.File("f" + std::to_string(i) + ".vms"));
        test::WriteFile(paths.back(), w.Build());
    }
    const uint64_t size = fs::file_size(paths[0]);
    // Reaching the budget is allowed and passing it is not: two files use 2 x size, and the third
    // would make it 3 x size.
    BlockFiles files(nullptr, 2 * size);
    std::string problem;
    EXPECT_NE(files.Load(paths[0], problem), nullptr) << problem;
    EXPECT_NE(files.Load(paths[1], problem), nullptr) << problem;
    EXPECT_NE(files.Load(paths[0], problem), nullptr) << "held already: costs nothing more";
    // Passing the budget is thrown as an exception, not reported through `problem`, and the
    // message must name the file that went too far.
    try {
        files.Load(paths[2], problem);
        ADD_FAILURE() << "a third file passes the budget";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("the most one model may"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find(paths[2]), std::string::npos) << e.Message();
    }
}

} // namespace
} // namespace corvane::convert
