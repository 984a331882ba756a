/*
 * Exercises a model held in memory through the same kind of operations an import calls: add an
 * object, get its index, turn the index into a handle, set values through the handle. The library
 * object takes the model or an object in it by handle on each call. The dump tests then compare
 * the whole state as text and as JSON, and a last test checks that dumped floats lose nothing.
 */
#include "host/memory_model.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace corvane::host {
namespace {

TEST(MemoryModel, NumbersObjectsFromZeroAndKeepsHandlesValid)
{
    MemoryModel model;
    MemoryModelLibrary lib;
    model.materials.emplace_back(); // one the host already held
    EXPECT_EQ(lib.msModel_AddMaterial(model.Handle()), 1);
    EXPECT_EQ(lib.msModel_AddMaterial(model.Handle()), 2);
    const int32_t meshIndex = lib.msModel_AddMesh(model.Handle());
    ASSERT_EQ(meshIndex, 0);
    Mesh* mesh = lib.msModel_GetMeshAt(model.Handle(), meshIndex);
    // Adding returns an index, which has to be exchanged for a handle before the vertex can be
    // set.
    Vertex* first = lib.msMesh_GetVertexAt(mesh, lib.msMesh_AddVertex(mesh));
    // Vertices are numbered from 1 here because vertex 0 exists already, while normals start at 0:
    // each list of a mesh has its own count. The many additions would expose storage that moves
    // its elements as it grows, since the handle in first would then point to freed memory.
    for (int i = 1; i < 5000; ++i) {
        EXPECT_EQ(lib.msMesh_AddVertex(mesh), i);
        EXPECT_EQ(lib.msMesh_AddVertexNormal(mesh), i - 1);
    }
    const float position[3] = {1, 2, 3};
    lib.msVertex_SetVertex(first, position); // still the first vertex after 5,000 more
    EXPECT_EQ(model.meshes[0].vertices[0].position[2], 3.0f);
    EXPECT_EQ(lib.msMesh_AddTriangle(mesh), 0);

    // Outside a list: a null handle, on which every operation does nothing.
    EXPECT_EQ(lib.msModel_GetMaterialAt(model.Handle(), 3), nullptr);
    // The indices tried cover both ends: -1 here, and the first one past the end for three
    // materials (3) and one triangle (1).
    EXPECT_EQ(lib.msModel_GetMeshAt(model.Handle(), -1), nullptr);
    EXPECT_EQ(lib.msMesh_GetTriangleAt(mesh, 1), nullptr);
    lib.msMaterial_SetName(nullptr, "x");
    lib.msVertex_SetVertex(nullptr, position);
    lib.msMesh_SetVertexNormalAt(mesh, 99999, position);
    // Add operations return an index, so -1 stands for failure where the getters return null.
    EXPECT_EQ(lib.msMesh_AddVertex(nullptr), -1);
}

// A small model made through the operations, as the import makes one.
MemoryModel SmallModel()
{
    // The values are picked for the dumps: a quote, a backslash and a byte above 127 need
    // escaping, -0 must keep its sign, and 1e20 needs an exponent. Diffuse, specular and shininess
    // stay unset to show the defaults.
    MemoryModel model;
    MemoryModelLibrary lib;
    lib.msModel_SetTotalFrames(model.Handle(), 30);
    lib.msModel_SetFrame(model.Handle(), 1);
    Material* m = lib.msModel_GetMaterialAt(model.Handle(), lib.msModel_AddMaterial(model.Handle()));
    lib.msMaterial_SetName(m, "Hull \"A\"\xE9");
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f}, emissive[4] = {0, 0, 0, 0};
    lib.msMaterial_SetAmbient(m, ambient);
    lib.msMaterial_SetEmissive(m, emissive);
    lib.msMaterial_SetTransparency(m, 1.0f);
    lib.msMaterial_SetDiffuseTexture(m, "C:\\tex\\hull.TGA");
    lib.msModel_AddMaterial(model.Handle()); // no texture
    Mesh* mesh = lib.msModel_GetMeshAt(model.Handle(), lib.msModel_AddMesh(model.Handle()));
    lib.msMesh_SetName(mesh, "Group4");
    lib.msMesh_SetMaterialIndex(mesh, 1);
    for (int i = 0; i < 3; ++i) {
        Vertex* v = lib.msMesh_GetVertexAt(mesh, lib.msMesh_AddVertex(mesh));
        const float position[3] = {0.1f * i, -0.0f, 1e20f}, uv[2] = {0.5f, 1.0f}, normal[3] = {0, 1, 0};
        lib.msVertex_SetVertex(v, position);
        lib.msVertex_SetTexCoords(v, uv);
        lib.msVertex_SetBoneIndex(v, -1);
        lib.msMesh_SetVertexNormalAt(mesh, lib.msMesh_AddVertexNormal(mesh), normal);
    }
    Triangle* t = lib.msMesh_GetTriangleAt(mesh, lib.msMesh_AddTriangle(mesh));
    // 65535 is the largest 16-bit index and lies far outside the three vertices. The model stores
    // it as given, and the dumps must print it as an unsigned number.
    const uint16_t indices[3] = {0, 2, 65535};
    lib.msTriangle_SetVertexIndices(t, indices);
    lib.msTriangle_SetNormalIndices(t, indices);
    lib.msTriangle_SetSmoothingGroup(t, 1);
    return model;
}

TEST(MemoryModel, TextDump)
{
    EXPECT_EQ(SmallModel().Dump(),
              "frames total 30 current 1\n"
              "material 0 \"Hull \\\"A\\\"\\xE9\"\n"
              "  ambient 0.2 0.2 0.2 1\n"
              "  diffuse 0 0 0 0\n"
              "  specular 0 0 0 0\n"
              "  emissive 0 0 0 0\n"
              "  shininess 0\n"
              "  transparency 1\n"
              "  texture \"C:\\\\tex\\\\hull.TGA\"\n"
              "material 1 \"\"\n"
              "  ambient 0 0 0 0\n"
              "  diffuse 0 0 0 0\n"
              "  specular 0 0 0 0\n"
              "  emissive 0 0 0 0\n"
              "  shininess 0\n"
              "  transparency 0\n"
              "  texture none\n"
              "mesh 0 \"Group4\"\n"
              "  material 1\n"
              "  vertices 3\n"
              "    0 flags 0 position 0 -0 1e+20 uv 0.5 1 bone -1\n"
              "    1 flags 0 position 0.1 -0 1e+20 uv 0.5 1 bone -1\n"
              "    2 flags 0 position 0.2 -0 1e+20 uv 0.5 1 bone -1\n"
              "  normals 3\n"
              "    0 0 1 0\n"
              "    1 0 1 0\n"
              "    2 0 1 0\n"
              "  triangles 1\n"
              "    0 flags 0 vertices 0 2 65535 normals 0 2 65535 smoothing 1\n");
}

TEST(MemoryModel, JsonDump)
{
    MemoryModel model = SmallModel();
    // One vertex and one normal keep the expected text short. The triangle still names 2 and
    // 65535, which the dump writes without looking at the lists. A vertex row holds position, uv,
    // flags and bone, so flags come later than in the text dump.
    model.meshes[0].vertices.resize(1);
    model.meshes[0].normals.resize(1);
    model.meshes[0].vertices[0].position[0] = std::numeric_limits<float>::quiet_NaN();
    model.meshes[0].normals[0][2] = -std::numeric_limits<float>::infinity();
    // One line; floats stay floats ("1.0"); non-finite numbers are null;
    // names are bytes, each a Latin-1 character, escaped to ASCII.
    EXPECT_EQ(model.DumpJson(),
              R"({"frames":{"total":30,"current":1},"materials":[)"
              R"({"name":"Hull \"A\"\u00e9","ambient":[0.2,0.2,0.2,1.0],"diffuse":[0.0,0.0,0.0,0.0],)"
              R"("specular":[0.0,0.0,0.0,0.0],"emissive":[0.0,0.0,0.0,0.0],"shininess":0.0,"transparency":1.0,)"
              R"("texture":"C:\\tex\\hull.TGA"},)"
              R"({"name":"","ambient":[0.0,0.0,0.0,0.0],"diffuse":[0.0,0.0,0.0,0.0],"specular":[0.0,0.0,0.0,0.0],)"
              R"("emissive":[0.0,0.0,0.0,0.0],"shininess":0.0,"transparency":0.0,"texture":null}],)"
              R"("meshes":[{"name":"Group4","material":1,"vertices":[[null,-0.0,1e+20,0.5,1.0,0,-1]],)"
              R"("normals":[[0.0,1.0,null]],"triangles":[[0,2,65535,0,2,65535,0,1]]}]})"
              "\n");
    EXPECT_EQ(MemoryModel().DumpJson(), "{\"frames\":{\"total\":0,\"current\":0},\"materials\":[],\"meshes\":[]}\n");
}

TEST(MemoryModel, DumpedFloatsReadBackToTheSameBits)
{
    // Edges of the float range: the smallest and largest subnormal sizes, the smallest normal, the
    // maximum and its neighbour below. 16777217 has no float of its own and becomes 16777216
    // before it is stored.
    const float values[] = {0.1f,        0.2f,          1.0f / 3.0f, FLT_MIN, FLT_MAX, FLT_TRUE_MIN, -1.17549421e-38f,
                            16777217.0f, 3.4028232e38f, 123456.789f, -0.0f};
    for (const float value : values) {
        MemoryModel model;
        model.materials.emplace_back().shininess = value;
        for (const auto& [dump, label] : {std::pair{model.Dump(), std::string("shininess ")},
                                          std::pair{model.DumpJson(), std::string("\"shininess\":")}}) {
            // Moves past the label to the first character of the number; strtof then stops by
            // itself at the line end or comma.
            const size_t at = dump.find(label) + label.size();
            const float back = std::strtof(dump.c_str() + at, nullptr);
            // Compares bits because == would accept 0 for -0.
            EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << dump.substr(at, 20);
        }
    }
}

} // namespace
} // namespace corvane::host
