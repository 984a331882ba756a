// What a hitbox block says of its hulls as a whole, as the game's files
// relate it to them (measured on 1,471 blocks of a game folder):
//  - mass centre: the volume centroid of the terminal hulls taken as solids
//    and summed (overlaps counted twice); 1,397 of 1,455 blocks of non-zero
//    volume agree to 1e-4 of the radius;
//  - radius: the largest distance from that centre to a point of the block
//    (1,455 of 1,470);
//  - inertia: per axis the length of the other two axes' second moments
//    about the centre per unit volume, inertia_x = sqrt(S_yy^2 + S_zz^2);
//    exact for boxes, within 0.2 % for a third of the real blocks, off for
//    rotated and many-hull shapes, for which the game's rule is not known;
//  - the byte beside the block size: floor(250 * sqrt(1 - (d / r)^2)) + 1,
//    d the distance from the centre to the nearest face plane, r the radius
//    (exact for boxes, 581 of 1,010 single-hull blocks).
#pragma once

#include "surface/convex_hull.h"

#include <cstdint>
#include <vector>

namespace corvane::surface {

struct HullMeasures {
    Point centre{};
    Point inertia{};
    float radius = 0.0f;
    uint8_t deviation = 1;
};

// Of the hulls (closed, wound counter-clockwise outside) and the block's
// points. Hulls of no volume (flat ones) give the centre of the points'
// box and no inertia.
HullMeasures MeasureHulls(const std::vector<const HullMesh*>& hulls, const std::vector<Point>& points);

} // namespace corvane::surface
