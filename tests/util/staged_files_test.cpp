// The list of moves a killed run leaves is followed only inside the folder
// it was made for, whatever it says.
#include "util/staged_files.h"
#include "util/temp_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace corvane {
namespace {
namespace fs = std::filesystem;

TEST(StagedFiles, AListOfMovesNeverLeadsOutOfItsFolder)
{
    test::TempDir dir;
    const fs::path out = dir.Path() / "out";
    fs::create_directories(out);
    int error = 0;
    const std::string work = CreateWorkFolder(out.string(), error);
    ASSERT_FALSE(work.empty()) << error;
    for (const char* name : {"0.glb", "1.glb", "2.glb", "3.glb"})
        std::ofstream(fs::path(work) / name, std::ios::binary) << name;
    std::ofstream(out / "mine.glb", std::ios::binary) << "mine";
    const std::string moves = std::string("keep\n") + "0.glb" + '\0' + "../escaped.glb" + '\0' + // out of the folder
        "../../x" + '\0' + "a.glb" + '\0' +                                                   // from outside
        "1.glb" + '\0' + "mine.glb" + '\0' + // a file there, not to be replaced
        "2.glb" + '\0' + "made.glb" + '\0' + "3.glb";                      // cut short
    std::ofstream(fs::path(work) / "moves", std::ios::binary) << moves;

    EXPECT_EQ(FinishStagedMoves(work), 1u);
    EXPECT_EQ(test::ReadText(out / "made.glb"), "2.glb");
    EXPECT_EQ(test::ReadText(out / "mine.glb"), "mine");
    EXPECT_FALSE(fs::exists(dir.Path() / "escaped.glb"));
    EXPECT_FALSE(fs::exists(out / "a.glb"));
}

} // namespace
} // namespace corvane
