/*
 * Makes a ship's hitbox file from the hull meshes in its scene or, failing these, from the meshes
 * of its parts. HitboxBuilder first places the parts in model space and indexes their names and
 * hardpoints. Hulls are then made convex and copied into blocks, one block per id, each holding
 * its points in the frame of one part. Write turns the filled blocks into the file's bytes, so it
 * has to come after the hulls are added.
 */
#include "scene_to_model/hitboxes.h"

#include "scene_to_model/affine.h"
#include "scene_to_model/game_names.h"
#include "surface/scene_names.h"
#include "surface/surface_writer.h"
#include "surface/vector_math.h"
#include "util/crc.h"
#include "util/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace corvane::scene_to_model {
namespace {

using surface::HullMesh;
using surface::Point;

// Ids from a list of 8-digit hexadecimal numbers; none when it is not one.
std::optional<std::vector<uint32_t>> IdList(const std::string& text)
{
    std::vector<uint32_t> ids;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        // Exactly eight digits, so the value always fits 32 bits; either letter case will do. Text
        // without words gives an empty list, which callers tell apart from no list.
        if (word.size() != 8 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return std::nullopt;
        ids.push_back(static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 16)));
    }
    return ids;
}

const std::string* TextExtra(const scene::SceneNode& n, const char* key)
{
    const auto it = n.extras.find(key);
    return it == n.extras.end() ? nullptr : std::get_if<std::string>(&it->second);
}

// The part frames in model space: each part's joint on its parent's frame.
std::vector<Affine> PartFrames(const GameModel& model)
{
    std::vector<Affine> frames(model.parts.size());
    // One pass is enough because a parent stands before its children, so its frame is ready when a
    // child needs it. The root keeps the frame it was created with, which serves as model space.
    for (size_t p = 0; p < model.parts.size(); ++p) {
        const GamePart& part = model.parts[p];
        if (part.parent < 0)
            continue;
        const scene::Transform local =
            scene::Transform::Translation(part.joint.origin[0], part.joint.origin[1], part.joint.origin[2]) *
            scene::Transform::FromRows(part.joint.rotation);
        frames[p] = frames[static_cast<size_t>(part.parent)] * Affine::From(local);
    }
    return frames;
}

// A flat mesh (a door, a panel) made a thin solid: its points moved off
// their plane both ways by half a percent of its size. None when the points
// lie in a line.
std::optional<HullMesh> ThickenedFlat(const HullMesh& mesh)
{
    const std::vector<Point>& p = mesh.points;
    if (p.size() < 3)
        return std::nullopt;
    using surface::Vec;
    // Finds the plane from three points: the first, the one farthest from it, and the one farthest
    // from the line through these two. Wide distances keep the normal steady where neighbouring
    // points nearly coincide.
    size_t far = 0, off = 0;
    double best = 0;
    for (size_t i = 0; i < p.size(); ++i)
        if (const Vec d = surface::Sub(p[i], p[0]); surface::Dot(d, d) > best)
            best = surface::Dot(d, d), far = i;
    const Vec u = surface::Sub(p[far], p[0]);
    best = 0;
    for (size_t i = 0; i < p.size(); ++i)
        if (const Vec c = surface::Cross(u, surface::Sub(p[i], p[0])); surface::Dot(c, c) > best)
            best = surface::Dot(c, c), off = i;
    const Vec n = surface::Cross(u, surface::Sub(p[off], p[0]));
    const double length = std::sqrt(surface::Dot(n, n));
    // Zero when the points coincide or lie in a line, where no plane is defined; written this way
    // round, the test also catches a NaN.
    if (!(length > 0))
        return std::nullopt;
    // `n` is not of unit length, so its length is divided out here. With a box diagonal of 2 each
    // point moves 0.01 to either side, making the solid 0.02 thick.
    const double reach = 0.005 * surface::BoxDiagonal(p) / length;
    HullMesh out;
    for (const Point& q : p)
        for (const double side : {-reach, reach})
            out.points.push_back({static_cast<float>(q[0] + side * n[0]), static_cast<float>(q[1] + side * n[1]),
                                  static_cast<float>(q[2] + side * n[2])});
    // Points alone: the convex hull is made of them.
    for (uint32_t i = 0; i + 2 < out.points.size(); i += 3)
        out.triangles.push_back({i, i + 1, i + 2});
    // Takes in the one or two points left over: four flat points become eight, the loop makes (0,
    // 1, 2) and (3, 4, 5), and this adds (0, 6, 7).
    if (out.points.size() % 3)
        out.triangles.push_back({0, static_cast<uint32_t>(out.points.size() - 2),
                                 static_cast<uint32_t>(out.points.size() - 1)});
    return out;
}

// What is collected for one entry of the hitbox file: the hulls, with points in the frame of
// `part`, and the id the entry is written under. An id listed in the scene need not be that part's
// own.
struct Block {
    uint32_t id = 0;
    size_t part = 0; // its frame's part
    std::vector<surface::HullToWrite> hulls;
    // Ids of hardpoints that own a hull here, each once; Write falls back on them when the part's
    // node lists none.
    std::vector<uint32_t> hardpointHulls;
};

// Collects hulls into blocks and writes them. Either Add method may fill the blocks, and Write
// then moves the hulls out of them, so it is meant to be called once, last. The scene, the model
// and the notes are held by reference and must outlive the builder.
class HitboxBuilder {
public:
    HitboxBuilder(const scene::Scene& scene, const GameModel& model, std::vector<std::string>& notes)
        : scene_(scene), model_(model), notes_(notes), frames_(PartFrames(model))
    {
        for (size_t p = 0; p < model.parts.size(); ++p) {
            if (model.parts[p].sceneNode >= 0)
                partOfNode_[model.parts[p].sceneNode] = p;
            // A part's name wins over a hardpoint of the same name, in whichever order they come:
            // this assignment replaces an earlier entry, while try_emplace below leaves one alone.
            names_[model.parts[p].name] = PartId(p);
            for (const model::Hardpoint& hp : model.parts[p].hardpoints) {
                names_.try_emplace(hp.name, generate_crc(hp.name));
                hardpointIds_.push_back(generate_crc(hp.name));
            }
        }
    }

    // Returns whether the scene has hull meshes at all, which is what keeps the automatic hulls
    // from being made. A hull passes through three frames: its node's, model space, where it is
    // made convex once, and that of each block it goes into.
    bool AddSceneHulls()
    {
        bool any = false;
        std::vector<std::string> unnamed;
        for (size_t n = 0; n < scene_.nodes.size(); ++n) {
            const scene::SceneNode& node = scene_.nodes[n];
            const std::string base = WithoutCopySuffix(node.name);
            // The last occurrence of the suffix splits the name: what stands before it is the
            // owner, what follows is ignored. The copy suffix is already gone, so copies of a hull
            // have the same owner.
            const size_t suffix = base.rfind(surface::kHullSuffix);
            if (suffix == std::string::npos || node.meshes.empty())
                continue;
            any = true;
            const std::string owner = base.substr(0, suffix);
            const uint32_t id = OwnerId(owner, unnamed);
            const size_t home = HomePart(static_cast<int>(n));
            // The hull's points in model space, then in each block's frame.
            const Affine place = ModelPlace(static_cast<int>(n));
            HullMesh mesh;
            for (int m : node.meshes) {
                const scene::SceneMesh& sm = scene_.meshes.at(static_cast<size_t>(m));
                // The node's meshes are merged into one, so triangle indices are shifted by the
                // points already there: after a mesh of 8 points, index 2 becomes 10.
                const auto base = static_cast<uint32_t>(mesh.points.size());
                for (const auto& p : sm.positions) {
                    const auto q = place.Apply(p);
                    mesh.points.push_back({static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2])});
                }
                for (const auto& t : sm.triangles)
                    mesh.triangles.push_back({base + t[0], base + t[1], base + t[2]});
            }
            surface::HullFix fix;
            const HullMesh modelHull = surface::MakeConvexHull(mesh, node.name, fix);
            if (fix == surface::HullFix::Convexed)
                notes_.push_back("hull mesh " + node.name + " is not convex: its convex hull is written");
            else if (fix == surface::HullFix::Coarsened)
                notes_.push_back("hull mesh " + node.name + ": its convex hull had more faces than a hull may "
                                 "hold; a coarser one around it is written");
            for (size_t block : BlocksOf(node, home)) {
                Block& b = blocks_[block];
                // RigidInverse fits because PartFrames builds the frames from joint rotations and
                // translations, without scale.
                const Affine toBlock = frames_[b.part].RigidInverse();
                HullMesh inBlock = modelHull;
                for (Point& p : inBlock.points) {
                    const auto q = toBlock.Apply(p);
                    p = {static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2])};
                }
                // The owner's id stays with the hull in whichever block it lands, so one block can
                // hold hulls of several owners.
                b.hulls.push_back({id, std::move(inBlock)});
                if (std::find(hardpointIds_.begin(), hardpointIds_.end(), id) != hardpointIds_.end() &&
                    std::find(b.hardpointHulls.begin(), b.hardpointHulls.end(), id) == b.hardpointHulls.end())
                    b.hardpointHulls.push_back(id);
            }
        }
        // Reported once after the loop, so an owner with several hulls is named a single time.
        if (!unnamed.empty()) {
            std::string list;
            for (const std::string& u : unnamed)
                list += (list.empty() ? "" : ", ") + u;
            notes_.push_back("hull owner(s) " + list +
                             " name no part or hardpoint of the model; their hulls are written under the name's id");
        }
        return any;
    }

    // One hull per part that draws: the convex hull of its level 0 mesh.
    void AddAutomaticHulls()
    {
        for (size_t p = 0; p < model_.parts.size(); ++p) {
            const GamePart& part = model_.parts[p];
            HullMesh mesh;
            if (!part.levels.empty())
                for (const PartMesh& m : part.levels[0].meshes) {
                    const auto base = static_cast<uint32_t>(mesh.points.size());
                    for (const vmesh::BlockVertex& v : m.vertices)
                        mesh.points.push_back(v.position);
                    for (const auto& t : m.triangles)
                        mesh.triangles.push_back({base + t[0], base + t[1], base + t[2]});
                }
            // A part without triangles in level 0 gets no hull and no note; lower levels are not
            // tried.
            if (mesh.triangles.empty())
                continue;
            surface::HullFix fix;
            HullMesh hull;
            try {
                hull = surface::MakeConvexHull(mesh, part.name + " (its mesh)", fix);
            } catch (const Exception& e) {
                // A flat mesh encloses no volume, so a failed hull is tried again on a thickened
                // copy. Points in a line cannot be thickened either: the part is then noted and
                // passed over, and the others go on.
                const std::optional<HullMesh> thick = ThickenedFlat(mesh);
                if (!thick) {
                    notes_.push_back("no automatic hull for part " + part.name + ": " + e.Message());
                    continue;
                }
                hull = surface::MakeConvexHull(*thick, part.name + " (its mesh, thickened)", fix);
            }
            // In its own block and, through fixed joints, in those above it.
            const Affine toModel = frames_[p];
            // A part fixed to the root thus has its hull twice, in its own block and in the
            // root's, both times under its own id. A part on a turning joint has it only in its
            // own.
            for (size_t block : ChainBlocks(p)) {
                Block& b = blocks_[block];
                // From the part's space to model space, then into the block's frame; for the
                // part's own block the two cancel out.
                const Affine toBlock = frames_[b.part].RigidInverse() * toModel;
                HullMesh inBlock = hull;
                for (Point& q : inBlock.points) {
                    const auto r = toBlock.Apply(q);
                    q = {static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2])};
                }
                b.hulls.push_back({PartId(p), std::move(inBlock)});
            }
        }
    }

    // Gives nothing when no block holds a hull. Extras on a part's scene node take precedence over
    // what is worked out from its joint and hulls.
    std::optional<ByteBuffer> Write()
    {
        std::vector<surface::PartToWrite> parts;
        // The root's block first, as in the game's files; then in part order.
        std::vector<std::pair<uint32_t, Block*>> order;
        for (auto& [key, block] : blocks_)
            order.push_back({static_cast<uint32_t>(key), &block});
        // The map runs by id, which says nothing about the parts, hence the sort. Being stable, it
        // leaves blocks of the same part in order of id.
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            return a.second->part < b.second->part;
        });
        for (auto& [key, block] : order) {
            if (block->hulls.empty())
                continue;
            surface::PartToWrite w;
            w.id = block->id;
            const GamePart& part = model_.parts[block->part];
            w.name = part.name;
            const scene::SceneNode* node =
                part.sceneNode >= 0 ? &scene_.nodes[static_cast<size_t>(part.sceneNode)] : nullptr;
            const scene::ExtraValue* moves = node ? Find(*node, surface::kBlockMoves) : nullptr;
            // Without a boolean extra, the root and a part on any joint but a Fix one count as
            // moving.
            w.moves = moves && std::get_if<bool>(moves) ? *std::get_if<bool>(moves)
                                                       : part.parent < 0 || part.joint.kind != model::ConstructKind::Fix;
            const std::string* hardpoints = node ? TextExtra(*node, surface::kBlockHardpoints) : nullptr;
            const std::optional<std::vector<uint32_t>> listed = hardpoints ? IdList(*hardpoints) : std::nullopt;
            // A readable list is used even when it is empty; only a missing or malformed one falls
            // back on the hardpoints that own hulls.
            w.hardpoints = listed ? *listed : block->hardpointHulls;
            // Anything but exactly six numbers is ignored, and the extents stay as PartToWrite
            // sets them.
            if (const scene::ExtraValue* e = node ? Find(*node, surface::kBlockExtents) : nullptr)
                if (const auto* v = std::get_if<std::vector<float>>(e); v && v->size() == 6)
                    w.extents = std::array<float, 6>{(*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]};
            // Done last for the block, as this empties it; `order` only points into `blocks_`,
            // which must not change meanwhile.
            w.hulls = std::move(block->hulls);
            parts.push_back(std::move(w));
        }
        if (parts.empty())
            return std::nullopt;
        return surface::WriteSurface(parts);
    }

private:
    static const scene::ExtraValue* Find(const scene::SceneNode& n, const char* key)
    {
        const auto it = n.extras.find(key);
        return it == n.extras.end() ? nullptr : &it->second;
    }

    // A part's id in its hitbox file: its name's, 0 for a model of one part
    // (a .3db).
    uint32_t PartId(size_t p) const { return model_.IsCompound() ? generate_crc(model_.parts[p].name) : 0; }

    // Tries the owner as a known name first, then as a single id in hexadecimal. Any other owner
    // still gets an id, the checksum of its text, and is added to `unnamed` once for the note.
    uint32_t OwnerId(const std::string& owner, std::vector<std::string>& unnamed) const
    {
        if (const auto it = names_.find(owner); it != names_.end())
            return it->second;
        if (const auto ids = IdList(owner); ids && ids->size() == 1)
            return ids->front();
        if (std::find(unnamed.begin(), unnamed.end(), owner) == unnamed.end())
            unnamed.push_back(owner);
        return generate_crc(owner);
    }

    // The part a node hangs under (the root part when none).
    size_t HomePart(int node) const
    {
        // Starts at the node itself and climbs, so the nearest part wins over those farther up.
        for (int n = node; n >= 0; n = scene_.nodes[static_cast<size_t>(n)].parent)
            if (const auto it = partOfNode_.find(n); it != partOfNode_.end())
                return it->second;
        return 0;
    }

    Affine ModelPlace(int node) const
    {
        Affine t;
        // Climbs from the node to the top and puts each parent's transform on the left, so the
        // node's own acts first on a point and the scene's root transform last.
        for (int at = node; at >= 0; at = scene_.nodes[static_cast<size_t>(at)].parent)
            t = Affine::From(scene_.nodes[static_cast<size_t>(at)].transform) * t;
        return Affine::From(scene_.rootTransform) * t;
    }

    // Returns the key in `blocks_`, not the block. The part counts only when the block is created:
    // a later call with the same id keeps the first frame, in which hulls may already be stored.
    size_t BlockFor(uint32_t id, size_t part)
    {
        const auto [it, added] = blocks_.try_emplace(id);
        if (added) {
            it->second.id = id;
            it->second.part = part;
        }
        return it->first;
    }

    // The part itself and the parts above it as far as fixed joints lead.
    std::vector<size_t> ChainBlocks(size_t part)
    {
        std::vector<size_t> out{BlockFor(PartId(part), part)};
        // The joint tested belongs to the part being left. With C fixed to B and B on a Rev joint
        // to A, the result is C and B: B's joint ends the climb before A.
        for (size_t p = part; model_.parts[p].parent >= 0 && model_.parts[p].joint.kind == model::ConstructKind::Fix;) {
            p = static_cast<size_t>(model_.parts[p].parent);
            out.push_back(BlockFor(PartId(p), p));
        }
        return out;
    }

    std::vector<size_t> BlocksOf(const scene::SceneNode& node, size_t home)
    {
        const std::string* listed = TextExtra(node, surface::kHullBlocks);
        const std::optional<std::vector<uint32_t>> ids = listed ? IdList(*listed) : std::nullopt;
        // A usable list replaces the chain altogether: hulls go into the listed blocks and no
        // others. Missing, malformed and empty lists mean the chain.
        if (!ids || ids->empty())
            return ChainBlocks(home);
        std::vector<size_t> out;
        for (uint32_t id : *ids) {
            // The part the id names; a model of one part knows its root by 0
            // or by the name id of "Root".
            size_t part = home;
            for (size_t p = 0; p < model_.parts.size(); ++p)
                if (generate_crc(model_.parts[p].name) == id ||
                    (model_.parts[p].parent < 0 && (id == 0 || id == generate_crc("Root"))))
                    part = p;
            out.push_back(BlockFor(id, part));
        }
        return out;
    }

    const scene::Scene& scene_;
    const GameModel& model_;
    std::vector<std::string>& notes_;
    // By part index, like the model's parts; they take points from a part's space to model space.
    std::vector<Affine> frames_;
    // From a scene node's index to the index of the part made from it.
    std::map<int, size_t> partOfNode_;
    // Names an owner can go by, parts and hardpoints alike, with the id each is written under.
    std::map<std::string, uint32_t> names_;
    // Tells a hardpoint's id from a part's, which `names_` cannot.
    std::vector<uint32_t> hardpointIds_;
    std::map<size_t, Block> blocks_; // by id
};

} // namespace

std::optional<ByteBuffer> HitboxFile(const scene::Scene& scene, const GameModel& model, bool automatic,
                                     std::vector<std::string>& notes)
{
    // The builder counts on a root part: HomePart answers 0 when it finds no other.
    if (model.parts.empty())
        return std::nullopt;
    HitboxBuilder builder(scene, model, notes);
    // The scene's hulls are tried first whatever `automatic` says; a single hull mesh is enough to
    // leave out the automatic ones for the whole model.
    if (!builder.AddSceneHulls() && automatic)
        builder.AddAutomaticHulls();
    return builder.Write();
}

} // namespace corvane::scene_to_model
