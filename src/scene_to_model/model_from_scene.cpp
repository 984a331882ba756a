/*
 * Turns the node tree of a scene into a GameModel of parts, joints, hardpoints, levels and
 * wireframes. Builder does this in passes that share tables indexed by scene node or by part:
 * Classify gives each node a role, MakeParts creates the parts with their joints, and the content
 * pass then moves meshes and hardpoints into the frame of the part they belong to. Each pass reads
 * what earlier ones stored, so their order in Build is fixed. Splitting and level distances come
 * last, once the geometry is complete. Input that cannot be stored ends in an exception naming the
 * node, while tolerable losses become notes.
 */
#include "scene_to_model/model_from_scene.h"

#include "scene/colour.h"
#include "scene/normals.h"
#include "scene_to_model/affine.h"
#include "scene_to_model/game_animations.h"
#include "scene_to_model/game_materials.h"
#include "scene_to_model/game_names.h"
#include "util/errors.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

namespace corvane::scene_to_model {
namespace {

// What a node of the scene is to the game.
enum class Role { Part, Hardpoint, Level, Wire, Hull, Group };

// Deviation up to which a transform still counts as a pure rotation and move, so that rounding in
// the scene is not reported as scale.
constexpr double kRigidTolerance = 1e-5;
constexpr size_t kMaxIndices = 65535;  // a block's 16-bit index count
constexpr size_t kMaxVertices = 65535; // a reference's 16-bit vertex count

struct NodeInfo {
    Role role = Role::Part;
    std::string baseName; // without the copy suffix
    // Read for Role::Level nodes; the triangles of other nodes go to level 0.
    int level = 0;        // Role::Level
    int owner = -1;       // the part (index into parts) it belongs to; for parts, their parent part
};

// The text after the last '$' (lower case), or empty.
std::string TagOf(const std::string& name)
{
    // The last '$' counts: "a$b$LOD1" gives "lod1". A name that ends in '$' gives an empty tag,
    // just like a name without one.
    const size_t at = name.rfind('$');
    if (at == std::string::npos)
        return {};
    std::string tag = name.substr(at + 1);
    for (char& c : tag)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tag;
}

const scene::ExtraValue* Extra(const scene::SceneNode& n, const char* key)
{
    // The pointer leads into the node's own extras, so it is good for as long as the scene is.
    const auto it = n.extras.find(key);
    return it == n.extras.end() ? nullptr : &it->second;
}

std::optional<float> NumberExtra(const scene::SceneNode& n, const char* key)
{
    const scene::ExtraValue* v = Extra(n, key);
    // An extra of another type, such as text, counts as absent rather than as an error.
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? std::optional<float>(*f) : std::nullopt;
}

std::optional<std::vector<float>> ListExtra(const scene::SceneNode& n, const char* key, size_t count)
{
    const scene::ExtraValue* v = Extra(n, key);
    const auto* list = v ? std::get_if<std::vector<float>>(v) : nullptr;
    // A count of 0 accepts a list of any length. A list of the wrong length is treated as if it
    // were not there, so callers fall back to their defaults.
    if (!list || (count && list->size() != count))
        return std::nullopt;
    return *list;
}

std::array<float, 3> ToFloat(const std::array<double, 3>& v)
{
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

bool Finite(const std::array<float, 3>& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Good for one Build: the model is moved out at the end. It keeps a reference to the scene, which
// must outlive it.
class Builder {
public:
    Builder(const scene::Scene& scene, const std::string& sceneName) : scene_(scene), sceneName_(sceneName)
    {
        children_.resize(scene.nodes.size());
        // A parent index outside the node list makes the node a top node. Children are listed in
        // node order, which the walk in MakeParts keeps.
        for (size_t i = 0; i < scene.nodes.size(); ++i) {
            const int p = scene.nodes[i].parent;
            if (p >= 0 && static_cast<size_t>(p) < scene.nodes.size())
                children_[p].push_back(static_cast<int>(i));
            else
                tops_.push_back(static_cast<int>(i));
        }
    }

    GameModel Build()
    {
        model_.name = scene_.name;
        info_.resize(scene_.nodes.size());
        Classify();
        MakeParts();
        // Materials are settled before any geometry is added, because AddTriangles looks up the
        // finished ids. Marking first also keeps materials that no drawn triangle uses out of the
        // marked set.
        usedMaterials_.assign(scene_.materials.size(), false);
        for (size_t i = 0; i < scene_.nodes.size(); ++i)
            MarkMaterials(static_cast<int>(i));
        materialIds_ = AddGameMaterials(scene_, usedMaterials_, needsDefault_, sceneName_, model_, defaultId_);
        for (size_t i = 0; i < scene_.nodes.size(); ++i)
            AddNodeContent(static_cast<int>(i));
        // Splitting comes before FinishLevels because the parts it creates need switch distances
        // too. It appends them at the end, so the part indices in partOf_ still hold when the
        // animations are added.
        SplitOversizedParts();
        FinishLevels();
        AddGameAnimations(scene_, partOf_, model_);
        // Empty levels do not count as geometry: a part may have levels and still draw nothing.
        bool anyGeometry = false;
        for (const GamePart& p : model_.parts)
            for (const PartLevel& l : p.levels)
                anyGeometry = anyGeometry || !l.meshes.empty();
        bool anyHardpoint = false;
        for (const GamePart& p : model_.parts)
            anyHardpoint = anyHardpoint || !p.hardpoints.empty();
        // A model of hulls alone (the game's shields) is a part with no
        // geometry whose hitbox file holds it all.
        const bool anyHull = std::any_of(info_.begin(), info_.end(), [](const NodeInfo& i) { return i.role == Role::Hull; });
        if (!anyGeometry && !anyHardpoint && !anyHull)
            throw Exception(sceneName_ + ": the scene has no meshes of triangles (and no hardpoints or hulls) to build");
        return std::move(model_);
    }

private:
    [[noreturn]] void Fail(int node, const std::string& why) const
    {
        throw Exception(sceneName_ + ": node '" + scene_.nodes[node].name + "': " + why);
    }

    // ---- roles --------------------------------------------------------------

    void Classify()
    {
        for (size_t i = 0; i < scene_.nodes.size(); ++i) {
            const scene::SceneNode& n = scene_.nodes[i];
            NodeInfo& info = info_[i];
            // Roles are decided on the name without its copy suffix, so a duplicated node keeps
            // the role of its original.
            info.baseName = WithoutCopySuffix(n.name);
            const std::string tag = TagOf(info.baseName);
            const bool meshes = !n.meshes.empty();
            // Tested first, so an "owner" extra makes a node a hull whatever its tag says. The tag
            // need only begin with "hull", so "$hull2" passes as well.
            if (tag.rfind("hull", 0) == 0 || Extra(n, "owner")) {
                info.role = Role::Hull;
            } else if (tag == "wire") {
                info.role = Role::Wire;
            } else if (tag.size() > 3 && tag.rfind("lod", 0) == 0 &&
                       tag.find_first_not_of("0123456789", 3) == std::string::npos && tag.size() < 6) {
                // One or two digits are accepted, "lod0" to "lod99". "lod100" has six characters
                // and falls through to the later tests, which keeps the level number, and with it
                // the resize in AddTriangles, below 100.
                info.role = Role::Level;
                info.level = std::stoi(tag.substr(3));
            } else if (Extra(n, "hardpoint_type")) {
                info.role = Role::Hardpoint;
            } else if (!meshes && !Extra(n, "joint") &&
                       (StartsWithNoCase(info.baseName, "hp") || StartsWithNoCase(info.baseName, "dp") ||
                        Extra(n, "axis"))) {
                // Without a type extra, an empty node counts as a hardpoint by its "hp" or "dp"
                // prefix or by an "axis" extra. A "joint" extra rules this out, so a jointed part
                // may have such a name.
                info.role = Role::Hardpoint;
            } else {
                // The fallback takes in empty nodes too, so a plain grouping node becomes a part
                // without geometry.
                info.role = Role::Part;
            }
        }
        // A further group of a part (a child with meshes, no transform of its
        // own and the part's name) draws into the part.
        for (size_t i = 0; i < scene_.nodes.size(); ++i) {
            // This needs a second loop because a parent may come after its child in the node list.
            // A node with children never becomes a group, so no parent's role changes here and the
            // order of nodes does not matter.
            const scene::SceneNode& n = scene_.nodes[i];
            if (info_[i].role != Role::Part || n.parent < 0 || n.meshes.empty() || !n.transform.IsIdentity() ||
                !n.extras.empty() || !children_[i].empty())
                continue;
            // Names are compared without copy suffixes, so "wing.001" directly under "wing" joins
            // it instead of clashing with it as a second part of the same name.
            if (info_[n.parent].role == Role::Part && info_[n.parent].baseName == info_[i].baseName)
                info_[i].role = Role::Group;
        }
    }

    // The nearest ancestor of `node` that is a part (its scene node), or -1.
    int PartAncestor(int node) const
    {
        // Nodes of other roles on the way up are passed over. The result is a scene node; partOf_
        // turns it into a part index.
        for (int p = scene_.nodes[node].parent; p >= 0; p = scene_.nodes[p].parent)
            if (info_[p].role == Role::Part)
                return p;
        return -1;
    }

    // The transform of `node` in the frame of its ancestor part's node
    // `ancestor` (-1: the scene's root), the ancestor itself left out.
    Affine ChainBelow(int node, int ancestor) const
    {
        // Walks upwards and puts each parent's transform on the left, so the node's own is applied
        // first. For node N under group G under part P the result is G * N, with P left out.
        Affine t;
        for (int at = node; at >= 0 && at != ancestor; at = scene_.nodes[at].parent)
            t = Affine::From(scene_.nodes[at].transform) * t;
        // The scene's own transform is outermost, so it is applied last, and only to chains that
        // reach the top.
        if (ancestor < 0)
            t = Affine::From(scene_.rootTransform) * t;
        return t;
    }

    // ---- parts and joints ---------------------------------------------------

    void MakeParts()
    {
        std::vector<int> partNodes;
        for (size_t i = 0; i < scene_.nodes.size(); ++i)
            if (info_[i].role == Role::Part)
                partNodes.push_back(static_cast<int>(i));
        // Parents before children: nodes are visited in tree order.
        std::vector<int> order;
        // Children are pushed in reverse so that they come off the stack in their original order.
        // The loop over `order` relies on a parent coming first: it looks up the parent's index,
        // residual and name.
        std::vector<int> stack(tops_.rbegin(), tops_.rend());
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            if (info_[n].role == Role::Part)
                order.push_back(n);
            for (auto it = children_[n].rbegin(); it != children_[n].rend(); ++it)
                stack.push_back(*it);
        }
        // Exactly one part without a part above it can serve as the root itself; any other number
        // needs a root made for the purpose.
        std::vector<int> topParts;
        for (const int n : order)
            if (PartAncestor(n) < 0)
                topParts.push_back(n);

        // Holds the names as stored, because joints refer to parts by name and a duplicate would
        // be ambiguous. nameOf also enters the name, so it must be called once per part.
        std::set<std::string> names;
        auto nameOf = [&](int node) {
            std::string why;
            const std::optional<std::string> name = GameName(info_[node].baseName, why);
            if (!name)
                Fail(node, "the name cannot be stored: " + why);
            if (!names.insert(*name).second)
                Fail(node, "another part is named '" + *name + "' too; part names must differ");
            return *name;
        };

        if (topParts.size() != 1) {
            // No part, or several: a root part of their own holds them.
            GamePart root;
            // Tries "Root", then "Root2", "Root3" and so on until no part of the scene has that
            // name, so the made-up root never forces a rename.
            root.name = "Root";
            for (int k = 2; std::any_of(order.begin(), order.end(),
                                        [&](int n) { return info_[n].baseName == root.name; });
                 ++k)
                root.name = "Root" + std::to_string(k);
            names.insert(root.name);
            // Being part 0 already, it makes isRoot false for every scene part below, and parts
            // without an ancestor get it as their parent.
            model_.parts.push_back(root);
            residual_.push_back(Affine()); // model space: nothing of its own to draw
        }
        for (const int n : order) {
            GamePart part;
            part.name = nameOf(n);
            part.sceneNode = n;
            // The part is pushed at the end of this pass, so the current size is the index it will
            // have.
            partOf_[n] = static_cast<int>(model_.parts.size());
            const int ancestor = PartAncestor(n);
            const bool isRoot = model_.parts.empty();
            // A parent's index is always lower than the child's, since parents are pushed first.
            part.parent = isRoot ? -1 : ancestor >= 0 ? partOf_.at(ancestor) : 0;
            const Affine chain = ChainBelow(n, ancestor);
            // One part with a true value is enough; a false one does not undo it.
            if (const scene::ExtraValue* c = Extra(scene_.nodes[n], "compound"); c && std::get_if<bool>(c))
                model_.compound = model_.compound || *std::get_if<bool>(c);
            if (isRoot) {
                // The root part has no joint: its whole place goes into its vertices.
                residual_.push_back(chain);
            } else {
                // A top-level part's chain starts in model space, the root part's frame.
                const Affine placed = ancestor >= 0 ? residual_[part.parent] * chain : chain;
                // Splits the placement into a rigid joint and a rest that goes into the vertices,
                // with placed = rigid * rest. A part scaled by 2 at (10,0,0) gets a joint at
                // (10,0,0), and its vertex at x = 1 is stored as 2. The rest is passed on to child
                // parts: one lying 3 away from it in the scene is joined at 6.
                const Affine rigid = placed.IsRigid(kRigidTolerance) ? placed : placed.RigidPart();
                residual_.push_back(rigid.RigidInverse() * placed);
                if (!placed.IsRigid(kRigidTolerance))
                    model_.notes.push_back("part " + part.name + ": its scale or mirroring is baked into its vertices");
                // The parent's name is taken from the finished part, so a made-up root's name is
                // right here as well.
                part.joint = Joint(n, rigid, model_.parts[part.parent].name, part.name);
            }
            model_.parts.push_back(std::move(part));
        }
    }

    model::ConstructOut Joint(int node, const Affine& placed, const std::string& parent, const std::string& name) const
    {
        const scene::SceneNode& n = scene_.nodes[node];
        model::ConstructOut j;
        j.parent = parent;
        j.part = name;
        j.origin = placed.Translation();
        j.rotation = placed.Rows();
        // Without a "joint" extra the kind stays at ConstructOut's default. The text is compared
        // without regard to case, and an extra that is not text fails, shown as '?'.
        if (const scene::ExtraValue* kind = Extra(n, "joint")) {
            const std::string* text = std::get_if<std::string>(kind);
            std::string k = text ? *text : "";
            for (char& c : k)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (k == "fix")
                j.kind = model::ConstructKind::Fix;
            else if (k == "rev")
                j.kind = model::ConstructKind::Rev;
            else if (k == "pris")
                j.kind = model::ConstructKind::Pris;
            else if (k == "sphere")
                j.kind = model::ConstructKind::Sphere;
            else if (k == "loose")
                j.kind = model::ConstructKind::Loose;
            else
                Fail(node, "its joint '" + (text ? *text : std::string("?")) +
                         "' is none of Fix, Rev, Pris, Sphere, Loose");
        }
        // A list of the wrong length is passed over without a note here, and the default stays.
        if (const auto axis = ListExtra(n, "joint_axis", 3))
            j.axis = {(*axis)[0], (*axis)[1], (*axis)[2]};
        if (const auto offset = ListExtra(n, "joint_offset", 3))
            j.offset = {(*offset)[0], (*offset)[1], (*offset)[2]};
        j.min = NumberExtra(n, "joint_min").value_or(0.0f);
        j.max = NumberExtra(n, "joint_max").value_or(0.0f);
        if (const auto limits = ListExtra(n, "joint_limits", 6))
            std::copy(limits->begin(), limits->end(), j.sphereLimits.begin());
        // Turning and sliding joints need a direction, which a zero axis cannot give. The other
        // kinds are not held to this.
        if ((j.kind == model::ConstructKind::Rev || j.kind == model::ConstructKind::Pris) &&
            (!Finite(j.axis) || (j.axis[0] == 0 && j.axis[1] == 0 && j.axis[2] == 0)))
            Fail(node, std::string("its joint turns or slides about an axis of zero length (joint_axis)"));
        // Checked on the converted floats, since those are what is written.
        if (!Finite(j.origin) || !std::all_of(j.rotation.begin(), j.rotation.end(), [](float v) { return std::isfinite(v); }))
            Fail(node, "its transform holds a number that is not finite");
        return j;
    }

    // ---- geometry -----------------------------------------------------------

    // The part a node's content goes to (index into parts), and the
    // transform from the node's space into that part's.
    std::pair<int, Affine> Destination(int node) const
    {
        // A part's own meshes need only its residual, as the joint covers the rest. Content of
        // nodes below it first goes through the chain up to the part's node, then through the same
        // residual, so scale baked into the part reaches its levels and hardpoints too.
        if (info_[node].role == Role::Part) {
            const int part = partOf_.at(node);
            return {part, residual_[part]};
        }
        const int ancestor = PartAncestor(node);
        const int part = ancestor >= 0 ? partOf_.at(ancestor) : 0;
        if (model_.parts.empty())
            return {-1, Affine()};
        const Affine chain = ChainBelow(node, ancestor);
        // Below no part, the chain is in model space: the root part's frame.
        return {part, ancestor >= 0 ? residual_[part] * chain : chain};
    }

    void MarkMaterials(int node)
    {
        // These are the roles whose triangles AddNodeContent draws; a material used only on hulls
        // or wire nodes is not marked.
        const Role role = info_[node].role;
        if (role != Role::Part && role != Role::Level && role != Role::Group)
            return;
        for (const int m : scene_.nodes[node].meshes) {
            if (m < 0 || static_cast<size_t>(m) >= scene_.meshes.size() || scene_.meshes[m].triangles.empty())
                continue;
            const int material = scene_.meshes[m].material;
            // The same test picks defaultId_ in AddTriangles, so the default material is asked for
            // exactly when some triangles will need it.
            if (material >= 0 && static_cast<size_t>(material) < scene_.materials.size())
                usedMaterials_[material] = true;
            else
                needsDefault_ = true;
        }
    }

    void AddNodeContent(int node)
    {
        const NodeInfo& info = info_[node];
        // Hulls go to the hitbox file, not into the drawn geometry.
        if (info.role == Role::Hull)
            return;
        if (model_.parts.empty())
            return;
        auto [part, toPart] = Destination(node);
        if (info.role == Role::Hardpoint) {
            AddHardpoint(node, part, toPart);
            return;
        }
        const int level = info.role == Role::Level ? info.level : 0;
        for (const int m : scene_.nodes[node].meshes) {
            if (m < 0 || static_cast<size_t>(m) >= scene_.meshes.size())
                continue;
            const scene::SceneMesh& mesh = scene_.meshes[m];
            // One mesh may hold both kinds. Its lines go to the part's wireframe whatever the
            // node's role, while triangles under a wire node are ignored.
            if (!mesh.lines.empty() || info.role == Role::Wire)
                AddLines(node, part, toPart, mesh);
            if (!mesh.triangles.empty() && info.role != Role::Wire)
                AddTriangles(node, part, level, toPart, mesh);
        }
    }

    void AddHardpoint(int node, int part, const Affine& toPart)
    {
        const scene::SceneNode& n = scene_.nodes[node];
        model::Hardpoint hp;
        std::string why;
        const std::optional<std::string> name = GameName(info_[node].baseName, why);
        if (!name)
            Fail(node, "the name cannot be stored: " + why);
        hp.name = *name;
        // A hardpoint has a position and a rotation but no vertices to take up a scale, so any
        // scale is dropped here.
        const Affine rigid = toPart.IsRigid(kRigidTolerance) ? toPart : toPart.RigidPart();
        hp.position = rigid.Translation();
        hp.orientation = rigid.Rows();
        if (!Finite(hp.position))
            Fail(node, "its transform holds a number that is not finite");
        const scene::ExtraValue* type = Extra(n, "hardpoint_type");
        const std::string* typeText = type ? std::get_if<std::string>(type) : nullptr;
        const auto axis = ListExtra(n, "axis", 3);
        // Either sign is enough: a usable axis, or the type "revolute". With the type alone the
        // axis keeps its default, and limits that are not given become 0.
        if (axis || (typeText && *typeText == "revolute")) {
            hp.revolute = true;
            if (axis)
                hp.axis = {(*axis)[0], (*axis)[1], (*axis)[2]};
            hp.min = NumberExtra(n, "min").value_or(0.0f);
            hp.max = NumberExtra(n, "max").value_or(0.0f);
        }
        auto& points = model_.parts[part].hardpoints;
        // Names need to differ only within one part. Nodes are visited in index order, so the one
        // kept is the first in the scene's node list.
        if (std::any_of(points.begin(), points.end(), [&](const model::Hardpoint& h) { return h.name == hp.name; })) {
            model_.notes.push_back("hardpoint " + hp.name + " appears twice on part " + model_.parts[part].name +
                                   "; the first is kept");
            return;
        }
        points.push_back(std::move(hp));
    }

    void AddLines(int node, int part, const Affine& toPart, const scene::SceneMesh& mesh)
    {
        for (const auto& line : mesh.lines) {
            // A line that points past the mesh's positions is left out without a note.
            if (line[0] >= mesh.positions.size() || line[1] >= mesh.positions.size())
                continue;
            // Ends are brought into the part's frame because WireData later looks for them among
            // the part's own vertices by position.
            const auto a = ToFloat(toPart.Apply(mesh.positions[line[0]]));
            const auto b = ToFloat(toPart.Apply(mesh.positions[line[1]]));
            if (!Finite(a) || !Finite(b))
                Fail(node, "a wireframe line has a coordinate that is not finite");
            model_.parts[part].wireLines.push_back({a, b});
        }
    }

    void AddTriangles(int node, int part, int level, const Affine& toPart, const scene::SceneMesh& source)
    {
        scene::SceneMesh withNormals;
        const scene::SceneMesh* mesh = &source;
        // The source mesh is const, so it is copied, but only when its normals do not match its
        // positions in number. Such normals are discarded and all of them made anew from zero.
        if (source.normals.size() != source.positions.size()) {
            withNormals = source;
            withNormals.normals.assign(source.positions.size(), {0, 0, 0});
            scene::CompleteNormals(withNormals);
            mesh = &withNormals;
        }
        const uint32_t materialId = source.material >= 0 && static_cast<size_t>(source.material) < materialIds_.size()
            ? materialIds_[source.material]
            : defaultId_;
        GamePart& p = model_.parts[part];
        // Levels may arrive in any order. Meeting level 2 first creates levels 0 and 1 empty, and
        // they stay so unless other nodes fill them.
        if (p.levels.size() <= static_cast<size_t>(level))
            p.levels.resize(level + 1);
        PartLevel& l = p.levels[level];
        // Triangles of one material at one level share a single mesh, even when they come from
        // several nodes, which keeps the number of mesh records down.
        auto it = std::find_if(l.meshes.begin(), l.meshes.end(), [&](const PartMesh& m) { return m.materialId == materialId; });
        if (it == l.meshes.end()) {
            l.meshes.push_back({materialId, {}, {}});
            it = l.meshes.end() - 1;
        }
        PartMesh& out = *it;
        // The vertex format belongs to the whole level: one coloured mesh gives all its vertices a
        // colour, and those without one keep BlockVertex's default.
        l.colours = l.colours || !source.colours.empty();
        // With a tolerance of 0 only an exact identity takes the shortcut, which copies positions
        // and normals bit for bit instead of sending them through arithmetic.
        const bool identity = toPart.IsIdentity(0.0);
        // Normals need their own matrix: under uneven scale the matrix used for points would tilt
        // them off the surface.
        const Affine normals = toPart.NormalMatrix();
        const bool mirrored = toPart.Determinant() < 0;
        // New triangles must point past the vertices that earlier nodes put into this mesh: with
        // 24 already there, triangle 0, 1, 2 is stored as 24, 25, 26.
        const auto base = static_cast<uint32_t>(out.vertices.size());
        for (size_t v = 0; v < mesh->positions.size(); ++v) {
            vmesh::BlockVertex bv;
            bv.position = identity ? mesh->positions[v] : ToFloat(toPart.Apply(mesh->positions[v]));
            std::array<float, 3> n = identity ? mesh->normals[v] : ToFloat(normals.ApplyLinear(mesh->normals[v]));
            if (!identity) {
                const double len = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
                // A zero normal stays zero; dividing by its length would make it NaN and fail the
                // check below.
                if (len > 0)
                    for (float& c : n)
                        c = static_cast<float>(c / len);
            }
            bv.normal = n;
            // A vertex without a texture coordinate keeps BlockVertex's default.
            if (v < mesh->uvs.size())
                bv.uv0 = mesh->uvs[v];
            if (v < mesh->colours.size()) {
                // A8R8G8B8 as the block stores it, gamma-encoded as the
                // game's colours are (the scene's are linear).
                const std::array<float, 4> encoded = scene::LinearToSrgb(mesh->colours[v]);
                uint32_t argb = 0;
                // Alpha goes in first and so ends up in the top byte, followed by red, green and
                // blue: opaque red (1,0,0,1) becomes 0xFFFF0000. Clamping keeps each value within
                // its eight bits.
                for (const int c : {3, 0, 1, 2})
                    argb = argb << 8 | static_cast<uint32_t>(std::lround(std::clamp(encoded[c], 0.0f, 1.0f) * 255.0f));
                bv.diffuse = argb;
            }
            // Tested after the transform, so an overflow caused by it is caught along with bad
            // input.
            if (!Finite(bv.position) || !Finite(bv.normal) || !std::isfinite(bv.uv0[0]) || !std::isfinite(bv.uv0[1]))
                Fail(node, "vertex " + std::to_string(v) + " has a coordinate that is not finite (NaN or infinite)");
            out.vertices.push_back(bv);
        }
        // Corners are checked before the base is added; past that point a bad one could land on
        // another node's vertices unnoticed.
        for (const auto& t : mesh->triangles) {
            if (t[0] >= mesh->positions.size() || t[1] >= mesh->positions.size() || t[2] >= mesh->positions.size())
                continue;
            // A mirroring transform turns the winding; turned back, the faces
            // still face out.
            out.triangles.push_back(mirrored ? std::array<uint32_t, 3>{base + t[0], base + t[2], base + t[1]}
                                             : std::array<uint32_t, 3>{base + t[0], base + t[1], base + t[2]});
        }
    }

    // ---- parts too large for a mesh block -----------------------------------

    // A part's level past a block's 16-bit counts keeps what fits; the rest
    // goes, a run of triangles at a time, to new parts fixed on it where it
    // is ("<part>~2", ...), with a note.
    void SplitOversizedParts()
    {
        // Parts appended by the split lie past this count and are not visited again.
        const size_t original = model_.parts.size();
        for (size_t p = 0; p < original; ++p)
            for (size_t n = 0; n < model_.parts[p].levels.size(); ++n) {
                // This reference ends with the first push_back below, which may move the parts.
                // That is why the flags are copied and the level replaced before it, and why the
                // later lines go through model_.parts[p] again.
                PartLevel& level = model_.parts[p].levels[n];
                // Either count can be the one that forces a split. A single mesh of 20000 vertices
                // and 30000 triangles has 90000 indices: its first piece takes 21845 triangles
                // (65535 indices), its second the other 8155.
                if (level.VertexCount() <= kMaxVertices && level.IndexCount() <= kMaxIndices)
                    continue;
                std::vector<PartLevel> pieces = Pieces(level);
                for (PartLevel& piece : pieces) {
                    // The flags decide the vertex format, so the pieces keep the format of the
                    // level they came from.
                    piece.colours = level.colours;
                    piece.secondUv = level.secondUv;
                }
                model_.parts[p].levels[n] = std::move(pieces.front());
                for (size_t k = 1; k < pieces.size(); ++k) {
                    GamePart piece;
                    // The first piece stays in the original part, so the first new part (k = 1) is
                    // named "~2".
                    piece.name = PieceName(model_.parts[p].name, k + 1);
                    piece.parent = static_cast<int>(p);
                    piece.joint.parent = model_.parts[p].name;
                    piece.joint.part = piece.name;
                    // Levels below n are left empty: the new part draws only at the level that
                    // overflowed.
                    piece.levels.resize(n + 1);
                    piece.levels[n] = std::move(pieces[k]);
                    model_.parts.push_back(std::move(piece));
                }
                model_.notes.push_back("part " + model_.parts[p].name + ", level " + std::to_string(n) +
                                       ": more vertices or indices than a mesh block holds (65535 each); split into " +
                                       std::to_string(pieces.size()) + " parts, the others fixed on it");
            }
    }

    // A level's triangles cut into runs that each fit a block.
    static std::vector<PartLevel> Pieces(const PartLevel& level)
    {
        std::vector<PartLevel> out(1);
        size_t vertices = 0, indices = 0;
        for (const PartMesh& mesh : level.meshes) {
            // Maps a vertex number of the source mesh to its number in the current piece. Vertices
            // that no triangle uses are never entered and so drop out.
            std::map<uint32_t, uint32_t> renumbered;
            PartMesh* current = nullptr;
            for (const auto& t : mesh.triangles) {
                // Counts the corners that may need a new vertex, 0 to 3. A triangle naming the
                // same new vertex twice counts it twice, which errs on the large side.
                size_t added = 0;
                for (const uint32_t v : t)
                    added += current && renumbered.count(v) ? 0 : 1;
                if (!current || vertices + added > kMaxVertices || indices + 3 > kMaxIndices) {
                    if (current && (vertices + added > kMaxVertices || indices + 3 > kMaxIndices)) {
                        out.emplace_back();
                        vertices = indices = 0;
                    }
                    out.back().meshes.push_back({mesh.materialId, {}, {}});
                    current = &out.back().meshes.back();
                    // Numbering restarts at 0 with each new mesh, so a vertex used on both sides
                    // of a cut is copied into both.
                    renumbered.clear();
                }
                std::array<uint32_t, 3> corner{};
                for (int c = 0; c < 3; ++c) {
                    // The size before the push is the new vertex's number. Triangles (7,9,4) and
                    // (9,7,2) become (0,1,2) and (1,0,3), with four vertices stored.
                    const auto [it, isNew] = renumbered.try_emplace(t[c], static_cast<uint32_t>(current->vertices.size()));
                    if (isNew) {
                        current->vertices.push_back(mesh.vertices[t[c]]);
                        ++vertices;
                    }
                    corner[c] = it->second;
                }
                current->triangles.push_back(corner);
                indices += 3;
            }
        }
        return out;
    }

    std::string PieceName(const std::string& name, size_t number) const
    {
        const std::string suffix = "~" + std::to_string(number);
        // The name is cut, not the suffix, so the number survives within kMaxGameName. If "wing~2"
        // is taken, "wing~2~2" is tried next, with four more characters set aside for the second
        // number.
        std::string piece = name.substr(0, kMaxGameName - suffix.size()) + suffix;
        for (int k = 2; std::any_of(model_.parts.begin(), model_.parts.end(),
                                    [&](const GamePart& p) { return p.name == piece; });
             ++k)
            piece = name.substr(0, kMaxGameName - suffix.size() - 4) + suffix + "~" + std::to_string(k);
        return piece;
    }

    // ---- levels -------------------------------------------------------------

    void FinishLevels()
    {
        size_t levels = 1;
        for (const GamePart& p : model_.parts)
            levels = std::max(levels, p.levels.size());
        for (GamePart& p : model_.parts) {
            if (p.levels.empty())
                continue;
            // A part with levels but none at some N keeps that level empty.
            if (p.levels.size() > 1) {
                // A "lod_switch" list is used only if it has one value more than the part has
                // levels; any other length is passed over and the defaults apply.
                if (p.sceneNode >= 0)
                    if (const auto given = ListExtra(scene_.nodes[p.sceneNode], "lod_switch", p.levels.size() + 1))
                        p.switchDistances = *given;
                // Three levels get 0, 100, 1000 and 1000000: a zero, a tenfold step for each
                // further level and a closing value. Parts with one level get none, as
                // WriteModelFiles writes Switch2 only for several.
                if (p.switchDistances.empty()) {
                    // The game's own values for that many levels.
                    p.switchDistances.push_back(0.0f);
                    float d = 100.0f;
                    for (size_t k = 1; k < p.levels.size(); ++k, d *= 10)
                        p.switchDistances.push_back(d);
                    p.switchDistances.push_back(1e6f);
                }
            }
        }
    }

    const scene::Scene& scene_;
    std::string sceneName_;
    // By scene node; the nodes without a usable parent are in tops_ instead.
    std::vector<std::vector<int>> children_;
    std::vector<int> tops_;
    // By scene node. Sized in Build and filled by Classify, it must be complete before
    // PartAncestor is asked anything.
    std::vector<NodeInfo> info_;
    std::map<int, int> partOf_;    // scene node -> part
    std::vector<Affine> residual_; // per part: from its node's space into its game frame
    // By scene material: true once a triangle that will be drawn uses it.
    std::vector<bool> usedMaterials_;
    std::vector<uint32_t> materialIds_;
    bool needsDefault_ = false;
    uint32_t defaultId_ = 0;
    GameModel model_;
};

} // namespace

size_t PartLevel::VertexCount() const
{
    size_t n = 0;
    for (const PartMesh& m : meshes)
        n += m.vertices.size();
    return n;
}

uint16_t PartLevel::Format() const
{
    // Computed from flags shared by the level's meshes, so the level has one format and fits a
    // single block. Exactly one of the two texture coordinate bits is set.
    return kFvfPosition | kFvfNormal | (colours ? kFvfDiffuse : 0) |
        (secondUv ? kFvfTwoUv : kFvfOneUv);
}

size_t PartLevel::IndexCount() const
{
    size_t n = 0;
    for (const PartMesh& m : meshes)
        n += 3 * m.triangles.size();
    return n;
}

size_t GameModel::LevelCount() const
{
    // The result is 0 when no part has levels, in which case WriteModelFiles leaves out the mesh
    // library.
    size_t n = 0;
    for (const GamePart& p : parts)
        n = std::max(n, p.levels.size());
    return n;
}

GameModel ModelFromScene(const scene::Scene& scene, const std::string& sceneName)
{
    return Builder(scene, sceneName).Build();
}

} // namespace corvane::scene_to_model
