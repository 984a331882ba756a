// A host model held in memory, built through the same 30 operations as the
// host's own model library: the stand-in that tests, the stand-in
// msModelLib.dll and `corvane import` use in place of the host.
//
// It behaves as a host does: materials and meshes get consecutive indices
// from 0, a mesh numbers its vertices, normals and triangles from 0, and
// every handle stays valid for the life of the model. A GetAt outside the
// list gives a null handle, and every operation on a null handle does
// nothing.
#pragma once

#include "host/model_library.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace corvane::host {

struct MemoryMaterial {
    std::string name;
    std::array<float, 4> ambient{}, diffuse{}, specular{}, emissive{};
    float shininess = 0.0f;
    float transparency = 0.0f;
    std::optional<std::string> diffuseTexture; // none until set
};

struct MemoryVertex {
    int32_t flags = 0;
    std::array<float, 3> position{};
    std::array<float, 2> texCoords{};
    int32_t bone = -1;
};

struct MemoryTriangle {
    int32_t flags = 0;
    std::array<uint16_t, 3> vertices{};
    std::array<uint16_t, 3> normals{};
    int32_t smoothingGroup = 0;
};

struct MemoryMesh {
    std::string name;
    int32_t materialIndex = -1;
    // Deques: their elements never move as they grow, so handles stay valid.
    std::deque<MemoryVertex> vertices;
    std::deque<std::array<float, 3>> normals;
    std::deque<MemoryTriangle> triangles;
};

class MemoryModel {
public:
    int32_t totalFrames = 0;
    int32_t frame = 0;
    std::deque<MemoryMaterial> materials;
    std::deque<MemoryMesh> meshes;

    // The handle to pass to an import; it stays valid while the model lives.
    Model* Handle() { return reinterpret_cast<Model*>(this); }

    // What the model holds, as readable text: the frames, then each material
    // (name, the four colours, shininess, transparency, diffuse texture or
    // none), then each mesh (name, material index, its vertices, normals and
    // triangles). Floats are written so that they read back to the same value.
    std::string Dump() const;

    // The same content as one JSON object:
    // {"frames": {"total", "current"}, "materials": [{"name", "ambient",
    // "diffuse", "specular", "emissive", "shininess", "transparency",
    // "texture": text or null}], "meshes": [{"name", "material", "vertices":
    // [[x, y, z, u, v, flags, bone]], "normals": [[x, y, z]], "triangles":
    // [[v1, v2, v3, n1, n2, n3, flags, smoothing]]}]}, on one line, written
    // by the project's JSON rules (util/json.h: non-finite numbers as null).
    std::string DumpJson() const;
};

// The 30 operations on MemoryModel objects. It holds no state of its own, so
// one instance serves any number of models.
class MemoryModelLibrary final : public ModelLibrary {
public:
    void msModel_SetTotalFrames(Model* model, int32_t count) override;
    void msModel_SetFrame(Model* model, int32_t frame) override;
    int32_t msModel_AddMaterial(Model* model) override;
    Material* msModel_GetMaterialAt(Model* model, int32_t index) override;
    int32_t msModel_AddMesh(Model* model) override;
    Mesh* msModel_GetMeshAt(Model* model, int32_t index) override;

    void msMaterial_SetName(Material* material, const char* name) override;
    void msMaterial_SetAmbient(Material* material, const float colour[4]) override;
    void msMaterial_SetDiffuse(Material* material, const float colour[4]) override;
    void msMaterial_SetSpecular(Material* material, const float colour[4]) override;
    void msMaterial_SetEmissive(Material* material, const float colour[4]) override;
    void msMaterial_SetShininess(Material* material, float shininess) override;
    void msMaterial_SetTransparency(Material* material, float transparency) override;
    void msMaterial_SetDiffuseTexture(Material* material, const char* texture) override;

    void msMesh_SetName(Mesh* mesh, const char* name) override;
    void msMesh_SetMaterialIndex(Mesh* mesh, int32_t index) override;
    int32_t msMesh_AddVertex(Mesh* mesh) override;
    Vertex* msMesh_GetVertexAt(Mesh* mesh, int32_t index) override;
    int32_t msMesh_AddVertexNormal(Mesh* mesh) override;
    void msMesh_SetVertexNormalAt(Mesh* mesh, int32_t index, const float normal[3]) override;
    int32_t msMesh_AddTriangle(Mesh* mesh) override;
    Triangle* msMesh_GetTriangleAt(Mesh* mesh, int32_t index) override;

    void msVertex_SetFlags(Vertex* vertex, int32_t flags) override;
    void msVertex_SetVertex(Vertex* vertex, const float position[3]) override;
    void msVertex_SetTexCoords(Vertex* vertex, const float texCoords[2]) override;
    void msVertex_SetBoneIndex(Vertex* vertex, int32_t bone) override;

    void msTriangle_SetFlags(Triangle* triangle, int32_t flags) override;
    void msTriangle_SetVertexIndices(Triangle* triangle, const uint16_t indices[3]) override;
    void msTriangle_SetNormalIndices(Triangle* triangle, const uint16_t indices[3]) override;
    void msTriangle_SetSmoothingGroup(Triangle* triangle, int32_t group) override;
};

// The operations called once per vertex and triangle are defined here, so
// that code calling them on a MemoryModelLibrary& compiles them in place.
namespace memory_detail {

inline MemoryModel* Of(Model* h)
{
    return reinterpret_cast<MemoryModel*>(h);
}
inline MemoryMaterial* Of(Material* h)
{
    return reinterpret_cast<MemoryMaterial*>(h);
}
inline MemoryMesh* Of(Mesh* h)
{
    return reinterpret_cast<MemoryMesh*>(h);
}
inline MemoryVertex* Of(Vertex* h)
{
    return reinterpret_cast<MemoryVertex*>(h);
}
inline MemoryTriangle* Of(Triangle* h)
{
    return reinterpret_cast<MemoryTriangle*>(h);
}

// Appends a new element and returns its index, or -1 for a null owner.
template <typename List> int32_t AddTo(List* list)
{
    if (!list)
        return -1;
    list->emplace_back();
    return static_cast<int32_t>(list->size() - 1);
}

// The element at `index`, or null outside the list.
template <typename List> auto* At(List* list, int32_t index)
{
    using Element = typename List::value_type;
    if (!list || index < 0 || static_cast<size_t>(index) >= list->size())
        return static_cast<Element*>(nullptr);
    return &(*list)[static_cast<size_t>(index)];
}

template <typename T, size_t N, typename U> void CopyInto(std::array<T, N>& to, const U* from)
{
    if (from)
        std::copy(from, from + N, to.begin());
}

} // namespace memory_detail

inline void MemoryModelLibrary::msMesh_SetMaterialIndex(Mesh* mesh, int32_t index)
{
    if (memory_detail::Of(mesh))
        memory_detail::Of(mesh)->materialIndex = index;
}

inline int32_t MemoryModelLibrary::msMesh_AddVertex(Mesh* mesh)
{
    return memory_detail::AddTo(memory_detail::Of(mesh) ? &memory_detail::Of(mesh)->vertices : nullptr);
}

inline Vertex* MemoryModelLibrary::msMesh_GetVertexAt(Mesh* mesh, int32_t index)
{
    return reinterpret_cast<Vertex*>(
        memory_detail::At(memory_detail::Of(mesh) ? &memory_detail::Of(mesh)->vertices : nullptr, index));
}

inline int32_t MemoryModelLibrary::msMesh_AddVertexNormal(Mesh* mesh)
{
    return memory_detail::AddTo(memory_detail::Of(mesh) ? &memory_detail::Of(mesh)->normals : nullptr);
}

inline void MemoryModelLibrary::msMesh_SetVertexNormalAt(Mesh* mesh, int32_t index, const float normal[3])
{
    if (auto* n = memory_detail::At(memory_detail::Of(mesh) ? &memory_detail::Of(mesh)->normals : nullptr, index))
        memory_detail::CopyInto(*n, normal);
}

inline int32_t MemoryModelLibrary::msMesh_AddTriangle(Mesh* mesh)
{
    return memory_detail::AddTo(memory_detail::Of(mesh) ? &memory_detail::Of(mesh)->triangles : nullptr);
}

inline Triangle* MemoryModelLibrary::msMesh_GetTriangleAt(Mesh* mesh, int32_t index)
{
    return reinterpret_cast<Triangle*>(
        memory_detail::At(memory_detail::Of(mesh) ? &memory_detail::Of(mesh)->triangles : nullptr, index));
}

inline void MemoryModelLibrary::msVertex_SetFlags(Vertex* vertex, int32_t flags)
{
    if (memory_detail::Of(vertex))
        memory_detail::Of(vertex)->flags = flags;
}

inline void MemoryModelLibrary::msVertex_SetVertex(Vertex* vertex, const float position[3])
{
    if (memory_detail::Of(vertex))
        memory_detail::CopyInto(memory_detail::Of(vertex)->position, position);
}

inline void MemoryModelLibrary::msVertex_SetTexCoords(Vertex* vertex, const float texCoords[2])
{
    if (memory_detail::Of(vertex))
        memory_detail::CopyInto(memory_detail::Of(vertex)->texCoords, texCoords);
}

inline void MemoryModelLibrary::msVertex_SetBoneIndex(Vertex* vertex, int32_t bone)
{
    if (memory_detail::Of(vertex))
        memory_detail::Of(vertex)->bone = bone;
}

inline void MemoryModelLibrary::msTriangle_SetFlags(Triangle* triangle, int32_t flags)
{
    if (memory_detail::Of(triangle))
        memory_detail::Of(triangle)->flags = flags;
}

inline void MemoryModelLibrary::msTriangle_SetVertexIndices(Triangle* triangle, const uint16_t indices[3])
{
    if (memory_detail::Of(triangle))
        memory_detail::CopyInto(memory_detail::Of(triangle)->vertices, indices);
}

inline void MemoryModelLibrary::msTriangle_SetNormalIndices(Triangle* triangle, const uint16_t indices[3])
{
    if (memory_detail::Of(triangle))
        memory_detail::CopyInto(memory_detail::Of(triangle)->normals, indices);
}

inline void MemoryModelLibrary::msTriangle_SetSmoothingGroup(Triangle* triangle, int32_t group)
{
    if (memory_detail::Of(triangle))
        memory_detail::Of(triangle)->smoothingGroup = group;
}

} // namespace corvane::host
