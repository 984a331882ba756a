// Which parts of a compound model draw their meshes from a mesh block, and
// where the construct records put them.
#pragma once

#include "model/parts.h"
#include "vmesh/vmesh.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

// The message of a level's mesh reference whose first word is not its size, 60.
inline constexpr const char* kWrongMeshRefSignature =
    "Error:  VMeshRef data has wrong signature.  The model .cmp file\r\nmay have corrupted data in it.";

// Adds one group per part with an object and a file name whose mesh
// reference names the block by `blockId`, in the order of the parts. A
// part's references are those of its levels, tried in order; a part
// without levels has at most its one direct reference. The first
// reference that names the block gives the group.
//
// A level's reference of 60 or more bytes whose size word is not 60
// throws Exception (kWrongMeshRefSignature); the groups added before it
// stay. A direct reference with a wrong size word only costs its own part:
// the part is skipped and `notes` says so.
void AddPartGroups(const model::Compound& compound, uint32_t blockId, TMeshGroups& groups,
                   std::vector<std::string>& notes);

// For each construct record, in order, sets the offset of the first group
// named exactly (case counts) as the record's part to the record's
// position. Later records win; a part name that no group has is passed over.
void ApplyConstructOffsets(const model::Compound& compound, TMeshGroups& groups);

} // namespace corvane
