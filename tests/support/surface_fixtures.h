// Hitbox (.sur) files built in memory, in both layouts.
#pragma once

#include "support/utf_writer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::test {

struct SurfacePartSpec {
    uint32_t id = 0;
    std::string name; // the older layout's part name
    bool moves = false;
    bool extents = true;
    std::vector<uint32_t> hardpoints;
    std::vector<uint32_t> hulls; // one box hull (12 faces, 8 points of its own) per id, in this order
};

// A hull block: the boxes' points, a tree of 2n - 1 nodes (a bounding hull
// on the root when there are several) and the terminal hulls.
Bytes BuildHullBlock(const std::vector<uint32_t>& hullIds);
// The same with other ids stored in the hulls (the older layout's part numbers).
Bytes BuildHullBlock(const std::vector<uint32_t>& hullIds, const std::vector<uint32_t>& storedIds);

// "vers" 2.0 and the parts with their chunks: "!fxd", "exts", "surf", "hpid".
Bytes BuildSurface(const std::vector<SurfacePartSpec>& parts);

// The older layout: extents, then each part's name and hull block, hulls of
// a part's id stored as that part's number.
Bytes BuildOlderSurface(const std::vector<SurfacePartSpec>& parts);

// The volume a closed surface of triangles encloses, positive when they
// wind counter-clockwise seen from outside.
double SignedVolume(const std::vector<std::array<float, 3>>& points,
                    const std::vector<std::array<uint32_t, 3>>& triangles);

} // namespace corvane::test
