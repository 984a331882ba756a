/*
 * Adds up signed tetrahedra over the hulls' faces for volume, first and second moments, and
 * divides these into a centre and an inertia. Where there is too little volume to divide by, the
 * middle of the points' box serves as centre. The radius and the face distance behind the
 * deviation byte are taken from that centre, so they come last.
 */
#include "surface/measure.h"

#include "surface/vector_math.h"

#include <algorithm>
#include <cmath>

namespace corvane::surface {

HullMeasures MeasureHulls(const std::vector<const HullMesh*>& hulls, const std::vector<Point>& points)
{
    HullMeasures out;
    if (points.empty())
        return out;
    // Moments about a point of the block (the first), for precision: each
    // face and that point make a tetrahedron of signed volume.
    const Vec o = ToVec(points[0]);
    double volume = 0;
    Vec first{};
    double second[3][3] = {};
    for (const HullMesh* hull : hulls)
        for (const Triangle& t : hull->triangles) {
            const Vec a = Sub(ToVec(hull->points[t[0]]), o), b = Sub(ToVec(hull->points[t[1]]), o),
                      c = Sub(ToVec(hull->points[t[2]]), o);
            // Faces wound counter-clockwise as seen from the reference point's far side count
            // positive, the others negative, so that point need not lie inside. Corners (1,0,0),
            // (0,1,0), (0,0,1) give 1/6.
            const double v = Dot(a, Cross(b, c)) / 6;
            volume += v;
            for (int i = 0; i < 3; ++i)
                first[i] += v * (a[i] + b[i] + c[i]) / 4;
            // Over a tetrahedron with one corner at the origin:
            // integral of x_i x_j = V / 20 * (sum of corner products + s_i s_j), s the corners' sum.
            const Vec s{a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    second[i][j] += v / 20 * (a[i] * a[j] + b[i] * b[j] + c[i] * c[j] + s[i] * s[j]);
        }
    Vec centre;
    double s[3] = {};
    const double scale = std::max(1e-30, [&] {
        Point lo = points[0], hi = points[0];
        for (const Point& p : points)
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], p[i]);
                hi[i] = std::max(hi[i], p[i]);
            }
        return double(std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]}));
    }());
    // The limit grows with the cube of the longest side: 10 units long needs a volume over 1e-6.
    // It also keeps the divisions below from a zero or negative volume.
    if (volume > 1e-9 * scale * scale * scale) {
        for (int i = 0; i < 3; ++i)
            centre[i] = first[i] / volume;
        // The moments are still about the reference point, so the centre's square must come off
        // before that point is added back.
        for (int i = 0; i < 3; ++i)
            s[i] = second[i][i] / volume - centre[i] * centre[i];
        for (int i = 0; i < 3; ++i)
            centre[i] += o[i];
    } else {
        Point lo = points[0], hi = points[0];
        for (const Point& p : points)
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], p[i]);
                hi[i] = std::max(hi[i], p[i]);
            }
        for (int i = 0; i < 3; ++i)
            centre[i] = (double(lo[i]) + hi[i]) / 2;
    }
    for (int i = 0; i < 3; ++i) {
        out.centre[i] = static_cast<float>(centre[i]);
        out.inertia[i] = static_cast<float>(std::hypot(s[(i + 1) % 3], s[(i + 2) % 3]));
    }
    double radius = 0;
    for (const Point& p : points) {
        const Vec d = Sub(ToVec(p), centre);
        radius = std::max(radius, std::sqrt(Dot(d, d)));
    }
    out.radius = static_cast<float>(radius);

    double nearest = radius;
    for (const HullMesh* hull : hulls)
        for (const Triangle& t : hull->triangles) {
            const Vec a = ToVec(hull->points[t[0]]);
            const Vec n = Cross(Sub(ToVec(hull->points[t[1]]), a), Sub(ToVec(hull->points[t[2]]), a));
            const double length = std::sqrt(Dot(n, n));
            // A face without area has no plane to measure to.
            if (length > 0)
                nearest = std::min(nearest, std::abs(Dot(n, Sub(centre, a))) / length);
        }
    if (radius > 0) {
        const double ratio = std::min(1.0, nearest / radius);
        // A cube of side 2 has distance 1 and radius 1.732: 250 * sqrt(2/3) is 204.1, which gives
        // 205.
        out.deviation = static_cast<uint8_t>(std::clamp(std::floor(250 * std::sqrt(1 - ratio * ratio)) + 1, 1.0, 255.0));
    }
    return out;
}

} // namespace corvane::surface
