// Makes a scene safe for every writer and viewer: finite numbers only and
// unit normals throughout.
#pragma once

#include "scene/scene.h"

#include <string>
#include <vector>

namespace corvane::scene {

// A node transform with a non-finite entry becomes identity, one that is no
// translation, rotation and scale is made one (AsTrs), a non-finite
// number in a node's extras 0. A vertex with a non-finite coordinate is moved to the
// origin and the triangles that use it are dropped; non-finite texture
// coordinates become 0. Each repair is noted, naming the node (and mesh).
// Then meshes left without triangles are removed, materials are cut to
// those the meshes use (KeepUsedMaterials), every mesh gets unit
// normals (CompleteNormals) and back-to-back faces vertices of their own
// (SeparateBackToBackFaces).
void RepairScene(Scene& scene, std::vector<std::string>& notes);

// After a scene's placements are baked into its vertices (BakeWorldSpace):
// vertices that left the range of numbers drop the triangles and lines that
// use them, normals are made unit again, and meshes left with nothing to
// draw are removed. Each repair is noted.
void RepairBakedScene(Scene& scene, std::vector<std::string>& notes);

// Drops the materials that no mesh uses (a shared mesh library lists
// materials for all of its users) and merges materials that are the same
// in every field (a level drawn from several mesh blocks lists a shared
// material once per block), so each is written once. Meshes follow.
void KeepUsedMaterials(Scene& scene);

// The game draws some thin panels as two triangles over the same three
// vertices, one facing each way. Importers that keep one face per set of
// vertices (Blender's) drop the second, and vertex normals can only point
// one way. So every triangle over a vertex set that an earlier triangle
// already uses gets three vertices of its own, copies of the shared ones;
// and in each such set, a triangle whose vertex normals point against its
// winding gets its own vertices too. The new vertices' normals are the
// shared ones turned, where needed, to the side the triangle faces. Needs
// unit normals (CompleteNormals). Returns how many triangles were given
// vertices of their own.
size_t SeparateBackToBackFaces(SceneMesh& mesh);

} // namespace corvane::scene
