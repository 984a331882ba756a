#include "scene/transform.h"

#include <cmath>

namespace corvane::scene {

Transform Transform::Translation(float x, float y, float z)
{
    Transform t;
    t.at(0, 3) = x;
    t.at(1, 3) = y;
    t.at(2, 3) = z;
    return t;
}

Transform Transform::FromRows(const std::array<float, 9>& rows)
{
    Transform t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t.at(r, c) = rows[r * 3 + c];
    return t;
}

Transform Transform::Scale(float x, float y, float z)
{
    Transform t;
    t.at(0, 0) = x;
    t.at(1, 1) = y;
    t.at(2, 2) = z;
    return t;
}

bool Transform::IsIdentity() const
{
    return m == Transform{}.m;
}

bool Transform::IsFinite() const
{
    for (float v : m)
        if (!std::isfinite(v))
            return false;
    return true;
}

std::array<float, 3> Transform::Apply(const std::array<float, 3>& p) const
{
    std::array<float, 3> out = ApplyLinear(p);
    for (int r = 0; r < 3; ++r)
        out[r] += at(r, 3);
    return out;
}

std::array<float, 3> Transform::ApplyLinear(const std::array<float, 3>& d) const
{
    std::array<float, 3> out{};
    for (int r = 0; r < 3; ++r)
        out[r] = at(r, 0) * d[0] + at(r, 1) * d[1] + at(r, 2) * d[2];
    return out;
}

Transform operator*(const Transform& a, const Transform& b)
{
    Transform out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.at(r, k) * b.at(k, c);
            out.at(r, c) = sum;
        }
    return out;
}

Transform NormalTransform(const Transform& t)
{
    // The cofactor matrix is the inverse transpose times the determinant;
    // normals are normalised afterwards, so only the determinant's sign counts.
    auto a = [&](int r, int c) { return double{t.at(r, c)}; };
    double cof[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
        }
    const double det = a(0, 0) * cof[0][0] + a(0, 1) * cof[0][1] + a(0, 2) * cof[0][2];
    Transform out;
    if (det == 0.0 || !std::isfinite(det))
        return out;
    const double sign = det < 0 ? -1.0 : 1.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.at(r, c) = static_cast<float>(cof[r][c] * sign);
    return out;
}

} // namespace corvane::scene
