// Construct records: the nodes under "\Cmpnd\Cons" hold back-to-back
// records that each hang a part on its parent part.
//
// Every record names its parent at byte 0 and its part at byte 64 (each up
// to 64 bytes, ending at a zero byte or at the field's end) and holds the
// part's position, three floats at 128. Fixed joints (Fix, Loose: 176
// bytes) follow with a 3x3 rotation, nine floats by rows, at 140. Moving
// joints (Rev, Pris: 208 bytes; Sphere: 212) keep a joint offset vector at
// 140 and their rotation at 152; Rev and Pris then give the joint's axis at
// 188. The rest (joint limits) is not read.
#pragma once

#include "utf/utf_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::model {

enum class ConstructKind { Fix, Loose, Rev, Pris, Sphere, Unnamed };

// The kind a construct node's name gives (ASCII case ignored), Unnamed
// for any other name.
ConstructKind ConstructKindOf(std::string_view nodeName);
// The node name of a kind ("Fix", "Rev", ...); "unnamed" for Unnamed.
const char* ConstructKindName(ConstructKind kind);

// The record length of a construct node: fixed by its kind where the name
// is one (176, 176, 208, 208, 212), since sizes such as 2288 divide by both
// 176 and 208. For any other name: 176 when it divides `usedSize`, else 208
// when that does, else 212.
uint32_t ConstructRecordLength(std::string_view nodeName, uint64_t usedSize);

struct ConstructRecord {
    ConstructKind kind = ConstructKind::Unnamed; // from the node's name
    int32_t node = -1;                           // the construct node that holds the record
    size_t index = 0;                            // the record's place in that node, from 0
    std::string parent;                          // parent part's object name
    std::string part;                            // this part's object name
    std::array<float, 3> position{};
    std::array<float, 9> rotation{};            // rows
    std::optional<std::array<float, 3>> offset; // records of 208 and 212 bytes
    std::optional<std::array<float, 3>> axis;   // records of 208 bytes

    // Where the record lies, for messages: "Cons\<node name> record <index>".
    std::string Where(const TUTFFile& file) const;
};

// The records of one construct node's data, in order; a trailing remainder
// shorter than one record is ignored. `node` is copied into each record.
std::vector<ConstructRecord> ReadConstructRecords(std::string_view nodeName, std::span<const uint8_t> data,
                                                  int32_t node = -1);

// The records of every node in the child chain of `cons`, node by node.
std::vector<ConstructRecord> ReadConstructs(const TUTFFile& file, int32_t cons);

} // namespace corvane::model
