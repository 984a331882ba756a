#include "scene/transform.h"

#include <algorithm>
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

namespace {

using Column = std::array<double, 3>;

Column ColumnOf(const Transform& t, int c)
{
    return {t.at(0, c), t.at(1, c), t.at(2, c)};
}

double Dot(const Column& a, const Column& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Column Cross(const Column& a, const Column& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// `c` of unit length, or nothing when it has no direction.
bool Normalise(Column& c)
{
    const double length = std::sqrt(Dot(c, c));
    if (!(length > 0) || !std::isfinite(length))
        return false;
    for (double& v : c)
        v /= length;
    return true;
}

// Columns this close to a right angle (the cosine between them) pass: the
// rounding of rotations stored as 32-bit floats stays far below.
constexpr double kRightAngleTolerance = 1e-4;

} // namespace

bool IsTrs(const Transform& t)
{
    if (t.at(3, 0) != 0 || t.at(3, 1) != 0 || t.at(3, 2) != 0 || t.at(3, 3) != 1)
        return false;
    Column c[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = ColumnOf(t, i);
        if (!Normalise(c[i]))
            return false;
    }
    return std::fabs(Dot(c[0], c[1])) < kRightAngleTolerance && std::fabs(Dot(c[0], c[2])) < kRightAngleTolerance &&
        std::fabs(Dot(c[1], c[2])) < kRightAngleTolerance;
}

Transform AsTrs(const Transform& t)
{
    Transform out;
    for (int r = 0; r < 3; ++r)
        out.at(r, 3) = t.at(r, 3);
    Column c[3], unit[3];
    double length[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = ColumnOf(t, i);
        length[i] = std::sqrt(Dot(c[i], c[i]));
    }
    // What is left of a column once the earlier ones are taken out must be
    // more than rounding for the columns to span a volume.
    constexpr double kLeft = 1e-6;
    unit[0] = c[0];
    if (!Normalise(unit[0]) || !std::isfinite(length[1]) || !std::isfinite(length[2]))
        return out;
    const double along = Dot(unit[0], c[1]);
    unit[1] = {c[1][0] - along * unit[0][0], c[1][1] - along * unit[0][1], c[1][2] - along * unit[0][2]};
    if (!(std::sqrt(Dot(unit[1], unit[1])) > kLeft * length[1]) || !Normalise(unit[1]))
        return out;
    unit[2] = Cross(unit[0], unit[1]);
    const double side = Dot(unit[2], c[2]);
    if (!(std::fabs(side) > kLeft * length[2]))
        return out;
    if (side < 0)
        for (double& v : unit[2])
            v = -v;
    Transform made = out;
    for (int i = 0; i < 3; ++i)
        for (int r = 0; r < 3; ++r)
            made.at(r, i) = static_cast<float>(unit[i][r] * length[i]);
    // Lengths near the ends of a float's range can still lose the right
    // angles in rounding.
    return IsTrs(made) ? made : out;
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
    // Scaled so that its largest entry is 1: huge placements must not give
    // entries past the range of a float.
    double largest = 0;
    for (const auto& row : cof)
        for (double v : row)
            largest = std::max(largest, std::fabs(v));
    const double scale = (det < 0 ? -1.0 : 1.0) / largest;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.at(r, c) = static_cast<float>(cof[r][c] * scale);
    return out;
}

} // namespace corvane::scene
