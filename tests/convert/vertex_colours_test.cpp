// Vertex colours: a mesh block's per-vertex diffuse colours reach the
// scene (linear, alpha kept) and the glTF file as COLOR_0, checked on a
// real damage piece whose block stores them, against its own bytes.
#include "convert/model_conversion.h"
#include "scene/colour.h"
#include "support/glb_readback.h"
#include "support/real_data.h"
#include "utf/utf_file.h"
#include "util/byte_reader.h"

#include <gtest/gtest.h>

#include <set>

namespace corvane::convert {
namespace {

// The colours the file's first mesh block stores, read from its bytes:
// header, mesh records, indices, then the vertices, the colour after the
// position and the normal.
std::set<std::array<float, 4>> StoredColours(const std::string& path)
{
    TUTFFile file;
    EXPECT_TRUE(file.LoadFromFile(path));
    const int32_t node = file.FindNode("VMeshData");
    EXPECT_GE(node, 0);
    const std::span<const uint8_t> block = file.NodeAt(node).Data();
    EXPECT_EQ(ReadLE16(block.data() + 12), 0x152); // position, normal, colour, one texture set
    const size_t meshes = ReadLE16(block.data() + 8), indices = ReadLE16(block.data() + 10);
    const size_t vertices = ReadLE16(block.data() + 14);
    const size_t first = 16 + 12 * meshes + 2 * indices;
    EXPECT_EQ(block.size(), first + 36 * vertices);
    std::set<std::array<float, 4>> colours;
    for (size_t v = 0; v < vertices; ++v) {
        const uint32_t c = ReadLE32(block.data() + first + 36 * v + 24);
        colours.insert(scene::SrgbToLinear(std::array<float, 4>{((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f,
                                                                (c & 0xFF) / 255.0f, (c >> 24) / 255.0f}));
    }
    return colours;
}

TEST(VertexColoursRealData, ReachTheSceneAndTheGltfFile)
{
    REQUIRE_REAL_DATA();
    const std::string path = test::RealFile("bw_dmg_star_wing02.3db").string();
    const std::set<std::array<float, 4>> stored = StoredColours(path);
    ASSERT_GT(stored.size(), 2u);

    ModelSettings settings;
    settings.textures = textures::TextureChoice::None;
    const ModelConversion model = ConvertModel(
        path, settings, [](int, const std::string&) { return std::string(); }, nullptr);
    const scene::Scene& scene = model.levels.at(0).scene;
    std::set<std::array<float, 4>> seen;
    size_t coloured = 0;
    for (const scene::SceneMesh& mesh : scene.meshes) {
        ASSERT_EQ(mesh.colours.size(), mesh.positions.size()) << mesh.name;
        coloured += mesh.colours.size();
        seen.insert(mesh.colours.begin(), mesh.colours.end());
    }
    EXPECT_GT(coloured, 0u);
    EXPECT_EQ(seen, stored);

    const tinygltf::Model back = test::WrittenGlb(scene);
    size_t written = 0;
    for (const tinygltf::Mesh& mesh : back.meshes)
        for (const tinygltf::Primitive& p : mesh.primitives) {
            ASSERT_TRUE(p.attributes.count("COLOR_0")) << mesh.name;
            const tinygltf::Accessor& colours = back.accessors[p.attributes.at("COLOR_0")];
            EXPECT_EQ(colours.type, TINYGLTF_TYPE_VEC4);
            EXPECT_EQ(colours.count, back.accessors[p.attributes.at("POSITION")].count);
            written += colours.count;
        }
    EXPECT_EQ(written, coloured);
}

} // namespace
} // namespace corvane::convert
