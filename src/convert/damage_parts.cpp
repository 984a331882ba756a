/*
 * Converts damage models and copies each into the ship's scenes, under a holder node placed at a
 * named hardpoint. AddDamageParts converts each file once, picks the level of the part that goes
 * with each level of the ship, and has AddDamagePart copy its materials, meshes and nodes with
 * their indices shifted. The extra on the holder also tells later calls which nodes came from a
 * damage model, so those are not searched for hardpoints. An error in a later part or level leaves
 * the earlier ones already added.
 */
#include "convert/damage_parts.h"

#include "convert/build_conventions.h"
#include "convert/hull_placement.h"
#include "util/errors.h"
#include "utf/names.h"

#include <filesystem>

namespace corvane::convert {
namespace {

// The extra `corvane build` finds damage models by.
constexpr const char* kDamageModelExtra = "damage_model";
// The node of a damage model that is laid onto the ship's hardpoint. Without one, the model's own
// origin goes there.
constexpr const char* kConnect = "DpConnect";

// The node's transform below the scene's root (its root transform, the
// scale shared by ship and part, left out).
scene::Transform ChainOf(const scene::Scene& scene, int node)
{
    scene::Transform t;
    // Each parent is multiplied on from the left, up to the top. The step limit ends the walk even
    // if the parent links form a ring.
    for (size_t steps = 0; node >= 0 && steps <= scene.nodes.size(); ++steps) {
        t = scene.nodes[node].transform * t;
        node = scene.nodes[node].parent;
    }
    return t;
}

// Whether the node is a damage part added before, or in one.
bool InDamagePart(const scene::Scene& scene, int node)
{
    for (size_t steps = 0; node >= 0 && steps <= scene.nodes.size(); ++steps) {
        if (scene.nodes[node].extras.count(kDamageModelExtra))
            return true;
        node = scene.nodes[node].parent;
    }
    return false;
}

// The first node without meshes named `name` (letter case aside), or -1.
int EmptyNodeNamed(const scene::Scene& scene, const std::string& name)
{
    for (size_t i = 0; i < scene.nodes.size(); ++i)
        if (scene.nodes[i].meshes.empty() && SameName(scene.nodes[i].name, name))
            return static_cast<int>(i);
    return -1;
}

// Compares the content as well as the name, so a part's material is not replaced by a different
// one of the ship that happens to share its name.
bool SameMaterial(const scene::SceneMaterial& a, const scene::SceneMaterial& b)
{
    return a.name == b.name && a.texture == b.texture && a.emissiveTexture == b.emissiveTexture &&
        a.diffuse == b.diffuse && a.emissive == b.emissive && a.opacity == b.opacity && a.alphaMode == b.alphaMode &&
        a.extras == b.extras;
}

} // namespace

std::optional<DamagePartFile> ParseDamagePart(const std::string& text)
{
    // The first '=' splits the text, so "A=b=c" gives "A" and "b=c". Text without one, or with
    // nothing on either side ("=b", "A="), is refused.
    const size_t at = text.find('=');
    if (at == std::string::npos || at == 0 || at + 1 == text.size())
        return std::nullopt;
    return DamagePartFile{text.substr(0, at), text.substr(at + 1)};
}

// Both checks that throw come before the first change to `ship`, so a part that cannot be placed
// leaves the scene as it was.
void AddDamagePart(scene::Scene& ship, const scene::Scene& part, const std::string& name,
                   const std::string& hardpoint)
{
    int at = -1;
    std::string known;
    for (size_t i = 0; i < ship.nodes.size(); ++i) {
        const scene::SceneNode& n = ship.nodes[i];
        // Hardpoints are nodes without meshes. Those inside a damage part added earlier are passed
        // over, or a part could be hung on another part.
        if (!n.meshes.empty() || InDamagePart(ship, static_cast<int>(i)))
            continue;
        // The first match counts, but the loop goes on to collect the Dp names for the error
        // message.
        if (at < 0 && SameName(n.name, hardpoint))
            at = static_cast<int>(i);
        if (n.name.size() > 2 && SameName(n.name.substr(0, 2), "dp"))
            known += (known.empty() ? "" : ", ") + n.name;
    }
    if (at < 0) {
        throw Exception("the ship has no hardpoint " + hardpoint + " to place damage model " + name + " at (" +
                        (known.empty() ? std::string("it has no Dp hardpoints") : "its Dp hardpoints: " + known) +
                        ")");
    }

    // Where the part's own frame goes: its DpConnect onto the hardpoint.
    scene::Transform place = ChainOf(ship, at);
    if (const int connect = EmptyNodeNamed(part, kConnect); connect >= 0) {
        const std::optional<scene::Transform> back = AffineInverse(ChainOf(part, connect));
        if (!back)
            throw Exception("damage model " + name + ": its " + kConnect + " has a transform that cannot be undone");
        // Undoes the connector's offset first, then applies the hardpoint's. With the hardpoint at
        // x = 10 and the connector at x = 2, the part moves by 8 and its connector lands on 10.
        place = place * *back;
    }

    std::vector<int> materialOf;
    for (const scene::SceneMaterial& m : part.materials) {
        int found = -1;
        // The search also covers materials this part has just added, so equal ones within the part
        // are stored once.
        for (size_t k = 0; k < ship.materials.size() && found < 0; ++k)
            if (SameMaterial(ship.materials[k], m))
                found = static_cast<int>(k);
        if (found < 0) {
            found = static_cast<int>(ship.materials.size());
            ship.materials.push_back(m);
        }
        materialOf.push_back(found);
    }
    // Shifts the part's mesh indices: with 5 meshes in the ship, the part's mesh 2 becomes 7.
    const int firstMesh = static_cast<int>(ship.meshes.size());
    for (scene::SceneMesh mesh : part.meshes) {
        if (mesh.material >= 0 && static_cast<size_t>(mesh.material) < materialOf.size())
            mesh.material = materialOf[mesh.material];
        ship.meshes.push_back(std::move(mesh));
    }
    scene::SceneNode holder;
    holder.name = name;
    // Already holds the hardpoint's whole chain of parents, so the holder is not hung below the
    // hardpoint.
    holder.transform = place;
    holder.extras[kDamageModelExtra] = hardpoint;
    const int holderIndex = static_cast<int>(ship.nodes.size());
    ship.nodes.push_back(std::move(holder));
    // Read after the holder is added. With 10 ship nodes the holder is 10 and the part's node 0
    // becomes 11; a top node gets parent 10, a child of node 0 gets 11.
    const int firstNode = static_cast<int>(ship.nodes.size());
    for (scene::SceneNode node : part.nodes) {
        node.parent = node.parent >= 0 ? firstNode + node.parent : holderIndex;
        for (int& m : node.meshes)
            m += firstMesh;
        ship.nodes.push_back(std::move(node));
    }
}

void AddDamageParts(std::vector<ConvertedLevel>& levels, const std::vector<DamagePartFile>& parts,
                    ModelSettings settings, bool levelsInOne, const TextureFolderFor& textureFolderFor,
                    textures::TextureStore* store, std::vector<std::string>& notes, uint64_t& bytesRead)
{
    settings.hitboxFile.clear(); // the ship's; each part has its own beside it
    for (const DamagePartFile& p : parts) {
        const std::string name = std::filesystem::path(p.file).stem().string();
        ModelConversion part = ConvertModel(p.file, settings, textureFolderFor, store);
        bytesRead += part.bytesRead;
        for (const std::string& note : part.notes)
            notes.push_back("damage model " + p.file + ": " + note);
        // A ship with all its levels in one scene needs the part in the same form. The merged
        // scene replaces the first level's and the others are dropped.
        if (levelsInOne && part.levels.size() > 1) {
            std::vector<scene::Scene> scenes;
            for (ConvertedLevel& level : part.levels)
                scenes.push_back(std::move(level.scene));
            part.levels.front().scene = LevelsInOneScene(std::move(scenes));
            part.levels.resize(1);
        }
        for (ConvertedLevel& level : levels) {
            const ConvertedLevel* same = nullptr;
            // With levels in one scene the part's first level is taken whatever its index;
            // otherwise the indices must be equal.
            for (const ConvertedLevel& l : part.levels)
                if (!same && (levelsInOne || l.levelIndex == level.levelIndex))
                    same = &l;
            if (!same)
                throw Exception(p.file + ": damage model has no level " + std::to_string(level.levelIndex) +
                                " (" + level.levelName + ") to go with the ship's");
            // AddDamagePart copies only materials, meshes and nodes, so the loss of animations is
            // reported here.
            if (!same->scene.animations.empty())
                notes.push_back("damage model " + p.file + ": its animations are left out");
            try {
                AddDamagePart(level.scene, same->scene, name, p.hardpoint);
            } catch (const Exception& e) {
                // AddDamagePart does not know the path, so the file is put in front of its message
                // here.
                throw Exception(p.file + ": " + e.Message());
            }
        }
    }
}

} // namespace corvane::convert
