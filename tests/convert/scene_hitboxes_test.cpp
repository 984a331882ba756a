// The real models' hitboxes in their scenes: every hull sits on the mesh
// of the part it belongs to, each is written once, and names are unique.
#include "convert/hull_placement.h"
#include "convert/model_conversion.h"
#include "support/real_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

namespace corvane::convert {
namespace {
namespace fs = std::filesystem;
using Point = std::array<float, 3>;

float Distance(const Point& a, const Point& b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// How far a part's hulls lie from its mesh: the median over the hulls'
// points of the distance to the nearest mesh vertex, over the mesh box's
// diagonal (both in model space). Hulls that wrap a mesh as a simpler shape
// measure up to 0.03 on the real files; a hull placed in the wrong frame
// measures 0.3 to 1.
float HullOffset(const std::vector<Point>& hull, const std::vector<Point>& mesh)
{
    Point lo = mesh[0], hi = mesh[0];
    for (const Point& v : mesh)
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], v[i]);
            hi[i] = std::max(hi[i], v[i]);
        }
    std::vector<float> gaps;
    for (const Point& q : hull) {
        float nearest = INFINITY;
        for (const Point& v : mesh)
            nearest = std::min(nearest, Distance(q, v));
        gaps.push_back(nearest);
    }
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    return gaps[gaps.size() / 2] / Distance(lo, hi);
}

// Two copies of a hull, one turned a quarter turn, moved and numbered
// otherwise: the motion between them is found; a shape that no quarter
// turn matches gives none.
TEST(HullPlacement, QuarterTurnsCarryOneCopyOntoTheOther)
{
    std::vector<Point> box, turned;
    for (int i = 0; i < 8; ++i)
        box.push_back({(i & 1) ? 1.0f : 0.0f, (i & 2) ? 2.0f : 0.0f, (i & 4) ? 3.0f : 0.0f});
    // A quarter turn about z, (x, y) -> (-y, x), then 10 along x, in reverse order.
    for (auto it = box.rbegin(); it != box.rend(); ++it)
        turned.push_back({10 - (*it)[1], (*it)[0], (*it)[2]});
    const std::optional<scene::Transform> fit = QuarterTurnFit(box, turned, 1e-4f);
    ASSERT_TRUE(fit);
    EXPECT_TRUE(SamePointSet(turned, *fit, box, 1e-4f));
    EXPECT_NEAR(fit->at(0, 1), -1.0f, 1e-6f);
    std::vector<Point> skewed = turned;
    skewed[0][0] += 0.5f;
    EXPECT_FALSE(QuarterTurnFit(box, skewed, 1e-4f));
}

TEST(HitboxesRealData, EveryHullSitsOnItsPartsMeshOnce)
{
    REQUIRE_REAL_DATA();
    size_t measured = 0, models = 0;
    for (const fs::path& sur : test::RealFiles({".sur"})) {
        fs::path model = sur;
        model.replace_extension(".cmp");
        if (!fs::exists(model))
            model.replace_extension(".3db");
        if (!fs::exists(model))
            continue;
        SCOPED_TRACE(model.string());
        ModelSettings settings;
        settings.textures = textures::TextureChoice::None;
        settings.hitboxes = true;
        settings.animations = false;
        const ModelConversion converted =
            ConvertModel(model.string(), settings, [](int, const std::string&) { return std::string(); }, nullptr);
        const scene::Scene& scene = converted.levels.at(0).scene;
        ++models;
        // The points of the hulls named after each part that draws and
        // hanging on it, in model space: together they sit on its mesh.
        std::set<std::string> names;
        std::map<int, std::vector<Point>> hullPoints;
        for (const scene::SceneNode& node : scene.nodes) {
            const size_t suffix = node.name.find("$hull");
            if (suffix == std::string::npos)
                continue;
            EXPECT_TRUE(names.insert(node.name).second) << node.name;
            if (node.parent < 0 || scene.nodes[static_cast<size_t>(node.parent)].name != node.name.substr(0, suffix))
                continue;
            const scene::Transform place = scene.World(node.parent);
            for (const Point& p : scene.meshes.at(static_cast<size_t>(node.meshes.at(0))).positions)
                hullPoints[node.parent].push_back(place.Apply(p));
        }
        for (const auto& [part, points] : hullPoints) {
            std::vector<Point> mesh;
            const scene::Transform place = scene.World(part);
            for (int m : scene.nodes[static_cast<size_t>(part)].meshes)
                for (const Point& p : scene.meshes.at(static_cast<size_t>(m)).positions)
                    mesh.push_back(place.Apply(p));
            if (mesh.empty())
                continue;
            EXPECT_LT(HullOffset(points, mesh), 0.05f) << scene.nodes[static_cast<size_t>(part)].name;
            ++measured;
        }
    }
    EXPECT_GE(models, 8u);
    EXPECT_GE(measured, 30u);
}

} // namespace
} // namespace corvane::convert
