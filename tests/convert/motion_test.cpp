// Animations, hitboxes and wireframes of a converted model, checked in the
// scene: what each key does to its part, and what the game's files give.
#include "convert/model_conversion.h"
#include "export/scene_writer.h"
#include "support/animated_model.h"
#include "support/glb_readback.h"
#include "support/real_data.h"
#include "support/surface_fixtures.h"
#include "convert/id_names.h"
#include "support/temp_dir.h"
#include "util/crc.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>
#include <numbers>
#include <variant>

namespace corvane::convert {
namespace {
namespace fs = std::filesystem;
using scene::NodeChannel;
using test::FixtureMap;
using test::FixtureScript;
using test::JointMap;

constexpr float kPi = std::numbers::pi_v<float>;

ModelConversion Convert(const std::string& path, ModelSettings settings = {})
{
    settings.textures = textures::TextureChoice::None;
    return ConvertModel(
        path, settings, [](int, const std::string&) { return std::string(); }, nullptr);
}

struct Animated {
    test::TempDir dir;
    std::string path;
    ModelConversion model;
    explicit Animated(const std::vector<FixtureScript>& scripts, ModelSettings settings = {},
                      const test::Rows& jointRotation = test::kIdentityRows)
    {
        path = dir.File("animated.cmp");
        test::WriteFile(path, test::BuildAnimatedModel(scripts, jointRotation));
        model = Convert(path, settings);
    }
    const scene::Scene& Scene() const { return model.levels.at(0).scene; }
    int Node(const std::string& name) const
    {
        for (size_t n = 0; n < Scene().nodes.size(); ++n)
            if (Scene().nodes[n].name == name)
                return static_cast<int>(n);
        return -1;
    }
};

// Where a part's local origin and x and y axes go at time t, with its
// channels.
struct Placed {
    std::array<float, 3> origin, xAxis, yAxis;
};
Placed PlaceAt(const scene::Scene& scene, const scene::SceneAnimation& a, int node, float t)
{
    const scene::Transform& base = scene.nodes[static_cast<size_t>(node)].transform;
    std::array<float, 3> translation{base.at(0, 3), base.at(1, 3), base.at(2, 3)};
    std::array<float, 3> x{base.at(0, 0), base.at(1, 0), base.at(2, 0)};
    std::array<float, 3> y{base.at(0, 1), base.at(1, 1), base.at(2, 1)};
    for (const NodeChannel& c : a.channels) {
        if (c.node != node)
            continue;
        const std::array<float, 4> v = scene::SampleChannel(c, t);
        if (c.path == NodeChannel::Path::Translation)
            translation = {v[0], v[1], v[2]};
        else {
            x = scene::Rotate(v, {1, 0, 0});
            y = scene::Rotate(v, {0, 1, 0});
        }
    }
    return {translation, x, y};
}

void ExpectNear(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-4f) << "component " << i;
}

TEST(Animations, EachJointMovesItsPartAsTheGameDoes)
{
    FixtureMap rev = JointMap("Door", 2, -1.0f, 0x01, {0.0f, 0.0f, 0.5f, kPi / 2});
    FixtureMap pris = JointMap("Slide", 2, 1.5f, 0x01, {0.0f, 4.0f});
    pris.folder = "Joint map 1";
    const float h = std::sqrt(0.5f);
    FixtureMap sphere = JointMap("Ball", 1, 1.0f, 0x04, {h, 0, 0, h}); // w x y z: a quarter turn about z
    sphere.folder = "Joint map 2";
    FixtureMap loose = JointMap("Free", 1, 1.0f, 0x06, {1, 2, 3, h, 0, h, 0}); // and a quarter turn about y
    loose.folder = "Joint map 3";
    Animated a({{"Sc_all", {rev, pris, sphere, loose}}});
    for (const std::string& n : a.model.notes)
        EXPECT_EQ(n.find("script"), std::string::npos) << n;
    ASSERT_EQ(a.Scene().animations.size(), 1u);
    const scene::SceneAnimation& anim = a.Scene().animations[0];
    EXPECT_EQ(anim.name, "Sc_all");
    EXPECT_EQ(anim.channels.size(), 5u);
    EXPECT_FLOAT_EQ(anim.Duration(), 1.5f);

    // Rev about y at (1, 0, 0): a quarter turn carries x to -z.
    const int door = a.Node("Door");
    ExpectNear(PlaceAt(a.Scene(), anim, door, 0.0f).xAxis, {1, 0, 0});
    ExpectNear(PlaceAt(a.Scene(), anim, door, 0.5f).xAxis, {0, 0, -1});
    ExpectNear(PlaceAt(a.Scene(), anim, door, 0.5f).origin, {1, 0, 0});
    // Pris along z from (0, 0, 2): 4 units in 1.5 s.
    ExpectNear(PlaceAt(a.Scene(), anim, a.Node("Slide"), 1.5f).origin, {0, 0, 6});
    ExpectNear(PlaceAt(a.Scene(), anim, a.Node("Slide"), 0.75f).origin, {0, 0, 4});
    // Sphere: x to y.
    ExpectNear(PlaceAt(a.Scene(), anim, a.Node("Ball"), 0.0f).xAxis, {0, 1, 0});
    // Loose: moved from (0, 3, 0) by (1, 2, 3), x to -z.
    ExpectNear(PlaceAt(a.Scene(), anim, a.Node("Free"), 0.0f).origin, {1, 5, 3});
    ExpectNear(PlaceAt(a.Scene(), anim, a.Node("Free"), 0.0f).xAxis, {0, 0, -1});

    // Posed at the end: each node's transform holds its last values.
    scene::Scene posed = a.Scene();
    scene::PoseScene(posed, anim, anim.Duration());
    const scene::Transform& door_ = posed.nodes[static_cast<size_t>(door)].transform;
    ExpectNear(door_.ApplyLinear({1, 0, 0}), {0, 0, -1});
    ExpectNear(door_.Apply({0, 0, 0}), {1, 0, 0});
    ExpectNear(posed.nodes[static_cast<size_t>(a.Node("Slide"))].transform.Apply({0, 0, 0}), {0, 0, 6});
}

// The glTF file's animations, read back by tinygltf, with each channel's
// values as floats.
struct WrittenAnimation {
    std::string name;
    std::vector<std::tuple<int, std::string, std::vector<float>>> channels; // node, path, output values
};
std::pair<tinygltf::Model, std::vector<WrittenAnimation>> WrittenAnimations(const scene::Scene& scene)
{
    tinygltf::Model model = test::WrittenGlb(scene);
    std::vector<WrittenAnimation> out;
    for (const tinygltf::Animation& a : model.animations) {
        WrittenAnimation& w = out.emplace_back();
        w.name = a.name;
        for (const tinygltf::AnimationChannel& c : a.channels) {
            const tinygltf::Accessor& values = model.accessors[a.samplers[c.sampler].output];
            const tinygltf::BufferView& view = model.bufferViews[values.bufferView];
            const size_t count = values.count * (values.type == TINYGLTF_TYPE_VEC4 ? 4 : 3);
            const auto* first = reinterpret_cast<const float*>(model.buffers[view.buffer].data.data() +
                                                               view.byteOffset + values.byteOffset);
            w.channels.emplace_back(c.target_node, c.target_path, std::vector<float>(first, first + count));
        }
    }
    return {std::move(model), std::move(out)};
}

// Editors open a model in its first animation's pose; the first written is
// the rest pose, one key of every animated node's own place (whatever the
// scripts' keys at their start), named apart from the scripts.
TEST(Animations, GltfOpensAtRest)
{
    FixtureMap folded = JointMap("Door", 1, 1.0f, 0x01, {kPi / 2});
    FixtureMap slid = JointMap("Slide", 1, 1.0f, 0x01, {4.0f});
    Animated a({{"Sc_end anim", {folded}}, {"Rest pose", {slid}}});
    const auto [model, animations] = WrittenAnimations(a.Scene());
    ASSERT_EQ(animations.size(), 3u);
    EXPECT_EQ(animations[0].name, "Rest pose~");
    EXPECT_EQ(animations[1].name, "Sc_end anim");
    EXPECT_EQ(animations[2].name, "Rest pose");
    std::set<std::pair<int, std::string>> held;
    for (const auto& [node, path, values] : animations[0].channels) {
        held.insert({node, path});
        const tinygltf::Node& placed = model.nodes.at(static_cast<size_t>(node));
        const std::vector<double>& rest = path == "rotation" ? placed.rotation : placed.translation;
        ASSERT_EQ(values.size(), rest.size()) << placed.name << " " << path;
        for (size_t i = 0; i < rest.size(); ++i)
            EXPECT_FLOAT_EQ(values[i], static_cast<float>(rest[i])) << placed.name << " " << path;
    }
    const int door = a.Node("Door") + 1, slide = a.Node("Slide") + 1; // glTF node 0 is the root
    EXPECT_EQ(held, (std::set<std::pair<int, std::string>>{
                        {door, "rotation"}, {door, "translation"}, {slide, "rotation"}, {slide, "translation"}}));
    // The door is written where it stands, not turned.
    EXPECT_FLOAT_EQ(static_cast<float>(model.nodes.at(static_cast<size_t>(door)).rotation[3]), 1.0f);

    // Without animations, none is added.
    Animated still({});
    EXPECT_TRUE(WrittenAnimations(still.Scene()).second.empty());
}

// A joint with a rotation of its own: the part is turned by it at rest,
// and a key turns or slides it about the axis as stored, which lies in the
// parent's frame. The real files store it so: rh_fighter's bay door, tilted
// by its joint, slides within its own plane only this way (checked below).
TEST(Animations, TurnedJointsMoveAboutTheStoredAxis)
{
    // A quarter turn about x: the part's y goes to z.
    const test::Rows quarterAboutX{1, 0, 0, 0, 0, -1, 0, 1, 0};
    const FixtureMap rev = JointMap("Door", 2, 1.0f, 0x01, {0.0f, kPi / 2}); // about y at (1, 0, 0)
    FixtureMap pris = JointMap("Slide", 2, 1.0f, 0x01, {0.0f, 4.0f});        // along z from (0, 0, 2)
    pris.folder = "Joint map 1";
    Animated a({{"Sc_turned", {rev, pris}}}, {}, quarterAboutX);
    ASSERT_EQ(a.Scene().animations.size(), 1u);
    const scene::SceneAnimation& anim = a.Scene().animations[0];
    const struct {
        const char* part;
        float time;
        Placed expected;
    } cases[] = {
        {"Door", 0.0f, {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}},  // the joint's rotation alone
        {"Door", 1.0f, {{1, 0, 0}, {0, 0, -1}, {1, 0, 0}}}, // then a quarter turn about y
        {"Door", 0.5f, {{1, 0, 0}, {std::sqrt(0.5f), 0, -std::sqrt(0.5f)}, {std::sqrt(0.5f), 0, std::sqrt(0.5f)}}},
        {"Slide", 0.0f, {{0, 0, 2}, {1, 0, 0}, {0, 0, 1}}},
        {"Slide", 1.0f, {{0, 0, 6}, {1, 0, 0}, {0, 0, 1}}}, // 4 along z, still turned
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " at " + std::to_string(c.time));
        const Placed placed = PlaceAt(a.Scene(), anim, a.Node(c.part), c.time);
        ExpectNear(placed.origin, c.expected.origin);
        ExpectNear(placed.xAxis, c.expected.xAxis);
        ExpectNear(placed.yAxis, c.expected.yAxis);
    }
}

TEST(Animations, HalfTurnsOrMoreGetKeysBetween)
{
    // From pi to -3.08 rad in 0.1 s: nearly a whole turn backwards.
    Animated a({{"Sc_fan", {JointMap("Door", 2, -1.0f, 0x01, {0.0f, kPi, 0.1f, -3.08f})}}});
    const NodeChannel& c = a.Scene().animations.at(0).channels.at(0);
    ASSERT_GT(c.times.size(), 2u);
    EXPECT_FLOAT_EQ(c.times.front(), 0.0f);
    EXPECT_FLOAT_EQ(c.times.back(), 0.1f);
    // Sampled finely, the part turns steadily one way: never more than a
    // quarter turn between added keys, and halfway it is halfway round.
    const scene::SceneAnimation& anim = a.Scene().animations[0];
    const float halfwayAngle = (kPi + -3.08f) / 2;
    ExpectNear(PlaceAt(a.Scene(), anim, a.Node("Door"), 0.05f).xAxis,
               {std::cos(halfwayAngle), 0, -std::sin(halfwayAngle)});
    for (size_t k = 1; k < c.values.size(); ++k) {
        const auto& p = c.values[k - 1];
        const auto& q = c.values[k];
        const float dot = std::fabs(p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3]);
        EXPECT_GT(dot, std::cos(kPi / 4) - 1e-4f); // at most a quarter turn apart
    }
}

TEST(Animations, ObjectMapsPosesAndWhatIsLeftOut)
{
    FixtureMap object = JointMap("", 1, 1.0f, 0x02, {0, 0, 7});
    object.child.reset();
    object.folder = "Object map 0";
    FixtureMap tab = JointMap("Door\t", 1, 1.0f, 1, {1});
    tab.folder = "Joint map 1";
    FixtureMap again = JointMap("Door", 1, 1.0f, 1, {2});
    again.folder = "Joint map 2";
    FixtureMap first = JointMap("Door", 1, 1.0f, 1, {1});
    first.folder = "Joint map 3";
    Animated a({{"Sc_pose", {object, tab, first, again}}});
    const scene::SceneAnimation& anim = a.Scene().animations.at(0);
    ASSERT_EQ(anim.channels.size(), 2u);
    EXPECT_EQ(anim.channels[0].node, a.Node("Root"));
    EXPECT_EQ(anim.channels[0].times.size(), 1u); // a one-key pose
    std::string notes;
    for (const std::string& n : a.model.notes)
        notes += n + "\n";
    EXPECT_NE(notes.find("script 'Sc_pose', Joint map 1: skipped, its child 'Door\t' is no part"), std::string::npos)
        << notes;
    EXPECT_NE(notes.find("Joint map 2: skipped, an earlier map of the script already moves Door"), std::string::npos)
        << notes;

    ModelSettings none;
    none.animations = false;
    Animated off({{"Sc_pose", {object}}}, none);
    EXPECT_TRUE(off.Scene().animations.empty());
    ModelSettings flat;
    flat.placement = Placement::Flat;
    Animated flattened({{"Sc_pose", {object}}}, flat);
    EXPECT_TRUE(flattened.Scene().animations.empty());
    bool leftOut = false;
    for (const std::string& n : flattened.model.notes)
        leftOut = leftOut || n.find("1 animation script(s) left out") != std::string::npos;
    EXPECT_TRUE(leftOut);
}

TEST(Hitboxes, EachHullAMeshUnderItsPartWithItsOwner)
{
    test::SurfacePartSpec root;
    root.id = generate_crc("Root");
    root.moves = true;
    root.hardpoints = {generate_crc("HpGun")};
    root.hulls = {root.id, generate_crc("HpGun"), 0xDEADBEEF, root.id, 0xDEADBEEF};
    test::SurfacePartSpec door;
    door.id = generate_crc("Door");
    door.hulls = {door.id};
    test::SurfacePartSpec ghost;
    ghost.id = generate_crc("Ghost");
    ghost.hulls = {ghost.id};

    test::TempDir dir;
    const std::string model = dir.File("animated.cmp");
    test::WriteFile(model, test::BuildAnimatedModel({}));
    test::WriteFile(dir.File("ANIMATED.SUR"), test::BuildSurface({root, door, ghost}));
    ModelSettings settings;
    settings.hitboxes = true;
    settings.wireframes = true;
    const ModelConversion converted = Convert(model, settings);
    const scene::Scene& scene = converted.levels.at(0).scene;
    auto node = [&](const std::string& name) -> const scene::SceneNode& {
        for (const scene::SceneNode& n : scene.nodes)
            if (n.name == name)
                return n;
        throw std::runtime_error("no node " + name);
    };
    auto text = [](const scene::SceneNode& n, const char* key) {
        const auto it = n.extras.find(key);
        return it == n.extras.end() ? std::string("(none)") : std::get<std::string>(it->second);
    };

    const scene::SceneNode& rootHull = node("Root$hull");
    EXPECT_EQ(scene.nodes[static_cast<size_t>(rootHull.parent)].name, "Root");
    EXPECT_TRUE(rootHull.transform.IsIdentity());
    EXPECT_EQ(text(rootHull, "owner"), "Root");
    EXPECT_EQ(text(rootHull, "hardpoint"), "(none)");
    EXPECT_TRUE(std::get<bool>(rootHull.extras.at("moves")));
    const scene::SceneMesh& box = scene.meshes.at(static_cast<size_t>(rootHull.meshes.at(0)));
    EXPECT_EQ(box.triangles.size(), 12u);
    EXPECT_EQ(box.positions.size(), 8u);
    EXPECT_EQ(scene.materials.at(static_cast<size_t>(box.material)).name, "hitbox");
    EXPECT_EQ(scene.materials[static_cast<size_t>(box.material)].alphaMode, scene::AlphaMode::Blend);

    const scene::SceneNode& gunHull = node("HpGun$hull");
    EXPECT_EQ(text(gunHull, "hardpoint"), "HpGun");
    // The file's points as they are: the second box lies about x = 2.
    const scene::SceneMesh& gunBox = scene.meshes.at(static_cast<size_t>(gunHull.meshes.at(0)));
    for (const auto& p : gunBox.positions)
        EXPECT_NEAR(p[0], 2.0f, 0.5f + 1e-6f);
    EXPECT_EQ(text(node("DEADBEEF$hull"), "owner"), "DEADBEEF");
    // Names repeat no more: an owner's further hulls are numbered.
    EXPECT_EQ(text(node("DEADBEEF$hull2"), "owner"), "DEADBEEF");
    EXPECT_EQ(text(node("Root$hull2"), "owner"), "Root");
    EXPECT_EQ(text(node("Root$hull2"), "sur parts"), "12688F2D");
    const scene::SceneNode& doorHull = node("Door$hull");
    EXPECT_EQ(scene.nodes[static_cast<size_t>(doorHull.parent)].name, "Door");
    EXPECT_FALSE(std::get<bool>(doorHull.extras.at("moves")));
    size_t materials = 0;
    for (const scene::SceneMaterial& m : scene.materials)
        materials += m.name == "hitbox";
    EXPECT_EQ(materials, 1u);
    std::string notes;
    for (const std::string& n : converted.notes)
        notes += n + "\n";
    char ghostId[9];
    std::snprintf(ghostId, sizeof ghostId, "%08X", ghost.id); // a name the model does not know
    EXPECT_NE(notes.find("hitbox part " + std::string(ghostId) + ": no such part in the model"), std::string::npos)
        << notes;
    // An id that names nothing is said once per model, not per hull.
    const std::string unnamed = "1 hull owner id(s) name no part or hardpoint of the model (DEADBEEF)";
    EXPECT_NE(notes.find(unnamed), std::string::npos) << notes;
    EXPECT_EQ(notes.find(unnamed), notes.rfind(unnamed)) << notes;

    // The wireframe: four lines between the block's first four vertices.
    const scene::SceneNode& wire = node("Root$wire");
    EXPECT_EQ(scene.nodes[static_cast<size_t>(wire.parent)].name, "Root");
    const scene::SceneMesh& lines = scene.meshes.at(static_cast<size_t>(wire.meshes.at(0)));
    EXPECT_EQ(lines.lines.size(), 4u);
    EXPECT_TRUE(lines.triangles.empty());
    EXPECT_EQ(lines.positions.size(), 4u);
    EXPECT_EQ(lines.positions[0], (std::array<float, 3>{-0.5f, -0.5f, -0.5f}));

    // Hulls are drawn flat and carry no texture mapping: in glTF a hull
    // holds positions only (viewers work out flat normals); every format
    // writes them.
    for (const exporter::ExportFormat format :
         {exporter::ExportFormat::Gltf, exporter::ExportFormat::Obj, exporter::ExportFormat::Dae}) {
        const auto files = exporter::ExportToMemory(scene, format, dir.File("out"));
        ASSERT_FALSE(files.empty());
        if (format != exporter::ExportFormat::Gltf)
            continue;
        const auto gltf = nlohmann::json::parse(files.back().second); // the main file comes last
        const auto hull = std::find_if(gltf["meshes"].begin(), gltf["meshes"].end(),
                                       [](const auto& mesh) { return mesh["name"] == "HpGun$hull"; });
        ASSERT_NE(hull, gltf["meshes"].end());
        EXPECT_EQ((*hull)["primitives"][0]["attributes"].size(), 1u) << hull->dump();
    }

    // Without a hitbox file: a note, no hulls.
    fs::remove(dir.File("ANIMATED.SUR"));
    const ModelConversion bare = Convert(model, settings);
    bool noted = false;
    for (const std::string& n : bare.notes)
        noted = noted || n.find("no hitbox file (.sur) beside the model") != std::string::npos;
    EXPECT_TRUE(noted);
}

// A fixed part's hulls are held twice: in the root's block (in root
// coordinates) and in its own. Where its own block's frame is not the
// part's (the part was moved in the model later), the root's copy places
// the block; the hull is written once, under the part.
TEST(Hitboxes, ACopyInAnEnclosingBlockPlacesTheBlockAndIsWrittenOnce)
{
    test::SurfacePartSpec root;
    root.id = generate_crc("Root");
    root.hulls = {root.id, generate_crc("Still")}; // Still's copy: the box about (2, 0, 0)
    test::SurfacePartSpec still;
    still.id = generate_crc("Still");
    still.hulls = {still.id}; // about its own origin, which the model puts at (0, -3, 0)
    test::TempDir dir;
    const std::string model = dir.File("animated.cmp");
    test::WriteFile(model, test::BuildAnimatedModel({}));
    test::WriteFile(dir.File("animated.sur"), test::BuildSurface({root, still}));
    ModelSettings settings;
    settings.hitboxes = true;
    const ModelConversion converted = Convert(model, settings);
    const scene::Scene& scene = converted.levels.at(0).scene;
    std::vector<const scene::SceneNode*> hulls;
    for (const scene::SceneNode& n : scene.nodes)
        if (n.name.starts_with("Still$hull"))
            hulls.push_back(&n);
    ASSERT_EQ(hulls.size(), 1u);
    EXPECT_EQ(scene.nodes.at(static_cast<size_t>(hulls[0]->parent)).name, "Still");
    EXPECT_EQ(std::get<std::string>(hulls[0]->extras.at("sur parts")), "12688F2D " + IdHex(still.id));
    for (const auto& p : scene.meshes.at(static_cast<size_t>(hulls[0]->meshes.at(0))).positions) {
        EXPECT_NEAR(p[0], 2.0f, 0.5f + 1e-5f); // in Still's frame: root's (2, 0, 0) less (0, -3, 0)
        EXPECT_NEAR(p[1], 3.0f, 0.5f + 1e-5f);
    }
    std::string notes;
    for (const std::string& n : converted.notes)
        notes += n + "\n";
    EXPECT_NE(notes.find("hitbox part Still: its hulls lie where its copy of hull Still in an enclosing part's block "
                         "places them"),
              std::string::npos)
        << notes;
}

// A model of hulls alone (a ship's shield: no mesh, a hitbox file beside
// it) converts to its hulls; without --hitboxes it has nothing to convert.
TEST(Hitboxes, AModelWithoutMeshesKeepsItsHulls)
{
    test::TempDir dir;
    test::UtfWriter w;
    w.Text(0, "Exporter Version", "test");
    const std::string model = dir.File("ship_shield.3db");
    test::WriteFile(model, w.Build());
    test::SurfacePartSpec shield;
    shield.id = 0;
    shield.hulls = {0};
    test::WriteFile(dir.File("ship_shield.sur"), test::BuildSurface({shield}));
    EXPECT_THROW(Convert(model), Exception);
    ModelSettings settings;
    settings.hitboxes = true;
    const ModelConversion converted = Convert(model, settings);
    const scene::Scene& scene = converted.levels.at(0).scene;
    ASSERT_EQ(scene.meshes.size(), 1u);
    EXPECT_EQ(scene.meshes[0].triangles.size(), 12u);
    EXPECT_EQ(scene.nodes.at(0).name, "Root$hull");
    EXPECT_EQ(scene.nodes[0].parent, -1);
    const auto files = exporter::ExportToMemory(scene, exporter::ExportFormat::Gltf, dir.File("out"));
    EXPECT_FALSE(files.empty());
}

// Every script of the real models converts; the measured values hold.
TEST(AnimationsRealData, EveryScriptConverts)
{
    REQUIRE_REAL_DATA();
    const fs::path folder = test::RealFile("li_elite.cmp").parent_path();
    auto animation = [](const ModelConversion& m, std::string_view name) -> const scene::SceneAnimation& {
        for (const scene::SceneAnimation& a : m.levels.at(0).scene.animations)
            if (a.name == name)
                return a;
        throw std::runtime_error("no animation " + std::string(name));
    };
    const ModelConversion elite = Convert((folder / "li_elite.cmp").string());
    const scene::SceneAnimation& bay = animation(elite, "Sc_open baydoor");
    EXPECT_FLOAT_EQ(bay.Duration(), 0.5f);
    ASSERT_EQ(bay.channels.size(), 2u);
    // The door's rotation turns 2.0071 rad between its two keys.
    const auto& q0 = bay.channels[1].values.front();
    const auto& q1 = bay.channels[1].values.back();
    const float dot = q0[0] * q1[0] + q0[1] * q1[1] + q0[2] * q1[2] + q0[3] * q1[3];
    EXPECT_NEAR(2 * std::acos(std::fabs(dot)), 2.0071f, 1e-3f);

    const ModelConversion base = Convert((folder / "miningbase_small_ice.cmp").string());
    const NodeChannel& slide = animation(base, "Sc_open dockA").channels.at(0);
    ASSERT_EQ(slide.path, NodeChannel::Path::Translation);
    const auto& p0 = slide.values.front();
    const auto& p1 = slide.values.back();
    EXPECT_NEAR(std::hypot(p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]), 43.69f, 1e-2f);
    EXPECT_NEAR(slide.times.back(), 3.333f, 1e-3f);

    // rh_fighter's bay door is flat in its own x-z plane and tilted by its
    // joint; opening, it slides within that plane (its local y stays put).
    const ModelConversion fighter = Convert((folder / "rh_fighter.cmp").string());
    const scene::Scene& ship = fighter.levels.at(0).scene;
    const NodeChannel& door = animation(fighter, "Sc_open baydoor").channels.at(0);
    ASSERT_EQ(door.path, NodeChannel::Path::Translation);
    const scene::Transform& doorRest = ship.nodes.at(static_cast<size_t>(door.node)).transform;
    const std::array<float, 3> doorNormal = doorRest.ApplyLinear({0, 1, 0});
    const auto& d0 = door.values.front();
    const auto& d1 = door.values.back();
    const std::array<float, 3> moved{d1[0] - d0[0], d1[1] - d0[1], d1[2] - d0[2]};
    EXPECT_NEAR(std::hypot(moved[0], moved[1], moved[2]), 3.3654f, 1e-3f);
    EXPECT_NEAR(moved[0] * doorNormal[0] + moved[1] * doorNormal[1] + moved[2] * doorNormal[2], 0.0f, 1e-3f);
    const std::vector<int>& doorMeshes = ship.nodes.at(static_cast<size_t>(door.node)).meshes;
    ASSERT_FALSE(doorMeshes.empty());
    for (int m : doorMeshes)
        for (const auto& p : ship.meshes.at(static_cast<size_t>(m)).positions)
            EXPECT_NEAR(p[1], 0.0f, 1e-4f);

    const ModelConversion mining = Convert((folder / "mining.cmp").string());
    EXPECT_EQ(animation(mining, "Sc_loop").channels.size(), 6u);
}

// The real hitboxes and wireframes: hull and face counts per owner, line
// counts per part, as the files hold them.
TEST(HitboxesRealData, CountsPerOwner)
{
    REQUIRE_REAL_DATA();
    const fs::path folder = test::RealFile("li_elite.sur").parent_path();
    ModelSettings settings;
    settings.hitboxes = true;
    settings.wireframes = true;
    const ModelConversion elite = Convert((folder / "li_elite.cmp").string(), settings);
    const scene::Scene& scene = elite.levels.at(0).scene;
    std::map<std::string, size_t> hulls, faces;
    size_t underRoot = 0, wires = 0, lines = 0, ofHardpoints = 0;
    for (const scene::SceneNode& n : scene.nodes) {
        if (n.name.find("$hull") != std::string::npos) {
            ++hulls[n.name];
            ofHardpoints += n.extras.count("hardpoint");
            faces[n.name] += scene.meshes[static_cast<size_t>(n.meshes.at(0))].triangles.size();
            underRoot += scene.nodes[static_cast<size_t>(n.parent)].name == "Root";
        }
        if (n.name.ends_with("$wire")) {
            ++wires;
            lines += scene.meshes[static_cast<size_t>(n.meshes.at(0))].lines.size();
        }
    }
    // Root's block holds every hull, the fixed parts' in root coordinates;
    // each is written once, under the part it belongs to.
    EXPECT_EQ(hulls.size(), 20u);
    EXPECT_EQ(underRoot, 3u + 5); // its own and its hardpoints'
    size_t total = 0;
    for (const auto& [name, count] : faces)
        total += count;
    EXPECT_EQ(total, 466u);
    EXPECT_GT(ofHardpoints, 0u);
    EXPECT_EQ(wires, 9u);
    EXPECT_EQ(lines, (320u + 8 + 8 + 48 + 74 + 62 + 36 + 64 + 32) / 2);
}

} // namespace
} // namespace corvane::convert
