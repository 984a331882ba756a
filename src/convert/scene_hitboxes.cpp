#include "convert/scene_hitboxes.h"

#include "convert/hull_placement.h"
#include "utf/names.h"
#include "util/crc.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <tuple>

namespace corvane::convert {
namespace fs = std::filesystem;
namespace {

scene::SceneMaterial HitboxMaterial()
{
    scene::SceneMaterial m;
    m.name = kHitboxMaterial;
    m.diffuse = {1.0f, 0.35f, 0.1f, 1.0f};
    m.ambient = {0.5f, 0.2f, 0.05f, 1.0f};
    m.opacity = 0.35f;
    m.alphaMode = scene::AlphaMode::Blend;
    m.doubleSided = true;
    return m;
}

// The node a hitbox part's hulls are placed by: its part's node; for a
// model without parts, its mesh's node (the first at the scene's root that
// draws), else the scene's root (-1). None when the model has no such part.
std::optional<int> NodeForPart(const scene::Scene& scene, const model::Compound& compound, uint32_t id)
{
    if (compound.parts.empty()) {
        if (id != 0 && id != generate_crc("Root"))
            return std::nullopt;
        for (size_t n = 0; n < scene.nodes.size(); ++n)
            if (scene.nodes[n].parent < 0 && !scene.nodes[n].meshes.empty())
                return static_cast<int>(n);
        return -1;
    }
    for (size_t p = 0; p < compound.parts.size() && p < scene.nodes.size(); ++p)
        if (generate_crc(compound.parts[p].objectName) == id && scene.nodes[p].name == compound.parts[p].objectName)
            return static_cast<int>(p);
    return std::nullopt;
}

// A node's place in model space without the scene's root transform (the
// hitbox file's points are in the model's own units); identity for -1.
scene::Transform ModelPlace(const scene::Scene& scene, int node)
{
    scene::Transform place;
    for (size_t steps = 0; node >= 0 && steps <= scene.nodes.size(); ++steps) {
        place = scene.nodes[static_cast<size_t>(node)].transform * place;
        node = scene.nodes[static_cast<size_t>(node)].parent;
    }
    return place;
}

bool IsAncestor(const scene::Scene& scene, int ancestor, int node)
{
    if (ancestor == node)
        return false;
    for (size_t steps = 0; node >= 0 && steps <= scene.nodes.size(); ++steps) {
        node = scene.nodes[static_cast<size_t>(node)].parent;
        if (node == ancestor)
            return true;
    }
    return false;
}

// A hull as the points it uses, in the order it first uses them, and its
// triangles on them. None when a point is not finite or it has no faces.
struct HullShape {
    std::vector<Point> points;
    std::vector<std::array<uint32_t, 3>> triangles;
};
// `vertexOf` is scratch space of the part's point count, all kNone, and is
// left so.
constexpr uint32_t kNone = UINT32_MAX;
std::optional<HullShape> ShapeOf(const surface::Part& part, const surface::Hull& hull, std::vector<uint32_t>& vertexOf,
                                 std::vector<uint32_t>& used)
{
    used.clear();
    struct Reset {
        std::vector<uint32_t>& vertexOf;
        std::vector<uint32_t>& used;
        ~Reset()
        {
            for (uint32_t i : used)
                vertexOf[i] = kNone;
        }
    } reset{vertexOf, used};
    HullShape shape;
    shape.triangles.reserve(hull.triangles.size());
    for (const auto& t : hull.triangles) {
        std::array<uint32_t, 3> triangle;
        for (int i = 0; i < 3; ++i) {
            uint32_t& vertex = vertexOf.at(t[i]);
            if (vertex == kNone) {
                const Point& p = part.points[t[i]];
                if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
                    return std::nullopt;
                vertex = static_cast<uint32_t>(shape.points.size());
                used.push_back(t[i]);
                shape.points.push_back(p);
            }
            triangle[i] = vertex;
        }
        shape.triangles.push_back(triangle);
    }
    if (shape.triangles.empty())
        return std::nullopt;
    return shape;
}

std::vector<Point> Applied(const scene::Transform& t, const std::vector<Point>& points)
{
    std::vector<Point> out;
    out.reserve(points.size());
    for (const Point& p : points)
        out.push_back(t.Apply(p));
    return out;
}

// Two copies of one hull agree to within this, relative to the hull's
// size: the game's copies differ by up to 2.5 % (li_elite's engine, 0.042
// units), distinct hulls of one owner by far more.
float Tolerance(const std::vector<Point>& points)
{
    return 0.03f * std::max(1.0f, HalfDiagonal(points));
}

// One hull of the scene: where it hangs, its points there, and the parts of
// the hitbox file whose blocks hold it.
struct PlacedHull {
    uint32_t owner = 0;
    int home = -1; // the node it hangs on
    int from = -1; // the node of the first block that held it
    HullShape shape;
    std::vector<uint32_t> blocks;
    bool hardpoint = false;
};

struct Block {
    const surface::Part* part;
    int node;
    size_t depth;
};

// Placed hulls by owner and size, for finding a hull's copies. Copies come
// in the same order block after block, so each list is searched from after
// the last copy found, and only so far: a file of thousands of like hulls
// costs time in proportion to its hulls.
class ShapeIndex {
public:
    void Add(size_t at, uint32_t owner, const HullShape& shape) { lists_[KeyOf(owner, shape)].items.push_back(at); }

    template <typename Match>
    PlacedHull* Find(std::vector<PlacedHull>& placed, uint32_t owner, const HullShape& shape, Match&& match)
    {
        const auto it = lists_.find(KeyOf(owner, shape));
        if (it == lists_.end())
            return nullptr;
        List& list = it->second;
        const size_t n = list.items.size();
        for (size_t step = 0; step < n && step < kMostTried; ++step) {
            const size_t i = (list.cursor + step) % n;
            PlacedHull& p = placed[list.items[i]];
            if (match(p)) {
                list.cursor = i + 1;
                return &p;
            }
        }
        return nullptr;
    }

private:
    static constexpr size_t kMostTried = 64;
    using Key = std::tuple<uint32_t, size_t, size_t>;
    struct List {
        std::vector<size_t> items;
        size_t cursor = 0;
    };
    static Key KeyOf(uint32_t owner, const HullShape& shape)
    {
        return {owner, shape.points.size(), shape.triangles.size()};
    }
    std::map<Key, List> lists_;
};

std::string BlockList(const std::vector<uint32_t>& ids)
{
    std::string text;
    for (uint32_t id : ids)
        text += (text.empty() ? "" : " ") + IdHex(id);
    return text;
}

} // namespace

std::string HitboxFileFor(const std::string& modelPath, const std::string& given)
{
    if (!given.empty())
        return given;
    const fs::path model(modelPath);
    const std::string stem = model.stem().string();
    std::error_code ec;
    const fs::path folder = model.has_parent_path() ? model.parent_path() : fs::path(".");
    // The exact name first, then any letter case.
    const fs::path exact = folder / (stem + ".sur");
    if (fs::is_regular_file(exact, ec))
        return exact.string();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (SameName(it->path().stem().string(), stem) && SameName(it->path().extension().string(), ".sur") &&
            it->is_regular_file(ec))
            return it->path().string();
    return {};
}

void AddHitboxes(scene::Scene& scene, const model::Compound& compound, const surface::SurfaceFile& hitboxes,
                 const IdNames& names, std::vector<std::string>& notes)
{
    // Each block is placed by its part's node, parents before children, so
    // that a copy of a hull in a parent's block is placed before the hull
    // in its own part's.
    std::vector<Block> blocks;
    std::map<uint32_t, bool> moves;
    for (const surface::Part& part : hitboxes.parts) {
        moves.try_emplace(part.id, part.moves);
        if (part.hulls.empty())
            continue;
        const std::optional<int> node = NodeForPart(scene, compound, part.id);
        if (!node) {
            notes.push_back("hitbox part " + names.Name(part.id) + ": no such part in the model; its " +
                            std::to_string(part.hulls.size()) + " hull(s) left out");
            continue;
        }
        size_t depth = 0;
        for (int n = *node; n >= 0 && depth <= scene.nodes.size(); n = scene.nodes[static_cast<size_t>(n)].parent)
            ++depth;
        blocks.push_back({&part, *node, depth});
    }
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.depth < b.depth; });
    // A hardpoint the model does not name still belongs to the part whose
    // block lists it among its hardpoints (the deepest such part).
    std::map<uint32_t, int> listedBy;
    for (const Block& block : blocks)
        for (uint32_t id : block.part->hardpoints)
            listedBy[id] = block.node;

    // What each block says of its part beside its hulls, on the part's
    // node, so that a scene built back writes the block as it was.
    for (const Block& block : blocks) {
        if (block.node < 0)
            continue;
        std::map<std::string, scene::ExtraValue>& extras = scene.nodes[static_cast<size_t>(block.node)].extras;
        extras[kBlockMoves] = block.part->moves;
        extras[kBlockHardpoints] = BlockList(block.part->hardpoints);
        if (block.part->extents)
            extras[kBlockExtents] = std::vector<float>(block.part->extents->begin(), block.part->extents->end());
    }

    std::vector<PlacedHull> placed;
    std::vector<uint32_t> unnamed;
    std::vector<uint32_t> vertexOf, used;
    ShapeIndex index;
    for (const Block& block : blocks) {
        const surface::Part& part = *block.part;
        vertexOf.assign(part.points.size(), kNone);
        const size_t placedBefore = placed.size();
        std::vector<HullShape> shapes;
        std::vector<const surface::Hull*> hulls;
        size_t unusable = 0;
        for (const surface::Hull& hull : part.hulls) {
            std::optional<HullShape> shape = ShapeOf(part, hull, vertexOf, used);
            if (!shape) {
                ++unusable;
                continue;
            }
            shapes.push_back(std::move(*shape));
            hulls.push_back(&hull);
        }
        if (unusable)
            notes.push_back("hitbox part " + names.Name(part.id) + ": " + std::to_string(unusable) +
                            " hull(s) without faces or with a non-finite point left out");

        // The block's points are in its part's frame. Where that frame and
        // the model's part tree disagree (the part was moved in the model
        // after its hitbox file was made), a copy of one of its hulls in an
        // enclosing part's block says where the block really lies.
        scene::Transform frame = ModelPlace(scene, block.node);
        for (size_t h = 0; h < shapes.size(); ++h) {
            const PlacedHull* copy = index.Find(placed, hulls[h]->id, shapes[h], [&](const PlacedHull& p) {
                return IsAncestor(scene, p.from, block.node);
            });
            if (!copy)
                continue;
            const std::vector<Point> there = Applied(ModelPlace(scene, copy->home), copy->shape.points);
            const float tolerance = Tolerance(there);
            if (SamePointSet(there, frame, shapes[h].points, tolerance))
                break;
            // Copies numbered alike give the motion between them; others
            // are tried turned by quarter turns about their centres.
            const std::optional<scene::Transform> fit = copy->shape.triangles == shapes[h].triangles
                ? RigidFit(shapes[h].points, there, tolerance)
                : QuarterTurnFit(shapes[h].points, there, tolerance);
            if (!fit)
                continue;
            frame = *fit;
            notes.push_back("hitbox part " + names.Name(part.id) + ": its hulls lie where its copy of hull " +
                            names.Name(hulls[h]->id) +
                            " in an enclosing part's block places them, not where the model's part tree "
                            "does (the part was moved after its hitbox file was made)");
            break;
        }

        for (size_t h = 0; h < shapes.size(); ++h) {
            const uint32_t owner = hulls[h]->id;
            if (!names.Knows(owner) && std::find(unnamed.begin(), unnamed.end(), owner) == unnamed.end())
                unnamed.push_back(owner);
            // A hull hangs on the part it belongs to: the part it is named
            // after, or the part of the hardpoint it is named after.
            int home = block.node;
            const int ownerPart = names.PartOf(owner);
            if (ownerPart >= 0 && NodeForPart(scene, compound, generate_crc(compound.parts[ownerPart].objectName)))
                home = ownerPart;
            else if (const auto listed = listedBy.find(owner); ownerPart < 0 && listed != listedBy.end())
                home = listed->second;
            std::optional<scene::Transform> toHome = AffineInverse(ModelPlace(scene, home));
            if (!toHome) {
                home = block.node;
                toHome = AffineInverse(ModelPlace(scene, home));
            }
            HullShape shape = std::move(shapes[h]);
            shape.points = Applied(toHome ? *toHome * frame : frame, shape.points);
            const float tolerance = Tolerance(shape.points);
            PlacedHull* same = index.Find(placed, owner, shape, [&](const PlacedHull& p) {
                return &p - placed.data() < static_cast<std::ptrdiff_t>(placedBefore) && p.home == home &&
                    p.blocks.back() != part.id && SamePointSet(p.shape.points, scene::Transform(), shape.points, tolerance);
            });
            const bool hardpoint = names.IsHardpoint(owner) ||
                std::find(part.hardpoints.begin(), part.hardpoints.end(), owner) != part.hardpoints.end();
            if (same) {
                if (std::find(same->blocks.begin(), same->blocks.end(), part.id) == same->blocks.end())
                    same->blocks.push_back(part.id);
                // The copy in the block of the part it hangs on is the one
                // in that part's own frame: it stands.
                if (block.node == home)
                    same->shape = std::move(shape);
                same->hardpoint = same->hardpoint || hardpoint;
                continue;
            }
            index.Add(placed.size(), owner, shape);
            placed.push_back({owner, home, block.node, std::move(shape), {part.id}, hardpoint});
        }
    }

    if (!unnamed.empty()) {
        std::string ids;
        for (uint32_t id : unnamed)
            ids += (ids.empty() ? "" : ", ") + IdHex(id);
        notes.push_back("hitboxes: " + std::to_string(unnamed.size()) +
                        " hull owner id(s) name no part or hardpoint of the model (" + ids +
                        "); their hulls are named by the 8-digit id");
    }

    int material = -1;
    std::map<std::string, size_t> taken;
    for (PlacedHull& hull : placed) {
        if (material < 0) {
            material = static_cast<int>(scene.materials.size());
            scene.materials.push_back(HitboxMaterial());
        }
        const std::string owner = names.Name(hull.owner);
        // The first hull of an owner is OWNER$hull, the next OWNER$hull2...
        const size_t count = ++taken[owner];
        const std::string name = owner + kHullSuffix + (count > 1 ? std::to_string(count) : "");
        scene::SceneMesh mesh;
        mesh.name = name;
        mesh.material = material;
        mesh.positions = std::move(hull.shape.points);
        mesh.triangles = std::move(hull.shape.triangles);
        scene::SceneNode node;
        node.name = name;
        node.parent = hull.home;
        node.meshes.push_back(static_cast<int>(scene.meshes.size()));
        node.extras["owner"] = owner;
        const uint32_t homeId = hull.home >= 0 && !compound.parts.empty()
            ? generate_crc(compound.parts[static_cast<size_t>(hull.home)].objectName)
            : hull.blocks.front();
        const auto homeMoves = moves.find(homeId);
        node.extras["moves"] = homeMoves != moves.end() ? homeMoves->second : moves.at(hull.blocks.front());
        if (hull.hardpoint)
            node.extras["hardpoint"] = owner;
        node.extras[kHullBlocks] = BlockList(hull.blocks);
        scene.meshes.push_back(std::move(mesh));
        scene.nodes.push_back(std::move(node));
    }
}

} // namespace corvane::convert
