/*
 * Combines node transforms along the parent links, counts triangles and vertices, and moves a
 * scene's placements into its vertices.
 */
#include "scene/scene.h"

#include <cmath>

namespace corvane::scene {

Transform Scene::World(int node) const
{
    Transform world;
    for (size_t steps = 0; node >= 0 && steps <= nodes.size(); ++steps) {
        // Parents multiply from the left, so the node's own transform acts first. The step limit
        // ends a cycle of parents.
        world = nodes[node].transform * world;
        node = nodes[node].parent;
    }
    return rootTransform * world;
}

size_t Scene::TriangleCount() const
{
    size_t n = 0;
    for (const SceneMesh& m : meshes)
        n += m.triangles.size();
    return n;
}

size_t Scene::VertexCount() const
{
    size_t n = 0;
    for (const SceneMesh& m : meshes)
        n += m.positions.size();
    return n;
}

void BakeWorldSpace(Scene& scene)
{
    // All world transforms are taken first, because the loop below resets the transforms and
    // parents that World reads.
    std::vector<Transform> world;
    for (size_t i = 0; i < scene.nodes.size(); ++i)
        world.push_back(scene.World(static_cast<int>(i)));
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        SceneNode& node = scene.nodes[i];
        const Transform normals = NormalTransform(world[i]);
        // Vertices change in place, so a mesh must belong to one node; a second would move it
        // again.
        for (int m : node.meshes) {
            SceneMesh& mesh = scene.meshes[m];
            for (auto& p : mesh.positions)
                p = world[i].Apply(p);
            for (auto& n : mesh.normals) {
                n = normals.ApplyLinear(n);
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                if (length > 0 && std::isfinite(length))
                    n = {n[0] / length, n[1] / length, n[2] / length};
            }
        }
        // A node without meshes keeps its world placement, which no vertex holds.
        node.transform = node.meshes.empty() ? world[i] : Transform{};
        node.parent = -1;
    }
    scene.rootTransform = Transform{};
}

} // namespace corvane::scene
