// Three-vectors in double precision for hull geometry, from the single
// precision points the files hold.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace corvane::surface {

using Vec = std::array<double, 3>;

inline Vec Sub(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    return {double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]};
}
inline Vec Sub(const Vec& a, const Vec& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline Vec ToVec(const std::array<float, 3>& p)
{
    return {p[0], p[1], p[2]};
}
inline Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double Dot(const Vec& a, const Vec& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The diagonal of the points' axis-aligned box: the size tolerances scale
// with. Zero for no points.
inline double BoxDiagonal(const std::vector<std::array<float, 3>>& points)
{
    if (points.empty())
        return 0;
    std::array<float, 3> lo = points[0], hi = points[0];
    for (const auto& p : points)
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    const Vec d = Sub(hi, lo);
    return std::sqrt(Dot(d, d));
}

} // namespace corvane::surface
