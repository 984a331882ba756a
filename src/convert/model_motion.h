// What a converted model carries beside its meshes: its animation scripts,
// its hitboxes and its wireframes, each read once per model and added to
// the scene of every level converted.
#pragma once

#include "convert/game_level.h"
#include "convert/id_names.h"
#include "convert/model_conversion.h"
#include "model/animations.h"
#include "model/parts.h"
#include "surface/surface.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane::convert {

struct ModelMotion {
    model::AnimationScripts scripts; // empty when left out
    std::optional<surface::SurfaceFile> hitboxes;
    IdNames names;    // for the hitboxes' ids
    BlockFiles files; // other files that wireframe blocks were found in
};

// Reads what the settings ask for: the scripts (only the tree placement
// has part nodes to move), the hitbox file. What is left out or missing is
// noted.
ModelMotion ReadModelMotion(const TUTFFile& file, const std::string& modelPath, const model::Compound& compound,
                            const ModelSettings& settings, std::vector<std::string>& notes);

// Adds animations, hitboxes and wireframes to a level's finished scene
// (repaired, not yet baked flat). Notes go to `notes` when it is given.
void AddModelMotion(scene::Scene& scene, ModelMotion& motion, const TUTFFile& file, const model::Compound& compound,
                    const ModelSettings& settings, std::vector<std::string>* notes);

} // namespace corvane::convert
