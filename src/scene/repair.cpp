/*
 * Repairs a scene's numbers and meshes in place and reports repairs as notes that name the node by
 * its path. RepairScene goes over the nodes first, then removes empty meshes, reduces the
 * materials, completes the normals and separates opposed triangles. RepairBakedScene is a smaller
 * pass for a scene already in world space, which also treats lines as something to draw. Both
 * remove meshes only after their loop over the nodes, because removal renumbers them.
 */
#include "scene/repair.h"

#include "scene/normals.h"

#include <algorithm>
#include <cmath>
#include <map>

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
    // Names are put in front while climbing, so a node c under b under a gives a/b/c. The step
    // limit ends the walk if the parent links form a cycle.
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
            // The vertex stays in the list, since removing it would shift the indices of all later
            // vertices. Only the triangles that use it go.
            mesh.positions[v] = {0, 0, 0};
        }
        // Bad texture coordinates are set to zero without being counted, so they cost no triangles
        // and give no note.
        if (v < mesh.uvs.size() && !Finite(mesh.uvs[v]))
            mesh.uvs[v] = {0, 0};
    }
    if (!badVertices)
        return {0, 0};
    const size_t before = mesh.triangles.size();
    std::erase_if(mesh.triangles, [&](const std::array<uint32_t, 3>& t) {
        // The size tests keep the lookup in range; a triangle with an index past the vertices is
        // not dropped for that here.
        return (t[0] < bad.size() && bad[t[0]]) || (t[1] < bad.size() && bad[t[1]]) || (t[2] < bad.size() && bad[t[2]]);
    });
    return {badVertices, before - mesh.triangles.size()};
}

// Each old index maps to its new one or to -1. If meshes 0 and 2 of three are kept, the map is 0,
// -1, 1, and a node that listed 1 and 2 then lists only 1.
template <typename Keep> void RemoveMeshesWithout(Scene& scene, Keep keep)
{
    // Meshes that lost what they draw go; the nodes' indices follow.
    std::vector<int> newIndex(scene.meshes.size(), -1);
    std::vector<SceneMesh> kept;
    for (size_t m = 0; m < scene.meshes.size(); ++m)
        if (keep(scene.meshes[m])) {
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
}


} // namespace

void RepairScene(Scene& scene, std::vector<std::string>& notes)
{
    // IsTrs is asked only about finite numbers. Unlike a node's transform below, a root that fails
    // it is replaced by identity, not straightened with AsTrs.
    if (!scene.rootTransform.IsFinite() || !IsTrs(scene.rootTransform)) {
        notes.push_back(scene.name + ": its transform holds a non-finite number or no rotation; identity used");
        scene.rootTransform = Transform{};
    }
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        SceneNode& node = scene.nodes[i];
        if (!node.transform.IsFinite()) {
            notes.push_back("node " + NodePath(scene, static_cast<int>(i)) +
                            ": its placement holds a non-finite number; placed at its parent's origin");
            node.transform = Transform{};
        } else if (!IsTrs(node.transform)) {
            notes.push_back("node " + NodePath(scene, static_cast<int>(i)) +
                            ": its rotation is not one (its axes are not at right angles, or span no volume); "
                            "its axes set at right angles");
            node.transform = AsTrs(node.transform);
        }
        for (auto& [key, value] : node.extras) {
            // A single float and a list of floats go through the same loop as a pointer and a
            // count; a value of any other type leaves the count at 0.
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
            // A mesh shared by several nodes is repaired at the first of them. Its positions are
            // finite afterwards, so later nodes add no second note.
            const auto [vertices, triangles] = RepairMesh(mesh);
            if (vertices)
                notes.push_back("node " + NodePath(scene, static_cast<int>(i)) + ", mesh " + mesh.name + ": " +
                                std::to_string(vertices) + " vertex(es) with a non-finite coordinate; " +
                                std::to_string(triangles) + " triangle(s) using them dropped");
        }
    }

    // The order matters: with empty meshes gone first, materials that only they used go as well,
    // and SeparateBackToBackFaces compares normals that CompleteNormals has made unit length.
    RemoveMeshesWithout(scene, [](const SceneMesh& mesh) { return !mesh.triangles.empty(); });
    KeepUsedMaterials(scene);
    for (SceneMesh& mesh : scene.meshes) {
        CompleteNormals(mesh);
        SeparateBackToBackFaces(mesh);
    }
}

void RepairBakedScene(Scene& scene, std::vector<std::string>& notes)
{
    for (size_t i = 0; i < scene.nodes.size(); ++i) {
        for (int m : scene.nodes[i].meshes) {
            SceneMesh& mesh = scene.meshes[m];
            // Bad vertices are recorded before RepairMesh moves them to the origin; afterwards the
            // lines that use them could no longer be recognised.
            std::vector<bool> bad(mesh.positions.size(), false);
            for (size_t v = 0; v < mesh.positions.size(); ++v)
                bad[v] = !Finite(mesh.positions[v]);
            const auto [vertices, triangles] = RepairMesh(mesh);
            const size_t lines = mesh.lines.size();
            std::erase_if(mesh.lines, [&](const std::array<uint32_t, 2>& l) {
                return (l[0] < bad.size() && bad[l[0]]) || (l[1] < bad.size() && bad[l[1]]);
            });
            if (vertices)
                notes.push_back("node " + NodePath(scene, static_cast<int>(i)) + ", mesh " + mesh.name + ": " +
                                std::to_string(vertices) + " vertex(es) placed past the range of numbers; " +
                                std::to_string(triangles + lines - mesh.lines.size()) +
                                " triangle(s) or line(s) using them dropped");
            // A mesh of lines alone has no faces to compute normals from, so its normals are left
            // as they are.
            if (!mesh.triangles.empty())
                CompleteNormals(mesh);
        }
        // BakeWorldSpace leaves nodes with meshes at identity, so after it these repairs concern
        // the nodes without meshes.
        Transform& t = scene.nodes[i].transform;
        if (!t.IsFinite()) {
            notes.push_back("node " + NodePath(scene, static_cast<int>(i)) +
                            ": its placement is past the range of numbers; placed at the origin");
            t = Transform{};
        } else if (!IsTrs(t)) { // a rotation under a scale that differs by axis
            notes.push_back("node " + NodePath(scene, static_cast<int>(i)) +
                            ": its placement in model space is skewed; its axes set at right angles");
            t = AsTrs(t);
        }
    }
    RemoveMeshesWithout(scene, [](const SceneMesh& mesh) { return !mesh.triangles.empty() || !mesh.lines.empty(); });
}


namespace {

// Numbers are compared exactly, so materials that differ only by rounding stay separate.
bool SameMaterial(const SceneMaterial& a, const SceneMaterial& b)
{
    // Texture files are named by their content, so equal names are equal images.
    return a.name == b.name && a.ambient == b.ambient && a.diffuse == b.diffuse && a.specular == b.specular &&
        a.emissive == b.emissive && a.shininess == b.shininess && a.opacity == b.opacity && a.texture == b.texture &&
        a.emissiveTexture == b.emissiveTexture && a.alphaMode == b.alphaMode && a.alphaCutoff == b.alphaCutoff &&
        a.doubleSided == b.doubleSided;
}

} // namespace

// Kept materials come out in the order in which meshes first use them. If materials 0 and 2 are
// equal and three meshes use 2, 1 and 0, two materials remain and the meshes get 0, 1 and 0. A
// mesh whose index is out of range gets -1, no material.
void KeepUsedMaterials(Scene& scene)
{
    std::vector<int> newIndex(scene.materials.size(), -1);
    std::vector<SceneMaterial> kept;
    for (SceneMesh& mesh : scene.meshes) {
        const int m = mesh.material;
        if (m < 0 || static_cast<size_t>(m) >= scene.materials.size()) {
            mesh.material = -1;
            continue;
        }
        if (newIndex[m] < 0) {
            const auto same = std::find_if(kept.begin(), kept.end(),
                                           [&](const SceneMaterial& k) { return SameMaterial(k, scene.materials[m]); });
            // Without a match this distance equals the size of the kept list, which is the index
            // the new material is about to get. It is taken before push_back, which can invalidate
            // the iterator.
            newIndex[m] = static_cast<int>(same - kept.begin());
            if (same == kept.end())
                kept.push_back(scene.materials[m]);
        }
        mesh.material = newIndex[m];
    }
    scene.materials = std::move(kept);
}

// Works in one pass that remembers the first triangle over each vertex set. Take triangles 0, 1, 2
// and 0, 2, 1 whose vertex normals all point to the side the first one faces: the first keeps its
// vertices, the second gets 3, 4, 5 with the normals reversed, and the result is 1.
size_t SeparateBackToBackFaces(SceneMesh& mesh)
{
    const size_t n = mesh.positions.size();
    // The arrays are brought to the vertex count because separate reads and extends them together;
    // colours stay empty if the mesh has none.
    mesh.normals.resize(n, {0, 0, 1});
    mesh.uvs.resize(n, {0, 0});
    if (!mesh.colours.empty())
        mesh.colours.resize(n, {1, 1, 1, 1});
    // The result is not normalised, as its users need only the sign of a dot product with it.
    auto faceNormal = [&](const std::array<uint32_t, 3>& t) {
        const auto& a = mesh.positions[t[0]];
        const auto& b = mesh.positions[t[1]];
        const auto& c = mesh.positions[t[2]];
        const std::array<double, 3> u{double{b[0]} - a[0], double{b[1]} - a[1], double{b[2]} - a[2]};
        const std::array<double, 3> v{double{c[0]} - a[0], double{c[1]} - a[1], double{c[2]} - a[2]};
        return std::array<double, 3>{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    };
    auto along = [](const std::array<float, 3>& normal, const std::array<double, 3>& face) {
        return normal[0] * face[0] + normal[1] * face[1] + normal[2] * face[2];
    };
    // Whether the triangle's vertex normals, taken together, point to the
    // side its winding faces.
    auto agrees = [&](const std::array<uint32_t, 3>& t) {
        const auto face = faceNormal(t);
        // A sum of zero counts as agreement, so a triangle without area does not get new vertices
        // on this ground.
        return along(mesh.normals[t[0]], face) + along(mesh.normals[t[1]], face) + along(mesh.normals[t[2]], face) >=
            0;
    };
    // Gives triangle `t` three new vertices, normals turned to its side.
    auto separate = [&](std::array<uint32_t, 3>& t) {
        // Computed before the loop, which replaces the triangle's indices one by one.
        const auto face = faceNormal(t);
        for (uint32_t& index : t) {
            std::array<float, 3> normal = mesh.normals[index];
            if (along(normal, face) < 0)
                normal = {-normal[0], -normal[1], -normal[2]};
            mesh.positions.push_back(mesh.positions[index]);
            mesh.uvs.push_back(mesh.uvs[index]);
            if (!mesh.colours.empty())
                mesh.colours.push_back(mesh.colours[index]);
            mesh.normals.push_back(normal);
            index = static_cast<uint32_t>(mesh.positions.size() - 1);
        }
    };

    std::map<std::array<uint32_t, 3>, size_t> firstOver; // sorted vertex set -> its first triangle
    std::vector<bool> separated(mesh.triangles.size(), false);
    size_t count = 0;
    for (size_t k = 0; k < mesh.triangles.size(); ++k) {
        std::array<uint32_t, 3>& t = mesh.triangles[k];
        // Triangles with a repeated corner have no side to face and are skipped, as are those with
        // an index past the original vertices. New vertices are numbered from n up, but a triangle
        // receives them only during or after its own visit, so this test does not meet them.
        if (std::max({t[0], t[1], t[2]}) >= n || t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
            continue;
        // Sorting makes the key independent of winding: 0, 1, 2 and 0, 2, 1 both become 0, 1, 2.
        std::array<uint32_t, 3> key = t;
        std::sort(key.begin(), key.end());
        const auto [at, fresh] = firstOver.try_emplace(key, k);
        if (fresh)
            continue;
        std::array<uint32_t, 3>& first = mesh.triangles[at->second];
        // The first triangle is examined only once a second one shares its vertices; a lone
        // triangle is left alone whatever its normals. The flag keeps a third triangle over the
        // set from having it copied again.
        if (!separated[at->second] && !agrees(first)) {
            separate(first);
            separated[at->second] = true;
            ++count;
        }
        separate(t);
        separated[k] = true;
        ++count;
    }
    return count;
}

} // namespace corvane::scene
