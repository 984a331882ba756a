// The host's model library, msModelLib.dll: the 30 operations through which
// the plug-in builds the host's model. C linkage, C calling convention; the
// handles are opaque objects that belong to the host.
#pragma once

#include <cstdint>

extern "C" {

// The handle types are declared but not defined, so callers can pass pointers to them but cannot
// read, copy or size what lies behind. As distinct types they do not convert into each other:
// passing a mesh where a material is expected fails to compile.
struct msModel;
struct msMaterial;
struct msMesh;
struct msVertex;
struct msTriangle;

void msModel_SetTotalFrames(msModel* model, int count);
void msModel_SetFrame(msModel* model, int frame);
// C linkage leaves parameter types out of the linked name, so the linker does not notice a
// declaration that disagrees with the library.
int msModel_AddMaterial(msModel* model);
msMaterial* msModel_GetMaterialAt(msModel* model, int index);
int msModel_AddMesh(msModel* model);
msMesh* msModel_GetMeshAt(msModel* model, int index);

void msMaterial_SetName(msMaterial* material, const char* name);
// An array bound in a parameter is only a note to the reader: the compiler passes a plain pointer,
// so the caller must supply all four floats.
void msMaterial_SetAmbient(msMaterial* material, const float colour[4]);
void msMaterial_SetDiffuse(msMaterial* material, const float colour[4]);
void msMaterial_SetSpecular(msMaterial* material, const float colour[4]);
void msMaterial_SetEmissive(msMaterial* material, const float colour[4]);
void msMaterial_SetShininess(msMaterial* material, float shininess);
void msMaterial_SetTransparency(msMaterial* material, float transparency);
void msMaterial_SetDiffuseTexture(msMaterial* material, const char* texture);

void msMesh_SetName(msMesh* mesh, const char* name);
void msMesh_SetMaterialIndex(msMesh* mesh, int index);
int msMesh_AddVertex(msMesh* mesh);
msVertex* msMesh_GetVertexAt(msMesh* mesh, int index);
int msMesh_AddVertexNormal(msMesh* mesh);
void msMesh_SetVertexNormalAt(msMesh* mesh, int index, const float normal[3]);
int msMesh_AddTriangle(msMesh* mesh);
msTriangle* msMesh_GetTriangleAt(msMesh* mesh, int index);

void msVertex_SetFlags(msVertex* vertex, int flags);
void msVertex_SetVertex(msVertex* vertex, const float position[3]);
void msVertex_SetTexCoords(msVertex* vertex, const float uv[2]);
void msVertex_SetBoneIndex(msVertex* vertex, int bone);

void msTriangle_SetFlags(msTriangle* triangle, int flags);
// Sixteen-bit indices reach 65535 at most, so triangles cannot refer to vertices beyond the first
// 65536 of a mesh.
void msTriangle_SetVertexIndices(msTriangle* triangle, const uint16_t indices[3]);
void msTriangle_SetNormalIndices(msTriangle* triangle, const uint16_t indices[3]);
void msTriangle_SetSmoothingGroup(msTriangle* triangle, int group);

} // extern "C"
