/*
 * Copies what a rebuild needs from the model's tree and its material libraries into the extras of
 * a converted scene, and folds a model's detail levels into one scene. Parts and materials are
 * matched to the scene by index, so the scene's nodes must still begin with the parts in their
 * order and its materials must still be in the source's order when the extras are added. The
 * folding keeps level 0's nodes whole but takes only meshes from the nodes of further levels, so
 * node extras have to be on level 0 to survive it.
 */
#include "convert/build_conventions.h"

#include "model/construct_writer.h"
#include "model/material_fields.h"
#include "model/object_refs.h"
#include "util/byte_reader.h"

#include <map>

namespace corvane::convert {
namespace {

// "\" or "\<root folder>\": where an object's folders start.
std::string ObjectRootPathOrRoot(const std::string& rootFolder)
{
    return rootFolder.empty() ? "\\" : model::ObjectRootPath(rootFolder) + "\\";
}

// List extras are stored as vectors of floats, so the fixed arrays of the model are turned into
// one here.
std::vector<float> Vec(const std::array<float, 3>& v)
{
    return {v[0], v[1], v[2]};
}

// The switch distances of the object whose root folder is `rootFolder`.
std::optional<std::vector<float>> SwitchDistances(const TUTFFile& file, const std::string& rootFolder)
{
    const int32_t node = file.FindNode(ObjectRootPathOrRoot(rootFolder) + "MultiLevel\\Switch2");
    // A missing node and a folder in its place both count as "no distances".
    if (node < 0 || !file.NodeAt(node).IsLeaf())
        return std::nullopt;
    const auto data = file.NodeAt(node).Data();
    std::vector<float> out;
    // Bytes left over after the last whole float are ignored: 14 bytes give the three floats at
    // offsets 0, 4 and 8. An empty leaf gives an empty list, which is not the same as no list.
    for (size_t at = 0; at + 4 <= data.size(); at += 4)
        out.push_back(ReadLEFloat(data.data() + at));
    return out;
}

// A '$' anywhere in the name is enough. The "$lod<N>" nodes made by LevelsInOneScene are among
// these.
bool IsSpecialNode(const std::string& name)
{
    return name.find('$') != std::string::npos;
}

} // namespace

void AddPartConventions(scene::Scene& scene, const TUTFFile& file, const model::Compound& parts)
{
    // Node p stands for part p. The smaller count keeps both lookups in range when the two lists
    // differ in length.
    const size_t partCount = std::min(parts.parts.size(), scene.nodes.size());
    // A compound file stays one, even with a single part.
    if (partCount > 0)
        scene.nodes[0].extras["compound"] = true;
    for (size_t p = 0; p < partCount; ++p) {
        const model::Part& part = parts.parts[p];
        auto& extras = scene.nodes[p].extras;
        // A negative placement means that no construct places this part, so it gets no joint
        // extras.
        if (part.placement >= 0) {
            const model::ConstructRecord& r = parts.constructs[static_cast<size_t>(part.placement)];
            // A construct of unnamed kind is written under the name of a fixed joint.
            extras["joint"] = std::string(model::ConstructKindName(r.kind == model::ConstructKind::Unnamed
                                                                       ? model::ConstructKind::Fix
                                                                       : r.kind));
            if (r.axis)
                extras["joint_axis"] = Vec(*r.axis);
            if (r.offset)
                extras["joint_offset"] = Vec(*r.offset);
            if (r.node >= 0) {
                const TUTFTreeNode node = file.NodeAt(r.node);
                // A node holds its records one after another, all of the same length, which
                // depends on the node's name and size.
                const uint32_t length = model::ConstructRecordLength(node.Name(), node.UsedSize());
                const auto data = node.Data();
                // The record must lie wholly inside the data: with length 100, record 2 covers
                // bytes 200 to 299 and needs 300. The product is formed in 64 bits so that it
                // cannot wrap and pass the test. A record that does not fit only loses its limits.
                if (uint64_t{length} * (r.index + 1) <= data.size()) {
                    const std::vector<float> limits =
                        model::ReadConstructLimits(data.subspan(length * r.index, length));
                    // Two values are one range, six are kept as one list, and any other count
                    // writes no limits.
                    if (limits.size() == 2) {
                        extras["joint_min"] = limits[0];
                        extras["joint_max"] = limits[1];
                    } else if (limits.size() == 6) {
                        extras["joint_limits"] = limits;
                    }
                }
            }
        }
        if (part.fileName)
            if (const auto distances = SwitchDistances(file, *part.fileName))
                extras["lod_switch"] = *distances;
    }
    // Without parts the distances sit at the file's root and go to each top-level node with
    // meshes.
    if (parts.parts.empty())
        if (const auto distances = SwitchDistances(file, ""))
            for (scene::SceneNode& n : scene.nodes)
                if (n.parent < 0 && !n.meshes.empty() && !IsSpecialNode(n.name))
                    n.extras["lod_switch"] = *distances;
    // Hardpoints: the nodes without meshes that are no part and no
    // hitbox or wireframe.
    for (size_t i = partCount; i < scene.nodes.size(); ++i) {
        scene::SceneNode& n = scene.nodes[i];
        if (!n.meshes.empty() || IsSpecialNode(n.name) || n.extras.count("owner"))
            continue;
        // The presence of the `axis` extra decides, not its value, so it must be on the node
        // before this runs.
        n.extras["hardpoint_type"] = std::string(n.extras.count("axis") ? "revolute" : "fixed");
    }
}

void AddMaterialConventions(scene::Scene& scene, const TMaterials& materials, ModelInputs& libraries)
{
    // An empty tree that stands in for a library without one, so the fields are still read and
    // `game_type` is still written.
    const TUTFFile unread;
    const int32_t count = std::min<int32_t>(materials.Count(), static_cast<int32_t>(scene.materials.size()));
    for (int32_t i = 0; i < count; ++i) {
        const TMaterial& source = materials.Items(i);
        if (!source.Found)
            continue;
        const model::LibraryFile& library = libraries.Library(source.LibraryFile);
        const model::MaterialFields fields =
            model::ReadMaterialFields(library.tree ? *library.tree : unread, source.NodeIndex);
        auto& extras = scene.materials[i].extras;
        extras["game_type"] = fields.type;
        if (fields.diffuse)
            extras["Dc"] = std::vector<float>{(*fields.diffuse)[0], (*fields.diffuse)[1], (*fields.diffuse)[2]};
        if (fields.emissive)
            extras["Ec"] = Vec(*fields.emissive);
        if (fields.opacity)
            extras["Oc"] = *fields.opacity;
        if (!fields.diffuseTexture.empty())
            extras["Dt_name"] = fields.diffuseTexture;
        if (!fields.emissiveTexture.empty())
            extras["Et_name"] = fields.emissiveTexture;
    }
}

scene::Scene LevelsInOneScene(std::vector<scene::Scene> levels)
{
    if (levels.empty())
        return {};
    scene::Scene out = std::move(levels.front());
    std::map<std::string, int> materialOf;
    // When names repeat, the first material keeps the name.
    for (size_t m = 0; m < out.materials.size(); ++m)
        materialOf.try_emplace(out.materials[m].name, static_cast<int>(m));
    // Taken before nodes are added, so the searches below see level 0 only and never a "$lod"
    // node.
    const size_t baseNodes = out.nodes.size();
    for (size_t n = 1; n < levels.size(); ++n) {
        scene::Scene& level = levels[n];
        std::vector<int> material(level.materials.size());
        for (size_t m = 0; m < level.materials.size(); ++m) {
            // Merging goes by name alone. With A, B in level 0 and B, C in level 1, B maps to 1
            // and C is appended as 2, so `material` becomes {1, 2}.
            const auto [it, added] = materialOf.try_emplace(level.materials[m].name, static_cast<int>(out.materials.size()));
            if (added)
                out.materials.push_back(std::move(level.materials[m]));
            material[m] = it->second;
        }
        // The level's nodes with meshes, each under the level-0 node of its
        // name: the same node when it is one (parts come first, in order).
        std::vector<int> withMeshes;
        for (size_t i = 0; i < level.nodes.size(); ++i)
            if (!level.nodes[i].meshes.empty() && !IsSpecialNode(level.nodes[i].name))
                withMeshes.push_back(static_cast<int>(i));
        for (const int i : withMeshes) {
            const scene::SceneNode& source = level.nodes[i];
            int owner = -1;
            if (static_cast<size_t>(i) < baseNodes && out.nodes[i].name == source.name)
                owner = i;
            // Next comes a node of the same name under the same parent index, for levels whose
            // nodes are not at the same positions.
            for (size_t j = 0; owner < 0 && j < baseNodes; ++j)
                if (out.nodes[j].name == source.name && out.nodes[j].parent == source.parent)
                    owner = static_cast<int>(j);
            if (owner < 0 && withMeshes.size() == 1) {
                // A file of one object: its one node of meshes at every level.
                for (size_t j = 0; owner < 0 && j < baseNodes; ++j)
                    if (!out.nodes[j].meshes.empty() && out.nodes[j].parent < 0 && !IsSpecialNode(out.nodes[j].name))
                        owner = static_cast<int>(j);
            }
            scene::SceneNode lod;
            lod.name = (owner >= 0 ? out.nodes[owner].name : source.name) + "$lod" + std::to_string(n);
            lod.parent = owner;
            // Under an owner the meshes share its place, so the transform stays at its default. A
            // node without an owner has to bring its own.
            if (owner < 0)
                lod.transform = source.transform;
            for (const int m : source.meshes) {
                scene::SceneMesh mesh = std::move(level.meshes[m]);
                if (mesh.material >= 0 && static_cast<size_t>(mesh.material) < material.size())
                    mesh.material = material[mesh.material];
                // The index is taken before the mesh is appended, so it is the mesh's position in
                // the merged list.
                lod.meshes.push_back(static_cast<int>(out.meshes.size()));
                out.meshes.push_back(std::move(mesh));
            }
            out.nodes.push_back(std::move(lod));
        }
    }
    return out;
}

} // namespace corvane::convert
