// Small pieces of format-neutral scenes for the tests of the way back.
#pragma once

#include "scene/scene.h"

namespace corvane::test {

// One triangle in the xy plane facing +z, mapped over the lower left half
// of its texture, drawn with `material`.
inline scene::SceneMesh UnitTriangle(int material = 0)
{
    scene::SceneMesh m;
    m.material = material;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    m.uvs = {{0, 0}, {1, 0}, {0, 1}};
    m.triangles = {{0, 1, 2}};
    return m;
}

} // namespace corvane::test
