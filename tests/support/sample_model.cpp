/*
 * Builds a complete sample in code: a three-part model with two detail levels, and the library
 * with its two materials and textures. AddPart packs shapes into one block per level and returns
 * the reference that finds them again; BuildSampleModel then stores blocks, parts, joints and
 * references in one tree. The pieces are linked by repeated names and by hashes of names, so a
 * name changed in one place must change in its counterpart too. WriteSample puts both results in
 * one folder.
 */
#include "support/sample_model.h"

#include "support/images.h"
#include "support/mesh_fixtures.h"
#include "util/crc.h"

#include <cmath>
#include <filesystem>

namespace corvane::test {
namespace {

struct Shape {
    std::vector<FixtureVertex> vertices;
    std::vector<std::array<uint16_t, 3>> triangles;
};

// The normal points from the origin through the vertex, so the faces around a corner can share it.
// At the origin itself the normal is zero, which avoids a division by zero.
FixtureVertex Vertex(float x, float y, float z, float u, float v)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    const float s = length > 0 ? 1.0f / length : 0.0f;
    return {x, y, z, x * s, y * s, z * s, u, v};
}

// A box of the given half sizes: 8 corners, 12 triangles.
Shape Box(float hx, float hy, float hz)
{
    Shape s;
    // The bits of i choose the signs: corner 5 (binary 101) is (hx, -hy, hz) with u 1 and v 0.
    for (int i = 0; i < 8; ++i)
        s.vertices.push_back(Vertex((i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? hz : -hz, (i & 1) ? 1.0f : 0.0f,
                                    (i & 2) ? 1.0f : 0.0f));
    // Each triangle runs counter-clockwise seen from outside in a right-handed system; swapping
    // two of its corners would turn the face inward.
    s.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return s;
}

// A four-sided pyramid: 5 vertices, 6 triangles.
Shape Pyramid(float h, float r)
{
    Shape s;
    s.vertices = {Vertex(-r, 0, -r, 0, 0), Vertex(r, 0, -r, 1, 0), Vertex(r, 0, r, 1, 1), Vertex(-r, 0, r, 0, 1),
                  Vertex(0, h, 0, 0.5f, 0.5f)};
    s.triangles = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}, {0, 2, 1}, {0, 3, 2}};
    return s;
}

// A flat quad: 4 vertices, 2 triangles.
Shape Quad(float hx, float hz, float y)
{
    Shape s;
    s.vertices = {Vertex(-hx, y, -hz, 0, 0), Vertex(hx, y, -hz, 1, 0), Vertex(hx, y, hz, 1, 1),
                  Vertex(-hx, y, hz, 0, 1)};
    s.triangles = {{0, 2, 1}, {0, 3, 2}};
    return s;
}

// One mesh of a part: a shape drawn with one material.
struct PartMesh {
    Shape shape;
    uint32_t materialId;
};

// Appends the part's meshes to the block and returns the reference to them.
MeshRef AddPart(BlockSpec& block, const std::vector<PartMesh>& meshes, uint32_t blockId)
{
    MeshRef ref;
    ref.blockId = blockId;
    // The starts must be taken before anything is appended. After the level 0 hull (8 + 4
    // vertices, 36 + 6 indices, 2 meshes) the wing starts at vertex 12, index 42 and mesh 2.
    ref.startVertex = static_cast<uint16_t>(block.vertices.size());
    ref.startIndex = static_cast<uint16_t>(block.triangles.size() * 3);
    ref.startMesh = static_cast<uint16_t>(block.meshes.size());
    uint16_t partVertex = 0; // vertices of a part count from the part's own base
    for (const PartMesh& m : meshes) {
        const uint16_t n = static_cast<uint16_t>(m.shape.vertices.size());
        // The end vertex is inclusive: the canopy, after the 8 corners of the hull's box, spans 8
        // to 11.
        block.meshes.push_back({m.materialId, partVertex, static_cast<uint16_t>(partVertex + n - 1),
                                static_cast<uint16_t>(m.shape.triangles.size() * 3)});
        block.vertices.insert(block.vertices.end(), m.shape.vertices.begin(), m.shape.vertices.end());
        // Indices stay as the shape numbers them. The place in the block is the reference's start
        // plus the mesh's start plus the index: for canopy index 2, 0 + 8 + 2 = 10.
        block.triangles.insert(block.triangles.end(), m.shape.triangles.begin(), m.shape.triangles.end());
        partVertex = static_cast<uint16_t>(partVertex + n);
    }
    ref.vertexCount = partVertex;
    ref.indexCount = static_cast<uint16_t>(block.triangles.size() * 3 - ref.startIndex);
    ref.meshCount = static_cast<uint16_t>(meshes.size());
    return ref;
}

} // namespace

Bytes BuildSampleModel()
{
    // Meshes name their material by this hash, so BuildSampleLibrary uses the same names for its
    // folders.
    const uint32_t hull = generate_crc(kSampleHullMaterial);
    const uint32_t glass = generate_crc(kSampleGlassMaterial);
    const char* lodNames[2] = {"corvane_sample_lod0.vms", "corvane_sample_lod1.vms"};
    struct Part {
        const char* folder;     // under Cmpnd
        const char* objectName; // the group's name
        const char* fileName;   // the part's own root folder
    };
    // The object names recur in the constructs below, and each file name serves both as the "File
    // name" entry and as the part's root folder.
    const Part parts[3] = {{"Root", "Root", "corvane_sample_hull.3db"},
                           {"Part_Wing", "Wing", "corvane_sample_wing.3db"},
                           {"Part_Turret", "Turret", "corvane_sample_turret.3db"}};

    // Level 0: the hull with a glass canopy, a box wing and a pyramid turret.
    // Level 1: plain boxes and a flat wing.
    std::vector<PartMesh> lod0[3] = {{{Box(1.0f, 0.5f, 2.0f), hull}, {Quad(0.4f, 0.6f, 0.55f), glass}},
                                     {{Box(1.5f, 0.1f, 0.5f), hull}},
                                     {{Pyramid(0.6f, 0.3f), glass}}};
    std::vector<PartMesh> lod1[3] = {
        {{Box(1.0f, 0.5f, 2.0f), hull}}, {{Quad(1.5f, 0.5f, 0.0f), hull}}, {{Pyramid(0.6f, 0.3f), glass}}};

    BlockSpec blocks[2];
    MeshRef refs[2][3];
    for (int p = 0; p < 3; ++p) {
        // The identifier is the hash of the folder name under which the block is stored in
        // VMeshLibrary.
        refs[0][p] = AddPart(blocks[0], lod0[p], generate_crc(lodNames[0]));
        refs[1][p] = AddPart(blocks[1], lod1[p], generate_crc(lodNames[1]));
    }

    UtfWriter w;
    const int library = w.Folder(0, "VMeshLibrary");
    for (int l = 0; l < 2; ++l)
        w.Data(w.Folder(library, lodNames[l]), "VMeshData", BuildMeshBlock(blocks[l]));

    const int cmpnd = w.Folder(0, "Cmpnd");
    for (int p = 0; p < 3; ++p) {
        const int part = w.Folder(cmpnd, parts[p].folder);
        w.Text(part, "File name", parts[p].fileName);
        w.Text(part, "Object name", parts[p].objectName);
        Bytes index;
        PutU32(index, static_cast<uint32_t>(p));
        w.Data(part, "Index", index);
    }
    const int cons = w.Folder(cmpnd, "Cons");
    w.Data(cons, "Fix", BuildConstruct("Root", "Wing", {2.5f, 0.0f, -1.0f}, 176));
    // The turret turns about its own up axis, a quarter turn each way, as
    // turrets in the game's files do.
    Bytes turret = BuildConstruct("Root", "Turret", {0.0f, 0.75f, 0.5f}, 188);
    // An axis and two angles, 20 bytes, follow the 188 written so far and make a 208-byte record.
    for (float v : {0.0f, 1.0f, 0.0f, -0.785398f, 0.785398f})
        PutF32(turret, v);
    w.Data(cons, "Rev", turret);

    for (int p = 0; p < 3; ++p) {
        const int levels = w.Folder(w.Folder(0, parts[p].fileName), "MultiLevel");
        for (int l = 0; l < 2; ++l) {
            const int level = w.Folder(levels, "Level" + std::to_string(l));
            // References are indexed by level first: the wing's Level1 gets refs[1][1], which
            // starts at vertex 8 of the second block.
            w.Data(w.Folder(level, "VMeshPart"), "VMeshRef", BuildMeshRef(refs[l][p]));
        }
    }
    return w.Build();
}

Bytes BuildSampleLibrary()
{
    UtfWriter w;
    const int materials = w.Folder(0, "material library");
    const int hull = w.Folder(materials, kSampleHullMaterial);
    w.Text(hull, "Type", "DcDt");
    w.Text(hull, "Dt_name", kSampleHullTexture);
    const int glass = w.Folder(materials, kSampleGlassMaterial);
    w.Text(glass, "Type", "DcDt");
    w.Text(glass, "Dt_name", kSampleGlassTexture);

    const int textures = w.Folder(0, "texture library");
    // Each entry holds a whole image file, header included; 16 x 16 pixels make a board of 4 x 4
    // cells.
    w.Data(w.Folder(textures, kSampleHullTexture), "MIPS", BuildDdsDxt1Checker(16, 16, {200, 60, 40}, {230, 230, 220}));
    w.Data(w.Folder(textures, kSampleGlassTexture), "MIP0", BuildTgaChecker(16, 16, {40, 90, 200}, {180, 220, 250}));
    return w.Build();
}

void WriteSample(const std::string& folder)
{
    // Missing parent folders are created too, and a folder that already exists is kept.
    std::filesystem::create_directories(folder);
    WriteFile((std::filesystem::path(folder) / kSampleModelName).string(), BuildSampleModel());
    WriteFile((std::filesystem::path(folder) / kSampleLibraryName).string(), BuildSampleLibrary());
}

} // namespace corvane::test
