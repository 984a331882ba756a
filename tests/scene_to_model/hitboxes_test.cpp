// Hitboxes the way back: every real hitbox file converted with its model
// (convert --hitboxes, as glb) and built back (the scene's hulls written as
// a .sur) gives per part the same hulls per owner, moving flag, hardpoint
// ids and extents; mass centre and radius as measured. Hostile scenes give
// errors naming the hull, never a crash.
#include "convert/model_conversion.h"
#include "export/scene_writer.h"
#include "gltf_read/gltf_scene_reader.h"
#include "scene_to_model/hitboxes.h"
#include "scene_to_model/model_files.h"
#include "scene_to_model/model_from_scene.h"
#include "support/load.h"
#include "support/real_data.h"
#include "support/surface_fixtures.h"
#include "surface/surface.h"
#include "surface/convex_hull.h"
#include "util/crc.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

namespace corvane {
namespace {
namespace fs = std::filesystem;
using Point = std::array<float, 3>;

struct HullPoints {
    std::vector<Point> points;
    size_t faces = 0;
};

std::multimap<uint32_t, HullPoints> HullsByOwner(const surface::Part& part)
{
    std::multimap<uint32_t, HullPoints> out;
    for (const surface::Hull& h : part.hulls) {
        HullPoints hp;
        std::vector<bool> seen(part.points.size());
        for (const auto& t : h.triangles)
            for (uint32_t i : t)
                if (!seen[i]) {
                    seen[i] = true;
                    hp.points.push_back(part.points[i]);
                }
        hp.faces = h.triangles.size();
        out.insert({h.id, std::move(hp)});
    }
    return out;
}

// Each point of either within `tolerance` of one of the other's.
bool SameSet(const std::vector<Point>& a, const std::vector<Point>& b, float tolerance)
{
    if (a.size() != b.size())
        return false;
    auto covered = [&](const std::vector<Point>& x, const std::vector<Point>& y) {
        return std::all_of(x.begin(), x.end(), [&](const Point& p) {
            return std::any_of(y.begin(), y.end(), [&](const Point& q) {
                return std::abs(p[0] - q[0]) <= tolerance && std::abs(p[1] - q[1]) <= tolerance &&
                    std::abs(p[2] - q[2]) <= tolerance;
            });
        });
    };
    return covered(a, b) && covered(b, a);
}

// The owners of `part` whose hulls `again` holds alike, and those it does not.
std::pair<size_t, std::vector<uint32_t>> CompareOwners(const surface::Part& part, const surface::Part& again)
{
    auto want = HullsByOwner(part), have = HullsByOwner(again);
    std::map<uint32_t, bool> owners;
    for (const auto& [id, hull] : want)
        owners[id] = true;
    for (const auto& [id, hull] : have)
        owners.try_emplace(id, true);
    for (auto& [id, hull] : want) {
        auto [first, last] = have.equal_range(id);
        const auto& wanted = hull; // a structured binding cannot be captured before C++20 in clang 14
        const auto match = std::find_if(first, last, [&](const auto& h) {
            return h.second.faces == wanted.faces && SameSet(h.second.points, wanted.points, 1e-4f * std::max(1.0f, std::abs(wanted.points[0][0]) + std::abs(wanted.points[0][1]) + std::abs(wanted.points[0][2])));
        });
        if (match == last)
            owners[id] = false;
        else
            have.erase(match);
    }
    for (const auto& [id, hull] : have)
        owners[id] = false;
    std::pair<size_t, std::vector<uint32_t>> out;
    for (const auto& [id, same] : owners)
        same ? void(++out.first) : out.second.push_back(id);
    return out;
}

// The model converted with its hitboxes, through a glb in memory, and its
// scene built back: the hitbox file that build writes, read.
surface::SurfaceFile RoundTrip(const fs::path& model, std::vector<std::string>& notes)
{
    convert::ModelSettings settings;
    settings.textures = textures::TextureChoice::None;
    settings.hitboxes = true;
    settings.animations = false;
    const convert::ModelConversion converted =
        convert::ConvertModel(model.string(), settings, [](int, const std::string&) { return std::string(); }, nullptr);
    const auto files = exporter::ExportToMemory(converted.levels.at(0).scene, exporter::ExportFormat::Glb, "m.glb");
    const std::string& glb = files.back().second;
    const gltf_read::ReadScene read =
        gltf_read::ReadGltfBytes({reinterpret_cast<const uint8_t*>(glb.data()), glb.size()}, model.string());
    const scene_to_model::GameModel game = scene_to_model::ModelFromScene(read.scene, model.string());
    const std::optional<ByteBuffer> sur = scene_to_model::HitboxFile(read.scene, game, false, notes);
    if (!sur)
        return {};
    return surface::ReadSurface(*sur, model.stem().string() + ".sur (built)");
}

TEST(HitboxesBackRealData, EveryRealFileBuildsBackWithTheSameHulls)
{
    REQUIRE_REAL_DATA();
    size_t parts = 0, owners = 0, sameOwners = 0, centres = 0, radii = 0;
    std::vector<std::string> differing;
    for (const fs::path& path : test::RealFiles({".sur"})) {
        fs::path model = path;
        model.replace_extension(".cmp");
        if (!fs::exists(model))
            continue;
        SCOPED_TRACE(path.string());
        const surface::SurfaceFile file = surface::ReadSurfaceFile(path.string());
        std::vector<std::string> notes;
        const surface::SurfaceFile back = RoundTrip(model, notes);
        EXPECT_EQ(back.layout, surface::SurfaceFile::Layout::Current); // older files in the current layout
        EXPECT_TRUE(back.notes.empty());
        for (const surface::Part& part : file.parts) {
            if (part.hulls.empty())
                continue;
            const auto again = std::find_if(back.parts.begin(), back.parts.end(),
                                            [&](const surface::Part& p) { return p.id == part.id; });
            ASSERT_NE(again, back.parts.end()) << std::hex << part.id;
            ++parts;
            if (file.layout == surface::SurfaceFile::Layout::Current) {
                EXPECT_EQ(again->moves, part.moves) << std::hex << part.id;
                EXPECT_EQ(again->hardpoints, part.hardpoints) << std::hex << part.id;
                EXPECT_EQ(again->extents, part.extents) << std::hex << part.id;
            }
            const auto [same, other] = CompareOwners(part, *again);
            owners += same + other.size();
            sameOwners += same;
            for (uint32_t id : other) {
                char text[80];
                std::snprintf(text, sizeof text, "%s part %08X owner %08X", path.filename().string().c_str(), part.id, id);
                differing.push_back(text);
            }
            const float d = std::hypot(again->centre[0] - part.centre[0], again->centre[1] - part.centre[1],
                                       again->centre[2] - part.centre[2]);
            centres += d <= 1e-3f * std::max(part.radius, 1.0f);
            radii += std::abs(again->radius - part.radius) <= 1e-3f * std::max(part.radius, 1.0f);
        }
    }
    std::printf("built back: %zu parts; owners with the same hulls %zu of %zu; mass centre within 1e-3 of the "
                "radius %zu, radius within 0.1 %% %zu\n",
                parts, sameOwners, owners, centres, radii);
    for (const std::string& d : differing)
        std::printf("  differs: %s\n", d.c_str());
    EXPECT_GE(parts, 30u);
    // The hulls that come back otherwise are those whose copies in the file
    // disagree with each other, and so are written once from one of them:
    // li_elite's root block holds its wings and engine 0.042 units off their
    // own blocks; mining's rear engines' own blocks lie in a frame the model
    // no longer has (moved into the part's frame); and the mod-made
    // ship_ticket holds a hull that is not convex (made so).
    for (const std::string& d : differing)
        EXPECT_TRUE(d.starts_with("li_elite.sur") || d.starts_with("mining.sur") || d.starts_with("ship_ticket.sur"))
            << d;
    EXPECT_GE(sameOwners * 10, owners * 9);
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

scene::SceneMesh BoxMesh(Point lo, Point hi)
{
    scene::SceneMesh m;
    for (int i = 0; i < 8; ++i)
        m.positions.push_back({(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]});
    m.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return m;
}

// A scene of one part, a box, and `hulls` hanging on it by name.
scene::Scene ShipWith(const std::vector<std::pair<std::string, scene::SceneMesh>>& hulls)
{
    scene::Scene s;
    s.name = "ship";
    s.meshes.push_back(BoxMesh({-1, -1, -1}, {1, 1, 1}));
    scene::SceneNode root;
    root.name = "Hull";
    root.meshes = {0};
    s.nodes.push_back(root);
    for (const auto& [name, mesh] : hulls) {
        scene::SceneNode n;
        n.name = name;
        n.parent = 0;
        n.meshes = {static_cast<int>(s.meshes.size())};
        s.meshes.push_back(mesh);
        s.nodes.push_back(n);
    }
    return s;
}

std::optional<ByteBuffer> Hitboxes(const scene::Scene& s, bool automatic, std::vector<std::string>& notes)
{
    const scene_to_model::GameModel model = scene_to_model::ModelFromScene(s, "ship.glb");
    return scene_to_model::HitboxFile(s, model, automatic, notes);
}

TEST(HitboxesBack, HostileHullsGiveAnErrorOrANoteNeverACrash)
{
    struct Case {
        const char* what;
        scene::SceneMesh mesh;
        const char* error;
    } cases[] = {
        {"a NaN", [] { auto m = BoxMesh({0, 0, 0}, {1, 1, 1}); m.positions[2][0] = NAN; return m; }(),
         "hull mesh Hull$hull: a point is not a finite number"},
        {"flat", [] { auto m = BoxMesh({0, 0, 0}, {1, 1, 0}); m.triangles.resize(4); return m; }(),
         "hull mesh Hull$hull: its"},
        {"no solid", [] { scene::SceneMesh m; m.positions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}; m.triangles = {{0, 1, 2}}; return m; }(),
         "do not span a solid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> notes;
        try {
            Hitboxes(ShipWith({{"Hull$hull", c.mesh}}), false, notes);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(c.error), std::string::npos) << e.Message();
        }
    }

    // A dented box, a hull named after nothing, and a cloud of a million
    // points (twenty thousand of them on its hull): written, each with a
    // note.
    scene::SceneMesh dented = BoxMesh({0, 0, 0}, {1, 1, 1});
    dented.positions[7] = {0.5f, 0.5f, 0.5f};
    scene::SceneMesh cloud;
    for (uint32_t i = 0; i < 1000000; ++i) {
        const float a = 0.001f * i, b = 0.0007f * i;
        const float r = i < 20000 ? 1.0f : 0.5f; // twenty thousand on the sphere, the rest inside
        cloud.positions.push_back({r * std::cos(a) * std::sin(b), r * std::sin(a) * std::sin(b), r * std::cos(b)});
        if (i % 3 == 2)
            cloud.triangles.push_back({i - 2, i - 1, i});
    }
    std::vector<std::string> notes;
    const std::optional<ByteBuffer> bytes = Hitboxes(
        ShipWith({{"Hull$hull", dented}, {"Nobody$hull.001", BoxMesh({0, 0, 0}, {1, 1, 1})}, {"Hull$hull2", cloud}}),
        false, notes);
    ASSERT_TRUE(bytes);
    const surface::SurfaceFile back = surface::ReadSurface(*bytes, "ship.sur");
    EXPECT_TRUE(back.notes.empty());
    ASSERT_EQ(back.parts.size(), 1u);
    EXPECT_EQ(back.parts[0].id, 0u); // a model of one part
    EXPECT_EQ(back.parts[0].hulls.size(), 3u);
    EXPECT_TRUE(back.parts[0].moves);
    std::string all;
    for (const std::string& n : notes)
        all += n + "\n";
    EXPECT_NE(all.find("hull mesh Hull$hull is not convex: its convex hull is written"), std::string::npos) << all;
    EXPECT_NE(all.find("hull owner(s) Nobody name no part or hardpoint of the model"), std::string::npos) << all;
    EXPECT_NE(all.find("hull mesh Hull$hull2: its convex hull had more faces than a hull may hold"), std::string::npos)
        << all;
}

TEST(HitboxesBack, AModelOfHullsAloneBuildsAsTheGameShieldsAre)
{
    // A shield: a part with no geometry and one hull.
    scene::Scene shield;
    shield.name = "shield";
    scene::SceneNode root;
    root.name = "Shield";
    shield.nodes.push_back(root);
    scene::SceneNode hull;
    hull.name = "Shield$hull";
    hull.parent = 0;
    hull.meshes = {0};
    shield.nodes.push_back(hull);
    shield.meshes.push_back(BoxMesh({-2, -1, -3}, {2, 1, 3}));

    const scene_to_model::GameModel model = scene_to_model::ModelFromScene(shield, "shield.glb");
    std::vector<std::string> notes;
    const std::optional<ByteBuffer> sur = scene_to_model::HitboxFile(shield, model, false, notes);
    ASSERT_TRUE(sur);
    const surface::SurfaceFile back = surface::ReadSurface(*sur, "shield.sur");
    ASSERT_EQ(back.parts.size(), 1u);
    ASSERT_EQ(back.parts[0].hulls.size(), 1u);
    EXPECT_EQ(*back.parts[0].extents, (std::array<float, 6>{-2, -1, -3, 2, 1, 3}));

    const scene_to_model::ModelFiles files = scene_to_model::WriteModelFiles(model, {"data.shield"}, "shield.glb");
    EXPECT_EQ(files.modelExtension, ".3db");
    TUTFFile tree;
    EXPECT_TRUE(test::LoadBytes(tree, test::Bytes(files.model.begin(), files.model.end()))) << tree.LastProblem();
    EXPECT_EQ(files.triangles, 0u);
}

TEST(HitboxesBack, AutomaticHullsEncloseEachPart)
{
    std::vector<std::string> notes;
    EXPECT_FALSE(Hitboxes(ShipWith({}), false, notes));
    const std::optional<ByteBuffer> bytes = Hitboxes(ShipWith({}), true, notes);
    ASSERT_TRUE(bytes);
    const surface::SurfaceFile back = surface::ReadSurface(*bytes, "ship.sur");
    ASSERT_EQ(back.parts.size(), 1u);
    ASSERT_EQ(back.parts[0].hulls.size(), 1u);
    EXPECT_EQ(back.parts[0].hulls[0].triangles.size(), 12u); // the box itself
    EXPECT_EQ(*back.parts[0].extents, (std::array<float, 6>{-1, -1, -1, 1, 1, 1}));

    // A flat part (a door, a point inside its outline): a thin solid about
    // its outline.
    scene::Scene door = ShipWith({});
    scene::SceneMesh& flat = door.meshes[0];
    flat.positions = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {1, 0.5f, 0}};
    flat.triangles = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    const std::optional<ByteBuffer> doorBytes = Hitboxes(door, true, notes);
    ASSERT_TRUE(doorBytes);
    const surface::SurfaceFile doorBack = surface::ReadSurface(*doorBytes, "door.sur");
    EXPECT_TRUE(doorBack.notes.empty());
    ASSERT_EQ(doorBack.parts.size(), 1u);
    ASSERT_EQ(doorBack.parts[0].hulls.size(), 1u);
    EXPECT_EQ(doorBack.parts[0].hulls[0].triangles.size(), 12u);
    EXPECT_EQ(doorBack.parts[0].points.size(), 8u);
    EXPECT_NEAR((*doorBack.parts[0].extents)[5] - (*doorBack.parts[0].extents)[2], 0.01f * std::sqrt(5.0f), 1e-5f);
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

// --hitboxes auto on every real model: each part that draws gets a convex
// hull enclosing its mesh, and the file reads back. How close that is to
// the game's own: the volume of the automatic hull over that of the part's
// own hulls in its real hitbox file.
TEST(HitboxesBackRealData, AutomaticHullsEncloseEveryRealPart)
{
    REQUIRE_REAL_DATA();
    std::vector<double> ratios;
    size_t hulls = 0;
    for (const fs::path& model : test::RealFiles({".cmp", ".3db"})) {
        SCOPED_TRACE(model.string());
        convert::ModelSettings settings;
        settings.textures = textures::TextureChoice::None;
        settings.animations = false;
        convert::ModelConversion converted;
        try {
            converted = convert::ConvertModel(model.string(), settings,
                                              [](int, const std::string&) { return std::string(); }, nullptr);
        } catch (const Exception&) {
            continue; // a model the converter refuses (no mesh data) has nothing to enclose
        }
        const auto files = exporter::ExportToMemory(converted.levels.at(0).scene, exporter::ExportFormat::Glb, "m.glb");
        const std::string& glb = files.back().second;
        const gltf_read::ReadScene read =
            gltf_read::ReadGltfBytes({reinterpret_cast<const uint8_t*>(glb.data()), glb.size()}, model.string());
        scene_to_model::GameModel game;
        try {
            game = scene_to_model::ModelFromScene(read.scene, model.string());
        } catch (const Exception&) {
            continue; // hardpoints alone: no part to enclose
        }
        std::vector<std::string> notes;
        const std::optional<ByteBuffer> sur = scene_to_model::HitboxFile(read.scene, game, true, notes);
        if (!sur)
            continue;
        const surface::SurfaceFile back = surface::ReadSurface(*sur, "auto.sur");
        EXPECT_TRUE(back.notes.empty());
        fs::path real = model;
        real.replace_extension(".sur");
        const std::optional<surface::SurfaceFile> original =
            fs::exists(real) ? std::optional(surface::ReadSurfaceFile(real.string())) : std::nullopt;
        for (const surface::Part& part : back.parts)
            for (const surface::Hull& hull : part.hulls) {
                if (hull.id != part.id)
                    continue; // a copy in the root's block
                ++hulls;
                // The hull on its own points (the block's others are other hulls').
                surface::HullMesh mesh;
                std::map<uint32_t, uint32_t> index;
                for (const auto& t : hull.triangles) {
                    std::array<uint32_t, 3> u;
                    for (int k = 0; k < 3; ++k) {
                        const auto [it, added] = index.try_emplace(t[k], static_cast<uint32_t>(mesh.points.size()));
                        if (added)
                            mesh.points.push_back(part.points[t[k]]);
                        u[k] = it->second;
                    }
                    mesh.triangles.push_back(u);
                }
                // The part's level 0 vertices, in its frame, lie inside.
                for (const scene_to_model::GamePart& p : game.parts) {
                    if ((game.IsCompound() ? generate_crc(p.name) : 0u) != part.id || p.levels.empty())
                        continue;
                    for (const scene_to_model::PartMesh& m : p.levels[0].meshes)
                        for (const vmesh::BlockVertex& v : m.vertices)
                            mesh.points.push_back(v.position);
                }
                EXPECT_TRUE(surface::IsClosedConvex(mesh, 1e-4f)) << std::hex << part.id;
                if (!original)
                    continue;
                for (const surface::Part& o : original->parts)
                    if (o.id == part.id) {
                        double own = 0;
                        for (const surface::Hull& h : o.hulls)
                            if (h.id == o.id)
                                own += test::SignedVolume(o.points, h.triangles);
                        if (own > 0)
                            ratios.push_back(test::SignedVolume(part.points, hull.triangles) / own);
                    }
            }
    }
    std::sort(ratios.begin(), ratios.end());
    ASSERT_FALSE(ratios.empty());
    std::printf("automatic hulls: %zu; volume over the real hulls' for %zu parts: min %.2f, median %.2f, max %.2f\n",
                hulls, ratios.size(), ratios.front(), ratios[ratios.size() / 2], ratios.back());
    EXPECT_GE(hulls, 20u);
}

} // namespace
} // namespace corvane
