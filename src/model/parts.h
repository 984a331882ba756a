// The parts of a compound model: the nodes under "\Cmpnd" that name an
// object, where each part's meshes are (its mesh references, per level of
// detail or one direct reference), and where each part hangs (its parent,
// from the construct records under "\Cmpnd\Cons").
#pragma once

#include "model/constructs.h"
#include "model/object_refs.h"
#include "utf/utf_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::model {

struct Part {
    int32_t node = -1;                   // the part's node under "\Cmpnd"
    std::string objectName;              // "Object name": the name groups and construct records use
    std::optional<std::string> fileName; // "File name": the part's own root folder; absent without that node

    // Mesh references (model/object_refs.h), read only for a part with a
    // file name: a part without one draws nothing.
    ObjectRefs refs;

    // Placement, from the last construct record that names the part; none
    // places a part at the root with no movement.
    int parent = -1;    // index into Compound::parts, -1 for the root
    int placement = -1; // index into Compound::constructs, -1 when no record names the part
};

struct Compound {
    int32_t cmpnd = -1;                      // "\Cmpnd", -1 when the file has none
    int32_t cons = -1;                       // its first child named "Cons", -1 when none
    std::vector<Part> parts;                 // in the order of "\Cmpnd"
    std::vector<ConstructRecord> constructs; // every record, in order
    std::vector<std::string> problems;       // placements that could not be followed, and why

    // First part with exactly this object name (letter case counts), or -1.
    int Find(std::string_view objectName) const;
};

// Reads the compound of a loaded model file. A part is a child of "\Cmpnd"
// that has an "Object name" node. Construct records are matched to parts
// by object name, exactly; a record naming a part the model lacks, a
// parent the model lacks, or parent links that loop are listed in
// `problems` and the part is hung on the root. Never throws for what the
// file holds.
Compound ReadCompound(const TUTFFile& file);

} // namespace corvane::model
