/*
 * Builds, combines and applies 4 by 4 transforms for column vectors: the translation sits in
 * column 3, and the factories set just their own cells of a default Transform, which therefore has
 * to be the identity.
 */
#include "convert/transform.h"

namespace corvane::convert {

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

// Compares exactly, so a product that is off by rounding does not count as the identity.
bool Transform::IsIdentity() const { return m == Transform{}.m; }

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

// The right-hand transform acts first: Translation(1, 0, 0) * Scale(2, 2, 2) takes (1, 1, 1) to
// (2, 2, 2) and then to (3, 2, 2).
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

} // namespace corvane::convert
