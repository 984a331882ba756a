/*
 * Splits the damage models off a ship's scene and turns each into a set of files. TakeDamageModels
 * comes first: it finds the nodes marked with the damage model extra, copies each one's subtree
 * into a scene of its own, and then removes those nodes from the ship's scene and renumbers the
 * rest. Copying and checking finish before anything is removed, so an exception leaves the ship's
 * scene as it was. BuildDamageModels then converts the separate scenes and gathers their notes
 * into one list.
 */
#include "scene_to_model/damage_models.h"

#include "scene_to_model/affine.h"
#include "scene_to_model/game_names.h"
#include "scene_to_model/hitboxes.h"
#include "scene_to_model/model_from_scene.h"
#include "util/errors.h"
#include "utf/names.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace corvane::scene_to_model {
namespace {

// Below this, what is left of a frame change is rounding: the vertices
// are kept as they are.
constexpr double kSameFrame = 1e-6;

std::string NodeLabel(const std::string& sceneName, const scene::SceneNode& n)
{
    return sceneName + ": node '" + n.name + "'";
}

// The node's transform in model space, the scene's root included; in
// double precision, so that frames compare without float rounding.
Affine WorldOf(const scene::Scene& scene, int node)
{
    Affine t;
    for (size_t steps = 0; node >= 0 && steps <= scene.nodes.size(); ++steps) {
        // Each ancestor goes on the left, because products apply right to left. The step limit
        // ends the walk should the parents form a loop.
        t = Affine::From(scene.nodes[node].transform) * t;
        node = scene.nodes[node].parent;
    }
    return Affine::From(scene.rootTransform) * t;
}

scene::Transform ToTransform(const Affine& a)
{
    scene::Transform t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            t.at(r, c) = static_cast<float>(a.m[r][c]);
    return t;
}

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A name the game's folders hold on every system: letters, digits, '_',
// '-', '.' and blanks, not starting with a dot or blank.
bool IsPlainFileName(const std::string& name)
{
    // Trailing dots and blanks are refused as well, since Windows drops them from file names.
    if (name.empty() || name.size() > kMaxGameName || name.front() == '.' || name.front() == ' ' ||
        name.back() == '.' || name.back() == ' ')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
            c == '.' || c == ' ';
    });
}

// Good for one Take: the members hold indices into the scene's node list as it was at the start,
// and RemoveDamageNodes renumbers that list. It keeps references to the scene and its name, so
// both must outlive it.
class Splitter {
public:
    Splitter(scene::Scene& scene, const std::string& sceneName) : scene_(scene), sceneName_(sceneName) {}

    std::vector<DamageModel> Take()
    {
        FindMarked();
        if (marked_.empty())
            return {};
        std::vector<DamageModel> out;
        std::set<std::string> names;
        for (const int root : marked_) {
            DamageModel d = Extract(root);
            // Compared in lower case, because 'Wing' and 'wing' are one file where the file system
            // ignores case.
            if (!names.insert(Lower(d.name)).second)
                throw Exception(NodeLabel(sceneName_, scene_.nodes[root]) + ": another damage model is named '" +
                                d.name + "' too; each is a file of that name");
            out.push_back(std::move(d));
        }
        // Comes after the last Extract, which still looks up nodes by their old indices.
        RemoveDamageNodes();
        return out;
    }

private:
    void FindMarked()
    {
        for (size_t i = 0; i < scene_.nodes.size(); ++i) {
            const scene::SceneNode& n = scene_.nodes[i];
            const auto it = n.extras.find(std::string(kDamageModelExtra));
            if (it == n.extras.end())
                continue;
            const std::string* text = std::get_if<std::string>(&it->second);
            if (!text || text->empty())
                throw Exception(NodeLabel(sceneName_, n) + ": its " + std::string(kDamageModelExtra) +
                                " names no hardpoint (it must be the text of the ship's hardpoint it fits)");
            marked_.push_back(static_cast<int>(i));
        }
        // Nodes store only their parent, so the lists of children that Subtree walks are built
        // here, before its first use.
        children_.resize(scene_.nodes.size());
        for (size_t i = 0; i < scene_.nodes.size(); ++i) {
            const int p = scene_.nodes[i].parent;
            if (p >= 0 && static_cast<size_t>(p) < scene_.nodes.size())
                children_[p].push_back(static_cast<int>(i));
        }
        inDamage_.assign(scene_.nodes.size(), false);
        if (marked_.empty())
            return;
        for (const int root : marked_)
            for (const int i : Subtree(root)) {
                // Checked for the whole subtree, so Extract can copy the nodes below a root
                // without meeting another mark.
                if (i != root && scene_.nodes[i].extras.count(std::string(kDamageModelExtra)))
                    throw Exception(NodeLabel(sceneName_, scene_.nodes[i]) + ": a damage model inside damage model '" +
                                    scene_.nodes[root].name + "'; damage models hang on the ship, not on each other");
                inDamage_[i] = true;
            }
        // The ship's nodes by name, for the hardpoints damage models name.
        size_t listed = 0;
        for (size_t i = 0; i < scene_.nodes.size(); ++i) {
            // Nodes inside damage models are left out, so one that shares a hardpoint's name does
            // not make that name ambiguous.
            if (inDamage_[i])
                continue;
            const std::string name = WithoutCopySuffix(scene_.nodes[i].name);
            byName_[Lower(name)].push_back(static_cast<int>(i));
            // The counter comes last in the condition and so counts only Dp nodes without meshes;
            // the message lists at most 12 of them.
            if (scene_.nodes[i].meshes.empty() && StartsWithNoCase(name, "dp") && listed++ < 12)
                shipDpNames_ += (shipDpNames_.empty() ? "" : ", ") + name;
        }
    }

    // `root` and the nodes below it, parents before children.
    std::vector<int> Subtree(int root) const
    {
        std::vector<int> order{root};
        // The list grows while it is walked, hence an index and not an iterator. If node 2 has
        // children 5 and 7, and 5 has child 6, the order is 2, 5, 7, 6. The size limit ends the
        // walk if parents form a loop.
        for (size_t k = 0; k < order.size() && order.size() <= scene_.nodes.size(); ++k)
            order.insert(order.end(), children_[order[k]].begin(), children_[order[k]].end());
        return order;
    }

    // The ship's node that the damage model at `root` names.
    int Hardpoint(int root, const std::string& wanted) const
    {
        // Case and copy suffixes are ignored on both sides, and exactly one node must match: with
        // two there is no telling which place is meant.
        const auto it = byName_.find(Lower(WithoutCopySuffix(wanted)));
        const std::vector<int> found = it == byName_.end() ? std::vector<int>() : it->second;
        const std::string label = NodeLabel(sceneName_, scene_.nodes[root]) + ": damage model of hardpoint '" + wanted + "'";
        if (found.size() > 1)
            throw Exception(label + ", which " + std::to_string(found.size()) +
                            " nodes of the ship are named; name one that only one node has");
        if (found.empty())
            throw Exception(label + ", which the ship does not have" +
                            (shipDpNames_.empty() ? std::string(" (it has no Dp hardpoints)")
                                                  : " (its Dp hardpoints: " + shipDpNames_ + ")"));
        return found.front();
    }

    // The node of the damage model's DpConnect, or -1.
    int Connect(const std::vector<int>& subtree) const
    {
        // A node with meshes does not count, whatever its name; of several matches the one nearest
        // the root is taken.
        for (const int i : subtree)
            if (scene_.nodes[i].meshes.empty() && SameName(WithoutCopySuffix(scene_.nodes[i].name), kDamageConnect))
                return i;
        return -1;
    }

    // Copies the subtree at `root` into a new scene and renumbers its nodes, meshes and materials
    // from 0. The ship's scene is only read, so indices stay good for the next damage model.
    DamageModel Extract(int root)
    {
        const scene::SceneNode& top = scene_.nodes[root];
        DamageModel d;
        d.name = WithoutCopySuffix(top.name);
        if (!IsPlainFileName(d.name))
            throw Exception(NodeLabel(sceneName_, top) +
                            ": a damage model is written as a file named after its node, and this name cannot be "
                            "one (use letters, digits, '_', '-', '.' and blanks, at most " +
                            std::to_string(kMaxGameName) + " characters)");
        // Neither lookup can fail: FindMarked has thrown for a mark that is not a non-empty text.
        d.hardpoint = *std::get_if<std::string>(&top.extras.at(std::string(kDamageModelExtra)));
        // Looked up even when a DpConnect makes its frame unnecessary, so a wrong hardpoint name
        // is reported either way.
        const int hardpoint = Hardpoint(root, d.hardpoint);
        const std::vector<int> subtree = Subtree(root);
        const int connect = Connect(subtree);

        // The frame it is written in: its own, or the hardpoint's.
        const Affine world = WorldOf(scene_, root);
        // RigidPart leaves scale out of the frame, so any scale stays in `fix` and reaches the
        // nodes through it.
        const Affine frame = (connect >= 0 ? world : WorldOf(scene_, hardpoint)).RigidPart();
        // Carries the root's own space into the chosen frame. With no rotation or scale, a
        // hardpoint at x = 10 and a root at x = 12 give a shift of 2.
        Affine fix = frame.RigidInverse() * world;
        if (fix.IsIdentity(kSameFrame))
            fix = Affine();

        scene::Scene& s = d.scene;
        // The new scene's rootTransform stays identity: WorldOf has already taken the ship's into
        // `fix`.
        s.name = d.name;
        std::map<int, int> nodeIndex, meshIndex, materialIndex;
        const bool rootIsPart = !top.meshes.empty();
        for (const int i : subtree) {
            if (i == root && !rootIsPart)
                continue; // it stands for the model's root: its children are the top-level nodes
            scene::SceneNode n = scene_.nodes[i];
            if (i == root) {
                // Replaces the node's own transform, which `fix` already contains through WorldOf.
                n.transform = ToTransform(fix);
                n.parent = -1;
                n.extras.erase(std::string(kDamageModelExtra));
            } else if (n.parent == root && !rootIsPart) {
                // The root node itself is not copied, so each of its children takes over `fix` in
                // front of its own transform.
                n.transform = ToTransform(fix * Affine::From(n.transform));
                n.parent = -1;
            } else {
                // The parent is already in the map, because Subtree lists parents before children.
                n.parent = nodeIndex.at(n.parent);
            }
            for (int& m : n.meshes) {
                if (m < 0 || static_cast<size_t>(m) >= scene_.meshes.size())
                    continue;
                // A mesh drawn by several nodes is copied once: if mesh 7 is met first it becomes
                // 0, and later uses of 7 become 0 too. Materials are shared in the same way.
                auto [it, added] = meshIndex.try_emplace(m, static_cast<int>(s.meshes.size()));
                if (added) {
                    s.meshes.push_back(scene_.meshes[m]);
                    int& material = s.meshes.back().material;
                    if (material >= 0 && static_cast<size_t>(material) < scene_.materials.size()) {
                        auto [at, first] = materialIndex.try_emplace(material, static_cast<int>(s.materials.size()));
                        if (first)
                            s.materials.push_back(scene_.materials[material]);
                        material = at->second;
                    }
                }
                m = it->second;
            }
            nodeIndex[i] = static_cast<int>(s.nodes.size());
            s.nodes.push_back(std::move(n));
        }
        // Without a DpConnect the frame was the hardpoint's, so the added node needs no transform
        // to mark the joint.
        if (connect < 0) {
            scene::SceneNode dp;
            dp.name = std::string(kDamageConnect);
            dp.extras["hardpoint_type"] = std::string("fixed");
            s.nodes.push_back(std::move(dp)); // at the origin: the hardpoint's place
        }
        return d;
    }

    // The ship's scene without the damage models' nodes.
    void RemoveDamageNodes()
    {
        // Old index to new, -1 for removed nodes: with nodes 1 and 2 of five removed it reads 0,
        // -1, -1, 1, 2. Meshes and materials stay in place, so the kept nodes' mesh indices still
        // hold.
        std::vector<int> newIndex(scene_.nodes.size(), -1);
        std::vector<scene::SceneNode> kept;
        for (size_t i = 0; i < scene_.nodes.size(); ++i)
            if (!inDamage_[i]) {
                newIndex[i] = static_cast<int>(kept.size());
                kept.push_back(std::move(scene_.nodes[i]));
            }
        for (scene::SceneNode& n : kept)
            if (n.parent >= 0)
                n.parent = static_cast<size_t>(n.parent) < newIndex.size() ? newIndex[n.parent] : -1;
        scene_.nodes = std::move(kept);
        for (scene::SceneAnimation& a : scene_.animations) {
            // Channels of removed nodes go before the others are renumbered, since this test reads
            // old indices.
            std::erase_if(a.channels, [&](const scene::NodeChannel& c) {
                return c.node >= 0 && static_cast<size_t>(c.node) < newIndex.size() && newIndex[c.node] < 0;
            });
            for (scene::NodeChannel& c : a.channels)
                if (c.node >= 0 && static_cast<size_t>(c.node) < newIndex.size())
                    c.node = newIndex[c.node];
        }
    }

    scene::Scene& scene_;
    const std::string& sceneName_;
    // Roots of the damage models, in node order, which is also the order of the result.
    std::vector<int> marked_;
    std::vector<std::vector<int>> children_;
    // One flag per original node, set for each root and what hangs below it.
    std::vector<bool> inDamage_;
    std::map<std::string, std::vector<int>> byName_; // the ship's nodes, by name in lower case
    std::string shipDpNames_;                         // its first Dp… hardpoints, for messages
};

} // namespace

std::vector<DamageModel> TakeDamageModels(scene::Scene& scene, const std::string& sceneName)
{
    return Splitter(scene, sceneName).Take();
}

std::vector<std::pair<std::string, const ByteBuffer*>> DamageFiles::Files() const
{
    // The pointers lead into this object's own buffers and hold only while it lives and its file
    // lists are unchanged.
    std::vector<std::pair<std::string, const ByteBuffer*>> out;
    if (!files.materials.empty())
        out.emplace_back(".mat", &files.materials);
    for (const BesideFile& b : files.beside)
        out.emplace_back(b.extension, &b.bytes);
    out.emplace_back(files.modelExtension, &files.model);
    return out;
}

std::vector<DamageFiles> BuildDamageModels(const std::vector<DamageModel>& damage, const DamageBuild& how,
                                           const std::string& sceneName, std::vector<std::string>& notes,
                                           const std::atomic<bool>* stop)
{
    std::vector<DamageFiles> out;
    for (const DamageModel& d : damage) {
        const std::string label = sceneName + ": damage model '" + d.name + "'";
        // TakeDamageModels compares damage models only with each other; the clash with the ship's
        // file is caught here.
        if (SameName(d.name, how.shipName))
            throw Exception(label + ": its file would be the ship's own (" + how.shipName +
                            "); name the damage model's node otherwise");
        DamageFiles f;
        f.name = d.name;
        f.model = ModelFromScene(d.scene, label);
        // The block prefix is made from folder and name: 'parts' and 'wing.v2' give
        // 'parts/wing.v2.3db', and without a folder the name stands alone.
        FileOptions options;
        // With an extension to drop, so that a dot in the name stays.
        options.blockPrefix = BlockPrefixFor((how.folder.empty() ? d.name : how.folder + "/" + d.name) + ".3db");
        f.files = WriteModelFiles(f.model, options, label, stop);
        // Only the notes are moved out; the rest of the model is still needed for the hitboxes
        // below.
        std::vector<std::string> own = std::move(f.model.notes);
        own.insert(own.end(), f.files.notes.begin(), f.files.notes.end());
        if (how.hitboxes)
            if (std::optional<ByteBuffer> hulls = HitboxFile(d.scene, f.model, how.automatic, own))
                f.files.beside.push_back({".sur", std::move(*hulls)});
        // All damage models share the caller's list, so each note is given its model's name.
        for (const std::string& note : own)
            notes.push_back("damage model " + d.name + ": " + note);
        out.push_back(std::move(f));
    }
    return out;
}

} // namespace corvane::scene_to_model
