/*
 * Carries out the host model interface by passing each call straight to the global function of the
 * same name, with the handle recast to the type that function takes. Integer results come back
 * unmodified and object pointers are recast into host handles. No state is kept and no argument is
 * checked here, so null handles and out-of-range indices reach the DLL as they are. A caller gets
 * material and mesh handles from the model, then vertex and triangle handles from the mesh, and
 * gives those to the matching setters.
 */
#include "host/host_library.h"

// Handles pass through unchanged: the host's own objects on both sides.
namespace corvane::win {
namespace {

// From is deduced, so a call names only the target type. The compiler cannot tell a matching pair
// from a wrong one: As<msMesh> on a material handle would compile too, so each call must name the
// type its parameter stands for. Null stays null.
template <typename To, typename From> To* As(From* p)
{
    return reinterpret_cast<To*>(p);
}

} // namespace

// The leading :: is needed. Without it the name would find this member function, which takes a
// host::Model* and not the msModel* passed here, and the call would not compile.
void HostModelLibrary::msModel_SetTotalFrames(host::Model* model, int32_t count)
{
    ::msModel_SetTotalFrames(As<msModel>(model), count);
}

void HostModelLibrary::msModel_SetFrame(host::Model* model, int32_t frame)
{
    ::msModel_SetFrame(As<msModel>(model), frame);
}

int32_t HostModelLibrary::msModel_AddMaterial(host::Model* model)
{
    return ::msModel_AddMaterial(As<msModel>(model));
}

// The pointer is recast on the way in and again on the way out. No wrapper is allocated, so this
// class adds nothing that a caller would have to release.
host::Material* HostModelLibrary::msModel_GetMaterialAt(host::Model* model, int32_t index)
{
    return As<host::Material>(::msModel_GetMaterialAt(As<msModel>(model), index));
}

int32_t HostModelLibrary::msModel_AddMesh(host::Model* model)
{
    return ::msModel_AddMesh(As<msModel>(model));
}

host::Mesh* HostModelLibrary::msModel_GetMeshAt(host::Model* model, int32_t index)
{
    return As<host::Mesh>(::msModel_GetMeshAt(As<msModel>(model), index));
}

void HostModelLibrary::msMaterial_SetName(host::Material* material, const char* name)
{
    ::msMaterial_SetName(As<msMaterial>(material), name);
}

// An array parameter is just a pointer in C++, so the 4 is not enforced: a shorter array would
// compile and be passed on.
void HostModelLibrary::msMaterial_SetAmbient(host::Material* material, const float colour[4])
{
    ::msMaterial_SetAmbient(As<msMaterial>(material), colour);
}

void HostModelLibrary::msMaterial_SetDiffuse(host::Material* material, const float colour[4])
{
    ::msMaterial_SetDiffuse(As<msMaterial>(material), colour);
}

void HostModelLibrary::msMaterial_SetSpecular(host::Material* material, const float colour[4])
{
    ::msMaterial_SetSpecular(As<msMaterial>(material), colour);
}

void HostModelLibrary::msMaterial_SetEmissive(host::Material* material, const float colour[4])
{
    ::msMaterial_SetEmissive(As<msMaterial>(material), colour);
}

void HostModelLibrary::msMaterial_SetShininess(host::Material* material, float shininess)
{
    ::msMaterial_SetShininess(As<msMaterial>(material), shininess);
}

void HostModelLibrary::msMaterial_SetTransparency(host::Material* material, float transparency)
{
    ::msMaterial_SetTransparency(As<msMaterial>(material), transparency);
}

// The text pointer is forwarded as it is, null included, whereas MemoryModelLibrary turns null
// into an empty string.
void HostModelLibrary::msMaterial_SetDiffuseTexture(host::Material* material, const char* texture)
{
    ::msMaterial_SetDiffuseTexture(As<msMaterial>(material), texture);
}

void HostModelLibrary::msMesh_SetName(host::Mesh* mesh, const char* name)
{
    ::msMesh_SetName(As<msMesh>(mesh), name);
}

void HostModelLibrary::msMesh_SetMaterialIndex(host::Mesh* mesh, int32_t index)
{
    ::msMesh_SetMaterialIndex(As<msMesh>(mesh), index);
}

int32_t HostModelLibrary::msMesh_AddVertex(host::Mesh* mesh)
{
    return ::msMesh_AddVertex(As<msMesh>(mesh));
}

host::Vertex* HostModelLibrary::msMesh_GetVertexAt(host::Mesh* mesh, int32_t index)
{
    return As<host::Vertex>(::msMesh_GetVertexAt(As<msMesh>(mesh), index));
}

int32_t HostModelLibrary::msMesh_AddVertexNormal(host::Mesh* mesh)
{
    return ::msMesh_AddVertexNormal(As<msMesh>(mesh));
}

// Normals have no handle type of their own; they are written through the mesh by index, unlike
// vertices and triangles.
void HostModelLibrary::msMesh_SetVertexNormalAt(host::Mesh* mesh, int32_t index, const float normal[3])
{
    ::msMesh_SetVertexNormalAt(As<msMesh>(mesh), index, normal);
}

int32_t HostModelLibrary::msMesh_AddTriangle(host::Mesh* mesh)
{
    return ::msMesh_AddTriangle(As<msMesh>(mesh));
}

host::Triangle* HostModelLibrary::msMesh_GetTriangleAt(host::Mesh* mesh, int32_t index)
{
    return As<host::Triangle>(::msMesh_GetTriangleAt(As<msMesh>(mesh), index));
}

void HostModelLibrary::msVertex_SetFlags(host::Vertex* vertex, int32_t flags)
{
    ::msVertex_SetFlags(As<msVertex>(vertex), flags);
}

void HostModelLibrary::msVertex_SetVertex(host::Vertex* vertex, const float position[3])
{
    ::msVertex_SetVertex(As<msVertex>(vertex), position);
}

void HostModelLibrary::msVertex_SetTexCoords(host::Vertex* vertex, const float texCoords[2])
{
    ::msVertex_SetTexCoords(As<msVertex>(vertex), texCoords);
}

void HostModelLibrary::msVertex_SetBoneIndex(host::Vertex* vertex, int32_t bone)
{
    ::msVertex_SetBoneIndex(As<msVertex>(vertex), bone);
}

void HostModelLibrary::msTriangle_SetFlags(host::Triangle* triangle, int32_t flags)
{
    ::msTriangle_SetFlags(As<msTriangle>(triangle), flags);
}

// Indices are 16 bits wide, so a triangle can refer to vertices 0 to 65535 at most. A larger
// number narrowed by the caller wraps round, 65536 becoming 0, and nothing here can detect it.
void HostModelLibrary::msTriangle_SetVertexIndices(host::Triangle* triangle, const uint16_t indices[3])
{
    ::msTriangle_SetVertexIndices(As<msTriangle>(triangle), indices);
}

void HostModelLibrary::msTriangle_SetNormalIndices(host::Triangle* triangle, const uint16_t indices[3])
{
    ::msTriangle_SetNormalIndices(As<msTriangle>(triangle), indices);
}

void HostModelLibrary::msTriangle_SetSmoothingGroup(host::Triangle* triangle, int32_t group)
{
    ::msTriangle_SetSmoothingGroup(As<msTriangle>(triangle), group);
}

} // namespace corvane::win
