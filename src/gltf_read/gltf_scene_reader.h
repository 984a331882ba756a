// Reads a glTF scene file (.gltf with its buffers and images, or .glb)
// into the format-neutral scene, through tinygltf. Nodes keep their names
// (UTF-8, as glTF stores them), transforms and extras; each primitive of a
// node's mesh becomes a scene mesh of its own (triangles, or lines for
// wireframes); materials keep their colours, alpha mode, sidedness,
// extras and their images' encoded bytes (PNG or JPEG, not decoded here).
//
// When the scene has a single root node without a mesh, that node is the
// model's root: its name names the scene and its transform is the scene's
// root transform; its children hang on the root. Otherwise every root
// node hangs on the root and the scene is named after the file.
#pragma once

#include "scene/scene.h"

#include <span>
#include <string>
#include <vector>

namespace corvane::gltf_read {

struct ReadScene {
    scene::Scene scene;
    std::vector<std::string> notes; // what was left out, and why
};

// Reads the file at `path`. Throws corvane::Exception naming the file and
// what is wrong (not glTF, a primitive of a kind other than triangles or
// lines, an accessor outside its buffer, an image that cannot be read).
ReadScene ReadGltfFile(const std::string& path);

// The same from bytes in memory (a .glb, or a .gltf's JSON), reading no
// other file: images and buffers must be inside. `name` names the scene in
// messages.
ReadScene ReadGltfBytes(std::span<const uint8_t> bytes, const std::string& name);

} // namespace corvane::gltf_read
