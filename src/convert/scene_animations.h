// The animation scripts of a model as scene animations: one per script,
// named as the script, each map a channel (or two) on its part's node.
//
// A joint map replaces its part's place in its parent by the joint's own
// origin and rotation with the key's motion on top: Rev turns by the key's
// angle (radians) about the joint's axis, Pris moves by the key's distance
// along the axis, Sphere turns by the key's rotation, Loose moves by the
// key's position and turns by its rotation. The axis is given in the
// parent's frame: in the game's files it is one of the part's own axes
// carried by the joint's rotation (a door tilted with its joint slides
// along its own tilted axis, stored tilted), so it is applied as it is,
// not rotated again. An object map moves and turns the model's root part the same
// way. Where a Rev key turns half a turn or more past the one before it,
// keys are added between them, so that a viewer interpolating rotations
// the short way round shows the turn the game shows.
#pragma once

#include "model/animations.h"
#include "model/parts.h"
#include "scene/scene.h"

#include <string>
#include <vector>

namespace corvane::convert {

// Adds the scripts' animations to a scene whose first nodes are the
// compound's parts, in order. Skipped maps (the reader's and any whose node
// is missing or already driven in the same script) are noted.
void AddAnimations(scene::Scene& scene, const model::Compound& compound, const model::AnimationScripts& scripts,
                   std::vector<std::string>& notes);

} // namespace corvane::convert
