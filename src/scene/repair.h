// Makes a scene safe for every writer and viewer: finite numbers only and
// unit normals throughout.
#pragma once

#include "scene/scene.h"

#include <string>
#include <vector>

namespace corvane::scene {

// A node transform with a non-finite entry becomes identity, a non-finite
// number in a node's extras 0. A vertex with a non-finite coordinate is moved to the
// origin and the triangles that use it are dropped; non-finite texture
// coordinates become 0. Each repair is noted, naming the node (and mesh).
// Then meshes left without triangles are removed, and every mesh gets unit
// normals (CompleteNormals).
void RepairScene(Scene& scene, std::vector<std::string>& notes);

} // namespace corvane::scene
