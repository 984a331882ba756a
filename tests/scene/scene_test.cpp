// The passes that make a scene safe to write: unit normals (computed where
// the file has none), finite numbers, placement baked into model space; and
// OBJ output named by part.
#include "export/scene_writer.h"
#include "scene/normals.h"
#include "scene/scene.h"
#include "scene/repair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <limits>

namespace corvane::scene {
namespace {

using V3 = std::array<float, 3>;

void ExpectNear(const V3& got, const V3& want, const char* what)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], want[c], 1e-5f) << what << " [" << c << "]";
}

// Two triangles folded along the y axis at a right angle: the quad's left
// half lies in the xy plane (facing +z), its right half in the yz plane
// (facing +x). Vertices 1 and 2 lie on the fold; vertex 5 repeats vertex 1's
// position (a texture seam) and vertex 6 is used by no triangle.
SceneMesh Fold(const V3& storedNormal)
{
    SceneMesh m;
    m.name = "fold";
    m.positions = {{-1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 1, -1}, {0, 0, -1}, {0, 0, 0}, {5, 5, 5}};
    m.normals.assign(m.positions.size(), storedNormal);
    m.uvs.assign(m.positions.size(), {0, 0});
    m.triangles = {{0, 1, 2}, {5, 4, 3}, {5, 3, 2}};
    return m;
}

TEST(Normals, ComputedWhereMissingAndNormalisedWhereStored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float r = 1.0f / std::sqrt(2.0f);
    const struct {
        const char* what;
        V3 stored;
        size_t computed;
        V3 atFold, atLeft, unused;
    } cases[] = {
        // Vertex 1 and its seam twin see a 90-degree corner of each half:
        // equal weights, so the normal halves the fold.
        {"zero normals", {0, 0, 0}, 7, {r, 0, r}, {0, 0, 1}, {0, 0, 1}},
        {"NaN normals", {nan, 0, 0}, 7, {r, 0, r}, {0, 0, 1}, {0, 0, 1}},
        {"stored, too long", {0, 3, 4}, 0, {0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}, {0, 0.6f, 0.8f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SceneMesh mesh = Fold(c.stored);
        EXPECT_EQ(CompleteNormals(mesh), c.computed);
        ExpectNear(mesh.normals[1], c.atFold, "fold");
        ExpectNear(mesh.normals[5], c.atFold, "seam twin");
        ExpectNear(mesh.normals[0], c.atLeft, "left");
        ExpectNear(mesh.normals[6], c.unused, "unused");
    }
}

TEST(Scene, BakingAppliesTheWholeChainToVerticesAndNormals)
{
    // Root sits 10 along x; Child hangs on it 5 along y, turned 90 degrees
    // about z; the whole model is scaled by 2 along x.
    Scene scene;
    scene.rootTransform = Transform::Scale(2, 1, 1);
    scene.nodes.resize(3);
    scene.nodes[0].name = "Root";
    scene.nodes[0].transform = Transform::Translation(10, 0, 0);
    scene.nodes[1].name = "Child";
    scene.nodes[1].parent = 0;
    scene.nodes[1].transform = Transform::Translation(0, 5, 0) * Transform::FromRows({0, -1, 0, 1, 0, 0, 0, 0, 1});
    scene.nodes[1].meshes = {0};
    scene.nodes[2].name = "HpGun";
    scene.nodes[2].parent = 1;
    scene.nodes[2].transform = Transform::Translation(1, 0, 0);
    SceneMesh mesh;
    mesh.positions = {{1, 0, 0}};
    mesh.normals = {{1, 1, 0}};
    scene.meshes.push_back(mesh);

    BakeWorldSpace(scene);
    // (1,0,0) turns to (0,1,0), moves to (0,6,0), then (10,6,0), scaled (20,6,0).
    ExpectNear(scene.meshes[0].positions[0], {20, 6, 0}, "position");
    // The normal (1,1,0) turns to (-1,1,0); the x scale halves its x.
    const float n = 1.0f / std::sqrt(1.25f);
    ExpectNear(scene.meshes[0].normals[0], {-0.5f * n, n, 0}, "normal");
    EXPECT_TRUE(scene.rootTransform.IsIdentity());
    for (const SceneNode& node : scene.nodes)
        EXPECT_EQ(node.parent, -1) << node.name;
    EXPECT_TRUE(scene.nodes[1].transform.IsIdentity());
    // The hardpoint keeps its place as its own transform.
    ExpectNear(scene.nodes[2].transform.Apply({0, 0, 0}), {20, 6, 0}, "hardpoint");
}

TEST(Scene, NonFiniteNumbersAreRepairedAndNamed)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Scene scene;
    scene.name = "mine";
    scene.nodes.resize(2);
    scene.nodes[0].name = "Root";
    scene.nodes[0].meshes = {0, 1};
    scene.nodes[1].name = "Arm";
    scene.nodes[1].parent = 0;
    scene.nodes[1].transform.at(0, 3) = nan;
    SceneMesh partly = Fold({0, 0, 1});
    partly.name = "Group1";
    partly.positions[3][2] = inf; // used by the last two triangles
    partly.uvs[0] = {nan, 0.5f};
    SceneMesh wholly;
    wholly.name = "Group2";
    wholly.positions = {{nan, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    wholly.normals.assign(3, {0, 0, 1});
    wholly.uvs.assign(3, {0, 0});
    wholly.triangles = {{0, 1, 2}};
    scene.meshes = {partly, wholly};

    std::vector<std::string> notes;
    RepairScene(scene, notes);
    ASSERT_EQ(scene.meshes.size(), 1u); // Group2 lost its only triangle
    EXPECT_EQ(scene.nodes[0].meshes, std::vector<int>{0});
    EXPECT_EQ(scene.meshes[0].triangles.size(), 1u);
    ExpectNear(scene.meshes[0].positions[3], {0, 0, 0}, "moved vertex");
    EXPECT_EQ(scene.meshes[0].uvs[0][0], 0.0f);
    EXPECT_TRUE(scene.nodes[1].transform.IsIdentity());
    const std::string all = [&] {
        std::string s;
        for (const std::string& n : notes)
            s += n + "\n";
        return s;
    }();
    EXPECT_NE(all.find("node Root/Arm: its placement holds a non-finite number"), std::string::npos) << all;
    EXPECT_NE(all.find("node Root, mesh Group1: 1 vertex(es) with a non-finite coordinate; 2 triangle(s)"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("node Root, mesh Group2"), std::string::npos) << all;
}

// A panel drawn from both sides: triangle 0 and triangle 1 span the same
// three vertices with opposite winding; triangle 2 is an ordinary one beside
// them. `stored` is every vertex's normal.
SceneMesh Panel(const V3& stored)
{
    SceneMesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    m.normals.assign(m.positions.size(), stored);
    m.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    m.triangles = {{0, 1, 2}, {0, 2, 1}, {1, 3, 2}};
    return m;
}

TEST(Repair, BackToBackFacesGetVerticesOfTheirOwnFacingTheirSide)
{
    const struct {
        V3 stored;
        size_t separated;
    } cases[] = {
        {{0, 0, 1}, 1},  // normals agree with the first face: the second gets its own
        {{0, 0, -1}, 2}, // they agree with the second: the first gets its own as well
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored[2]);
        SceneMesh m = Panel(c.stored);
        EXPECT_EQ(SeparateBackToBackFaces(m), c.separated);
        ASSERT_EQ(m.triangles.size(), 3u);
        ASSERT_EQ(m.positions.size(), 4 + 3 * c.separated);
        ASSERT_EQ(m.normals.size(), m.positions.size());
        ASSERT_EQ(m.uvs.size(), m.positions.size());
        std::set<std::array<uint32_t, 3>> sets;
        for (size_t k = 0; k < m.triangles.size(); ++k) {
            std::array<uint32_t, 3> t = m.triangles[k];
            // Every triangle's vertex normals face the side of its winding.
            const V3& a = m.positions[t[0]];
            const V3& b = m.positions[t[1]];
            const V3& p = m.positions[t[2]];
            const float faceZ = (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
            for (uint32_t v : t) {
                if (k < 2) { // the pair; the ordinary triangle keeps what it had
                    EXPECT_GT(m.normals[v][2] * faceZ, 0.0f) << "triangle " << k << ", vertex " << v;
                }
            }
            std::sort(t.begin(), t.end());
            sets.insert(t);
        }
        EXPECT_EQ(sets.size(), 3u) << "every face over a vertex set of its own";
        // Copies keep the position and texture coordinates of their vertex.
        for (size_t v = 4; v < m.positions.size(); ++v) {
            const auto original = std::find(m.positions.begin(), m.positions.begin() + 4, m.positions[v]);
            ASSERT_NE(original, m.positions.begin() + 4);
            EXPECT_EQ(m.uvs[v], m.uvs[original - m.positions.begin()]);
        }
    }

    SceneMesh single = Panel({0, 0, 1});
    single.triangles.pop_back();
    single.triangles.pop_back();
    EXPECT_EQ(SeparateBackToBackFaces(single), 0u);
    EXPECT_EQ(single.positions.size(), 4u);
}

TEST(Repair, OnlyUsedMaterialsAreKeptAndEachOnce)
{
    Scene scene;
    auto material = [](const char* name, float grey) {
        SceneMaterial m;
        m.name = name;
        m.diffuse = {grey, grey, grey, 1};
        return m;
    };
    // 0 unused, 1 and 3 the same material listed by two blocks, 2 a
    // different material of the same name, 4 unused.
    scene.materials = {material("unused", 0.5f), material("hull", 0.2f), material("hull", 0.9f),
                       material("hull", 0.2f), material("unused2", 0.1f)};
    for (int m : {3, 1, 2, -1, 7}) {
        SceneMesh mesh;
        mesh.material = m;
        scene.meshes.push_back(mesh);
    }
    KeepUsedMaterials(scene);
    ASSERT_EQ(scene.materials.size(), 2u);
    EXPECT_EQ(scene.materials[0].diffuse[0], 0.2f);
    EXPECT_EQ(scene.materials[1].diffuse[0], 0.9f);
    std::vector<int> used;
    for (const SceneMesh& mesh : scene.meshes)
        used.push_back(mesh.material);
    EXPECT_EQ(used, (std::vector<int>{0, 0, 1, -1, -1}));
}

TEST(Export, ObjStartsAnObjectPerPartAndMesh)
{
    Scene scene;
    scene.name = "ship";
    scene.nodes.resize(2);
    scene.nodes[0].name = "Root";
    scene.nodes[0].meshes = {0};
    scene.nodes[1].name = "Port wing";
    scene.nodes[1].parent = 0;
    scene.nodes[1].meshes = {1};
    for (const char* name : {"Group1", "Group3"}) {
        SceneMesh m = Fold({0, 0, 1});
        m.name = name;
        scene.meshes.push_back(m);
    }
    std::string obj;
    for (const auto& [file, bytes] : exporter::ExportToMemory(scene, exporter::ExportFormat::Obj, "/nowhere/ship.obj"))
        if (file == "/nowhere/ship.obj")
            obj = bytes;
    EXPECT_NE(obj.find("o Root/Group1\ng Root/Group1\n"), std::string::npos) << obj;
    EXPECT_NE(obj.find("o Port_wing/Group3\ng Port_wing/Group3\n"), std::string::npos) << obj;
}

} // namespace
} // namespace corvane::scene
