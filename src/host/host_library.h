// The host model interface bound to the host's own msModelLib.dll: each
// operation calls the DLL's function of the same name.
#pragma once

#include "host/model_library.h"
#include "host/msModelLib.h"

namespace corvane::win {

// Adds no data members to the interface, so what a call acts on is decided by the handle passed in
// and not by the instance. It neither creates nor frees a model: the caller supplies one through
// HandleOf and must keep it alive while its handles are in use.
class HostModelLibrary final : public host::ModelLibrary {
public:
    // Turns the host's model pointer into the handle the other methods take; the .cpp casts it
    // back to the same address. Only the model needs this, because the handles for materials,
    // meshes, vertices and triangles come from the Get methods below. It is static, so no instance
    // is needed.
    static host::Model* HandleOf(msModel* model) { return reinterpret_cast<host::Model*>(model); }

    void msModel_SetTotalFrames(host::Model* model, int32_t count) override;
    void msModel_SetFrame(host::Model* model, int32_t frame) override;
    int32_t msModel_AddMaterial(host::Model* model) override;
    host::Material* msModel_GetMaterialAt(host::Model* model, int32_t index) override;
    int32_t msModel_AddMesh(host::Model* model) override;
    host::Mesh* msModel_GetMeshAt(host::Model* model, int32_t index) override;

    // The material setters take a handle from msModel_GetMaterialAt, not an index.
    void msMaterial_SetName(host::Material* material, const char* name) override;
    void msMaterial_SetAmbient(host::Material* material, const float colour[4]) override;
    void msMaterial_SetDiffuse(host::Material* material, const float colour[4]) override;
    void msMaterial_SetSpecular(host::Material* material, const float colour[4]) override;
    void msMaterial_SetEmissive(host::Material* material, const float colour[4]) override;
    void msMaterial_SetShininess(host::Material* material, float shininess) override;
    void msMaterial_SetTransparency(host::Material* material, float transparency) override;
    void msMaterial_SetDiffuseTexture(host::Material* material, const char* texture) override;

    void msMesh_SetName(host::Mesh* mesh, const char* name) override;
    void msMesh_SetMaterialIndex(host::Mesh* mesh, int32_t index) override;
    int32_t msMesh_AddVertex(host::Mesh* mesh) override;
    host::Vertex* msMesh_GetVertexAt(host::Mesh* mesh, int32_t index) override;
    int32_t msMesh_AddVertexNormal(host::Mesh* mesh) override;
    void msMesh_SetVertexNormalAt(host::Mesh* mesh, int32_t index, const float normal[3]) override;
    int32_t msMesh_AddTriangle(host::Mesh* mesh) override;
    host::Triangle* msMesh_GetTriangleAt(host::Mesh* mesh, int32_t index) override;

    // The vertex setters take a handle from msMesh_GetVertexAt.
    void msVertex_SetFlags(host::Vertex* vertex, int32_t flags) override;
    void msVertex_SetVertex(host::Vertex* vertex, const float position[3]) override;
    void msVertex_SetTexCoords(host::Vertex* vertex, const float texCoords[2]) override;
    void msVertex_SetBoneIndex(host::Vertex* vertex, int32_t bone) override;

    void msTriangle_SetFlags(host::Triangle* triangle, int32_t flags) override;
    // Vertex and normal indices are set separately, so a corner may pair a vertex with a normal at
    // a different index.
    void msTriangle_SetVertexIndices(host::Triangle* triangle, const uint16_t indices[3]) override;
    void msTriangle_SetNormalIndices(host::Triangle* triangle, const uint16_t indices[3]) override;
    void msTriangle_SetSmoothingGroup(host::Triangle* triangle, int32_t group) override;
};

} // namespace corvane::win
