// A scene as the game's model (scene_to_model/game_model.h), by the
// conventions the converter writes and the README's "Modelling for the
// game" describes:
//
// - Nodes with meshes are parts, named by their node; the part tree
//   follows the node tree. A single top-level part is the root part; several
//   hang on a root part of their own, "Root", fixed.
// - A part's node extras give its joint: `joint` (Fix, Rev, Pris, Sphere,
//   Loose; Fix when missing), `joint_axis`, `joint_min`, `joint_max`,
//   `joint_offset` and, for Sphere, `joint_limits`. Its place is the
//   node's transform; a scale or mirror is baked into its vertices.
// - Empty nodes named Hp… or Dp… (or with the extra `hardpoint`) are
//   hardpoints of the part above them; the extras `axis`, `min` and `max`
//   make one revolute.
// - A child named "<part>$lod<N>" holds the part's level N; the part's own
//   meshes are level 0; the extra `lod_switch` lists the switch distances.
// - A child named "<part>$wire" holds the part's wireframe lines; nodes
//   named "…$hull" are hitboxes and are left to the hitbox writer.
// - A copy suffix ".001" is dropped from every name; the extra `compound`
//   on the root part keeps a one-part model a .cmp.
// - A part's level past a mesh block's 16-bit counts is split into parts
//   fixed on it ("<part>~2", ...), with a note.
// - Animations on jointed parts become animation scripts
//   (scene_to_model/game_animations.h).
#pragma once

#include "scene/scene.h"
#include "scene_to_model/game_model.h"

#include <string>

namespace corvane::scene_to_model {

// Throws corvane::Exception naming `sceneName`, the node or material and
// what is wrong: no meshes, a non-finite coordinate, a name the game
// cannot store, two parts of one name, a joint of no known kind or whose
// axis is zero.
GameModel ModelFromScene(const scene::Scene& scene, const std::string& sceneName);

} // namespace corvane::scene_to_model
