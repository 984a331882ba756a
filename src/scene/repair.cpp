#include "scene/repair.h"

#include "scene/normals.h"

#include <cmath>

namespace corvane::scene {
namespace {

template <size_t N> bool Finite(const std::array<float, N>& v)
{
    for (float x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

// The path of a node from the scene's root, for notes.
std::string NodePath(const Scene& scene, int node)
{
    std::string path;
    for (size_t steps = 0; node >= 0 && steps <= scene.nodes.size(); ++steps) {
        path = scene.nodes[node].name + (path.empty() ? "" : "/" + path);
        node = scene.nodes[node].parent;
    }
    return path;
}

// Drops the triangles that use a non-finite vertex; returns how many
// vertices and triangles were affected.
std::pair<size_t, size_t> RepairMesh(SceneMesh& mesh)
{
    std::vector<bool> bad(mesh.positions.size(), false);
    size_t badVertices = 0;
    for (size_t v = 0; v < mesh.positions.size(); ++v) {
        if (!Finite(mesh.positions[v])) {
            bad[v] = true;
            ++badVertices;
            mesh.positions[v] = {0, 0, 0};
        }
        if (v < mesh.uvs.size() && !Finite(mesh.uvs[v]))
            mesh.uvs[v] = {0, 0};
    }
    if (!badVertices)
        return {0, 0};
    const size_t before = mesh.triangles.size();
    std::erase_if(mesh.triangles, [&](const std::array<uint32_t, 3>& t) {
        return (t[0] < bad.size() && bad[t[0]]) || (t[1] < bad.size() && bad[t[1]]) || (t[2] < bad.size() && bad[t[2]]);
    });
    return {badVertices, before - mesh.triangles.size()};
}

} // namespace

void RepairScene(Scene& scene, std::vector<std::string>& notes)
{
    if (!scene.rootTransform.IsFinite()) {
        notes.push_back(scene.name + ": its transform holds a non-finite number; identity used");
        scene.rootTransform = Transform{};
    }
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        SceneNode& node = scene.nodes[i];
        if (!node.transform.IsFinite()) {
            notes.push_back("node " + NodePath(scene, static_cast<int>(i)) +
                            ": its placement holds a non-finite number; placed at its parent's origin");
            node.transform = Transform{};
        }
        for (auto& [key, value] : node.extras) {
            float* numbers = std::get_if<float>(&value);
            size_t count = numbers ? 1 : 0;
            if (auto* list = std::get_if<std::vector<float>>(&value))
                numbers = list->data(), count = list->size();
            for (size_t k = 0; k < count; ++k)
                if (!std::isfinite(numbers[k])) {
                    notes.push_back("node " + NodePath(scene, static_cast<int>(i)) + ": its " + key +
                                    " holds a non-finite number; 0 used");
                    numbers[k] = 0.0f;
                }
        }
        for (int m : node.meshes) {
            SceneMesh& mesh = scene.meshes[m];
            const auto [vertices, triangles] = RepairMesh(mesh);
            if (vertices)
                notes.push_back("node " + NodePath(scene, static_cast<int>(i)) + ", mesh " + mesh.name + ": " +
                                std::to_string(vertices) + " vertex(es) with a non-finite coordinate; " +
                                std::to_string(triangles) + " triangle(s) using them dropped");
        }
    }

    // Meshes that lost every triangle go; the nodes' indices follow.
    std::vector<int> newIndex(scene.meshes.size(), -1);
    std::vector<SceneMesh> kept;
    for (size_t m = 0; m < scene.meshes.size(); ++m)
        if (!scene.meshes[m].triangles.empty()) {
            newIndex[m] = static_cast<int>(kept.size());
            kept.push_back(std::move(scene.meshes[m]));
        }
    scene.meshes = std::move(kept);
    for (SceneNode& node : scene.nodes) {
        std::vector<int> meshes;
        for (int m : node.meshes)
            if (m >= 0 && static_cast<size_t>(m) < newIndex.size() && newIndex[m] >= 0)
                meshes.push_back(newIndex[m]);
        node.meshes = std::move(meshes);
    }
    for (SceneMesh& mesh : scene.meshes)
        CompleteNormals(mesh);
}

} // namespace corvane::scene
