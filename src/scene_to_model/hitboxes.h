// A model's hitbox file (.sur) from its scene: each node named OWNER$hull
// (as the converter names them; a copy suffix ".001" and a number after
// "$hull" are ignored) is one terminal hull of the owner named (a part, a
// hardpoint of the model, or an id of 8 hexadecimal digits), made convex
// where it is not. It is written in the block of every part its extra
// "sur parts" lists; without that extra, in the block of the part it hangs
// under and, as the game's files do, in the blocks of the parts above it
// as far as fixed joints lead (the root's block holds every fixed part's
// hulls). A block's moving flag, hardpoint ids and extents come from its
// part node's extras when it has them (surface/scene_names.h), otherwise:
// the root and parts on moving joints move, the hardpoint ids are those of
// the block's hardpoint hulls, the extents the box of its own hulls.
//
// With `automatic`, a scene without hulls gets one per part: the convex
// hull of the part's level 0 mesh (a flat mesh is first thickened by half a
// percent of its size each way).
#pragma once

#include "scene/scene.h"
#include "scene_to_model/game_model.h"
#include "util/byte_writer.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane::scene_to_model {

// The file's bytes, or none when the scene holds no hull (and `automatic`
// makes none). Notes name hulls made convex and owners that name nothing.
// Throws corvane::Exception naming the hull's node for a hull that cannot
// be made (a point not finite, points that span no solid).
std::optional<ByteBuffer> HitboxFile(const scene::Scene& scene, const GameModel& model, bool automatic,
                                     std::vector<std::string>& notes);

} // namespace corvane::scene_to_model
