// A real ship converted with real models as its damage parts (convert
// --with, every level in one scene) and built back: each damage model comes
// back as a file of its own, read through the converter's steps level by
// level with the same parts and places, hardpoints and triangles (positions,
// normals, texture coordinates, material) within 1e-5, and the ship without
// them, each with the hulls of its hitbox file. The damage model without a
// DpConnect gets one at its origin.
//
// The folder holds one damage model (bw_dmg_star_wing02.3db, whose ship it
// lacks); a model without a DpConnect and a compound one stand in for more.
#include "convert/model_conversion.h"
#include "surface/surface.h"
#include "support/corvane_process.h"
#include "support/real_data.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

namespace corvane {
namespace {

namespace fs = std::filesystem;
constexpr float kTolerance = 1e-5f;

// A triangle's corners as position, normal, uv, its material's name.
struct Corners {
    std::string material;
    std::array<std::array<float, 8>, 3> c{};
};

struct Node {
    scene::Transform transform;
    std::vector<Corners> triangles; // sorted
};

// The scene's nodes by name (parent's name first, so that a part's name
// and its place in the tree both count).
std::map<std::string, Node> NodesOf(const scene::Scene& s)
{
    std::map<std::string, Node> out;
    for (const scene::SceneNode& n : s.nodes) {
        const std::string key = (n.parent >= 0 ? s.nodes[n.parent].name : std::string()) + "/" + n.name;
        Node& node = out[key];
        node.transform = n.transform;
        for (const int m : n.meshes) {
            const scene::SceneMesh& mesh = s.meshes[m];
            for (const auto& t : mesh.triangles) {
                Corners c;
                c.material = mesh.material >= 0 ? s.materials[mesh.material].name : "";
                for (int k = 0; k < 3; ++k) {
                    const auto& p = mesh.positions[t[k]];
                    const auto nrm = t[k] < mesh.normals.size() ? mesh.normals[t[k]] : std::array<float, 3>{};
                    const auto uv = t[k] < mesh.uvs.size() ? mesh.uvs[t[k]] : std::array<float, 2>{};
                    c.c[k] = {p[0], p[1], p[2], nrm[0], nrm[1], nrm[2], uv[0], uv[1]};
                }
                node.triangles.push_back(c);
            }
        }
        // Ordered on a coarse grid, so that values within the tolerance sort alike.
        const auto grid = [](const Corners& t) {
            std::array<double, 24> g{};
            for (int k = 0; k < 24; ++k)
                g[k] = std::round(t.c[k / 8][k % 8] * 1e3);
            return g;
        };
        std::sort(node.triangles.begin(), node.triangles.end(), [&](const Corners& a, const Corners& b) {
            return std::make_tuple(a.material, grid(a)) < std::make_tuple(b.material, grid(b));
        });
    }
    return out;
}

std::vector<scene::Scene> Levels(const fs::path& file, const std::vector<std::string>& libraries)
{
    convert::ModelSettings settings;
    settings.level.kind = convert::LevelChoice::Kind::AllGame;
    settings.libraries = libraries;
    settings.textures = textures::TextureChoice::None;
    convert::ModelConversion c =
        convert::ConvertModel(file.string(), settings, [](int, const std::string&) { return std::string(); }, nullptr);
    std::vector<scene::Scene> out;
    for (convert::ConvertedLevel& l : c.levels)
        out.push_back(std::move(l.scene));
    return out;
}

bool Near(float a, float b)
{
    return std::abs(a - b) <= kTolerance * std::max(1.0f, std::max(std::abs(a), std::abs(b)));
}

void ExpectSameScene(const scene::Scene& a, const scene::Scene& b, const std::string& label)
{
    std::map<std::string, Node> na = NodesOf(a), nb = NodesOf(b);
    for (auto& [key, node] : nb)
        if (!na.count(key)) {
            // Only the DpConnect that build gives a damage model without one.
            EXPECT_EQ(key.substr(key.find('/')), "/DpConnect") << label << ": node " << key << " was added";
            EXPECT_TRUE(node.transform.IsIdentity()) << label;
        }
    for (const auto& [key, node] : na) {
        ASSERT_TRUE(nb.count(key)) << label << ": node " << key << " is missing";
        const Node& other = nb.at(key);
        for (int k = 0; k < 16; ++k)
            EXPECT_TRUE(Near(node.transform.m[k], other.transform.m[k])) << label << ": " << key << " transform " << k;
        ASSERT_EQ(node.triangles.size(), other.triangles.size()) << label << ": " << key;
        for (size_t t = 0; t < node.triangles.size(); ++t) {
            EXPECT_EQ(node.triangles[t].material, other.triangles[t].material) << label << ": " << key;
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 8; ++k)
                    ASSERT_TRUE(Near(node.triangles[t].c[c][k], other.triangles[t].c[c][k]))
                        << label << ": " << key << " triangle " << t << " corner " << c << " value " << k << ": "
                        << node.triangles[t].c[c][k] << " became " << other.triangles[t].c[c][k];
        }
    }
}

// Each hull's points, sorted, by owner; per part of the file by its id.
std::map<uint32_t, std::multimap<uint32_t, std::vector<std::array<float, 3>>>> HullsOf(const fs::path& file)
{
    const surface::SurfaceFile sur = surface::ReadSurfaceFile(file.string());
    std::map<uint32_t, std::multimap<uint32_t, std::vector<std::array<float, 3>>>> out;
    for (const surface::Part& part : sur.parts)
        for (const surface::Hull& hull : part.hulls) {
            std::set<uint32_t> used;
            for (const auto& t : hull.triangles)
                used.insert(t.begin(), t.end());
            std::vector<std::array<float, 3>> points;
            for (const uint32_t i : used)
                points.push_back(part.points.at(i));
            out[part.id].emplace(hull.id, points);
        }
    return out;
}

void ExpectSameHulls(const fs::path& a, const fs::path& b)
{
    const auto ha = HullsOf(a), hb = HullsOf(b);
    ASSERT_EQ(ha.size(), hb.size()) << b;
    for (const auto& [part, hulls] : ha) {
        ASSERT_TRUE(hb.count(part)) << b << ": part " << part;
        ASSERT_EQ(hulls.size(), hb.at(part).size()) << b << ": part " << part;
        for (auto x = hulls.begin(), y = hb.at(part).begin(); x != hulls.end(); ++x, ++y) {
            EXPECT_EQ(x->first, y->first) << b;
            ASSERT_EQ(x->second.size(), y->second.size()) << b << ": hull " << x->first;
            // As point sets: each point within 1e-4 of one of the other's.
            for (const auto& p : x->second)
                EXPECT_TRUE(std::any_of(y->second.begin(), y->second.end(), [&](const std::array<float, 3>& q) {
                    return std::abs(p[0] - q[0]) <= 1e-4 && std::abs(p[1] - q[1]) <= 1e-4 && std::abs(p[2] - q[2]) <= 1e-4;
                })) << b << ": hull " << x->first << " lost point " << p[0] << ", " << p[1] << ", " << p[2];
        }
    }
}

TEST(DamageRoundTripRealData, EachDamageModelComesBackAsItsOwnFile)
{
    REQUIRE_REAL_DATA();
    const std::string real = test::RealDataFolder().string();
    const fs::path ship = test::RealFile("li_elite.cmp");
    const std::vector<std::pair<std::string, std::string>> parts = {
        {"DpStarboardwing", "bw_dmg_star_wing02.3db"}, // a real damage model, with its DpConnect
        {"DpPortwing", "ast_loot_copper.3db"},          // none: its origin goes on the hardpoint
        {"DpEngine01", "trade_turret01.cmp"},           // several parts
    };
    test::TempDir dir;
    std::vector<std::string> args = {"convert", ship.string(), "--game-dir", real, "--all-levels-in-one",
                                     "--hitboxes", "-o", dir.File("glb")};
    for (const auto& [hardpoint, file] : parts)
        args.insert(args.end(), {"--with", hardpoint + "=" + test::RealFile(file).string()});
    const test::CorvaneRun convert = test::RunCorvane(args, dir.Path().string());
    ASSERT_EQ(convert.exitCode, 0) << convert.output;
    const test::CorvaneRun build =
        test::RunCorvane({"build", dir.File("glb/li_elite.glb"), "-o", dir.File("game")}, dir.Path().string());
    ASSERT_EQ(build.exitCode, 0) << build.output;
    EXPECT_NE(build.output.find("damage model bw_dmg_star_wing02.3db, damage model ast_loot_copper.3db, damage "
                                "model trade_turret01.cmp"),
              std::string::npos)
        << build.output;

    // The libraries convert found the originals' materials in.
    std::vector<std::string> libraries;
    for (const fs::path& p : test::RealFiles({".mat"}))
        libraries.push_back(p.string());
    for (const auto& [hardpoint, file] : parts) {
        const fs::path original = test::RealFile(file);
        const fs::path built = fs::path(dir.File("game")) / file;
        ASSERT_TRUE(fs::exists(built)) << build.output;
        const std::vector<scene::Scene> a = Levels(original, libraries);
        const std::vector<scene::Scene> b = Levels(built, {fs::path(built).replace_extension(".mat").string()});
        ASSERT_EQ(a.size(), b.size()) << file;
        for (size_t l = 0; l < a.size(); ++l)
            ExpectSameScene(a[l], b[l], file + " level " + std::to_string(l));
    }
    // Hitboxes: each model's own, the damage model's from the file beside it.
    ExpectSameHulls(test::RealFile("trade_turret01.sur"), fs::path(dir.File("game")) / "trade_turret01.sur");
    EXPECT_FALSE(fs::exists(fs::path(dir.File("game")) / "bw_dmg_star_wing02.sur")); // it has none
    // The ship holds none of their parts.
    const std::vector<scene::Scene> a = Levels(ship, {}), b = Levels(fs::path(dir.File("game")) / "li_elite.cmp", {});
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a[0].nodes.size(), b[0].nodes.size());
    EXPECT_EQ(a[0].TriangleCount(), b[0].TriangleCount());
}

TEST(DamageRoundTripRealData, ConvertRefusesWhatItCannotPlace)
{
    REQUIRE_REAL_DATA();
    const std::string ship = test::RealFile("li_elite.cmp").string();
    const std::string part = test::RealFile("bw_dmg_star_wing02.3db").string();
    test::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{ship, "--with", "DpNone=" + part}, 1,
         "the ship has no hardpoint DpNone to place damage model bw_dmg_star_wing02 at (its Dp hardpoints: "
         "DpEngine01, DpEngine02, DpPortwing, DpSpoiler, DpStarboardwing)"},
        {{ship, "--no-hardpoints", "--with", "DpPortwing=" + part}, 1, "the ship has no hardpoint DpPortwing"},
        {{ship, "--with", part}, 2, "--with takes HARDPOINT=MODEL"},
        {{ship, "--with", "DpPortwing=" + dir.File("missing.3db")}, 1, "missing.3db"},
        {{ship, part, "--with", "DpPortwing=" + part}, 2, "--with places damage models on one ship"},
        {{ship, "--all-levels", "--with", "DpPortwing=" + part}, 2, "--with goes with one scene"},
        {{ship, "--format", "obj", "--with", "DpPortwing=" + part}, 2, "--with writes glb or gltf"},
        {{ship, "--with", "DpPortwing=" + part, "--with", "DpStarboardwing=" + part}, 2,
         "--with names bw_dmg_star_wing02 twice"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", dir.File("out"), "--overwrite"});
        const test::CorvaneRun run = test::RunCorvane(args, dir.Path().string());
        EXPECT_EQ(run.exitCode, c.exitCode) << c.says << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

} // namespace
} // namespace corvane
