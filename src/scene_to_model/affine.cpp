/*
 * Multiplies, tests, splits and inverts 3x4 matrices whose last row is taken as 0 0 0 1. RigidPart
 * strips a matrix down to rotation and translation, and RigidInverse undoes such a matrix by
 * transposing, so it gives the inverse only for input that is already rigid. Values stay double
 * until Rows and Translation narrow them to float.
 */
#include "scene_to_model/affine.h"

#include <cmath>

namespace corvane::scene_to_model {

Affine Affine::From(const scene::Transform& t)
{
    Affine a;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            a.m[r][c] = t.at(r, c);
    return a;
}

Affine Affine::operator*(const Affine& b) const
{
    Affine out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            // The implied last row of b adds this matrix's own translation to the fourth column:
            // shifts of 5 and 2 along x give 5 + 1 * 2 = 7.
            double v = c == 3 ? m[r][3] : 0.0;
            for (int k = 0; k < 3; ++k)
                v += m[r][k] * b.m[k][c];
            out.m[r][c] = v;
        }
    return out;
}

std::array<double, 3> Affine::Apply(const std::array<float, 3>& p) const
{
    std::array<double, 3> out = ApplyLinear(p);
    for (int r = 0; r < 3; ++r)
        out[r] += m[r][3];
    return out;
}

std::array<double, 3> Affine::ApplyLinear(const std::array<float, 3>& d) const
{
    std::array<double, 3> out{};
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * d[0] + m[r][1] * d[1] + m[r][2] * d[2];
    return out;
}

double Affine::Determinant() const
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
        m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

bool Affine::IsIdentity(double tolerance) const
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::abs(m[r][c] - (r == c ? 1.0 : 0.0)) > tolerance)
                return false;
    return true;
}

bool Affine::IsRigid(double tolerance) const
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double dot = 0;
            for (int k = 0; k < 3; ++k)
                dot += m[k][i] * m[k][j];
            if (std::abs(dot - (i == j ? 1.0 : 0.0)) > tolerance)
                return false;
        }
    // A mirrored frame has orthonormal columns too; only the determinant's sign tells it from a
    // rotation.
    return Determinant() > 0;
}

Affine Affine::RigidPart() const
{
    std::array<std::array<double, 3>, 3> col{};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            col[c][r] = m[r][c];
    auto normalise = [](std::array<double, 3>& v, const std::array<double, 3>& fallback) {
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (len < 1e-12 || !std::isfinite(len))
            v = fallback;
        else
            for (double& x : v)
                x /= len;
    };
    auto cross = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    normalise(col[0], {1, 0, 0});
    // Takes out of the second column what lies along the first: (1, 0, 0) and (0.5, 2, 0) give d =
    // 0.5 and leave (0, 2, 0).
    double d = col[0][0] * col[1][0] + col[0][1] * col[1][1] + col[0][2] * col[1][2];
    for (int r = 0; r < 3; ++r)
        col[1][r] -= d * col[0][r];
    // The fallback stands at right angles to the first column. It is built from y, or from x when
    // the first column is so close to y that the product would nearly vanish. It need not have
    // unit length: (0.6, 0.8, 0) gives (0, 0, 0.6), hence the second pass below.
    normalise(col[1], std::abs(col[0][1]) < 0.9 ? cross(col[0], {0, 1, 0}) : cross(col[0], {1, 0, 0}));
    normalise(col[1], {0, 1, 0});
    col[2] = cross(col[0], col[1]); // a proper rotation whatever the third column was
    Affine out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = col[c][r];
        out.m[r][3] = m[r][3];
    }
    return out;
}

Affine Affine::RigidInverse() const
{
    Affine out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out.m[r][c] = m[c][r];
        // The rotation is undone after the shift, so the new translation is minus the transposed
        // rotation times the old one.
        out.m[r][3] = -(m[0][r] * m[0][3] + m[1][r] * m[1][3] + m[2][r] * m[2][3]);
    }
    return out;
}

Affine Affine::NormalMatrix() const
{
    const double det = Determinant();
    Affine out;
    if (std::abs(det) < 1e-300 || !std::isfinite(det))
        return out;
    // Cofactors over the determinant: the inverse transpose.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Wrapping the indices gives each cofactor its sign without a separate factor: row 0,
            // column 1 yields m[1][2] * m[2][0] - m[1][0] * m[2][2].
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            out.m[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    for (int r = 0; r < 3; ++r)
        out.m[r][3] = 0;
    return out;
}

std::array<float, 9> Affine::Rows() const
{
    std::array<float, 9> rows{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rows[r * 3 + c] = static_cast<float>(m[r][c]);
    return rows;
}

std::array<float, 3> Affine::Translation() const
{
    return {static_cast<float>(m[0][3]), static_cast<float>(m[1][3]), static_cast<float>(m[2][3])};
}

} // namespace corvane::scene_to_model
