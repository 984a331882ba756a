// Damage models taken out of a ship's scene: the frame each is written in
// (its own with a DpConnect, the hardpoint's without one), what the ship's
// scene keeps, the files written and read back, and the scenes refused,
// each naming the node.
#include "scene_to_model/damage_models.h"
#include "scene_to_model/model_from_scene.h"

#include "model/hardpoints.h"
#include "support/load.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane::scene_to_model {
namespace {

// Builds small ship scenes in memory, passes them to TakeDamageModels and checks both what comes
// out and what stays behind. The scene is changed in place: a node with the damage_model extra
// leaves it, along with the nodes below it, for a scene of its own, which ModelFromScene or
// BuildDamageModels then turns into a model or files. The helpers append nodes and meshes in a
// fixed order, and the tests rely on the indices this gives. Refusals come as an Exception whose
// message is matched in part.
scene::SceneMesh Triangle(std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c)
{
    scene::SceneMesh m;
    m.material = 0;
    m.positions = {a, b, c};
    m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    m.uvs = {{0, 0}, {1, 0}, {0, 1}};
    m.triangles = {{0, 1, 2}};
    return m;
}

// Returns the new node's index, which later calls pass as parent; -1 makes a root. With a negative
// mesh the node stays empty, as the hardpoints and the top node of a damage model are here.
int AddNode(scene::Scene& s, const std::string& name, int parent, const scene::Transform& t = {}, int mesh = -1)
{
    scene::SceneNode n;
    n.name = name;
    n.parent = parent;
    n.transform = t;
    if (mesh >= 0)
        n.meshes = {mesh};
    s.nodes.push_back(n);
    return static_cast<int>(s.nodes.size()) - 1;
}

// A turn of 90 degrees about z.
scene::Transform TurnZ()
{
    // The values go in by rows, so the columns show where the axes go: x to (0, 1, 0) and y to
    // (-1, 0, 0).
    return scene::Transform::FromRows({0, -1, 0, 1, 0, 0, 0, 0, 1});
}

// A ship: its root part "Hull" and a wing hanging on it, the hardpoint
// DpWing on the hull, placed and turned.
scene::Scene Ship()
{
    scene::Scene s;
    s.name = "ship";
    s.materials.resize(1);
    s.materials[0].name = "metal";
    s.meshes.push_back(Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    // The order of the calls fixes the indices used by number further down: Hull is 0, Wing 1,
    // DpWing 2. A node added between them would shift the animation channels and the edited extras
    // onto other nodes.
    const int hull = AddNode(s, "Hull", -1, {}, 0);
    s.meshes.push_back(Triangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0}));
    AddNode(s, "Wing", hull, scene::Transform::Translation(3, 0, 0), 1);
    // The turn applies first, then the move: (1, 0, 0) in the hardpoint's frame becomes (0, 1, 0)
    // and lands at (2, 2, 0) on the hull.
    AddNode(s, "DpWing", hull, scene::Transform::Translation(2, 1, 0) * TurnZ());
    return s;
}

// A damage model under an empty node with the extra, holding a part and
// (with `connect`) its DpConnect.
int AddDamage(scene::Scene& s, const std::string& name, const std::string& hardpoint, const scene::Transform& place,
              bool connect)
{
    // On a fresh Ship the top node gets index 3, Root 4 and DpConnect 5.
    const int top = AddNode(s, name, -1, place);
    s.nodes[top].extras["damage_model"] = hardpoint;
    s.meshes.push_back(Triangle({-1, 0, 0}, {-0.5f, 0, 0}, {-1, 0.5f, 0}));
    // The offset of 0.25 shows whether a part's own place below the top node survives: the first
    // corner (-1, 0, 0) must come out as (-1, 0, 0.25).
    AddNode(s, "Root", top, scene::Transform::Translation(0, 0, 0.25f), static_cast<int>(s.meshes.size()) - 1);
    if (connect)
        AddNode(s, "DpConnect", top, scene::Transform::Translation(-1, 0, 0));
    return top;
}

std::array<float, 3> Vertex(const GameModel& m, size_t part, size_t v)
{
    // Reads the first mesh of level 0 and counts on the vertices keeping the order Triangle gave
    // them. A missing level, mesh or vertex makes at() throw, which fails the test.
    return m.parts[part].levels.at(0).meshes.at(0).vertices.at(v).position;
}

void ExpectNear(const std::array<float, 3>& a, const std::array<float, 3>& b, const std::string& what)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a[k], b[k], 1e-5) << what << " axis " << k;
}

TEST(DamageModels, WithADpConnectTheyKeepTheirOwnFrame)
{
    scene::Scene s = Ship();
    // Placed anywhere: with a DpConnect, where it hangs changes nothing.
    AddDamage(s, "ship_dmg_wing", "dpwing.001", scene::Transform::Translation(5, 6, 7) * TurnZ(), true);
    // One animation moves nodes on both sides of the split, so taking the damage model out has to
    // drop one channel and keep the other.
    scene::SceneAnimation spin;
    spin.channels.push_back({4, scene::NodeChannel::Path::Rotation, {0}, {{0, 0, 0, 1}}}); // the damage part
    spin.channels.push_back({1, scene::NodeChannel::Path::Rotation, {0}, {{0, 0, 0, 1}}}); // the wing
    s.animations.push_back(spin);

    std::vector<DamageModel> damage = TakeDamageModels(s, "ship.glb");
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_EQ(damage[0].name, "ship_dmg_wing");
    // The name comes back as it was written, although the lookup accepted it for the node DpWing
    // despite its case and the suffix .001.
    EXPECT_EQ(damage[0].hardpoint, "dpwing.001");
    // The ship keeps its own nodes and the animation of its wing only.
    ASSERT_EQ(s.nodes.size(), 3u);
    EXPECT_EQ(s.nodes[2].name, "DpWing");
    ASSERT_EQ(s.animations[0].channels.size(), 1u);
    EXPECT_EQ(s.animations[0].channels[0].node, 1);

    const GameModel ship = ModelFromScene(s, "ship.glb");
    EXPECT_EQ(ship.parts.size(), 2u);
    const GameModel model = ModelFromScene(damage[0].scene, "dmg");
    ASSERT_EQ(model.parts.size(), 1u);
    // Had the top node's place been applied, this corner would be at (5, 5, 7.25).
    ExpectNear(Vertex(model, 0, 0), {-1, 0, 0.25f}, "vertex in its own frame");
    ASSERT_EQ(model.parts[0].hardpoints.size(), 1u);
    EXPECT_EQ(model.parts[0].hardpoints[0].name, "DpConnect");
    ExpectNear(model.parts[0].hardpoints[0].position, {-1, 0, 0}, "DpConnect");
}

TEST(DamageModels, WithoutOneTheyAreWrittenInTheHardpointsFrameAndGetADpConnect)
{
    scene::Scene s = Ship();
    // A stump modelled in place: its node with meshes, at model space.
    s.meshes.push_back(Triangle({2, 1, 0}, {2, 2, 0}, {1, 1, 0}));
    const int stump = AddNode(s, "stump", -1, {}, static_cast<int>(s.meshes.size()) - 1);
    s.nodes[stump].extras["damage_model"] = std::string("DpWing");

    std::vector<DamageModel> damage = TakeDamageModels(s, "ship.glb");
    ASSERT_EQ(damage.size(), 1u);
    const GameModel model = ModelFromScene(damage[0].scene, "dmg");
    // DpWing sits at (2, 1, 0) turned 90 degrees about z: model-space
    // (2, 2, 0) is one unit along its x axis.
    ExpectNear(Vertex(model, 0, 0), {0, 0, 0}, "at the hardpoint");
    ExpectNear(Vertex(model, 0, 1), {1, 0, 0}, "along its x");
    // Traced back: (1, 1, 0) less the hardpoint's (2, 1, 0) is (-1, 0, 0), and undoing the turn
    // gives (0, 1, 0).
    ExpectNear(Vertex(model, 0, 2), {0, 1, 0}, "along its y");
    ASSERT_EQ(model.parts[0].hardpoints.size(), 1u);
    ExpectNear(model.parts[0].hardpoints[0].position, {0, 0, 0}, "DpConnect");
    EXPECT_EQ(model.parts[0].hardpoints[0].orientation, (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(DamageModels, FilesAreWrittenBesideTheShipAndReadBack)
{
    scene::Scene s = Ship();
    AddDamage(s, "ship_dmg_wing", "DpWing", {}, true);
    std::vector<DamageModel> damage = TakeDamageModels(s, "ship.glb");
    std::vector<std::string> notes;
    const std::vector<DamageFiles> files = BuildDamageModels(damage, {"ships/ship", "ship"}, "ship.glb", notes);
    ASSERT_EQ(files.size(), 1u);
    const auto list = files[0].Files();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].first, ".mat");
    EXPECT_EQ(list[1].first, ".3db"); // the model last, as it is published
    TUTFFile tree;
    ASSERT_TRUE(test::LoadBytes(tree, *list[1].second)) << tree.LastProblem();
    // The library name joins the ship's path, its slash turned into a dot, with the damage model's
    // own name, so two models of one ship get different names.
    EXPECT_GE(tree.FindNode("\\VMeshLibrary\\data.ships.ship.ship_dmg_wing.lod0-112.vms"), 0);
    const model::Hardpoints points = model::ReadHardpoints(tree, "");
    ASSERT_EQ(points.points.size(), 1u);
    EXPECT_EQ(points.points[0].name, "DpConnect");
}

TEST(DamageModels, ScenesWithoutThemAreLeftAlone)
{
    // The ship has the hardpoint DpWing but no node with the extra, and the hardpoint alone marks
    // nothing as a damage model.
    scene::Scene s = Ship();
    EXPECT_TRUE(TakeDamageModels(s, "ship.glb").empty());
    EXPECT_EQ(s.nodes.size(), 3u);
}

TEST(DamageModels, RefusedScenesNameTheNode)
{
    struct Case {
        const char* what;
        std::function<void(scene::Scene&)> make;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a number for a name", [](scene::Scene& s) { s.nodes[1].extras["damage_model"] = 3.0f; },
         "node 'Wing': its damage_model names no hardpoint"},
        {"no such hardpoint", [](scene::Scene& s) { AddDamage(s, "dmg", "DpTail", {}, true); },
         "node 'dmg': damage model of hardpoint 'DpTail', which the ship does not have (its Dp hardpoints: DpWing)"},
        {"two nodes of the name",
         [](scene::Scene& s) {
             // Differs from DpWing only in case, so the hardpoint's name now fits two nodes and
             // the choice between them is refused.
             AddNode(s, "dpwing", 0);
             AddDamage(s, "dmg", "DpWing", {}, true);
         },
         "which 2 nodes of the ship are named"},
        {"a name that leaves the folder", [](scene::Scene& s) { AddDamage(s, "../../evil", "DpWing", {}, true); },
         "node '../../evil': a damage model is written as a file named after its node"},
        {"a folder in the name", [](scene::Scene& s) { AddDamage(s, "ships/x", "DpWing", {}, true); },
         "node 'ships/x': a damage model is written as a file"},
        {"one inside another",
         [](scene::Scene& s) {
             // Without a DpConnect the inner model adds two nodes, itself and its Root. The scene
             // then has 3 + 3 + 2 = 8 nodes, and size() - 2 = 6 is the inner top node, which is
             // hung below outer at 3.
             const int outer = AddDamage(s, "outer", "DpWing", {}, true);
             AddDamage(s, "inner", "DpWing", {}, false);
             s.nodes[s.nodes.size() - 2].parent = outer;
         },
         "node 'inner': a damage model inside damage model 'outer'"},
        {"two of one name",
         [](scene::Scene& s) {
             AddDamage(s, "dmg", "DpWing", {}, true);
             // Clashes with dmg once the suffix .001 is dropped and case is ignored.
             AddDamage(s, "DMG.001", "DpWing", {}, true);
         },
         "another damage model is named 'DMG' too"},
    };
    for (const Case& c : cases) {
        // Each case edits a fresh ship, so indices start over and no earlier edit leaks in.
        scene::Scene s = Ship();
        c.make(s);
        try {
            TakeDamageModels(s, "ship.glb");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find("ship.glb: "), std::string::npos) << c.what << ": " << e.Message();
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.what << ": " << e.Message();
        }
    }

    // This clash shows only when the files are built: TakeDamageModels is not told the ship's file
    // name, while BuildDamageModels gets it as "ship", which Ship matches but for case.
    scene::Scene s = Ship();
    AddDamage(s, "Ship", "DpWing", {}, true);
    std::vector<DamageModel> damage = TakeDamageModels(s, "ship.glb");
    std::vector<std::string> notes;
    try {
        BuildDamageModels(damage, {"", "ship"}, "ship.glb", notes);
        ADD_FAILURE() << "a damage model named as the ship was built";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("damage model 'Ship': its file would be the ship's own"), std::string::npos)
            << e.Message();
    }
}

} // namespace
} // namespace corvane::scene_to_model
