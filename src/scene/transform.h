// A 4x4 affine transform for placing model parts: row-major storage,
// acting on column vectors (p' = M p), so a translation sits in the last
// column. Products read right to left: (A * B) p applies B first.
#pragma once

#include <array>

namespace corvane::scene {

struct Transform {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int column) { return m[row * 4 + column]; }
    float at(int row, int column) const { return m[row * 4 + column]; }

    static Transform Translation(float x, float y, float z);
    // A rotation (or any linear part) given as its three rows.
    static Transform FromRows(const std::array<float, 9>& rows);
    static Transform Scale(float x, float y, float z);

    bool IsIdentity() const;
    bool IsFinite() const;                                                         // no NaN or infinite entry
    std::array<float, 3> Apply(const std::array<float, 3>& point) const;           // with translation
    std::array<float, 3> ApplyLinear(const std::array<float, 3>& direction) const; // without
};

Transform operator*(const Transform& a, const Transform& b);

// Whether `t` is a translation times a rotation times a scale along the
// axes (the columns of its linear part at right angles to each other, none
// zero; last row 0 0 0 1): what glTF requires of a node's matrix.
bool IsTrs(const Transform& t);

// `t` made a translation, rotation and scale: the columns of its linear
// part set at right angles in order (the first kept, the second made
// perpendicular to it, the third to both, on the side it was), each keeping
// its length. Where the columns span no volume (a zero column, two
// parallel), the linear part becomes identity.
Transform AsTrs(const Transform& t);

// The matrix that carries normals along with `t`: the inverse transpose of
// its linear part (no translation). A singular linear part gives identity.
Transform NormalTransform(const Transform& t);

} // namespace corvane::scene
