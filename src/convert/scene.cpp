/*
 * Works out a node's full transform from its parent links, and totals the triangles and vertices
 * of the scene's meshes.
 */
#include "convert/scene.h"

namespace corvane::convert {

Transform Scene::World(int node) const
{
    Transform world;
    for (size_t steps = 0; node >= 0 && steps <= nodes.size(); ++steps) {
        world = nodes[node].transform * world;
        node = nodes[node].parent;
    }
    // Applied last, outside the whole chain; a negative node gives rootTransform alone.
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

} // namespace corvane::convert
