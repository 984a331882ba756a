// Writes a scene as glTF 2.0 through tinygltf, binary (.glb: one file, the
// images inside) or text (.gltf with its buffer in a .bin beside it and the
// images referred to by their files).
//
// Layout: node 0 is the scene's root (its name and transform); scene node i
// is glTF node i + 1, under its parent or the root. A node with meshes
// draws one glTF mesh named like the node, one primitive per scene mesh.
// Texture coordinates go out as the scene keeps them (glTF's v also grows
// downward from the image's top edge). A node's extras become its glTF
// "extras". Extensions are declared only where one is used
// (KHR_materials_unlit, for unlit materials).
//
// A scene with animations gets one more, first: scene::kRestPoseName, one key
// holding each animated node at its place in the scene, because editors
// open a model in its first animation's pose (Blender makes the first the
// active action) and the model is to open at rest.
#pragma once

#include "scene/scene.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace corvane::exporter {

// The files of the glTF model `path` in memory: each full path with its
// bytes, the main file last. Throws Interrupted (util/errors.h) when
// `stop` is set between sections and meshes, EFCreateError when tinygltf
// cannot serialise the model.
std::vector<std::pair<std::string, std::string>> GltfToMemory(const scene::Scene& scene, bool binary,
                                                              const std::string& path,
                                                              const std::atomic<bool>* stop = nullptr);

} // namespace corvane::exporter
