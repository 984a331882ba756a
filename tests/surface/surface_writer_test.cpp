// The hitbox writer: what it writes reads back through the reader (and the
// fuzz target's check) as it was given; every real file comes back with the
// same hulls; meshes that are no hull are made one or refused by name.
#include "surface/convex_hull.h"
#include "surface/measure.h"
#include "surface/surface.h"
#include "surface/surface_writer.h"
#include "support/real_data.h"
#include "support/surface_fixtures.h"
#include "util/crc.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace corvane::surface {
namespace {

HullMesh Box(Point lo, Point hi)
{
    HullMesh m;
    for (int i = 0; i < 8; ++i)
        m.points.push_back({(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]});
    m.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return m;
}

// A hull as the set of its points (rounded to 1e-4) and its faces as sets
// of those points, so that copies compare whatever order they come in.
struct Shape {
    std::set<std::array<long long, 3>> points;
    std::multiset<std::set<std::array<long long, 3>>> faces;
    bool operator<(const Shape& o) const { return std::tie(points, faces) < std::tie(o.points, o.faces); }
    bool operator==(const Shape& o) const { return points == o.points && faces == o.faces; }
};
std::array<long long, 3> Key(const Point& p)
{
    return {std::llround(p[0] * 1e4), std::llround(p[1] * 1e4), std::llround(p[2] * 1e4)};
}
std::map<uint32_t, std::multiset<Shape>> ShapesByOwner(const Part& part)
{
    std::map<uint32_t, std::multiset<Shape>> out;
    for (const Hull& h : part.hulls) {
        Shape s;
        for (const auto& t : h.triangles) {
            std::set<std::array<long long, 3>> face;
            for (uint32_t i : t) {
                s.points.insert(Key(part.points[i]));
                face.insert(Key(part.points[i]));
            }
            s.faces.insert(face);
        }
        out[h.id].insert(s);
    }
    return out;
}

std::vector<uint8_t> WriteAndCheck(const std::vector<PartToWrite>& parts, SurfaceFile& back)
{
    const std::vector<uint8_t> bytes = WriteSurface(parts);
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    back = ReadSurface(bytes, "written.sur");
    std::string notes;
    for (const std::string& n : back.notes)
        notes += n + "\n";
    EXPECT_TRUE(back.notes.empty()) << notes;
    return bytes;
}

TEST(SurfaceWriter, BoxesReadBackWithTheGamesMeasuresAndLinks)
{
    PartToWrite root;
    root.id = generate_crc("Root");
    root.name = "Root";
    root.moves = true;
    root.hardpoints = {generate_crc("HpGun")};
    root.hulls = {{root.id, Box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f})}};
    PartToWrite wing = root;
    wing.id = generate_crc("Wing");
    wing.name = "Wing";
    wing.moves = false;
    wing.hardpoints.clear();
    wing.hulls = {{wing.id, Box({0, 0, 0}, {1, 1, 3})}, {generate_crc("HpGun"), Box({3, 0, 0}, {4, 1, 1})},
                  {wing.id, Box({0, 5, 0}, {1, 6, 1})}};
    SurfaceFile back;
    const std::vector<uint8_t> bytes = WriteAndCheck({root, wing}, back);
    ASSERT_EQ(back.parts.size(), 2u);
    const Part& r = back.parts[0];
    EXPECT_EQ(r.id, root.id);
    EXPECT_TRUE(r.moves);
    EXPECT_EQ(r.hardpoints, root.hardpoints);
    EXPECT_EQ(r.nodes, 1u);
    EXPECT_EQ(r.boundingHulls, 0u);
    ASSERT_EQ(r.hulls.size(), 1u);
    EXPECT_EQ(r.hulls[0].triangles.size(), 12u);
    EXPECT_GT(test::SignedVolume(r.points, r.hulls[0].triangles), 0.99); // counter-clockwise outside
    // The unit cube as the game's files give it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(r.centre[i], 0.0f, 1e-6f);
        EXPECT_NEAR(r.inertia[i], std::sqrt(2.0f) / 12, 1e-5f);
        EXPECT_EQ((*r.extents)[i], -0.5f);
    }
    EXPECT_NEAR(r.radius, std::sqrt(0.75f), 1e-6f);
    const size_t block = 8 + 8 + 4 + 4 + 24 + 4 + 4; // vers, id and count, !fxd, exts, surf size
    EXPECT_EQ(bytes[block + 28], 205);                // the deviation byte of a unit cube
    // Each edge's link leads to the edge running the other way.
    const size_t face0 = block + 48 + 16;
    for (size_t f = 0; f < 12; ++f)
        for (size_t e = 0; e < 3; ++e) {
            const size_t field = face0 + 16 * f + 4 + 4 * e;
            const auto link = static_cast<int16_t>(static_cast<uint16_t>((bytes[field + 2] | bytes[field + 3] << 8) << 1)) >> 1;
            const size_t other = static_cast<size_t>(static_cast<int64_t>(field) + 4 * link);
            const auto point = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8; };
            const size_t otherFace = (other - face0) / 16, otherEdge = ((other - face0) % 16 - 4) / 4;
            const size_t next = face0 + 16 * otherFace + 4 + 4 * ((otherEdge + 1) % 3);
            const size_t myNext = face0 + 16 * f + 4 + 4 * ((e + 1) % 3);
            EXPECT_EQ(point(other), point(myNext));
            EXPECT_EQ(point(next), point(field));
        }

    const Part& w = back.parts[1];
    EXPECT_FALSE(w.moves);
    EXPECT_EQ(w.nodes, 5u);
    EXPECT_EQ(w.boundingHulls, 1u);
    EXPECT_EQ(w.hulls.size(), 3u);
    // Its own hulls give the extents, the hardpoint's not.
    EXPECT_EQ(*w.extents, (std::array<float, 6>{0, 0, 0, 1, 6, 3}));
    // Mass centre: the volume centroid of the three boxes (3, 1, 1 units).
    EXPECT_NEAR(w.centre[0], (0.5f * 3 + 3.5f * 1 + 0.5f * 1) / 5, 1e-5f);
}

TEST(SurfaceWriter, MeshesThatAreNoHullAreMadeOneOrRefusedByName)
{
    HullFix fix;
    // A box with one corner pushed in is not convex: its convex hull stands.
    HullMesh dented = Box({0, 0, 0}, {1, 1, 1});
    dented.points[7] = {0.6f, 0.6f, 0.6f};
    const HullMesh made = MakeConvexHull(dented, "Dent$hull", fix);
    EXPECT_EQ(fix, HullFix::Convexed);
    EXPECT_TRUE(IsClosedConvex(made));
    EXPECT_GT(test::SignedVolume(made.points, made.triangles), 0);
    // A convex mesh and a double-sided triangle are kept as they are.
    EXPECT_EQ(MakeConvexHull(Box({0, 0, 0}, {1, 2, 3}), "Box$hull", fix).triangles.size(), 12u);
    EXPECT_EQ(fix, HullFix::None);
    const HullMesh flat{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 1}}};
    EXPECT_EQ(MakeConvexHull(flat, "Flat$hull", fix).triangles.size(), 2u);

    struct Case {
        const char* what;
        HullMesh mesh;
        const char* error;
    } cases[] = {
        {"a NaN", [] { HullMesh m = Box({0, 0, 0}, {1, 1, 1}); m.points[3][1] = NAN; return m; }(),
         "hull mesh Bad$hull: a point is not a finite number"},
        {"four points in a plane", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}, {0, 2, 1}, {1, 2, 3}}},
         "hull mesh Bad$hull: its 4 point(s) do not span a solid"},
        {"a lone triangle", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}}, "its 3 point(s) do not span a solid"},
        {"no faces", {{{0, 0, 0}}, {}}, "its 0 point(s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            MakeConvexHull(c.mesh, "Bad$hull", fix);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(c.error), std::string::npos) << e.Message();
        }
    }

    // A million points, twenty thousand of them on a sphere: a hull of no
    // more faces than a hull may hold, still enclosing every point.
    std::mt19937 random(7);
    std::normal_distribution<float> normal;
    HullMesh cloud;
    for (uint32_t i = 0; i < 1000000; ++i) {
        Point p{normal(random), normal(random), normal(random)};
        const float l = i < 20000 ? std::hypot(p[0], p[1], p[2]) : 8;
        cloud.points.push_back({p[0] / l, p[1] / l, p[2] / l});
    }
    for (uint32_t i = 0; i + 2 < cloud.points.size(); i += 3)
        cloud.triangles.push_back({i, i + 1, i + 2});
    const HullMesh coarse = MakeConvexHull(cloud, "Sphere$hull", fix);
    EXPECT_EQ(fix, HullFix::Coarsened);
    EXPECT_LE(coarse.triangles.size(), kMostHullFaces);
    EXPECT_TRUE(IsClosedConvex(coarse));
    HullMesh check = coarse;
    check.points.insert(check.points.end(), cloud.points.begin(), cloud.points.begin() + 2000);
    EXPECT_TRUE(IsClosedConvex(check)); // the cloud's points lie inside
}

// Every real hitbox file, read, written and read again: the same parts,
// moving flags, hardpoints and extents, the same hulls per owner (point sets
// within 1e-4, faces up to order); mass centre and radius as measured.
TEST(SurfaceWriterRealData, EveryRealFileComesBackWithTheSameHulls)
{
    REQUIRE_REAL_DATA();
    size_t parts = 0, centres = 0, radii = 0, inertias = 0;
    // Hulls the writer had to make convex: only the mod-made file's, whose
    // tree is broken too.
    std::set<std::pair<std::string, uint32_t>> remade;
    double worstCentre = 0;
    std::vector<double> ratios;
    for (const auto& path : test::RealFiles({".sur"})) {
        SCOPED_TRACE(path.string());
        const SurfaceFile file = ReadSurfaceFile(path.string());
        std::vector<PartToWrite> toWrite;
        for (const Part& part : file.parts) {
            if (part.hulls.empty())
                continue;
            PartToWrite w;
            w.id = part.id;
            w.name = std::to_string(part.id);
            w.moves = part.moves;
            w.extents = part.extents;
            w.hardpoints = part.hardpoints;
            for (const Hull& h : part.hulls) {
                HullFix fix;
                w.hulls.push_back({h.id, MakeConvexHull({part.points, h.triangles}, "hull", fix)});
                if (fix != HullFix::None)
                    remade.insert({path.filename().string(), h.id});
            }
            toWrite.push_back(std::move(w));
        }
        SurfaceFile back;
        WriteAndCheck(toWrite, back);
        ASSERT_EQ(back.parts.size(), toWrite.size());
        size_t b = 0;
        for (const Part& part : file.parts) {
            if (part.hulls.empty())
                continue;
            const Part& again = back.parts[b++];
            ++parts;
            EXPECT_EQ(again.id, part.id);
            EXPECT_EQ(again.moves, part.moves);
            EXPECT_EQ(again.hardpoints, part.hardpoints);
            if (part.extents) {
                EXPECT_EQ(again.extents, part.extents);
            }
            auto shapes = ShapesByOwner(part), shapesAgain = ShapesByOwner(again);
            for (const auto& [file, owner] : remade)
                if (file == path.filename().string())
                    shapes.erase(owner), shapesAgain.erase(owner);
            EXPECT_EQ(shapesAgain, shapes);
            const double d = std::hypot(again.centre[0] - part.centre[0], again.centre[1] - part.centre[1],
                                        again.centre[2] - part.centre[2]) / std::max(part.radius, 1e-6f);
            worstCentre = std::max(worstCentre, d);
            centres += d <= 1e-3;
            radii += std::abs(again.radius - part.radius) <= 1e-3 * part.radius;
            bool inertia = true;
            for (int i = 0; i < 3; ++i)
                inertia = inertia && std::abs(again.inertia[i] - part.inertia[i]) <= 2e-3 * std::abs(part.inertia[i]) + 1e-6;
            inertias += inertia;
            for (int i = 0; i < 3; ++i)
                if (part.inertia[i] != 0)
                    ratios.push_back(again.inertia[i] / part.inertia[i]);
        }
    }
    std::printf("real blocks rewritten: %zu; mass centre within 1e-3 of the radius: %zu (worst %.3g); "
                "radius within 0.1 %%: %zu; inertia within 0.2 %%: %zu\n",
                parts, centres, worstCentre, radii, inertias);
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty())
        std::printf("inertia written / file per axis: p10 %.3f, median %.3f, p90 %.3f\n", ratios[ratios.size() / 10],
                    ratios[ratios.size() / 2], ratios[ratios.size() * 9 / 10]);
    EXPECT_GE(parts, 30u);
    for (const auto& [file, owner] : remade)
        EXPECT_EQ(file, "ship_ticket.sur") << owner;
    EXPECT_GE(centres * 10, parts * 8);
    EXPECT_GE(radii * 10, parts * 8);
}

} // namespace
} // namespace corvane::surface
