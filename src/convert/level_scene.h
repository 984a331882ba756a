// The scene of a converted model, made from the imported levels of the mesh
// blocks it draws from (import/imported_level.h): one material per imported
// material, and each group's meshes on the node of its part, merged into
// one mesh per material (or kept one mesh per imported mesh, as the plug-in
// shows them).
//
// With the part tree, every part becomes a node under its parent part,
// placed by its construct's position and rotation, and each group's meshes
// hang on the node of its part (the import then keeps vertices in part
// space); a part's further groups get nodes of their own under it. A group
// of no part (the plug-in's placement, or the root of a file without parts)
// is a node of its own at the root. Hardpoints become empty nodes under
// their part's node.
#pragma once

#include "convert/part_tree.h"
#include "import/imported_level.h"
#include "model/hardpoints.h"
#include "scene/scene.h"

#include <string>
#include <vector>

namespace corvane::convert {

// One imported level and each of its groups' part.
struct SceneBlock {
    const ImportedLevel* level = nullptr;
    std::vector<int> parts; // per group: index into the part tree; -1 (or none): a node of its own, named like it
};

struct LevelSceneInput {
    std::vector<SceneBlock> blocks;
    const model::Compound* parts = nullptr; // null: no part nodes
    std::string name;                       // the scene's root node
    scene::Transform rootTransform;
    // Hardpoints per part (indexed like the parts), and those of a file
    // without parts, which go on the node of its group.
    std::vector<model::Hardpoints> partHardpoints;
    model::Hardpoints rootHardpoints;
    // One mesh per material on each node (named like the material), or one
    // per imported mesh (named like it).
    bool meshPerMaterial = true;
};

// Builds the scene. Meshes whose triangles are all left out are left out
// too (glTF cannot hold a mesh without triangles), with a note.
scene::Scene SceneFromLevels(const LevelSceneInput& input, std::vector<std::string>& notes);

// How a revolute hardpoint's "axis", "min" and "max" extras are to be read.
inline constexpr const char* kHingeAxisFrame =
    "axis in this node's own frame (after its rotation), Y up as in glTF; an editor that turns the scene "
    "to Z up (Blender) shows this axis (x, y, z) as (x, -z, y); min and max in radians";

// The node for a hardpoint: named as in the file, placed by its position
// and orientation; a revolute one keeps its axis and limits as extras, with
// kHingeAxisFrame under "axis_frame".
scene::SceneNode HardpointNode(const model::Hardpoint& hardpoint, int parent);

} // namespace corvane::convert
