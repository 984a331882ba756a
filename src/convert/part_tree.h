// The part tree of a compound model: the parts listed under "\Cmpnd" and
// the construct records under "\Cmpnd\Cons" that hang each part on its
// parent at a position and rotation.
//
// A construct record names its parent part at byte 0 and its own part at
// byte 64 (each up to 64 bytes, ending at a zero byte or at the field's
// end), then holds the part's position (three floats at 128) and a 3x3
// rotation whose nine floats are the matrix's rows. Records of kinds that
// move (Rev, Pris: 208 bytes; Sphere: 212) keep a joint offset vector at 140
// before the rotation, so their rotation starts at 152; fixed ones (Fix,
// Loose: 176) have it at 140. The record length comes from the construct
// node's name (any letter case); a node of any other name is read with
// records of 176 bytes when its size is a multiple of 176, else 208 when a
// multiple of 208, else 212 (ConstructRecordLength, import/construct_offsets.h).
//
// Parts are matched by object name, exactly (letter case counts), as the
// importer matches group names; the last record naming a part decides its
// place. A record whose parent is not a part, and parent links that loop,
// are reported in `problems`, and the part is hung on the root instead; a
// record naming a part that does not exist is reported and ignored.
#pragma once

#include "convert/transform.h"
#include "utf/utf_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::convert {

struct Part {
    std::string objectName; // "Object name": the name groups and constructs use
    std::string fileName;   // "File name": the part's own root folder
    int parent = -1;        // index into PartTree::parts, -1 for the root
    bool constructed = false; // a construct record places the part
    std::array<float, 3> position{};
    std::array<float, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1}; // rows

    // Translation times rotation: the part's place in its parent.
    Transform Local() const;
};

struct ConstructRecord {
    std::string parent;
    std::string part;
    std::array<float, 3> position{};
    std::array<float, 9> rotation{};
};

// The records of one construct node, in order; a trailing remainder
// shorter than one record is ignored.
std::vector<ConstructRecord> ReadConstructRecords(std::string_view nodeName, std::span<const uint8_t> data);

struct PartTree {
    std::vector<Part> parts;           // in the order of "\Cmpnd"
    std::vector<std::string> problems; // what could not be placed, and why

    // First part with exactly this object name, or -1.
    int Find(std::string_view objectName) const;
    // The part's transform in model space: its parent's times its own.
    Transform World(int index) const;
};

// Reads the part tree of a loaded model file. A file without "\Cmpnd" has
// no parts.
PartTree ReadPartTree(const TUTFFile& file);

} // namespace corvane::convert
