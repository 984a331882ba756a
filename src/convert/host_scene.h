// The scene of a converted model, made from what the import built in the
// in-memory host model: one mesh per host mesh, one material per host
// material, and one node per mesh group named after its part.
//
// With the part tree, every part becomes a node under its parent part,
// placed by its construct's position and rotation, and each group's meshes
// hang on the node of its part (the import then keeps vertices in part
// space). Flat, every group is a node at the root and the vertices carry the
// import's offsets, as the plug-in places them.
#pragma once

#include "convert/part_tree.h"
#include "convert/scene.h"
#include "host/memory_model.h"
#include "import/host_import.h"

#include <string>
#include <vector>

namespace corvane::convert {

struct HostSceneInput {
    const host::MemoryModel* model = nullptr;
    std::vector<GroupMeshes> groups; // the host meshes each group made, as the build reports them
    const PartTree* parts = nullptr; // null: flat
    std::string name;                // the scene's root node
    Transform rootTransform;
    // The texture file each host material refers to, relative to the
    // written file; empty for none. Indexed like the host's materials.
    std::vector<std::string> textures;
};

// Builds the scene. Meshes without triangles are left out (glTF cannot
// hold them) and triangles that point past their mesh's vertices are
// dropped, each with a note.
Scene SceneFromHost(const HostSceneInput& input, std::vector<std::string>& notes);

} // namespace corvane::convert
