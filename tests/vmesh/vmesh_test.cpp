/*
 * Feeds built mesh blocks through TVMesh::LoadFromStream and checks the lists it fills: meshes,
 * triangles, vertices and materials. Intact blocks are varied by vertex format and counts, while
 * damaged ones either come back as false for a wrong header or raise EReadError when they end
 * early. Further tests skip the loader and add records by hand to check mesh positions and the
 * material and group lookups.
 */
#include "support/mesh_fixtures.h"
#include "util/errors.h"
#include "vmesh/vertex_format.h"
#include "vmesh/vmesh.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::BlockSpec;
using test::BuildMeshBlock;
using test::Bytes;

// The stream views the block's bytes, so the block has to outlive the load. A short block leaves
// here as an exception, not as false.
bool Load(TVMesh& mesh, const Bytes& block)
{
    TBufferStream stream(block.data(), static_cast<int64_t>(block.size()));
    return mesh.LoadFromStream(stream, false);
}

// Four vertices form two triangles sharing the edge 0-2. Vertex i gets position (i, i + 0.5, -i)
// and texture coordinates (0.25i, 1 - 0.25i), so a field read from the wrong offset or the wrong
// vertex shows up as a wrong number.
BlockSpec TwoTriangleBlock(uint16_t format)
{
    BlockSpec spec;
    spec.vertexFormat = format;
    spec.meshes = {{0xABCD0001, 0, 3, 6}};
    spec.triangles = {{0, 1, 2}, {0, 2, 3}};
    for (int i = 0; i < 4; ++i)
        spec.vertices.push_back({float(i), float(i) + 0.5f, -float(i), 0.0f, 1.0f, 0.0f, 0.25f * i, 1.0f - 0.25f * i});
    return spec;
}

TEST(VMesh, ParsesMeshesTrianglesVerticesAndMaterials)
{
    BlockSpec spec = TwoTriangleBlock(0x112);
    // Three meshes name two identifiers, so the repeated one must yield a single material. The
    // last mesh has no indices and is still counted.
    spec.meshes = {{0xFFFFFFFF, 0, 1, 3}, {5, 2, 3, 3}, {0xFFFFFFFF, 0, 3, 0}};
    TVMesh mesh;
    ASSERT_TRUE(Load(mesh, BuildMeshBlock(spec)));
    EXPECT_EQ(mesh.Meshes.Count(), 3);
    EXPECT_EQ(mesh.Triangles.Count(), 2);
    EXPECT_EQ(mesh.Vertices.Count(), 4);
    EXPECT_EQ(mesh.Groups.Count(), 0);
    // Materials in unsigned order: top-bit identifiers sort last.
    ASSERT_EQ(mesh.Materials.Count(), 2);
    EXPECT_EQ(mesh.Materials.Items(0).Id, 5u);
    EXPECT_EQ(mesh.Materials.Items(0).Name, "00000005");
    EXPECT_EQ(mesh.Materials.Items(1).Name, "FFFFFFFF");
    EXPECT_EQ(mesh.Materials.Items(1).NodeIndex, -1);
    EXPECT_FALSE(mesh.Materials.Items(1).Found);
    EXPECT_EQ(mesh.Triangles.Items(1).Index3, 3);
    EXPECT_EQ(mesh.Vertices.Items(2).Y, 2.5f);
    EXPECT_EQ(mesh.Vertices.Items(3).V, 0.25f);
    EXPECT_TRUE(mesh.HasGeometry());
}

TEST(VMesh, VertexFormatsReadByTheirBits)
{
    const struct {
        uint16_t format;
        uint32_t size;
        bool normal, uv;
        bool colour = false; // a diffuse colour per vertex
    } cases[] = {
        {0x112, 32, true, true},        {0x212, 40, true, true},        {0x102, 20, false, true},
        {0x012, 24, true, false},       {0x142, 24, false, true, true}, {0x152, 36, true, true, true},
        {0x252, 44, true, true, true},  {0x002, 12, false, false},      {0x1C2, 28, false, true, true},
        {0x104, 32, true, true}, {0x000, 32, true, true}, // other position kinds: 32 bytes, X..V
    };
    // Sizes add up from the parts present: 0x112 is 12 bytes of position, 12 of normal and 8 of
    // texture coordinates, 32 in all; 0x252 is 12 + 12 + 4 for the colour + 2 * 8 = 44.
    for (const auto& c : cases) {
        EXPECT_EQ(LayoutOfVertexFormat(c.format).size, c.size) << std::hex << c.format;
        TVMesh mesh;
        const BlockSpec spec = TwoTriangleBlock(c.format);
        const Bytes block = BuildMeshBlock(spec);
        // Header 16, one mesh record 12, two triangles of three 16-bit indices 12, then four
        // vertices: 168 bytes for 0x112.
        ASSERT_EQ(block.size(), 16 + 12 + 12 + 4 * c.size) << std::hex << c.format;
        ASSERT_TRUE(Load(mesh, block)) << std::hex << c.format;
        const TVertex& v = mesh.Vertices.Items(3);
        EXPECT_EQ(v.X, 3.0f);
        EXPECT_EQ(v.Z, -3.0f);
        EXPECT_EQ(v.NormalY, c.normal ? 1.0f : 0.0f) << std::hex << c.format;
        EXPECT_EQ(v.U, c.uv ? 0.75f : 0.0f) << std::hex << c.format;
        EXPECT_EQ(v.V, c.uv ? 0.25f : 0.0f) << std::hex << c.format;
        // The colour list holds one entry per vertex or is empty; a format without colours must
        // not leave filler entries.
        EXPECT_EQ(mesh.VertexColours, c.colour ? std::vector<uint32_t>(4, 0xFF8040C0) : std::vector<uint32_t>{})
            << std::hex << c.format;
    }
}

TEST(VMesh, EmptyBlockAndLeftoverIndices)
{
    BlockSpec empty;
    empty.vertexFormat = 0x112;
    TVMesh mesh;
    const Bytes bytes = BuildMeshBlock(empty);
    EXPECT_EQ(bytes.size(), 16u);
    ASSERT_TRUE(Load(mesh, bytes));
    EXPECT_FALSE(mesh.HasGeometry());

    // IndexCount 7: two triangles are read, the seventh index is not, and
    // the vertices start right after the last whole triangle.
    BlockSpec spec = TwoTriangleBlock(0x112);
    spec.indexCount = 7;
    ASSERT_TRUE(Load(mesh, BuildMeshBlock(spec)));
    EXPECT_EQ(mesh.Triangles.Count(), 2);
    EXPECT_EQ(mesh.Vertices.Items(1).X, 1.0f);

    // Vertices and triangles but no meshes: no geometry.
    spec.meshes.clear();
    // The mesh object still held a mesh from the load before, so this also shows that an accepted
    // load replaces the earlier meshes.
    ASSERT_TRUE(Load(mesh, BuildMeshBlock(spec)));
    EXPECT_FALSE(mesh.HasGeometry());
}

TEST(VMesh, RejectedHeaderChangesNothing)
{
    TVMesh mesh;
    ASSERT_TRUE(Load(mesh, BuildMeshBlock(TwoTriangleBlock(0x112))));
    // Loading leaves Groups empty, so one is added by hand to show that a rejected block does not
    // clear it.
    mesh.Groups.Add("Root", 0, 1, 0, 0, 0, 0, 0, 0, 0);
    // One field is wrong at a time: block kinds 2 and 0 with primitive kind 4, then primitive kind
    // 5 with block kind 1. The loader has to check both before it touches its lists.
    for (auto [kind, primitive] : {std::pair<uint32_t, uint32_t>{2, 4}, {0, 4}, {1, 5}}) {
        BlockSpec spec = TwoTriangleBlock(0x112);
        spec.blockKind = kind;
        spec.primitiveKind = primitive;
        EXPECT_FALSE(Load(mesh, BuildMeshBlock(spec)));
        EXPECT_EQ(mesh.Meshes.Count(), 1);
        EXPECT_EQ(mesh.Groups.Count(), 1);
        EXPECT_EQ(mesh.Materials.Count(), 1);
    }
}

TEST(VMesh, ShortBlockKeepsWhatWasReadInFull)
{
    BlockSpec spec = TwoTriangleBlock(0x112);
    spec.meshes = {{1, 0, 1, 3}, {2, 2, 3, 3}};
    const Bytes block = BuildMeshBlock(spec);
    // Cut inside the second mesh record, then inside the last vertex.
    const struct {
        // The full block is 16 + 24 + 12 + 4 * 32 = 180 bytes. A cut at 33 leaves one whole mesh
        // record and its material, a cut at 179 spoils just the fourth vertex, and a cut at 10
        // falls inside the header.
        size_t length;
        int meshes, materials, triangles, vertices;
    } cases[] = {{16 + 12 + 5, 1, 1, 0, 0}, {block.size() - 1, 2, 2, 2, 3}, {10, 0, 0, 0, 0}};
    for (const auto& c : cases) {
        TVMesh mesh;
        const Bytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(c.length));
        try {
            Load(mesh, cut);
            FAIL() << c.length;
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), "Stream read error");
        }
        EXPECT_EQ(mesh.Meshes.Count(), c.meshes) << c.length;
        EXPECT_EQ(mesh.Materials.Count(), c.materials) << c.length;
        EXPECT_EQ(mesh.Triangles.Count(), c.triangles) << c.length;
        EXPECT_EQ(mesh.Vertices.Count(), c.vertices) << c.length;
    }
}

TEST(VMesh, EveryPrefixOfABlockIsSafe)
{
    // With 36 bytes per vertex the block is 184 bytes long, so lengths 0 to 183 are tried. The
    // full length is left out because it loads without an error.
    const Bytes block = BuildMeshBlock(TwoTriangleBlock(0x152));
    for (size_t n = 0; n < block.size(); ++n) {
        TVMesh mesh;
        const Bytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(Load(mesh, cut), EReadError) << n;
    }
}

TEST(VMesh, MeshPositions)
{
    TVMesh mesh;
    // Rows are start vertex, end vertex (inclusive) and index count. Positions come from the sizes
    // of the meshes before, not from the start vertex: the third mesh starts at 0 in its own
    // record but at 100 + 50 = 150 here. Triangles add up as index count / 3: 10, 4, 3, 0.
    const int32_t ranges[][3] = {{0, 99, 30}, {100, 149, 12}, {0, 49, 9}, {50, 79, 0}};
    for (const auto& r : ranges)
        mesh.Meshes.Add(1, r[0], r[1], r[2]);
    const int64_t first[] = {0, 100, 150, 200}, last[] = {99, 149, 199, 229};
    const int64_t firstTriangle[] = {0, 10, 14, 17}, lastTriangle[] = {9, 13, 16, 16};
    for (int i = 0; i < 4; ++i) {
        const TMesh& m = mesh.Meshes.Items(i);
        EXPECT_EQ(m.FirstVertex(), first[i]) << i;
        EXPECT_EQ(m.LastVertex(), last[i]) << i;
        EXPECT_EQ(m.FirstTriangle(), firstTriangle[i]) << i;
        EXPECT_EQ(m.LastTriangle(), lastTriangle[i]) << i; // an empty run ends before it starts
    }
    // An end before the start gives 5 - 10 + 1 = -4 vertices, a negative count that callers must
    // expect.
    mesh.Meshes.Add(1, 10, 5, 0);
    EXPECT_EQ(mesh.Meshes.Items(4).VertexCount(), -4);
    EXPECT_LT(mesh.Meshes.Items(4).LastVertex(), mesh.Meshes.Items(4).FirstVertex());
}

TEST(VMesh, VertexBasesDoNotOverflowOnHostileBlocks)
{
    TVMesh mesh;
    for (int i = 0; i < 65535; ++i)
        mesh.Meshes.Add(1, 0, 65535, 65535);
    // The product is 4294836224, beyond a signed 32-bit integer, so the running sum must be
    // 64-bit. The int64_t operand keeps the expected value from overflowing too.
    EXPECT_EQ(mesh.Meshes.Items(65534).FirstVertex(), int64_t{65534} * 65536);
    EXPECT_EQ(mesh.Meshes.Items(65534).FirstTriangle(), int64_t{65534} * 21845);
}

TEST(Materials, FindByIdAndFoundCount)
{
    TMaterials m;
    EXPECT_EQ(m.FindById(0), -1);
    m.Add(7, "a", "", "", -1, false);
    EXPECT_EQ(m.FindById(7), 0);
    EXPECT_EQ(m.FindById(8), -1);
    // Identifiers arrive out of order and Add sorts them in, so an index from FindById goes stale
    // after a later Add: identifier 7 moves from 0 to 2.
    for (uint32_t id : {0x80000000u, 3u, 0xFFFFFFFFu, 0u, 10u})
        m.Add(id, MaterialIdName(id), "", "", -1, id == 3);
    const uint32_t sorted[] = {0, 3, 7, 10, 0x80000000u, 0xFFFFFFFFu};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m.Items(i).Id, sorted[i]);
        EXPECT_EQ(m.FindById(sorted[i]), i);
    }
    EXPECT_EQ(m.FindById(4), -1);
    EXPECT_EQ(m.Items(0).Name, "00000000");
    EXPECT_EQ(m.FoundCount(), 1);
    EXPECT_THROW(m.Items(6), EListError);
}

TEST(Groups, FindByNameIsCaseSensitive)
{
    TMeshGroups g;
    g.Add("Root", 0, 1, 0, 0, 0, 0, 1, 2, 3);
    g.Add("Wing", 1, 1, 0, 0, 0, 0, 0, 0, 0);
    // A repeated name is accepted, and the lookup returns the first group that has it.
    g.Add("Root", 2, 1, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(g.FindByName("Root"), 0);
    EXPECT_EQ(g.FindByName("root"), -1);
    EXPECT_EQ(g.FindByName("Wing"), 1);
    EXPECT_EQ(g.Items(0).OffsetZ, 3.0f);
}

} // namespace
} // namespace corvane
