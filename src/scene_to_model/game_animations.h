// A scene's animations as the game's animation scripts: each glTF
// animation (but the rest pose the converter writes first) a script, each
// channel on a jointed part a joint map keyed at the channel's own times.
// A Rev joint's rotation becomes its angle about the joint's axis (turns
// unwrapped, so a key may pass a whole turn), a Pris joint's translation
// its distance along the axis, a Sphere joint's rotation the turn from the
// joint's own. Channels on fixed parts, on the root and on Loose joints are
// left out with a note.
#pragma once

#include "scene/scene.h"
#include "scene_to_model/game_model.h"

#include <map>

namespace corvane::scene_to_model {

// `partOf` maps scene nodes to their parts in `model`.
void AddGameAnimations(const scene::Scene& scene, const std::map<int, int>& partOf, GameModel& model);

} // namespace corvane::scene_to_model
