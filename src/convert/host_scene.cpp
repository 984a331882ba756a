#include "convert/host_scene.h"

#include "scene/colour.h"

#include <algorithm>
#include <map>

namespace corvane::convert {
namespace {

// The triangles of `h` whose corners are all among its vertices.
size_t ValidTriangles(const host::MemoryMesh& h)
{
    const size_t n = h.vertices.size();
    size_t valid = 0;
    for (size_t k = 0; k < h.triangles.size(); ++k) {
        const auto& i = h.triangles[k].vertices;
        valid += std::max({i[0], i[1], i[2]}) < n ? 1 : 0;
    }
    return valid;
}

// Appends the vertices and the valid triangles of `h` to `mesh`, the
// triangles renumbered past the vertices already there.
void AppendHostMesh(const host::MemoryMesh& h, scene::SceneMesh& mesh)
{
    const size_t n = h.vertices.size();
    const auto base = static_cast<uint32_t>(mesh.positions.size());
    mesh.positions.reserve(base + n);
    mesh.uvs.reserve(base + n);
    mesh.normals.reserve(base + n);
    for (size_t v = 0; v < n; ++v) {
        const host::MemoryVertex& vertex = h.vertices[v];
        mesh.positions.push_back(vertex.position);
        mesh.uvs.push_back(vertex.texCoords);
        mesh.normals.push_back(v < h.normals.size() ? h.normals[v] : std::array<float, 3>{0, 0, 0});
    }
    for (size_t k = 0; k < h.triangles.size(); ++k) {
        const auto& i = h.triangles[k].vertices;
        if (std::max({i[0], i[1], i[2]}) < n)
            mesh.triangles.push_back({base + i[0], base + i[1], base + i[2]});
    }
}

scene::SceneMaterial MaterialFromHost(const host::MemoryMaterial& h)
{
    scene::SceneMaterial m;
    m.name = h.name;
    // The host's colours are as the game's renderer uses them: gamma-encoded.
    m.ambient = scene::SrgbToLinear(h.ambient);
    m.diffuse = scene::SrgbToLinear(h.diffuse);
    m.specular = scene::SrgbToLinear(h.specular);
    m.emissive = scene::SrgbToLinear(h.emissive);
    m.shininess = h.shininess;
    m.opacity = h.transparency; // the host's transparency is an alpha: 1 is opaque
    return m;
}

void AddHardpoints(scene::Scene& scene, const model::Hardpoints& hardpoints, int parent)
{
    for (const model::Hardpoint& hp : hardpoints.points)
        scene.nodes.push_back(HardpointNode(hp, parent));
}

} // namespace

scene::SceneNode HardpointNode(const model::Hardpoint& hp, int parent)
{
    scene::SceneNode node;
    node.name = hp.name;
    node.parent = parent;
    node.transform = scene::Transform::Translation(hp.position[0], hp.position[1], hp.position[2]) *
        scene::Transform::FromRows(hp.orientation);
    if (hp.revolute) {
        node.extras["axis"] = std::vector<float>{hp.axis[0], hp.axis[1], hp.axis[2]};
        node.extras["min"] = hp.min;
        node.extras["max"] = hp.max;
        // The values are as the file stores them; say how to read them, for
        // editors (Blender) that turn the nodes to Z-up but not the extras.
        node.extras["axis_frame"] = std::string(kHingeAxisFrame);
    }
    return node;
}

scene::Scene SceneFromHost(const HostSceneInput& input, std::vector<std::string>& notes)
{
    scene::Scene scene;
    scene.name = input.name;
    scene.rootTransform = input.rootTransform;

    // Nodes for the parts, in their order.
    const size_t partCount = input.parts ? input.parts->parts.size() : 0;
    for (size_t p = 0; p < partCount; ++p) {
        const model::Part& part = input.parts->parts[p];
        scene::SceneNode node;
        node.name = part.objectName;
        node.parent = part.parent; // parts come first, so a part's index is its node's
        node.transform = PartLocal(*input.parts, static_cast<int>(p));
        scene.nodes.push_back(std::move(node));
    }
    for (size_t p = 0; p < partCount && p < input.partHardpoints.size(); ++p)
        AddHardpoints(scene, input.partHardpoints[p], static_cast<int>(p));

    size_t droppedTriangles = 0, emptyMeshes = 0;
    std::vector<bool> partDrawn(partCount, false);
    std::map<std::pair<int, int>, int> meshOf; // (node, scene material) -> scene mesh
    bool rootHardpointsPlaced = input.rootHardpoints.points.empty();
    for (const HostBlock& block : input.blocks) {
        const host::MemoryModel& model = *block.model;
        const int materialBase = static_cast<int>(scene.materials.size());
        for (size_t i = 0; i < model.materials.size(); ++i)
            scene.materials.push_back(MaterialFromHost(model.materials[i]));

        for (size_t g = 0; g < block.groups.size(); ++g) {
            const GroupMeshes& group = block.groups[g];
            const int part = g < block.parts.size() ? block.parts[g] : -1;
            const bool ofPart = part >= 0 && static_cast<size_t>(part) < partCount;
            int node = ofPart ? part : -1;
            if (ofPart && !partDrawn[part]) {
                partDrawn[part] = true;
            } else if (ofPart) {
                // A further group of a drawn part: a node of its own under the part's.
                node = static_cast<int>(scene.nodes.size());
                scene::SceneNode added;
                added.name = group.name;
                added.parent = part;
                scene.nodes.push_back(std::move(added));
            } else {
                node = static_cast<int>(scene.nodes.size());
                scene::SceneNode added;
                added.name = group.name;
                scene.nodes.push_back(std::move(added));
                if (!rootHardpointsPlaced) {
                    AddHardpoints(scene, input.rootHardpoints, node);
                    rootHardpointsPlaced = true;
                }
            }
            for (int64_t j = group.firstMesh; j < int64_t{group.firstMesh} + group.meshCount; ++j) {
                if (j < 0 || static_cast<uint64_t>(j) >= model.meshes.size())
                    break;
                const host::MemoryMesh& h = model.meshes[static_cast<size_t>(j)];
                const size_t valid = ValidTriangles(h);
                droppedTriangles += h.triangles.size() - valid;
                if (valid == 0) {
                    ++emptyMeshes;
                    continue;
                }
                const int material = h.materialIndex < 0 || static_cast<size_t>(h.materialIndex) >= model.materials.size()
                    ? -1
                    : materialBase + h.materialIndex;
                // The node's mesh of this material, or a new one.
                auto [it, added] = meshOf.try_emplace({node, material}, static_cast<int>(scene.meshes.size()));
                if (added || !input.meshPerMaterial) {
                    it->second = static_cast<int>(scene.meshes.size());
                    scene::SceneMesh& mesh = scene.meshes.emplace_back();
                    mesh.name = input.meshPerMaterial && material >= 0 ? scene.materials[material].name : h.name;
                    mesh.material = material;
                    scene.nodes[node].meshes.push_back(it->second);
                }
                AppendHostMesh(h, scene.meshes[it->second]);
            }
        }
    }
    if (!rootHardpointsPlaced) {
        // No group to hang them on: they go on the root.
        AddHardpoints(scene, input.rootHardpoints, -1);
    }
    if (emptyMeshes)
        notes.push_back(std::to_string(emptyMeshes) + " mesh(es) without triangles left out");
    if (droppedTriangles)
        notes.push_back(std::to_string(droppedTriangles) + " triangle(s) pointing past their mesh's vertices dropped");
    return scene;
}

} // namespace corvane::convert
