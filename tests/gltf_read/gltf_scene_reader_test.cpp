// glTF files read into the scene: what the project's own writer writes, and
// what other exporters write (Blender: copy suffixes, several primitives per
// mesh, quantised and sparse accessors), and files that cannot be read.
#include "gltf_read/gltf_scene_reader.h"

#include "export/gltf_writer.h"
#include "util/errors.h"
#include "support/scene_fixtures.h"

#include <tiny_gltf.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace corvane::gltf_read {
namespace {

// The span borrows the string's storage and copies nothing. A temporary such as Quantised's result
// lives until the end of the full expression, which covers the whole ReadGltfBytes call; a span
// stored in a variable would need a string that outlives it.
std::span<const uint8_t> Bytes(const std::string& s)
{
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Two nodes, one mesh and one material, with extras of three value types (string, bool, float
// list), so a round trip shows whether each type survives. Each call builds a new scene, which
// lets the tests use a second one as the expected value.
scene::Scene Sample()
{
    scene::Scene s;
    s.name = "ship";
    s.materials.push_back({});
    s.materials[0].name = "hull";
    // The explicit std::string matters: under older std::variant conversion rules a bare literal
    // could choose the bool alternative.
    s.materials[0].extras["game_type"] = std::string("DcDt");
    scene::SceneNode root;
    root.name = "Root";
    root.meshes = {0};
    root.extras["compound"] = true;
    s.nodes.push_back(root);
    scene::SceneNode door;
    door.name = "door";
    door.parent = 0;
    door.transform = scene::Transform::Translation(1, 2, 3);
    door.extras["joint"] = std::string("Rev");
    door.extras["joint_axis"] = std::vector<float>{0, 0, 1};
    s.nodes.push_back(door);
    s.meshes.push_back(test::UnitTriangle());
    return s;
}

TEST(GltfSceneReader, ReadsWhatTheWriterWrites)
{
    const auto files = exporter::GltfToMemory(Sample(), true, "ship.glb", nullptr);
    // The bytes belong to the named files, not to a temporary, so they are there for as long as
    // the test runs.
    const ReadScene read = ReadGltfBytes(Bytes(files.front().second), "ship.glb");
    const scene::Scene& s = read.scene;
    EXPECT_EQ(s.name, "ship");
    ASSERT_EQ(s.nodes.size(), 2u);
    EXPECT_EQ(s.nodes[1].name, "door");
    EXPECT_EQ(s.nodes[1].parent, 0);
    // Row 1, column 3 is the y part of the translation, the 2 of (1, 2, 3); a transposed matrix
    // would have its translation in row 3 instead.
    EXPECT_EQ(s.nodes[1].transform.at(1, 3), 2.0f);
    EXPECT_EQ(std::get<std::string>(s.nodes[1].extras.at("joint")), "Rev");
    EXPECT_EQ(std::get<std::vector<float>>(s.nodes[1].extras.at("joint_axis")), (std::vector<float>{0, 0, 1}));
    EXPECT_TRUE(std::get<bool>(s.nodes[0].extras.at("compound")));
    ASSERT_EQ(s.meshes.size(), 1u);
    // Compared without a tolerance: the writer and reader together must give back the same float
    // values.
    EXPECT_EQ(s.meshes[0].positions, Sample().meshes[0].positions);
    EXPECT_EQ(s.meshes[0].uvs, Sample().meshes[0].uvs);
    EXPECT_EQ(s.meshes[0].triangles, Sample().meshes[0].triangles);
    ASSERT_EQ(s.materials.size(), 1u);
    EXPECT_EQ(std::get<std::string>(s.materials[0].extras.at("game_type")), "DcDt");
}

// The rest pose the writer puts first is no script of the model: reading
// gives back the scene's own animations, a script named like it too.
TEST(GltfSceneReader, LeavesOutTheRestPoseTheWriterAdds)
{
    scene::Scene ship = Sample();
    for (const char* name : {"Sc_open", "Rest pose"}) {
        scene::SceneAnimation a;
        a.name = name;
        // Channel of node 1, the door, with two keys: no rotation at 0 and a half turn about z at
        // 1. Both animations move the same node in the same way, so only the name tells them
        // apart.
        a.channels.push_back({1, scene::NodeChannel::Path::Rotation, {0.0f, 1.0f}, {{0, 0, 0, 1}, {0, 0, 1, 0}}});
        ship.animations.push_back(a);
    }
    const auto files = exporter::GltfToMemory(ship, true, "ship.glb", nullptr);
    const ReadScene read = ReadGltfBytes(Bytes(files.front().second), "ship.glb");
    std::vector<std::string> names;
    for (const scene::SceneAnimation& a : read.scene.animations)
        names.push_back(a.name);
    // Both names must come back, in order. A reader that dropped animations by the name \"Rest
    // pose\" alone would lose the scene's own one.
    EXPECT_EQ(names, (std::vector<std::string>{"Sc_open", "Rest pose"}));
}

// A glb of one node whose mesh has two primitives: triangles with
// positions as floats and texture coordinates as normalised unsigned
// shorts (as quantising exporters write them), the second with a sparse
// position accessor over a base of zeros; and lines.
std::string Quantised(int secondMode)
{
    tinygltf::Model m;
    m.asset.version = "2.0";
    tinygltf::Buffer buffer;
    // Appends the bytes, pads with zeros to a multiple of four and returns the index of a new
    // view. The padding keeps the next view aligned for floats, while byteLength keeps the
    // unpadded size: the 6 bytes of indices start at 48, and the next view starts at 56.
    auto put = [&](const void* p, size_t n) {
        const size_t at = buffer.data.size();
        buffer.data.insert(buffer.data.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        while (buffer.data.size() % 4)
            buffer.data.push_back(0);
        tinygltf::BufferView v;
        v.buffer = 0;
        v.byteOffset = at;
        v.byteLength = n;
        m.bufferViews.push_back(v);
        return static_cast<int>(m.bufferViews.size() - 1);
    };
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const uint16_t uvs[] = {0, 0, 65535, 0, 0, 32768};
    const uint16_t indices[] = {0, 1, 2};
    const uint8_t sparseIndex[] = {2};
    const float sparseValue[] = {5, 6, 7};
    // Returns an index and not a reference, since a later push_back may move the accessors.
    // Callers reach them again through m.accessors.
    auto accessor = [&](int view, int component, int type, size_t count, bool normalized) {
        tinygltf::Accessor a;
        a.bufferView = view;
        a.componentType = component;
        a.type = type;
        a.count = count;
        a.normalized = normalized;
        m.accessors.push_back(a);
        return static_cast<int>(m.accessors.size() - 1);
    };
    const int pos = accessor(put(positions, sizeof positions), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, 3, false);
    m.accessors[pos].minValues = {0, 0, 0};
    m.accessors[pos].maxValues = {1, 1, 0};
    const int uv = accessor(put(uvs, sizeof uvs), TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC2, 3, true);
    const int idx = accessor(put(indices, sizeof indices), TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, 3, false);
    // View -1 means no base data, which glTF defines as all zeros. The sparse part then replaces
    // element 2 alone, giving (0,0,0), (0,0,0), (5,6,7); the bounds describe the values after that
    // replacement.
    const int sparse = accessor(-1, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, 3, false);
    m.accessors[sparse].minValues = {0, 0, 0};
    m.accessors[sparse].maxValues = {5, 6, 7};
    m.accessors[sparse].sparse.isSparse = true;
    m.accessors[sparse].sparse.count = 1;
    m.accessors[sparse].sparse.indices.bufferView = put(sparseIndex, 1);
    m.accessors[sparse].sparse.indices.byteOffset = 0;
    m.accessors[sparse].sparse.values.byteOffset = 0;
    m.accessors[sparse].sparse.indices.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    m.accessors[sparse].sparse.values.bufferView = put(sparseValue, sizeof sparseValue);
    // The buffer is copied here, so this must follow the last call of put; bytes added later would
    // be missing from the model.
    m.buffers.push_back(buffer);
    tinygltf::Mesh mesh;
    tinygltf::Primitive first;
    first.attributes = {{"POSITION", pos}, {"TEXCOORD_0", uv}};
    first.indices = idx;
    first.mode = TINYGLTF_MODE_TRIANGLES;
    tinygltf::Primitive second;
    // No indices are set, so the reader has to take the three vertices in order, whatever the
    // mode.
    second.attributes = {{"POSITION", sparse}};
    second.mode = secondMode;
    mesh.primitives = {first, second};
    m.meshes.push_back(mesh);
    tinygltf::Node node;
    node.name = "hull.001";
    node.mesh = 0;
    node.translation = {0, 0, 4};
    m.nodes.push_back(node);
    tinygltf::Scene scene;
    scene.nodes = {0};
    m.scenes.push_back(scene);
    m.defaultScene = 0;
    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    // The last two arguments ask for no pretty printing and for the binary form, the glb that the
    // tests name q.glb.
    writer.WriteGltfSceneToStream(&m, out, false, true);
    return out.str();
}

TEST(GltfSceneReader, ReadsQuantisedSparseAndSeveralPrimitives)
{
    const ReadScene read = ReadGltfBytes(Bytes(Quantised(TINYGLTF_MODE_TRIANGLES)), "q.glb");
    const scene::Scene& s = read.scene;
    EXPECT_EQ(s.name, "q"); // a mesh at the top: named after the file
    ASSERT_EQ(s.nodes.size(), 1u);
    EXPECT_EQ(s.nodes[0].name, "hull.001");
    EXPECT_EQ(s.nodes[0].transform.at(2, 3), 4.0f);
    ASSERT_EQ(s.nodes[0].meshes.size(), 2u);
    // 65535 normalises to exactly 1, but 32768 / 65535 is about 0.500008, hence the tolerance on
    // the next line.
    EXPECT_EQ(s.meshes[0].uvs[1][0], 1.0f);
    EXPECT_NEAR(s.meshes[0].uvs[2][1], 0.5f, 1e-4);
    EXPECT_EQ(s.meshes[1].positions[2], (std::array<float, 3>{5, 6, 7}));
    EXPECT_EQ(s.meshes[1].positions[0], (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(s.meshes[1].triangles.size(), 1u); // no indices: the vertices in order

    const ReadScene lines = ReadGltfBytes(Bytes(Quantised(TINYGLTF_MODE_LINE)), "q.glb");
    // Three vertices make one line from the first two; the third has no partner and adds no second
    // line.
    EXPECT_EQ(lines.scene.meshes[1].lines.size(), 1u);
}

TEST(GltfSceneReader, RefusesWhatItCannotRead)
{
    // Each expected text is only a part of the message. In the mode cases the first primitive is
    // readable and the second, numbered 1 from zero, is not, so one unreadable primitive is enough
    // to refuse the file.
    const struct {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"not a scene at all", "q.glb: not a glTF scene"},
        {Quantised(TINYGLTF_MODE_POINTS), "node 'hull.001', primitive 1: primitives of mode 0 cannot be built"},
        {Quantised(TINYGLTF_MODE_TRIANGLE_STRIP), "primitives of mode 5"},
    };
    for (const auto& c : cases) {
        try {
            ReadGltfBytes(Bytes(c.bytes), "q.glb");
            ADD_FAILURE() << "read " << c.expected;
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace corvane::gltf_read
