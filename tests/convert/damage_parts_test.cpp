// Damage models placed in the ship's scene: `--with` text read, each part
// hung where its DpConnect (or its origin) meets the ship's hardpoint,
// materials shared, and a hardpoint the ship lacks refused by name; then
// taken out again as `corvane build` does, in the frame it came in.
#include "convert/damage_parts.h"

#include "scene_to_model/damage_models.h"
#include "util/errors.h"

#include <gtest/gtest.h>

namespace corvane::convert {
namespace {

scene::Scene OneMesh(const std::string& name, const std::string& material)
{
    scene::Scene s;
    s.name = name;
    s.materials.resize(1);
    s.materials[0].name = material;
    scene::SceneMesh m;
    m.material = 0;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.triangles = {{0, 1, 2}};
    s.meshes.push_back(m);
    scene::SceneNode root;
    root.name = "Root";
    root.meshes = {0};
    s.nodes.push_back(root);
    return s;
}

scene::SceneNode Empty(const std::string& name, int parent, const scene::Transform& t)
{
    scene::SceneNode n;
    n.name = name;
    n.parent = parent;
    n.transform = t;
    return n;
}

void ExpectNear(const std::array<float, 3>& a, const std::array<float, 3>& b, const std::string& what)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a[k], b[k], 1e-5) << what << " axis " << k;
}

TEST(DamageParts, WithTextIsHardpointEqualsFile)
{
    const std::optional<DamagePartFile> p = ParseDamagePart("DpPortWing=ships/li_dmg=1.3db");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->hardpoint, "DpPortWing");
    EXPECT_EQ(p->file, "ships/li_dmg=1.3db");
    for (const char* wrong : {"li_dmg.3db", "=li_dmg.3db", "DpPortWing=", ""})
        EXPECT_FALSE(ParseDamagePart(wrong)) << wrong;
}

TEST(DamageParts, PlacedByDpConnectOnTheHardpointAndTakenBackUnchanged)
{
    scene::Scene ship = OneMesh("ship", "metal");
    const scene::Transform turn = scene::Transform::FromRows({0, -1, 0, 1, 0, 0, 0, 0, 1});
    ship.nodes.push_back(Empty("DpStar", 0, scene::Transform::Translation(4, 0, 1) * turn));
    ship.rootTransform = scene::Transform::Scale(2, 2, 2); // the run's scale, shared by the part

    scene::Scene part = OneMesh("wing_dmg", "metal");
    part.materials.push_back({});
    part.materials[1].name = "burnt";
    part.meshes[0].material = 1;
    part.nodes.push_back(Empty("DpConnect", 0, scene::Transform::Translation(-1, 0, 0)));
    AddDamagePart(ship, part, "wing_dmg", "dpstar");

    ASSERT_EQ(ship.nodes.size(), 5u);
    const scene::SceneNode& holder = ship.nodes[2];
    EXPECT_EQ(holder.name, "wing_dmg");
    EXPECT_EQ(holder.parent, -1);
    EXPECT_EQ(std::get<std::string>(holder.extras.at("damage_model")), "dpstar");
    EXPECT_EQ(ship.nodes[3].parent, 2);
    EXPECT_EQ(ship.nodes[4].parent, 3);
    // Its DpConnect lies on the hardpoint, turned as it is.
    const scene::Transform connect = ship.World(4), hardpoint = ship.World(1);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(connect.m[k], hardpoint.m[k], 1e-5) << k;
    // "metal" is the ship's; "burnt" is added.
    ASSERT_EQ(ship.materials.size(), 2u);
    EXPECT_EQ(ship.meshes[1].material, 1);

    // build takes it out in the part's own frame: the root's scale applied,
    // the placement not.
    std::vector<scene_to_model::DamageModel> back = scene_to_model::TakeDamageModels(ship, "ship.glb");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(ship.nodes.size(), 2u);
    const scene::Scene& s = back[0].scene;
    ASSERT_EQ(s.nodes.size(), 2u);
    ExpectNear(s.World(0).Apply({1, 0, 0}), {2, 0, 0}, "vertex");
    ExpectNear(s.World(1).Apply({0, 0, 0}), {-2, 0, 0}, "DpConnect");
}

TEST(DamageParts, WithoutDpConnectItsOriginGoesOnTheHardpoint)
{
    scene::Scene ship = OneMesh("ship", "metal");
    ship.nodes.push_back(Empty("DpTail", 0, scene::Transform::Translation(0, 3, 0)));
    AddDamagePart(ship, OneMesh("tail_dmg", "metal"), "tail_dmg", "DpTail");
    ExpectNear(ship.World(3).Apply({0, 0, 0}), {0, 3, 0}, "origin");
    EXPECT_EQ(ship.materials.size(), 1u);
}

TEST(DamageParts, AHardpointTheShipLacksIsNamed)
{
    scene::Scene ship = OneMesh("ship", "metal");
    ship.nodes.push_back(Empty("DpTail", 0, {}));
    AddDamagePart(ship, OneMesh("tail_dmg", "metal"), "tail_dmg", "DpTail");
    try {
        // The first part's nodes are no hardpoints of the ship.
        AddDamagePart(ship, OneMesh("x", "metal"), "x", "DpWing");
        ADD_FAILURE() << "placed at a hardpoint the ship lacks";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "the ship has no hardpoint DpWing to place damage model x at (its Dp hardpoints: DpTail)");
    }
}

} // namespace
} // namespace corvane::convert
