// Resolving the selected level of detail: its mesh block parsed into the
// mesh data model, its materials listed, the groups of the model parts that
// use it with their offsets, and the model file scanned for materials.
#pragma once

#include "import/session.h"

namespace corvane {

// With a level selected: empties the mesh data model, the materials list
// and the notes, parses the level's block (all its allocated bytes; a
// block that is not a triangle list leaves the model empty), lists the
// materials, adds the groups of the parts that use the block (named by the
// hash of the level's name) and applies the construct offsets. A block
// with meshes but no part group gets one group "Root": the run of the
// file's own mesh reference when that names the block and fits it, else
// all meshes (with a note when the reference did not fit). The groups are
// then the ones a build makes. Then, selected or not, scans the model file
// itself as a material library.
//
// Errors are not caught: "Stream read error" for a block shorter than its
// counts, the wrong-signature Exception of a mesh reference, or a
// name-hash error. What was done before the error stays, and the model
// file is not scanned.
void ResolveLevel(ImportSession::State& session);

// The "Root" group rule on its own, for the selected level: adds that
// group when the mesh data model has meshes but no group.
void AddRootGroupIfNone(ImportSession::State& session);

} // namespace corvane
