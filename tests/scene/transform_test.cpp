// Node transforms as glTF requires them: a translation, rotation and scale.
#include "scene/transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane::scene {
namespace {

// Puts a table of 3x3 linear parts behind the translation (1, 2, 3) and runs each through IsTrs
// and AsTrs. Whatever AsTrs returns must pass IsTrs, stay finite and keep the translation; a
// transform that already qualifies must come back with equal values.
TEST(Transform, AnyLinearPartIsMadeATranslationRotationAndScale)
{
    // The square of this, about 8.6e-55, is below the smallest float, so products taken in float
    // vanish although the entries are not zero.
    const float a = -9.25e-28f;
    const struct {
        const char* what;
        std::array<float, 9> rows;
        bool trs;      // as it is
        bool identity; // made: no volume to keep
    } cases[] = {
        {"a rotation", {0, -1, 0, 1, 0, 0, 0, 0, 1}, true, false},
        {"a rotation and scale", {0, -2, 0, 3, 0, 0, 0, 0, 0.5f}, true, false},
        {"a mirror", {1, 0, 0, 0, 1, 0, 0, 0, -1}, true, false},
        {"singular", {0, 0, 0, 0, 0, 0, 0, 0, 0}, false, true},
        {"skewed", {1, 1, 0, 0, 1, 0, 0, 0, 1}, false, false},
        {"two axes one", {1, 1, 0, 0, 0, 0, 0, 0, 1}, false, true},
        {"three axes in a plane", {1, 0, 1, 0, 1, 1, 0, 0, 0}, false, true},
        {"tiny, two axes one", {a, a, 0, a, a, 0, a, a, 0}, false, true},
        {"huge", {3e38f, 0, 0, 0, 3e38f, 0, 0, 0, 3e38f}, true, false},
        {"huge and skewed", {3e38f, 3e38f, 0, 0, 3e38f, 0, 0, 0, 3e38f}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Transform t = Transform::Translation(1, 2, 3) * Transform::FromRows(c.rows);
        EXPECT_EQ(IsTrs(t), c.trs);
        const Transform made = AsTrs(t);
        EXPECT_TRUE(IsTrs(made));
        EXPECT_TRUE(made.IsFinite());
        EXPECT_EQ(made.at(0, 3), 1);
        EXPECT_EQ(made.at(2, 3), 3);
        if (c.trs) {
            EXPECT_EQ(made.m, t.m);
        }
        // The skewed rows have both flags false: for them only the checks above hold, and the
        // linear part they end with is left open.
        if (c.identity) {
            EXPECT_EQ(made.m, Transform::Translation(1, 2, 3).m);
        }
    }
}

} // namespace
} // namespace corvane::scene
