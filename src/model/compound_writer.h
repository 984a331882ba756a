// Writes the part tree of a compound model (model/parts.h): "\Cmpnd" with
// "Root" and a "Part_<object name>" folder per further part, each holding
// "Object name", "File name" and "Index", then "Cons" with one node per
// joint kind (model/construct_writer.h).
#pragma once

#include "model/construct_writer.h"
#include "utf/utf_writer.h"

#include <string>
#include <vector>

namespace corvane::model {

struct PartOut {
    std::string objectName;
    std::string fileName; // the part's own root folder ("<name>.3db")
};

// Adds "\Cmpnd": `parts` in order, the first the root part (folder "Root",
// index 0), and the records of `joints` grouped by kind in the order the
// kinds first appear.
void AddCompound(utf::TreeWriter& tree, const std::vector<PartOut>& parts, const std::vector<ConstructOut>& joints);

} // namespace corvane::model
