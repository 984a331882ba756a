// The hitboxes of a model in its scene: each terminal hull of its hitbox
// file a mesh of its own, on a node named after the hull's owner (the part
// or hardpoint whose id it carries) with the suffix "$hull" (the owner's
// further hulls "$hull2", "$hull3"... in file order, so names are unique
// and stable), a child of the node of the part it belongs to (the part it
// is named after, or the part of the hardpoint it is named after) with no
// transform of its own. Every hull shares one translucent material,
// "hitbox".
//
// A hitbox file holds many hulls more than once: the root part's block
// repeats the hulls of fixed parts in root coordinates, beside each part's
// own block. Each hull is written once, in its part's frame; the node's
// extra "sur parts" lists the ids (8 hexadecimal digits) of the file's parts
// whose blocks hold it. Each hull node carries extras "owner" (the owner's
// name), "moves" (whether its part moves) and, for a hardpoint's hull,
// "hardpoint". The node of each part with a block of its own carries what
// the block holds beside its hulls (kBlockMoves and the two after it).
#pragma once

#include "convert/id_names.h"
#include "model/parts.h"
#include "scene/scene.h"
#include "surface/scene_names.h"
#include "surface/surface.h"

#include <string>
#include <vector>

namespace corvane::convert {

inline constexpr const char* kHitboxMaterial = "hitbox";
using surface::kBlockExtents;
using surface::kBlockHardpoints;
using surface::kBlockMoves;
using surface::kHullBlocks;
using surface::kHullSuffix;

// The hitbox file for a model: `given` when not empty, otherwise the file
// beside the model with the same base name and the extension ".sur" (any
// letter case). Empty when there is none.
std::string HitboxFileFor(const std::string& modelPath, const std::string& given);

// Adds the hulls of `hitboxes` to a scene whose first nodes are the
// compound's parts, in order (a model without parts: its root node is the
// first node that hangs on the scene's root and draws, or the scene's
// root). Hulls of a part the model lacks, and hulls with a non-finite
// point, are left out with a note; owners whose id names nothing are
// named by the id, in one note.
void AddHitboxes(scene::Scene& scene, const model::Compound& compound, const surface::SurfaceFile& hitboxes,
                 const IdNames& names, std::vector<std::string>& notes);

} // namespace corvane::convert
