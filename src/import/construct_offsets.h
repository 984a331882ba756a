// Part offsets from the construct records of a compound model: the nodes
// under "\Cmpnd\Cons" hold back-to-back records that each name a part and
// give its position.
#pragma once

#include "utf/utf_file.h"
#include "vmesh/vmesh.h"

#include <cstdint>
#include <string_view>

namespace corvane {

// The record length of a construct node: fixed by its kind where the name
// is one ("Fix" and "Loose" 176, "Rev" and "Pris" 208, "Sphere" 212, ASCII
// case ignored), since sizes such as 2288 divide by both 176 and 208.
// For any other name: 176 when it divides `usedSize`, else 208 when that
// does, else 212.
uint32_t ConstructRecordLength(std::string_view name, uint32_t usedSize);

// For each record of each node under `cons`, in order, sets the offset of
// the first group named exactly (case counts) as the record's part to the
// record's position. Later records win; a part name that no group has is
// passed over.
void ApplyConstructOffsets(const TUTFFile& tree, int32_t cons, TMeshGroups& groups);

} // namespace corvane
