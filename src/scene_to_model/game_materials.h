// A scene's materials as the game's: the material type, colours in the
// game's gamma encoding, opacity and texture names, from the material's
// extras where the converter wrote the game's own fields (game_type, Dc,
// Ec, Oc, Dt_name, Et_name), otherwise from its glTF properties: base
// colour and texture (Dc, Dt), emission (Ec, Et), alpha blending (OcOt),
// two-sided (Two).
#pragma once

#include "scene/scene.h"
#include "scene_to_model/game_model.h"

#include <string>
#include <vector>

namespace corvane::scene_to_model {

// Adds the game's material for each scene material that `used` marks (and
// one named "default" when `needsDefault`), and the textures they name.
// Returns, per scene material, the id meshes refer to it by; the default's
// id is returned in `defaultId`. Throws corvane::Exception naming `scene`
// and the material for a name the game cannot store.
std::vector<uint32_t> AddGameMaterials(const scene::Scene& scene, const std::vector<bool>& used, bool needsDefault,
                                       const std::string& sceneName, GameModel& model, uint32_t& defaultId);

} // namespace corvane::scene_to_model
