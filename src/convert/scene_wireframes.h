// The wireframes of a model in its scene: for each object with a
// "VMeshWire\VWireData" record, a node named after its part with the
// suffix "$wire", a child of the part's node with no transform of its own,
// drawing the record's lines between vertices of the mesh block it names
// (the model's own, or through the game folder's index another file's),
// all with one plain material, "wireframe".
#pragma once

#include "convert/game_level.h"
#include "convert/id_names.h"
#include "model/mesh_blocks.h"
#include "model/parts.h"
#include "scene/scene.h"

#include <string>
#include <vector>

namespace corvane::convert {

inline constexpr const char* kWireSuffix = "$wire";
inline constexpr const char* kWireMaterial = "wireframe"; // plain, untextured: shared by every wireframe

// Adds the wireframes to a scene whose first nodes are the compound's
// parts, in order (a model without parts: its root node is the first node
// that hangs on the scene's root). A record whose block cannot be found or
// read is left out, and lines past the block's vertices are dropped, each
// with a note.
void AddWireframes(scene::Scene& scene, const TUTFFile& file, const model::Compound& compound,
                   const model::MeshBlockIndex* index, BlockFiles& files, std::vector<std::string>& notes);

} // namespace corvane::convert
