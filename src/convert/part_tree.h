// The part tree of a compound model: the parts listed under "\Cmpnd",
// each hung on its parent part at the position and rotation of the last
// construct record that names it (see model/parts.h and model/constructs.h
// for how the file holds them). Bad links are reported in `problems` and
// the part is hung on the root instead.
#pragma once

#include "scene/transform.h"
#include "model/parts.h"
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
    std::string objectName;   // "Object name": the name groups and constructs use
    std::string fileName;     // "File name": the part's own root folder
    int parent = -1;          // index into PartTree::parts, -1 for the root
    bool constructed = false; // a construct record places the part
    std::array<float, 3> position{};
    std::array<float, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1}; // rows

    // Translation times rotation: the part's place in its parent.
    scene::Transform Local() const;
};

struct PartTree {
    std::vector<Part> parts;           // in the order of "\Cmpnd"
    std::vector<std::string> problems; // what could not be placed, and why

    // First part with exactly this object name, or -1.
    int Find(std::string_view objectName) const;
    // The part's transform in model space: its parent's times its own.
    scene::Transform World(int index) const;
};

// The part tree of a compound read from a model file. A file without
// "\Cmpnd" has no parts.
PartTree PartTreeOf(const model::Compound& compound);
PartTree ReadPartTree(const TUTFFile& file);

} // namespace corvane::convert
