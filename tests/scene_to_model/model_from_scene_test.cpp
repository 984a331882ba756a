// Scenes made in code, turned into the game's model and written: parts and
// joints from the node tree and extras, hardpoints, levels, materials kept
// by id, mirrored parts, blocks split at the 16-bit counts; and the scenes
// that are refused, each with the node and what is wrong.
#include "scene_to_model/model_files.h"
#include "scene_to_model/model_from_scene.h"

#include "model/game_levels.h"
#include "model/hardpoints.h"
#include "model/mesh_blocks.h"
#include "model/parts.h"
#include "support/load.h"
#include "util/crc.h"
#include "util/errors.h"
#include "support/scene_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane::scene_to_model {
namespace {

// A scene of one triangle mesh per listed node; `parents` gives each node's parent.
scene::Scene Scene(const std::vector<std::string>& names, const std::vector<int>& parents = {})
{
    scene::Scene s;
    s.name = "test";
    s.materials.push_back({});
    s.materials[0].name = "hull";
    for (size_t i = 0; i < names.size(); ++i) {
        scene::SceneNode n;
        n.name = names[i];
        // A node past the end of `parents` gets parent -1, a root. Scene({"thing"}) therefore
        // makes one root node without listing any parent.
        n.parent = i < parents.size() ? parents[i] : -1;
        // A name starting with "Hp" gives a node without a mesh, so mesh and node indices part
        // ways after it. In {"Root", "door.001", "HpGun", "door$lod1"} the last is node 3 but uses
        // mesh 2.
        const bool empty = names[i].rfind("Hp", 0) == 0;
        if (!empty) {
            // The size is read before the push, so it is the index the new mesh is about to take;
            // swapping the two lines would point each node past its own mesh.
            n.meshes = {static_cast<int>(s.meshes.size())};
            s.meshes.push_back(test::UnitTriangle());
        }
        s.nodes.push_back(n);
    }
    return s;
}

// Writes the model, then reads the bytes back, so the tests check what a reader finds and not what
// the writer meant. The written files go to the caller through `files`. A non-fatal EXPECT is used
// because gtest's ASSERT macros need a function returning void, so the tree comes back even when
// loading failed.
std::unique_ptr<TUTFFile> Written(const GameModel& model, ModelFiles& files)
{
    files = WriteModelFiles(model, {"data.test"}, "test.glb");
    auto tree = std::make_unique<TUTFFile>();
    EXPECT_TRUE(test::LoadBytes(*tree, files.model)) << tree->LastProblem();
    return tree;
}

TEST(ModelFromScene, PartsJointsHardpointsAndLevels)
{
    // Five nodes make two parts: the "$lod1" nodes become second levels of door and Root, and
    // HpGun becomes a hardpoint of its parent door.
    scene::Scene s = Scene({"Root", "door.001", "HpGun", "door$lod1", "Root$lod1"}, {-1, 0, 1, 1, 0});
    s.nodes[1].transform = scene::Transform::Translation(0, 1, 0);
    s.nodes[1].extras["joint"] = std::string("Rev");
    s.nodes[1].extras["joint_axis"] = std::vector<float>{0, 0, 1};
    s.nodes[1].extras["joint_min"] = -1.0f;
    s.nodes[1].extras["joint_max"] = 2.0f;
    s.nodes[2].transform = scene::Transform::Translation(3, 0, 0);
    // Only `axis` and `max` are given, with no minimum and no flag, and the hardpoint must still
    // come out revolute.
    s.nodes[2].extras["axis"] = std::vector<float>{0, 1, 0};
    s.nodes[2].extras["max"] = 0.5f;
    const GameModel model = ModelFromScene(s, "test.glb");
    ASSERT_EQ(model.parts.size(), 2u);
    EXPECT_EQ(model.parts[1].name, "door"); // the copy suffix dropped
    EXPECT_EQ(model.parts[1].joint.kind, model::ConstructKind::Rev);
    ASSERT_EQ(model.parts[1].hardpoints.size(), 1u);
    EXPECT_TRUE(model.parts[1].hardpoints[0].revolute);
    EXPECT_EQ(model.parts[1].levels.size(), 2u);
    // Two levels need three distances, one more than the levels, as they are the borders between
    // them and at both ends.
    EXPECT_EQ(model.parts[0].switchDistances, (std::vector<float>{0, 100, 1e6f}));

    ModelFiles files;
    const auto tree = Written(model, files);
    EXPECT_EQ(files.modelExtension, ".cmp");
    const model::Compound c = model::ReadCompound(*tree);
    ASSERT_EQ(c.parts.size(), 2u);
    // `placement` is an index into the constructs, which need not equal the part's own index.
    const model::ConstructRecord& r = c.constructs[c.parts[1].placement];
    EXPECT_EQ(r.position, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(r.axis, (std::array<float, 3>{0, 0, 1}));
    const model::Hardpoints hp = model::ReadHardpoints(*tree, *c.parts[1].fileName);
    ASSERT_EQ(hp.points.size(), 1u);
    EXPECT_EQ(hp.points[0].position, (std::array<float, 3>{3, 0, 0}));
    EXPECT_EQ(hp.points[0].max, 0.5f);
    EXPECT_EQ(model::ReadObjectLevels(*tree, *c.parts[1].fileName).LevelCount(), 2);
    // One block per level, shared by both parts, named as the game names them.
    const auto blocks = model::ListMeshBlocks(*tree);
    ASSERT_EQ(blocks.size(), 2u);
    // References carry the CRC of the block's name, not the name itself, so a change in how blocks
    // are named shows up here as an id that no block has.
    const uint32_t level0 = generate_crc("data.test.lod0-112.vms");
    EXPECT_TRUE(model::FindMeshBlock(blocks, level0));
    EXPECT_TRUE(model::FindMeshBlock(blocks, generate_crc("data.test.lod1-112.vms")));
    EXPECT_EQ(model::ReadObjectLevels(*tree, *c.parts[0].fileName).AtLevel(0)->blockId, level0);
    EXPECT_EQ(model::ReadObjectLevels(*tree, *c.parts[1].fileName).AtLevel(0)->blockId, level0);
}

TEST(ModelFromScene, OnePartIsA3dbAndIdsStayIds)
{
    scene::Scene s = Scene({"thing"});
    // A material name of eight hex digits is taken as the id itself and not hashed. Such a
    // material is only referred to, so `written` is false and no material file comes out.
    s.materials[0].name = "0A1B2C3D";
    s.rootTransform = scene::Transform::Scale(2, 2, 2);
    const GameModel model = ModelFromScene(s, "test.glb");
    ASSERT_EQ(model.materials.size(), 1u);
    EXPECT_EQ(model.materials[0].id, 0x0A1B2C3Du);
    EXPECT_FALSE(model.materials[0].written);
    EXPECT_EQ(model.parts[0].levels[0].meshes[0].materialId, 0x0A1B2C3Du);
    // The root's scale is in the vertices of the one object.
    EXPECT_EQ(model.parts[0].levels[0].meshes[0].vertices[1].position[0], 2.0f);
    ModelFiles files;
    Written(model, files);
    EXPECT_EQ(files.modelExtension, ".3db");
    EXPECT_TRUE(files.materials.empty());
}

TEST(ModelFromScene, AMirroredPartKeepsItsFacesOutward)
{
    scene::Scene s = Scene({"Root", "wing"}, {-1, 0});
    s.nodes[1].transform = scene::Transform::Scale(-1, 1, 1);
    const GameModel model = ModelFromScene(s, "test.glb");
    // The joint takes a rotation; the mirror goes into the vertices, whose
    // triangles turn their winding so that they still face out.
    const PartMesh& wing = model.parts[1].levels[0].meshes[0];
    // Swapping the last two corners, from (0, 1, 2) to (0, 2, 1), reverses the winding that the
    // mirror had turned inward.
    EXPECT_EQ(wing.triangles[0], (std::array<uint32_t, 3>{0, 2, 1}));
    const std::array<float, 9>& r = model.parts[1].joint.rotation;
    // The determinant, expanded along the first row, is +1 for a pure rotation and would be -1 if
    // the mirror had stayed in the joint.
    const float determinant = r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
        r[2] * (r[3] * r[7] - r[4] * r[6]);
    EXPECT_NEAR(determinant, 1.0f, 1e-6);
    const auto& v = wing.vertices[1].position; // (1, 0, 0) mirrored to (-1, 0, 0) in the parent
    // A mirror can be split into a rotation and mirrored vertices in more than one way, so the
    // test checks their product: the matrix's first row times the vertex must give x = -1.
    EXPECT_NEAR(r[0] * v[0] + r[1] * v[1] + r[2] * v[2], -1.0f, 1e-6);
}

TEST(ModelFromScene, SplitsBlocksAtTheirCounts)
{
    // Three parts of 30,000 vertices make 90,000. Two fit under 65,535 with 60,000, and the third
    // opens a second block. The triangles stay as the fixture made them, so the vertex count alone
    // forces the split.
    scene::Scene s = Scene({"Root", "a", "b"}, {-1, 0, 0});
    for (scene::SceneMesh& m : s.meshes) {
        m.positions.assign(30000, {0, 0, 0});
        m.normals.assign(30000, {0, 0, 1});
        m.uvs.assign(30000, {0, 0});
    }
    ModelFiles files;
    const auto tree = Written(ModelFromScene(s, "test.glb"), files);
    EXPECT_EQ(files.blocks, 2u);
    EXPECT_EQ(model::ListMeshBlocks(*tree).size(), 2u);
}

TEST(ModelFromScene, SplitsAPartTooLargeForABlock)
{
    // 30,000 separate triangles: 90,000 vertices and indices, past a block's 65,535.
    scene::Scene s = Scene({"Root", "hull"}, {-1, 0});
    // Mesh 1 is the hull's; mesh 0 belongs to Root and keeps its single triangle.
    scene::SceneMesh& m = s.meshes[1];
    m.positions.clear();
    m.triangles.clear();
    // Every corner of triangle t has x = t, so a vertex's x tells which triangle it came from
    // after the split.
    for (uint32_t t = 0; t < 30000; ++t) {
        for (int c = 0; c < 3; ++c)
            m.positions.push_back({float(t), float(c), 0});
        m.triangles.push_back({3 * t, 3 * t + 1, 3 * t + 2});
    }
    // Normals and texture coordinates are resized to match the new positions, since the fixture's
    // arrays were made for one triangle.
    m.normals.assign(m.positions.size(), {0, 0, 1});
    m.uvs.assign(m.positions.size(), {0, 0});
    const GameModel model = ModelFromScene(s, "test.glb");
    ASSERT_EQ(model.parts.size(), 3u);
    EXPECT_EQ(model.parts[2].name, "hull~2");
    // The split-off piece hangs from the hull (part 1) and not from Root, so it follows the hull
    // when that moves.
    EXPECT_EQ(model.parts[2].parent, 1);
    EXPECT_EQ(model.parts[1].levels[0].VertexCount() + model.parts[2].levels[0].VertexCount(), 90000u);
    EXPECT_LE(model.parts[1].levels[0].IndexCount(), 65535u);
    // 65,535 / 3 = 21,845 whole triangles fit in the first piece, numbered 0 to 21,844, so the
    // second piece starts with triangle 21,845, whose x is that number.
    EXPECT_EQ(model.parts[2].levels[0].meshes[0].vertices[0].position[0], float(65535 / 3));
    EXPECT_NE(model.notes.back().find("split into 2 parts"), std::string::npos);
    ModelFiles files;
    const auto tree = Written(model, files);
    EXPECT_EQ(files.triangles, 30001u); // and the root's one
}

TEST(ModelFromScene, RefusesWhatTheGameCannotHold)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case breaks one thing in a good scene and gives a part of the message to expect. The
    // message must point at the spot: the NaN is put in vertex 2 of mesh 1, so the text names node
    // 'door' and vertex 2. In the duplicate case "Root.001" loses its copy suffix and only then
    // clashes with 'Root'.
    const struct {
        const char* what;
        std::function<void(scene::Scene&)> spoil;
        std::string expected;
    } cases[] = {
        {"no meshes", [](scene::Scene& s) { s.meshes.clear(); s.nodes[0].meshes.clear(); s.nodes[1].meshes.clear(); },
         "test.glb: the scene has no meshes"},
        {"NaN", [&](scene::Scene& s) { s.meshes[1].positions[2][1] = nan; },
         "node 'door': vertex 2 has a coordinate that is not finite"},
        {"non-ANSI", [](scene::Scene& s) { s.nodes[1].name = "t\xC3\xBCr\xE2\x80\x94"; },
         "the name cannot be stored: it holds a character"},
        {"too long", [](scene::Scene& s) { s.nodes[1].name = std::string(70, 'x'); }, "70 bytes long"},
        {"duplicate", [](scene::Scene& s) { s.nodes[1].name = "Root.001"; s.nodes[1].transform = scene::Transform::Translation(1, 0, 0); },
         "another part is named 'Root'"},
        {"zero axis", [](scene::Scene& s) { s.nodes[1].extras["joint"] = std::string("Rev"); s.nodes[1].extras["joint_axis"] = std::vector<float>{0, 0, 0}; },
         "node 'door': its joint turns or slides about an axis of zero length"},
        {"unknown joint", [](scene::Scene& s) { s.nodes[1].extras["joint"] = std::string("Hinge"); }, "its joint 'Hinge' is none of"},
        {"bad material", [](scene::Scene& s) { s.materials[0].name = "\x01"; }, "material '\x01': the name cannot be stored"},
    };
    for (const auto& c : cases) {
        // The scene is made anew for each case, so what one case spoils cannot cause the next
        // one's refusal.
        scene::Scene s = Scene({"Root", "door"}, {-1, 0});
        c.spoil(s);
        try {
            ModelFromScene(s, "test.glb");
            // Reached only when nothing was thrown. The failure is non-fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << c.what << " was built";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

} // namespace
} // namespace corvane::scene_to_model
