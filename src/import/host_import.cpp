/*
 * Copies a computed level into the host model through the library's index-based calls: each item
 * is added, fetched by the index the add returned, then filled. Materials go first because meshes
 * refer to them by index, and a mesh is created before its vertices and triangles. The level's own
 * error is thrown only after all it holds has been written.
 */
#include "import/host_import.h"

namespace corvane {
namespace {

// The materials; returns the host index of the first.
int32_t WriteMaterials(const ImportedLevel& level, host::ModelLibrary& lib, host::Model* model)
{
    int32_t base = 0;
    for (const ImportedMaterial& m : level.Materials()) {
        const int32_t index = lib.msModel_AddMaterial(model);
        // The level numbers its materials from 0 and the host by its own indices, so the first
        // index is kept as the offset: with base 4, level material 2 becomes host material 6.
        if (&m == &level.Materials().front())
            base = index;
        host::Material* material = lib.msModel_GetMaterialAt(model, index);
        lib.msMaterial_SetName(material, m.name.c_str());
        lib.msMaterial_SetAmbient(material, m.ambient.data());
        lib.msMaterial_SetDiffuse(material, m.diffuse.data());
        lib.msMaterial_SetSpecular(material, m.specular.data());
        lib.msMaterial_SetEmissive(material, m.emissive.data());
        lib.msMaterial_SetShininess(material, m.shininess);
        lib.msMaterial_SetTransparency(material, m.transparency);
        if (m.texture)
            lib.msMaterial_SetDiffuseTexture(material, m.texture->c_str());
    }
    return base;
}

void WriteMesh(const ImportedLevel& level, const ImportedGroup& group, const ImportedMesh& m, host::ModelLibrary& lib,
               host::Mesh* mesh)
{
    for (int64_t k = 0; k < m.vertexCount; ++k) {
        host::Vertex* vertex = lib.msMesh_GetVertexAt(mesh, lib.msMesh_AddVertex(mesh));
        // One normal goes in per vertex, in the same order, so that a triangle's corner numbers
        // can serve as its normal indices too.
        const int32_t normal = lib.msMesh_AddVertexNormal(mesh);
        lib.msVertex_SetFlags(vertex, 0);
        lib.msVertex_SetVertex(vertex, level.Position(group, m, k).data());
        lib.msVertex_SetTexCoords(vertex, level.TexCoords(m, k).data());
        lib.msVertex_SetBoneIndex(vertex, -1);
        lib.msMesh_SetVertexNormalAt(mesh, normal, level.Normal(m, k).data());
    }
    for (int64_t t = 0; t < m.triangleCount; ++t) {
        const std::optional<std::array<uint16_t, 3>> corners = level.Triangle(m, t);
        // A triangle with a corner outside the mesh is left out before a host triangle is added,
        // so no empty one remains.
        if (!corners)
            continue;
        host::Triangle* triangle = lib.msMesh_GetTriangleAt(mesh, lib.msMesh_AddTriangle(mesh));
        lib.msTriangle_SetFlags(triangle, 0);
        lib.msTriangle_SetVertexIndices(triangle, corners->data());
        lib.msTriangle_SetNormalIndices(triangle, corners->data());
        lib.msTriangle_SetSmoothingGroup(triangle, 1);
    }
}

} // namespace

ImportReport WriteToHost(const ImportedLevel& level, host::ModelLibrary& lib, host::Model* model)
{
    lib.msModel_SetTotalFrames(model, 30);
    lib.msModel_SetFrame(model, 1);
    const int32_t base = WriteMaterials(level, lib, model);

    ImportReport report;
    report.TextureProblems = level.TextureProblems();
    for (const ImportedGroup& group : level.Groups()) {
        GroupMeshes& range = report.Groups.emplace_back(GroupMeshes{group.name, 0, 0});
        for (size_t j = group.firstMesh; j < group.firstMesh + group.meshCount; ++j) {
            const ImportedMesh& m = level.Meshes()[j];
            const int32_t index = lib.msModel_AddMesh(model);
            // The count is tested before it goes up, so only the group's first mesh sets the
            // start; a group without meshes keeps 0 and 0.
            if (range.meshCount++ == 0)
                range.firstMesh = index;
            host::Mesh* mesh = lib.msModel_GetMeshAt(model, index);
            lib.msMesh_SetName(mesh, m.name.c_str());
            lib.msMesh_SetMaterialIndex(mesh, base + m.material);
            WriteMesh(level, group, m, lib, mesh);
        }
    }
    // Thrown last, so the host model keeps the partial import; the caller then gets the exception
    // instead of the report.
    level.ThrowIfFailed();
    return report;
}

ImportReport BuildHostModel(const ImportSession& session, const ImportOptions& options, host::ModelLibrary& library,
                            host::Model* model, const ImportServices& services)
{
    return WriteToHost(ImportLevel(session, options, services), library, model);
}

} // namespace corvane
