// corvane build as a user runs it: a folder of scenes mirrored under -o,
// files that exist kept without --overwrite, a file that is not glTF
// failing alone with its name, and no temporary left behind.
#include "export/gltf_writer.h"
#include "support/corvane_process.h"
#include "support/temp_dir.h"
#include "utf/utf_file.h"
#include "support/scene_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace corvane::cli {
namespace {

namespace fs = std::filesystem;

// A scene of two parts, the second on a hinge.
scene::Scene TwoParts()
{
    scene::Scene s;
    s.name = "corvane_sample";
    s.materials.push_back({});
    s.materials[0].name = "hull";
    for (const char* name : {"Root", "door"}) {
        scene::SceneNode n;
        n.name = name;
        n.parent = s.nodes.empty() ? -1 : 0;
        n.meshes = {static_cast<int>(s.meshes.size())};
        s.nodes.push_back(n);
        s.meshes.push_back(test::UnitTriangle());
    }
    s.nodes[1].extras["joint"] = std::string("Rev");
    s.nodes[1].extras["joint_axis"] = std::vector<float>{0, 1, 0};
    return s;
}

TEST(BuildCommand, BuildsAFolderAndKeepsWhatExists)
{
    test::TempDir dir;
    const std::string scenes = dir.File("scenes"), game = dir.File("game");
    fs::create_directories(scenes + "/ships");
    std::ofstream(scenes + "/ships/corvane_sample.glb", std::ios::binary)
        << exporter::GltfToMemory(TwoParts(), true, "corvane_sample.glb", nullptr).front().second;
    std::ofstream(scenes + "/broken.glb") << "not a scene";

    const test::CorvaneRun first = test::RunCorvane({"build", scenes, "-o", game}, dir.Path().string());
    EXPECT_EQ(first.exitCode, 1) << first.output; // the broken scene fails, the other is built
    EXPECT_NE(first.output.find("broken.glb: not a glTF scene"), std::string::npos) << first.output;
    const fs::path built = fs::path(game) / "ships" / "corvane_sample.cmp";
    ASSERT_TRUE(fs::exists(built)) << first.output;
    EXPECT_TRUE(fs::exists(fs::path(game) / "ships" / "corvane_sample.mat"));
    TUTFFile file;
    EXPECT_TRUE(file.LoadFromFile(built.string())) << file.LastProblem();
    EXPECT_NE(first.output.find("built 1 of 2 scenes"), std::string::npos) << first.output;

    const auto written = fs::last_write_time(built);
    const test::CorvaneRun again =
        test::RunCorvane({"build", scenes + "/ships", "-o", game + "/ships"}, dir.Path().string());
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find("exists (use --overwrite to replace it)"), std::string::npos) << again.output;
    EXPECT_EQ(fs::last_write_time(built), written);
    const test::CorvaneRun replaced =
        test::RunCorvane({"build", scenes + "/ships", "-o", game + "/ships", "--overwrite"}, dir.Path().string());
    EXPECT_EQ(replaced.exitCode, 0) << replaced.output;

    // Nothing but the model files and their libraries in the output.
    for (const auto& entry : fs::recursive_directory_iterator(game)) {
        const fs::path ext = entry.path().extension();
        EXPECT_TRUE(!entry.is_regular_file() || ext == ".cmp" || ext == ".mat" || ext == ".sur") << entry.path();
    }
}

// Mesh blocks are named after the model's place below the output folder,
// its whole file name without the extension (a dot in the name stays).
TEST(BuildCommand, NamesMeshBlocksByTheModelsPlace)
{
    test::TempDir dir;
    const std::string scenes = dir.File("scenes"), game = dir.File("game");
    fs::create_directories(scenes + "/ships");
    std::ofstream(scenes + "/ships/mk1.2.glb", std::ios::binary)
        << exporter::GltfToMemory(TwoParts(), true, "mk1.2.glb", nullptr).front().second;
    const test::CorvaneRun run = test::RunCorvane({"build", scenes, "-o", game}, dir.Path().string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::ifstream in(game + "/ships/mk1.2.cmp", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("data.ships.mk1.2"), std::string::npos);
    EXPECT_EQ(bytes.find("data.ships.mk1."), bytes.find("data.ships.mk1.2")); // never cut to "data.ships.mk1"
}

} // namespace
} // namespace corvane::cli
