// Writes an object's hardpoints (model/hardpoints.h) into its root folder:
// "Hardpoints\Fixed" and "Hardpoints\Revolute", one folder per hardpoint
// holding "Orientation" and "Position" (and "Axis", "Max", "Min" for
// revolute ones).
#pragma once

#include "model/hardpoints.h"
#include "utf/utf_writer.h"

#include <vector>

namespace corvane::model {

// Adds the hardpoints under folder `objectRoot` of `tree`; nothing when
// there are none.
void AddHardpoints(utf::TreeWriter& tree, int objectRoot, const std::vector<Hardpoint>& points);

} // namespace corvane::model
