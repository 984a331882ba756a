#include "convert/host_scene.h"

#include <algorithm>

namespace corvane::convert {
namespace {

SceneMesh MeshFromHost(const host::MemoryMesh& h, size_t& droppedTriangles)
{
    SceneMesh mesh;
    mesh.name = h.name;
    mesh.material = h.materialIndex;
    for (size_t v = 0; v < h.vertices.size(); ++v) {
        const host::MemoryVertex& vertex = h.vertices[v];
        mesh.positions.push_back(vertex.position);
        mesh.uvs.push_back(vertex.texCoords);
        mesh.normals.push_back(v < h.normals.size() ? h.normals[v] : std::array<float, 3>{0, 0, 0});
    }
    for (size_t k = 0; k < h.triangles.size(); ++k) {
        const auto& i = h.triangles[k].vertices;
        if (std::max({i[0], i[1], i[2]}) >= mesh.positions.size()) {
            ++droppedTriangles;
            continue;
        }
        mesh.triangles.push_back({i[0], i[1], i[2]});
    }
    return mesh;
}

} // namespace

Scene SceneFromHost(const HostSceneInput& input, std::vector<std::string>& notes)
{
    const host::MemoryModel& model = *input.model;
    Scene scene;
    scene.name = input.name;
    scene.rootTransform = input.rootTransform;

    for (size_t i = 0; i < model.materials.size(); ++i) {
        const host::MemoryMaterial& h = model.materials[i];
        SceneMaterial m;
        m.name = h.name;
        m.ambient = h.ambient;
        m.diffuse = h.diffuse;
        m.specular = h.specular;
        m.emissive = h.emissive;
        m.shininess = h.shininess;
        m.opacity = h.transparency; // the host's transparency is an alpha: 1 is opaque
        if (i < input.textures.size())
            m.texture = input.textures[i];
        if (!m.texture.empty())
            m.diffuse = {1.0f, 1.0f, 1.0f, h.diffuse[3]}; // the image shows as it is, not dimmed
        scene.materials.push_back(std::move(m));
    }

    // Nodes for the parts, in their order, then each group's meshes on its part.
    std::vector<int> nodeOfPart;
    if (input.parts)
        for (const Part& part : input.parts->parts) {
            nodeOfPart.push_back(static_cast<int>(scene.nodes.size()));
            SceneNode node;
            node.name = part.objectName;
            node.transform = part.Local();
            scene.nodes.push_back(std::move(node));
        }
    if (input.parts)
        for (size_t p = 0; p < input.parts->parts.size(); ++p)
            scene.nodes[nodeOfPart[p]].parent = input.parts->parts[p].parent < 0
                                                    ? -1
                                                    : nodeOfPart[input.parts->parts[p].parent];

    std::vector<bool> partTaken(nodeOfPart.size(), false);
    size_t droppedTriangles = 0, emptyMeshes = 0;
    for (const GroupMeshes& group : input.groups) {
        int node = -1;
        if (input.parts)
            for (size_t p = 0; p < input.parts->parts.size() && node < 0; ++p)
                if (!partTaken[p] && input.parts->parts[p].objectName == group.name) {
                    partTaken[p] = true;
                    node = nodeOfPart[p];
                }
        if (node < 0) { // flat, or a group of no part (the "Root" group of a single-part file)
            node = static_cast<int>(scene.nodes.size());
            SceneNode added;
            added.name = group.name;
            scene.nodes.push_back(std::move(added));
        }
        for (int64_t j = group.firstMesh; j < int64_t{group.firstMesh} + group.meshCount; ++j) {
            if (j < 0 || static_cast<uint64_t>(j) >= model.meshes.size())
                break;
            SceneMesh mesh = MeshFromHost(model.meshes[static_cast<size_t>(j)], droppedTriangles);
            if (mesh.triangles.empty()) {
                ++emptyMeshes;
                continue;
            }
            if (mesh.material < 0 || mesh.material >= static_cast<int>(scene.materials.size()))
                mesh.material = -1;
            scene.nodes[node].meshes.push_back(static_cast<int>(scene.meshes.size()));
            scene.meshes.push_back(std::move(mesh));
        }
    }
    if (emptyMeshes)
        notes.push_back(std::to_string(emptyMeshes) + " mesh(es) without triangles left out");
    if (droppedTriangles)
        notes.push_back(std::to_string(droppedTriangles) + " triangle(s) pointing past their mesh's vertices dropped");
    return scene;
}

} // namespace corvane::convert
