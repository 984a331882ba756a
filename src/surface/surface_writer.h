// Writing hitbox files (.sur) in the current layout, as the game's own
// files are laid out (see surface.h for the layout, and the reader that
// reads what this writes):
//  - each part: "!fxd" when it moves, "exts", "surf", then "hpid" when it
//    has hardpoints;
//  - its hull block: the terminal hulls in the order given, then (with two
//    or more) the bounding hull, the convex hull of all the block's points;
//    the points, numbered in first use, each tagged with the id of a hull
//    that uses it; the node tree, depth first, each split across the
//    longest side of the box of its hulls' centres, with the box sizes the
//    game stores;
//  - faces numbered in order, each edge linked to its opposite;
//  - mass centre, inertia and radius as the game's files relate them to
//    the hulls (measure.h).
#pragma once

#include "surface/convex_hull.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::surface {

struct HullToWrite {
    uint32_t id = 0;      // its owner: the part's or a hardpoint's name id
    HullMesh mesh;        // closed and convex (MakeConvexHull makes it so)
};

struct PartToWrite {
    uint32_t id = 0; // the part's name id; 0 for a model without parts
    std::string name; // for messages
    bool moves = false;
    std::optional<std::array<float, 6>> extents; // none: the box of its own hulls' points (all, when none is its own)
    std::vector<uint32_t> hardpoints;
    std::vector<HullToWrite> hulls;
};

// The bytes of the file. Throws corvane::Exception naming the part for a
// part without hulls, one of more than 65,535 points or hulls that do not
// span a solid together.
std::vector<uint8_t> WriteSurface(const std::vector<PartToWrite>& parts);

} // namespace corvane::surface
