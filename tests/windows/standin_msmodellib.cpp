// The stand-in for the host's msModelLib.dll in the Windows tests and the
// stand-in host: the same 30 exports, kept in an in-memory model, plus a few
// exports of its own through which a test makes a model, reads it back as
// text and counts the calls the plug-in made.
#include "host/memory_model.h"
#include "host/msModelLib.h"

#include <windows.h>

#include <string>

// Forwards the host's C functions to one in-memory library object, so that code using the host's
// interface can run without the host. A call comes in with an opaque handle, As turns it into the
// library's own type, Library counts the call, and a returned object goes out as a handle again. A
// test makes a model with StandIn_NewModel, has it filled through the forwarded functions, reads
// it with StandIn_DumpModel and ends with StandIn_FreeModel.
#define STANDIN_EXPORT extern "C" __declspec(dllexport)

namespace {

corvane::host::MemoryModelLibrary g_library;
// Counts for the whole DLL, not per model, and is not reset here, so the calls made by one step
// are the difference between two readings.
long g_calls = 0;

// Converts between the host's handle types and the library's types without changing the address.
// Nothing checks the object behind it, so a handle must have come from this DLL and be of the
// matching kind.
template <typename To, typename From> To* As(From* p)
{
    return reinterpret_cast<To*>(p);
}

// The forwarding exports reach the library through here exactly once per call, which keeps the
// count right: adding a mesh, fetching it and naming it makes 3. A new forwarding export must do
// the same; the StandIn_ functions leave it out so that a test's own work is not counted.
corvane::host::MemoryModelLibrary& Library()
{
    ++g_calls;
    return g_library;
}

} // namespace

using namespace corvane::host;

STANDIN_EXPORT void msModel_SetTotalFrames(msModel* model, int count)
{
    Library().msModel_SetTotalFrames(As<Model>(model), count);
}

STANDIN_EXPORT void msModel_SetFrame(msModel* model, int frame)
{
    Library().msModel_SetFrame(As<Model>(model), frame);
}

STANDIN_EXPORT int msModel_AddMaterial(msModel* model)
{
    return Library().msModel_AddMaterial(As<Model>(model));
}

// The handle returned is the address of the library's object, which the msMaterial_ functions cast
// back. No export frees a material by itself.
STANDIN_EXPORT msMaterial* msModel_GetMaterialAt(msModel* model, int index)
{
    return As<msMaterial>(Library().msModel_GetMaterialAt(As<Model>(model), index));
}

STANDIN_EXPORT int msModel_AddMesh(msModel* model)
{
    return Library().msModel_AddMesh(As<Model>(model));
}

STANDIN_EXPORT msMesh* msModel_GetMeshAt(msModel* model, int index)
{
    return As<msMesh>(Library().msModel_GetMeshAt(As<Model>(model), index));
}

STANDIN_EXPORT void msMaterial_SetName(msMaterial* material, const char* name)
{
    Library().msMaterial_SetName(As<Material>(material), name);
}

// The [4] in the parameter is only a pointer to the compiler, so the caller must supply the four
// floats; no length is checked here.
STANDIN_EXPORT void msMaterial_SetAmbient(msMaterial* material, const float colour[4])
{
    Library().msMaterial_SetAmbient(As<Material>(material), colour);
}

STANDIN_EXPORT void msMaterial_SetDiffuse(msMaterial* material, const float colour[4])
{
    Library().msMaterial_SetDiffuse(As<Material>(material), colour);
}

STANDIN_EXPORT void msMaterial_SetSpecular(msMaterial* material, const float colour[4])
{
    Library().msMaterial_SetSpecular(As<Material>(material), colour);
}

STANDIN_EXPORT void msMaterial_SetEmissive(msMaterial* material, const float colour[4])
{
    Library().msMaterial_SetEmissive(As<Material>(material), colour);
}

STANDIN_EXPORT void msMaterial_SetShininess(msMaterial* material, float shininess)
{
    Library().msMaterial_SetShininess(As<Material>(material), shininess);
}

STANDIN_EXPORT void msMaterial_SetTransparency(msMaterial* material, float transparency)
{
    Library().msMaterial_SetTransparency(As<Material>(material), transparency);
}

STANDIN_EXPORT void msMaterial_SetDiffuseTexture(msMaterial* material, const char* texture)
{
    Library().msMaterial_SetDiffuseTexture(As<Material>(material), texture);
}

STANDIN_EXPORT void msMesh_SetName(msMesh* mesh, const char* name)
{
    Library().msMesh_SetName(As<Mesh>(mesh), name);
}

STANDIN_EXPORT void msMesh_SetMaterialIndex(msMesh* mesh, int index)
{
    Library().msMesh_SetMaterialIndex(As<Mesh>(mesh), index);
}

STANDIN_EXPORT int msMesh_AddVertex(msMesh* mesh)
{
    return Library().msMesh_AddVertex(As<Mesh>(mesh));
}

STANDIN_EXPORT msVertex* msMesh_GetVertexAt(msMesh* mesh, int index)
{
    return As<msVertex>(Library().msMesh_GetVertexAt(As<Mesh>(mesh), index));
}

STANDIN_EXPORT int msMesh_AddVertexNormal(msMesh* mesh)
{
    return Library().msMesh_AddVertexNormal(As<Mesh>(mesh));
}

STANDIN_EXPORT void msMesh_SetVertexNormalAt(msMesh* mesh, int index, const float normal[3])
{
    Library().msMesh_SetVertexNormalAt(As<Mesh>(mesh), index, normal);
}

STANDIN_EXPORT int msMesh_AddTriangle(msMesh* mesh)
{
    return Library().msMesh_AddTriangle(As<Mesh>(mesh));
}

STANDIN_EXPORT msTriangle* msMesh_GetTriangleAt(msMesh* mesh, int index)
{
    return As<msTriangle>(Library().msMesh_GetTriangleAt(As<Mesh>(mesh), index));
}

STANDIN_EXPORT void msVertex_SetFlags(msVertex* vertex, int flags)
{
    Library().msVertex_SetFlags(As<Vertex>(vertex), flags);
}

STANDIN_EXPORT void msVertex_SetVertex(msVertex* vertex, const float position[3])
{
    Library().msVertex_SetVertex(As<Vertex>(vertex), position);
}

STANDIN_EXPORT void msVertex_SetTexCoords(msVertex* vertex, const float uv[2])
{
    Library().msVertex_SetTexCoords(As<Vertex>(vertex), uv);
}

STANDIN_EXPORT void msVertex_SetBoneIndex(msVertex* vertex, int bone)
{
    Library().msVertex_SetBoneIndex(As<Vertex>(vertex), bone);
}

STANDIN_EXPORT void msTriangle_SetFlags(msTriangle* triangle, int flags)
{
    Library().msTriangle_SetFlags(As<Triangle>(triangle), flags);
}

// Indices are 16 bits wide, so a triangle can refer to vertices 0 to 65535 at most. Normals have
// their own index list, set separately below.
STANDIN_EXPORT void msTriangle_SetVertexIndices(msTriangle* triangle, const uint16_t indices[3])
{
    Library().msTriangle_SetVertexIndices(As<Triangle>(triangle), indices);
}

STANDIN_EXPORT void msTriangle_SetNormalIndices(msTriangle* triangle, const uint16_t indices[3])
{
    Library().msTriangle_SetNormalIndices(As<Triangle>(triangle), indices);
}

STANDIN_EXPORT void msTriangle_SetSmoothingGroup(msTriangle* triangle, int group)
{
    Library().msTriangle_SetSmoothingGroup(As<Triangle>(triangle), group);
}

// A new, empty model; free it with StandIn_FreeModel.
STANDIN_EXPORT msModel* StandIn_NewModel()
{
    // The msModel_ functions later take this same address as a Model.
    return reinterpret_cast<msModel*>(new MemoryModel());
}

// The delete has to happen in this DLL, where the model was allocated, since a test program may
// use another heap. Null does nothing.
STANDIN_EXPORT void StandIn_FreeModel(msModel* model)
{
    delete reinterpret_cast<MemoryModel*>(model);
}

// What the model holds as text (json 0) or JSON (json 1). The text stays
// valid until the next call.
STANDIN_EXPORT const char* StandIn_DumpModel(msModel* model, int json)
{
    // Static so that the returned pointer outlives the call. The one buffer serves all models:
    // dumping a second model replaces the first one's text, so copy the first before comparing the
    // two.
    static std::string text;
    const auto* memory = reinterpret_cast<const MemoryModel*>(model);
    text = json ? memory->DumpJson() : memory->Dump();
    return text.c_str();
}

// The number of model operations called so far.
STANDIN_EXPORT long StandIn_CallCount()
{
    // Read directly rather than through Library, so asking for the count does not raise it.
    return g_calls;
}
