// Writes construct records (model/constructs.h): one node per joint kind
// under "\Cmpnd\Cons", each the records of that kind back to back. Names
// are zero-filled after their terminating zero.
#pragma once

#include "model/constructs.h"
#include "util/byte_writer.h"

#include <array>
#include <string>
#include <vector>

namespace corvane::model {

struct ConstructOut {
    ConstructKind kind = ConstructKind::Fix;
    std::string parent, part; // object names, at most 63 bytes each
    std::array<float, 3> origin{};
    std::array<float, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1}; // rows
    std::array<float, 3> offset{};                           // Rev, Pris, Sphere
    std::array<float, 3> axis{0, 1, 0};                      // Rev, Pris
    float min = 0.0f, max = 0.0f;                            // Rev, Pris
    std::array<float, 6> sphereLimits{};                     // Sphere: min, max about x, y, z in turn
};

// The bytes of one construct node: `records`, all of one kind, in order.
// Throws std::invalid_argument for a name longer than 63 bytes or a record
// of another kind.
ByteBuffer WriteConstructs(ConstructKind kind, const std::vector<ConstructOut>& records);

// The joint limits a record of 208 bytes stores (min, max at 200 and 204),
// or of 212 bytes (six floats at 188); empty for other sizes.
std::vector<float> ReadConstructLimits(std::span<const uint8_t> record);

} // namespace corvane::model
