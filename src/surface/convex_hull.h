// Convex hulls for hitboxes: a hitbox hull must be a closed convex surface
// of triangles wound counter-clockwise seen from outside. A mesh already so
// is kept as it is (its own faces); any other is replaced by the convex
// hull of its points (qhull).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::surface {

using Point = std::array<float, 3>;
using Triangle = std::array<uint32_t, 3>;

struct HullMesh {
    std::vector<Point> points;
    std::vector<Triangle> triangles;
};

// The most a hull may hold in a hitbox file: faces are numbered in 12 bits,
// and an edge's link to its opposite reaches 4,095 faces.
inline constexpr size_t kMostHullFaces = 4095;

enum class HullFix {
    None,      // the mesh was a closed convex surface: kept
    Convexed,  // replaced by the convex hull of its points
    Coarsened, // its convex hull had too many faces: that of its points rounded outward onto a grid
};

// A closed convex hull for the mesh `name` (named in errors): the mesh
// itself when it is one (a flat polygon with both sides, as the game
// writes flat hulls, counts), else the convex hull of its points. Throws
// corvane::Exception naming the mesh for a point that is not finite, or
// fewer than four points not in one plane (other than a closed flat mesh).
HullMesh MakeConvexHull(const HullMesh& mesh, const std::string& name, HullFix& fix);

// The faces of the convex hull of `points`, indexing into them, wound
// counter-clockwise seen from outside. Throws corvane::Exception naming
// `name` when the points span no solid or qhull fails.
std::vector<Triangle> HullOfPoints(const std::vector<Point>& points, const std::string& name);

// Whether `mesh` is a closed surface of triangles (every edge met once each
// way) whose every point lies behind every face's plane, to `tolerance`
// of its size.
bool IsClosedConvex(const HullMesh& mesh, float tolerance = 1e-4f);

} // namespace corvane::surface
