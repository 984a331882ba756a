// The scene of a converted model, made from what the import built in
// in-memory host models (one per mesh block the level draws from): one
// material per host material, and each group's host meshes on the node of
// its part, merged into one mesh per material (or kept one mesh per host
// mesh, as the plug-in shows them).
//
// With the part tree, every part becomes a node under its parent part,
// placed by its construct's position and rotation, and each group's meshes
// hang on the node of its part (the import then keeps vertices in part
// space); a part's further groups get nodes of their own under it. A group
// of no part (the plug-in's placement, or the root of a file without parts)
// is a node of its own at the root. Hardpoints become
// empty nodes under their part's node.
#pragma once

#include "convert/part_tree.h"
#include "scene/scene.h"
#include "host/memory_model.h"
#include "import/host_import.h"
#include "model/hardpoints.h"

#include <string>
#include <vector>

namespace corvane::convert {

// One host model, the groups whose meshes it holds (as the build reports
// them), and each group's part.
struct HostBlock {
    const host::MemoryModel* model = nullptr;
    std::vector<GroupMeshes> groups;
    std::vector<int> parts; // per group: index into the part tree; -1 (or none): a node of its own, named like it
};

struct HostSceneInput {
    std::vector<HostBlock> blocks;
    const model::Compound* parts = nullptr; // null: no part nodes
    std::string name;                // the scene's root node
    scene::Transform rootTransform;
    // Hardpoints per part (indexed like the parts), and those of a file
    // without parts, which go on the node of its group.
    std::vector<model::Hardpoints> partHardpoints;
    model::Hardpoints rootHardpoints;
    // One mesh per material on each node (named like the material), or one
    // per host mesh (named like it).
    bool meshPerMaterial = true;
};

// Builds the scene. Meshes without triangles are left out (glTF cannot
// hold them) and triangles that point past their mesh's vertices are
// dropped, each with a note.
scene::Scene SceneFromHost(const HostSceneInput& input, std::vector<std::string>& notes);

// How a revolute hardpoint's "axis", "min" and "max" extras are to be read.
inline constexpr const char* kHingeAxisFrame =
    "axis in this node's own frame (after its rotation), Y up as in glTF; an editor that turns the scene "
    "to Z up (Blender) shows this axis (x, y, z) as (x, -z, y); min and max in radians";

// The node for a hardpoint: named as in the file, placed by its position
// and orientation; a revolute one keeps its axis and limits as extras, with
// kHingeAxisFrame under "axis_frame".
scene::SceneNode HardpointNode(const model::Hardpoint& hardpoint, int parent);

} // namespace corvane::convert
