/*
 * Computes unit normals for mesh vertices and for single triangles. CompleteNormals normalises the
 * stored normals that are usable and lists the other vertices. If there are some, it groups all
 * vertices by position, sums the face normals around each position, and gives each listed vertex
 * the sum of its group.
 */
#include "scene/normals.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace corvane::scene {
namespace {

using Vec = std::array<double, 3>;

// Widening before the subtraction keeps small differences between large coordinates exact enough
// for the cross product.
Vec Sub(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    return {double{a[0]} - b[0], double{a[1]} - b[1], double{a[2]} - b[2]};
}
Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec& a, const Vec& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double Length(const Vec& a)
{
    return std::sqrt(Dot(a, a));
}

bool Usable(const std::array<float, 3>& n)
{
    const double length = std::sqrt(double{n[0]} * n[0] + double{n[1]} * n[1] + double{n[2]} * n[2]);
    return std::isfinite(length) && length > 1e-12;
}

std::array<float, 3> Normalised(const Vec& v)
{
    const double length = Length(v);
    return {static_cast<float>(v[0] / length), static_cast<float>(v[1] / length), static_cast<float>(v[2] / length)};
}

} // namespace

size_t CompleteNormals(SceneMesh& mesh)
{
    const size_t n = mesh.positions.size();
    // Entries added here are zero, which Usable rejects, so they are computed below.
    mesh.normals.resize(n, {0, 0, 0});
    std::vector<size_t> missing;
    for (size_t v = 0; v < n; ++v) {
        if (Usable(mesh.normals[v])) {
            const auto& s = mesh.normals[v];
            mesh.normals[v] = Normalised({s[0], s[1], s[2]});
        } else {
            missing.push_back(v);
        }
    }
    if (missing.empty())
        return 0;

    // Vertices at one position share a normal, so seams of the texture
    // (vertices split only by their coordinates) do not show as edges.
    std::map<std::array<float, 3>, size_t> slotOf;
    std::vector<size_t> slot(n);
    // The size is read before the insertion, so new positions get slots 0, 1, 2 and so on, while a
    // repeated one gets its earlier slot. Positions must hold no NaN, which would break the map's
    // ordering.
    for (size_t v = 0; v < n; ++v)
        slot[v] = slotOf.try_emplace(mesh.positions[v], slotOf.size()).first->second;
    std::vector<Vec> sums(slotOf.size(), Vec{0, 0, 0});
    for (const auto& t : mesh.triangles) {
        if (t[0] >= n || t[1] >= n || t[2] >= n)
            continue;
        const Vec face =
            Cross(Sub(mesh.positions[t[1]], mesh.positions[t[0]]), Sub(mesh.positions[t[2]], mesh.positions[t[0]]));
        const double area2 = Length(face);
        if (!(area2 > 0) || !std::isfinite(area2))
            continue;
        for (int k = 0; k < 3; ++k) {
            const Vec a = Sub(mesh.positions[t[(k + 1) % 3]], mesh.positions[t[k]]);
            const Vec b = Sub(mesh.positions[t[(k + 2) % 3]], mesh.positions[t[k]]);
            const double la = Length(a), lb = Length(b);
            if (!(la > 0 && lb > 0))
                continue;
            // Rounding can take the cosine just past 1, where acos gives NaN. Weighting by angle
            // makes the result independent of how a flat face is cut: a square's corner adds 90
            // degrees as one triangle or as two of 45.
            const double angle = std::acos(std::clamp(Dot(a, b) / (la * lb), -1.0, 1.0));
            Vec& sum = sums[slot[t[k]]];
            for (int c = 0; c < 3; ++c)
                sum[c] += face[c] / area2 * angle;
        }
    }
    for (size_t v : missing) {
        const Vec& sum = sums[slot[v]];
        const double length = Length(sum);
        // Faces that point opposite ways can cancel to a zero sum, which has no direction.
        mesh.normals[v] = length > 1e-12 && std::isfinite(length) ? Normalised(sum) : std::array<float, 3>{0, 0, 1};
    }
    return missing.size();
}

std::array<float, 3> FaceNormal(const SceneMesh& mesh, const std::array<uint32_t, 3>& t)
{
    const Vec face =
        Cross(Sub(mesh.positions[t[1]], mesh.positions[t[0]]), Sub(mesh.positions[t[2]], mesh.positions[t[0]]));
    const double length = Length(face);
    if (!(length > 0) || !std::isfinite(length))
        return {0, 0, 1};
    return Normalised(face);
}

} // namespace corvane::scene
