// Affine transforms in double precision for taking a scene's node tree
// apart into the game's rigid part frames: a 3x4 matrix acting on column
// vectors (p' = L p + t), rows as scene::Transform keeps them.
#pragma once

#include "scene/transform.h"

#include <array>

namespace corvane::scene_to_model {

struct Affine {
    std::array<std::array<double, 4>, 3> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

    static Affine From(const scene::Transform& t);
    Affine operator*(const Affine& b) const;
    std::array<double, 3> Apply(const std::array<float, 3>& p) const;
    std::array<double, 3> ApplyLinear(const std::array<float, 3>& d) const;
    double Determinant() const;
    bool IsIdentity(double tolerance) const;
    // Whether the linear part is a rotation (orthonormal, determinant +1).
    bool IsRigid(double tolerance) const;
    // The rotation nearest the linear part (its columns made orthonormal
    // in turn; a mirrored one has its third column turned) with this
    // translation.
    Affine RigidPart() const;
    // The inverse of a rigid transform.
    Affine RigidInverse() const;
    // The inverse transpose of the linear part, for normals (identity when
    // singular).
    Affine NormalMatrix() const;
    std::array<float, 9> Rows() const;
    std::array<float, 3> Translation() const;
};

} // namespace corvane::scene_to_model
