// Placing the parts of a compound model (model/parts.h): each part hangs on
// its parent part at the position and rotation of the construct record that
// places it (model/constructs.h); a part no record places sits at its
// parent's origin, unrotated.
#pragma once

#include "model/parts.h"
#include "scene/transform.h"

namespace corvane::convert {

// The part's place in its parent: its record's translation times rotation.
scene::Transform PartLocal(const model::Compound& compound, int part);

// The part's transform in model space: its parent's times its own.
scene::Transform PartWorld(const model::Compound& compound, int part);

// The position of the part in its parent (zero when no record places it).
std::array<float, 3> PartPosition(const model::Compound& compound, int part);

} // namespace corvane::convert
