// The arithmetic of placing hitbox hulls: carrying points between a part's
// frame and model space, and finding the rigid motion between two copies
// of one hull.
#pragma once

#include "scene/transform.h"

#include <array>
#include <optional>
#include <vector>

namespace corvane::convert {

using Point = std::array<float, 3>;

// The inverse of an affine transform; none when its linear part is
// singular or not finite.
std::optional<scene::Transform> AffineInverse(const scene::Transform& t);

// The largest distance between `a[i]` and `t` applied to `b[i]`; the lists
// are of one length.
float LargestGap(const std::vector<Point>& a, const scene::Transform& t, const std::vector<Point>& b);

// Whether `t` carries the points `b` onto the points `a` as sets: each of
// either list within `tolerance` of one of the other's, in any order. The
// game's copies of a hull number their points in their own orders.
bool SamePointSet(const std::vector<Point>& a, const scene::Transform& t, const std::vector<Point>& b, float tolerance);

// The rotation and translation that carry `from[i]` onto `to[i]`, when one
// does within `tolerance` for every point (three points not in a line
// fix it); none otherwise.
std::optional<scene::Transform> RigidFit(const std::vector<Point>& from, const std::vector<Point>& to,
                                         float tolerance);

// The turn by quarter turns about the axes (one of the 24 that keep a box
// a box) and the translation that carry the points `from` onto the points
// `to` as sets, centre onto centre, within `tolerance`; none when none
// does. For copies of a hull whose points are numbered apart.
std::optional<scene::Transform> QuarterTurnFit(const std::vector<Point>& from, const std::vector<Point>& to,
                                               float tolerance);

// Half the diagonal of the points' axis-aligned box: the size that
// tolerances scale with.
float HalfDiagonal(const std::vector<Point>& points);

} // namespace corvane::convert
