/*
 * Finds the placement that carries one set of points onto another, and inverts placements.
 * RigidFit takes points paired by index, builds a frame from the same three in each list and lets
 * LargestGap judge the result over all of them. QuarterTurnFit needs no pairing: it tries the
 * axis-aligned turns about the centres and lets SamePointSet judge each through two grids. Both
 * give nothing when no candidate is within the tolerance, which is in the points' own units. Sums
 * are mostly done in double and stored in the transform as float.
 */
#include "convert/hull_placement.h"

#include "surface/vector_math.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace corvane::convert {
namespace {

using surface::Cross;
using surface::Dot;
using surface::Sub;
using surface::Vec;

Vec Scaled(const Vec& a, double s)
{
    return {a[0] * s, a[1] * s, a[2] * s};
}

// An orthonormal frame from three points: the first to the second, then
// the third's direction square to that. False when they lie in a line.
bool Frame(const Point& a, const Point& b, const Point& c, std::array<Vec, 3>& axes)
{
    const Vec u = Sub(b, a);
    const double lu = std::sqrt(Dot(u, u));
    // Written as a negation so that a NaN length is refused along with zero.
    if (!(lu > 0))
        return false;
    axes[0] = Scaled(u, 1 / lu);
    Vec v = Sub(c, a);
    // All three components are worked out from the old `v` before the assignment replaces it.
    v = {v[0] - axes[0][0] * Dot(v, axes[0]), v[1] - axes[0][1] * Dot(v, axes[0]),
         v[2] - axes[0][2] * Dot(v, axes[0])};
    const double lv = std::sqrt(Dot(v, v));
    // Measured against the first edge, so the test does not depend on the model's size: with an
    // edge of 100, the third point must lie more than 0.0001 off the line.
    if (!(lv > 1e-6 * lu))
        return false;
    axes[1] = Scaled(v, 1 / lv);
    // The cross product makes the frame right-handed whatever the points, so a turn between two
    // such frames is never a mirror image.
    axes[2] = Cross(axes[0], axes[1]);
    return true;
}

} // namespace

std::optional<scene::Transform> AffineInverse(const scene::Transform& t)
{
    if (!t.IsFinite())
        return std::nullopt;
    double a[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a[r][c] = t.at(r, c);
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
        a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    // A uniform scale of 0.001 has determinant 1e-9 and passes; 0.00001 gives 1e-15 and counts as
    // flat.
    if (!std::isfinite(det) || std::abs(det) < 1e-12)
        return std::nullopt;
    double inv[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Cofactor of (c, r), over the determinant.
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            // The wrapped indices carry the cofactor's sign, so no separate sign factor is needed:
            // r=0, c=1 gives a21*a02 - a22*a01, already negated.
            inv[r][c] = (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) / det;
        }
    scene::Transform out;
    for (int r = 0; r < 3; ++r) {
        double shift = 0;
        for (int c = 0; c < 3; ++c) {
            out.at(r, c) = static_cast<float>(inv[r][c]);
            // Undoing y = Ax + t gives x = inv*y - inv*t. A scale of 2 with a shift of 6 inverts
            // to a scale of 0.5 with a shift of -3.
            shift += inv[r][c] * t.at(c, 3);
        }
        out.at(r, 3) = static_cast<float>(-shift);
    }
    return out;
}

float LargestGap(const std::vector<Point>& a, const scene::Transform& t, const std::vector<Point>& b)
{
    double largest = 0;
    // Points are paired by index; those past the shorter list are ignored, and an empty list gives
    // 0.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const Vec d = Sub(a[i], t.Apply(b[i]));
        largest = std::max(largest, std::sqrt(Dot(d, d)));
    }
    return static_cast<float>(largest);
}

namespace {

// Points by the cell of a grid they fall in, cells as wide as the
// tolerance: a point's near points are in its cell or the 26 around it.
class PointGrid {
public:
    PointGrid(const std::vector<Point>& points, float cell) : points_(points), cell_(cell)
    {
        for (size_t i = 0; i < points.size(); ++i)
            cells_[CellOf(points[i])].push_back(i);
    }
    // `tolerance` must not exceed the cell width, or a near point could lie beyond the
    // neighbouring cells searched.
    bool HasNear(const Point& p, float tolerance) const
    {
        const Cell c = CellOf(p);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    const auto it = cells_.find({c[0] + dx, c[1] + dy, c[2] + dz});
                    if (it == cells_.end())
                        continue;
                    for (size_t i : it->second) {
                        const Vec d = Sub(points_[i], p);
                        if (Dot(d, d) <= double(tolerance) * tolerance)
                            return true;
                    }
                }
        return false;
    }

private:
    using Cell = std::array<int64_t, 3>;
    Cell CellOf(const Point& p) const
    {
        Cell c;
        // Floor, not truncation, keeps the cells on both sides of zero equally wide. The clamp
        // keeps the cast and the steps to neighbouring cells within int64_t; far points that end
        // up sharing a cell are still told apart by distance.
        for (int i = 0; i < 3; ++i)
            c[i] = static_cast<int64_t>(std::floor(std::clamp(p[i] / cell_, -1e15f, 1e15f)));
        return c;
    }
    // Held by reference, so the vector must outlive the grid and stay unchanged.
    const std::vector<Point>& points_;
    float cell_;
    std::map<Cell, std::vector<size_t>> cells_;
};

} // namespace

bool SamePointSet(const std::vector<Point>& a, const scene::Transform& t, const std::vector<Point>& b, float tolerance)
{
    // The tolerance is also the grid's cell width, a divisor, so it must be above zero. Two empty
    // sets pass and count as the same.
    if (a.size() != b.size() || !(tolerance > 0))
        return false;
    std::vector<Point> moved;
    moved.reserve(b.size());
    for (const Point& p : b)
        moved.push_back(t.Apply(p));
    const PointGrid inA(a, tolerance), inB(moved, tolerance);
    // Both directions are needed: {0, 0} lies wholly near {0, 10}, but 10 has no partner going
    // back. Points are not paired off one to one.
    return std::all_of(moved.begin(), moved.end(), [&](const Point& p) { return inA.HasNear(p, tolerance); }) &&
        std::all_of(a.begin(), a.end(), [&](const Point& p) { return inB.HasNear(p, tolerance); });
}

std::optional<scene::Transform> RigidFit(const std::vector<Point>& from, const std::vector<Point>& to,
                                         float tolerance)
{
    if (from.size() != to.size() || from.size() < 3)
        return std::nullopt;
    // The second point farthest from the first, the third farthest from
    // the line through them: the steadiest frame the points give.
    auto farthest = [&](auto&& distance) {
        size_t best = 0;
        // Starting below zero lets the first point be taken even at distance 0; on a tie the
        // lowest index stays.
        double most = -1;
        for (size_t i = 0; i < from.size(); ++i)
            if (const double d = distance(i); d > most)
                most = d, best = i;
        return best;
    };
    const size_t i0 = 0;
    const size_t i1 = farthest([&](size_t i) { const Vec d = Sub(from[i], from[i0]); return Dot(d, d); });
    const Vec line = Sub(from[i1], from[i0]);
    const size_t i2 = farthest([&](size_t i) {
        // The cross product's length is the distance from the line times the line's length, which
        // is the same for every point, so it ranks them by distance.
        const Vec c = Cross(line, Sub(from[i], from[i0]));
        return Dot(c, c);
    });
    std::array<Vec, 3> s, d;
    // The same three indices are used in both lists, which is why their order must match. Points
    // that coincide or lie in a line give no frame and so no fit.
    if (!Frame(from[i0], from[i1], from[i2], s) || !Frame(to[i0], to[i1], to[i2], d))
        return std::nullopt;
    // R = D S^T carries the source frame onto the target's.
    scene::Transform fit;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            fit.at(r, c) = static_cast<float>(d[0][r] * s[0][c] + d[1][r] * s[1][c] + d[2][r] * s[2][c]);
    // The shift puts the first point exactly on its partner, once the turn is known.
    const Point turned = fit.ApplyLinear(from[i0]);
    for (int r = 0; r < 3; ++r)
        fit.at(r, 3) = to[i0][r] - turned[r];
    // Only three points shaped the fit, so all are checked here. A target twice as large fails: an
    // edge of 1 laid along one of 2 leaves a gap of 1.
    if (!(LargestGap(to, fit, from) <= tolerance))
        return std::nullopt;
    return fit;
}

std::optional<scene::Transform> QuarterTurnFit(const std::vector<Point>& from, const std::vector<Point>& to,
                                               float tolerance)
{
    if (from.size() != to.size() || from.empty())
        return std::nullopt;
    auto centre = [](const std::vector<Point>& points) {
        Vec c{};
        for (const Point& p : points)
            for (int i = 0; i < 3; ++i)
                c[i] += double(p[i]) / double(points.size());
        return c;
    };
    // The centre does not depend on the points' order, and a rigid move carries centre to centre,
    // so each turn has just one possible shift.
    const Vec a = centre(from), b = centre(to);
    // Rows that are signed unit axes, each axis once, determinant +1.
    const int permutations[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
    // Of the 48 combinations, 24 are true turns. The first tried is the identity, so a symmetric
    // shape such as a cube keeps its orientation.
    for (int p = 0; p < 6; ++p)
        for (int signs = 0; signs < 8; ++signs) {
            scene::Transform turn;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    turn.at(r, c) = c == permutations[p][r] ? ((signs >> r & 1) ? -1.0f : 1.0f) : 0.0f;
            const double det = turn.at(0, 0) * (turn.at(1, 1) * turn.at(2, 2) - turn.at(1, 2) * turn.at(2, 1)) -
                turn.at(0, 1) * (turn.at(1, 0) * turn.at(2, 2) - turn.at(1, 2) * turn.at(2, 0)) +
                turn.at(0, 2) * (turn.at(1, 0) * turn.at(2, 1) - turn.at(1, 1) * turn.at(2, 0));
            // A negative determinant is a mirror image, not a turn.
            if (det < 0)
                continue;
            for (int r = 0; r < 3; ++r)
                turn.at(r, 3) = static_cast<float>(b[r] - (turn.at(r, 0) * a[0] + turn.at(r, 1) * a[1] + turn.at(r, 2) * a[2]));
            if (SamePointSet(to, turn, from, tolerance))
                return turn;
        }
    return std::nullopt;
}

float HalfDiagonal(const std::vector<Point>& points)
{
    return static_cast<float>(surface::BoxDiagonal(points) / 2);
}

} // namespace corvane::convert
