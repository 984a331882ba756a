// What a converted scene carries so that `corvane build` makes the same
// model again (README, "Modelling for the game"): each part node's joint
// (`joint`, `joint_axis`, `joint_min`, `joint_max`, `joint_offset`,
// `joint_limits`) and level switch distances (`lod_switch`), each
// hardpoint's `hardpoint_type`, and each material's own fields
// (`game_type`, `Dc`, `Ec`, `Oc`, `Dt_name`, `Et_name`), all as extras.
#pragma once

#include "convert/model_inputs.h"
#include "model/parts.h"
#include "scene/scene.h"
#include "utf/utf_file.h"
#include "vmesh/vmesh.h"

#include <string>
#include <vector>

namespace corvane::convert {

// Marks the part nodes (the first nodes of a placed scene, one per part of
// `parts`; or, for a file without parts, its top-level nodes with meshes)
// and the hardpoint nodes of `scene`.
void AddPartConventions(scene::Scene& scene, const TUTFFile& file, const model::Compound& parts);

// The library fields of each found material of `materials` onto the scene's
// materials of the same index.
void AddMaterialConventions(scene::Scene& scene, const TMaterials& materials, ModelInputs& libraries);

// Every level of a model in one scene: level 0 as it is, and for each
// further level N each node's meshes on a child "<node>$lod<N>" of the
// level-0 node of the same name (materials merged by name).
scene::Scene LevelsInOneScene(std::vector<scene::Scene> levels);

} // namespace corvane::convert
