// Resolving the selected level of detail: its mesh block parsed into the
// mesh data model, its materials listed, the groups of the model parts that
// use it with their offsets, and the model file scanned for materials.
#pragma once

#include "import/session.h"

namespace corvane {

// With a level selected: empties the mesh data model and the materials
// list, parses the level's block (all its allocated bytes; a block that is
// not a triangle list leaves the model empty), lists the materials, adds
// the groups of the parts that use the block (named by the hash of the
// level's name) and applies the construct offsets. Then, selected or not,
// scans the model file itself as a material library.
//
// Errors are not caught: "Stream read error" for a block shorter than its
// counts, the wrong-signature Exception of a mesh reference, or a
// name-hash error. What was done before the error stays, and the model
// file is not scanned.
void ResolveLevel(ImportSession& session);

} // namespace corvane
