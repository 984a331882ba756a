// Normals that glTF and viewers can use: every normal of unit length.
#pragma once

#include "scene/scene.h"

namespace corvane::scene {

// Gives every vertex of the mesh a unit normal. Stored normals that are
// finite and not zero are normalised. Vertices without one (a vertex format
// without normals stores zeros) get the smooth normal of the faces around
// their position: the sum of the unit normals of the triangles that use any
// vertex at that position, each weighted by the triangle's angle there. A
// vertex that no usable triangle touches gets +Z. Returns how many normals
// were computed.
size_t CompleteNormals(SceneMesh& mesh);

// The unit normal of triangle `t` on the side its winding faces (counter-
// clockwise seen from there); +Z for a triangle without area. Its corners
// must be positions of the mesh.
std::array<float, 3> FaceNormal(const SceneMesh& mesh, const std::array<uint32_t, 3>& t);

} // namespace corvane::scene
