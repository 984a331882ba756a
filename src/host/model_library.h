// The host's model library: the 30 operations through which an import
// builds the host's model. Two bindings implement it: the host's own
// msModelLib.dll on Windows, and the in-memory model (memory_model.h) that
// tests, the stand-in library and `corvane import` use.
//
// Handles are opaque: the model handle comes with the import call, every
// other handle from a GetAt operation. An Add operation returns the index of
// the new object; the caller turns it into a handle with the matching GetAt
// at once. No result is ever tested for failure.
#pragma once

#include <cstdint>

namespace corvane::host {

// Opaque handles: each binding gives them its own meaning.
struct Model;
struct Material;
struct Mesh;
struct Vertex;
struct Triangle;

// Argument forms: a colour is four floats (r, g, b, a); a position or a
// normal three (x, y, z); texture coordinates two (u, v); an index triple
// three unsigned 16-bit integers.
class ModelLibrary {
public:
    virtual ~ModelLibrary() = default;

    // model
    virtual void msModel_SetTotalFrames(Model* model, int32_t count) = 0;
    virtual void msModel_SetFrame(Model* model, int32_t frame) = 0;
    virtual int32_t msModel_AddMaterial(Model* model) = 0;
    virtual Material* msModel_GetMaterialAt(Model* model, int32_t index) = 0;
    virtual int32_t msModel_AddMesh(Model* model) = 0;
    virtual Mesh* msModel_GetMeshAt(Model* model, int32_t index) = 0;

    // material
    virtual void msMaterial_SetName(Material* material, const char* name) = 0;
    virtual void msMaterial_SetAmbient(Material* material, const float colour[4]) = 0;
    virtual void msMaterial_SetDiffuse(Material* material, const float colour[4]) = 0;
    virtual void msMaterial_SetSpecular(Material* material, const float colour[4]) = 0;
    virtual void msMaterial_SetEmissive(Material* material, const float colour[4]) = 0;
    virtual void msMaterial_SetShininess(Material* material, float shininess) = 0;
    virtual void msMaterial_SetTransparency(Material* material, float transparency) = 0;
    virtual void msMaterial_SetDiffuseTexture(Material* material, const char* texture) = 0;

    // mesh
    virtual void msMesh_SetName(Mesh* mesh, const char* name) = 0;
    virtual void msMesh_SetMaterialIndex(Mesh* mesh, int32_t index) = 0;
    virtual int32_t msMesh_AddVertex(Mesh* mesh) = 0;
    virtual Vertex* msMesh_GetVertexAt(Mesh* mesh, int32_t index) = 0;
    virtual int32_t msMesh_AddVertexNormal(Mesh* mesh) = 0;
    virtual void msMesh_SetVertexNormalAt(Mesh* mesh, int32_t index, const float normal[3]) = 0;
    virtual int32_t msMesh_AddTriangle(Mesh* mesh) = 0;
    virtual Triangle* msMesh_GetTriangleAt(Mesh* mesh, int32_t index) = 0;

    // vertex
    virtual void msVertex_SetFlags(Vertex* vertex, int32_t flags) = 0;
    virtual void msVertex_SetVertex(Vertex* vertex, const float position[3]) = 0;
    virtual void msVertex_SetTexCoords(Vertex* vertex, const float texCoords[2]) = 0;
    virtual void msVertex_SetBoneIndex(Vertex* vertex, int32_t bone) = 0;

    // triangle
    virtual void msTriangle_SetFlags(Triangle* triangle, int32_t flags) = 0;
    virtual void msTriangle_SetVertexIndices(Triangle* triangle, const uint16_t indices[3]) = 0;
    virtual void msTriangle_SetNormalIndices(Triangle* triangle, const uint16_t indices[3]) = 0;
    virtual void msTriangle_SetSmoothingGroup(Triangle* triangle, int32_t group) = 0;
};

} // namespace corvane::host
