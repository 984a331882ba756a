// Animation keys and placements that no real model holds: whatever they
// are, what is written is valid glTF, and a key step of many turns costs
// keys in proportion to the file's.
#include "convert/model_conversion.h"
#include "export/scene_writer.h"
#include "scene/transform.h"
#include "support/animated_model.h"
#include "support/temp_dir.h"
#include "support/valid_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane::convert {
namespace {
using test::JointMap;

struct Written {
    ModelConversion model;
    std::string problems; // the validator's
};

std::string AllNotes(const ModelConversion& model)
{
    std::string all;
    for (const std::string& n : model.notes)
        all += n + "\n";
    return all;
}

// Converts the animated model with these scripts and joint rotation and
// writes it as glb.
Written WriteAnimated(const std::vector<test::FixtureScript>& scripts, ModelSettings settings = {},
                      const test::Rows& jointRotation = test::kIdentityRows)
{
    test::TempDir dir;
    const std::string path = dir.File("animated.cmp");
    test::WriteFile(path, test::BuildAnimatedModel(scripts, jointRotation));
    settings.textures = textures::TextureChoice::None;
    Written w{ConvertModel(
                  path, settings, [](int, const std::string&) { return std::string(); }, nullptr),
              {}};
    const std::string out = dir.File("animated.glb");
    exporter::WriteScene(w.model.levels.at(0).scene, exporter::ExportFormat::Glb, out, false);
    w.problems = test::GltfProblems(out);
    return w;
}

TEST(HostileMotion, KeyTimesThatAreNoTimesAreLeftOutWithANote)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        test::FixtureMap map;
        bool skipped;
    } cases[] = {
        {"a negative time", JointMap("Door", 2, -1.0f, 0x01, {-1.0f, 0.0f, 1.0f, 1.0f}), true},
        {"a NaN time", JointMap("Door", 2, -1.0f, 0x01, {0.0f, 0.0f, nan, 1.0f}), true},
        {"an infinite last time", JointMap("Door", 2, -1.0f, 0x01, {0.0f, 0.0f, inf, 1.0f}), true},
        {"an interval whose keys pass every float", JointMap("Slide", 5, 1e38f, 0x01, {0, 1, 2, 3, 4}), true},
        // Half turns between times a float cannot split: no keys between.
        {"turns between nearly equal times",
         JointMap("Door", 3, -1.0f, 0x01, {1.0f, 0.0f, std::nextafter(1.0f, 2.0f), 10.0f, 2.0f, -10.0f}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Written w = WriteAnimated({{"Sc_bad", {c.map}}});
        EXPECT_EQ(w.problems, "");
        const std::string notes = AllNotes(w.model);
        EXPECT_EQ(notes.find("Sc_bad', Joint map 0: skipped") != std::string::npos, c.skipped) << notes;
    }
}

TEST(HostileMotion, AStepOfManyTurnsAddsBoundedKeys)
{
    // Two steps of thousands of turns (a key per quarter turn would be
    // tens of thousands); the crafted inputs of the convert fuzz target
    // hold steps of 1e9 rad.
    const float times[] = {0.0f, 0.0f, 1.0f, 1e5f, 2.0f, -2e5f};
    std::vector<float> frames;
    for (size_t k = 0; k < 3; ++k)
        frames.insert(frames.end(), {times[2 * k], times[2 * k + 1]});
    const Written w = WriteAnimated({{"Sc_spin", {JointMap("Door", 3, -1.0f, 0x01, frames)}}});
    EXPECT_EQ(w.problems, "");
    const scene::NodeChannel& c = w.model.levels.at(0).scene.animations.at(0).channels.at(0);
    EXPECT_LE(c.times.size(), 3u + 2u * 12u);
    EXPECT_NE(AllNotes(w.model).find("2 key step(s) turn more than 2 whole turns"), std::string::npos)
        << AllNotes(w.model);
    for (const auto& q : c.values)
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-5f);
}

TEST(HostileMotion, PlacementsThatAreNoRotationsAreMadeOne)
{
    const test::Rows rotations[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0},       // singular
        {1, 1, 0, 0, 1, 0, 0, 0, 1},       // skewed
        {1, 0, 0, 2, 0, 0, 0, 0, 1},       // two axes one
        {3e38f, 0, 0, 0, 3e38f, 0, 0, 0, 3e38f}, // huge: past a float once baked and scaled
    };
    for (const test::Rows& rows : rotations) {
        SCOPED_TRACE(rows[0] + rows[3]);
        for (const Placement placement : {Placement::Tree, Placement::Flat}) {
            ModelSettings settings;
            settings.placement = placement;
            settings.scale = {2, 2, 2};
            const Written w = WriteAnimated({{"Sc_door", {JointMap("Door", 2, 1.0f, 0x01, {0.0f, 1.0f})}}},
                                            settings, rows);
            EXPECT_EQ(w.problems, "");
            for (const scene::SceneNode& node : w.model.levels.at(0).scene.nodes)
                EXPECT_TRUE(scene::IsTrs(node.transform)) << node.name;
        }
    }
}

} // namespace
} // namespace corvane::convert
