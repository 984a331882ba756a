#include "convert/level_scene.h"

#include "scene/colour.h"

#include <map>

namespace corvane::convert {
namespace {

scene::SceneMaterial SceneMaterialOf(const ImportedMaterial& imported)
{
    scene::SceneMaterial m;
    m.name = imported.name;
    // The import's colours are as the game's renderer uses them: gamma-encoded.
    m.ambient = scene::SrgbToLinear(imported.ambient);
    m.diffuse = scene::SrgbToLinear(imported.diffuse);
    m.specular = scene::SrgbToLinear(imported.specular);
    m.emissive = scene::SrgbToLinear(imported.emissive);
    m.shininess = imported.shininess;
    m.opacity = imported.transparency;
    return m;
}

void AddHardpoints(scene::Scene& scene, const model::Hardpoints& hardpoints, int parent)
{
    for (const model::Hardpoint& hp : hardpoints.points)
        scene.nodes.push_back(HardpointNode(hp, parent));
}

// A vertex colour as a block stores it (blue in the low byte, then green,
// red, alpha; gamma-encoded as the game's colours are), linear.
std::array<float, 4> LinearColour(uint32_t stored)
{
    const auto channel = [stored](int shift) { return static_cast<float>((stored >> shift) & 0xFF) / 255.0f; };
    return scene::SrgbToLinear(std::array<float, 4>{channel(16), channel(8), channel(0), channel(24)});
}

// Appends the vertices and the kept triangles of `m` to `mesh`, the
// triangles renumbered past the vertices already there. In a mesh with
// colours, vertices of a block without them are white.
void AppendMesh(const ImportedLevel& level, const ImportedGroup& group, const ImportedMesh& m, scene::SceneMesh& mesh,
                bool coloured)
{
    const auto base = static_cast<uint32_t>(mesh.positions.size());
    const bool ownColours = level.HasVertexColours();
    for (int64_t k = 0; k < m.vertexCount; ++k) {
        mesh.positions.push_back(level.Position(group, m, k));
        mesh.uvs.push_back(level.TexCoords(m, k));
        mesh.normals.push_back(level.Normal(m, k));
        if (coloured)
            mesh.colours.push_back(ownColours ? LinearColour(level.VertexColour(m, k))
                                              : std::array<float, 4>{1, 1, 1, 1});
    }
    for (int64_t t = 0; t < m.triangleCount; ++t)
        if (const auto corners = level.Triangle(m, t))
            mesh.triangles.push_back({base + (*corners)[0], base + (*corners)[1], base + (*corners)[2]});
}

// The scene's nodes and meshes, laid out first (which imported mesh goes
// into which scene mesh, and how large each becomes) and then filled, so
// that each scene mesh is allocated once however many meshes it merges.
class SceneBuilder {
public:
    explicit SceneBuilder(const LevelSceneInput& input)
        : input_(input), partCount_(input.parts ? input.parts->parts.size() : 0), partDrawn_(partCount_, false),
          rootHardpointsPlaced_(input.rootHardpoints.points.empty())
    {
        scene_.name = input.name;
        scene_.rootTransform = input.rootTransform;
    }

    scene::Scene Build(std::vector<std::string>& notes)
    {
        AddPartNodes();
        for (const SceneBlock& block : input_.blocks)
            LayOutBlock(block);
        if (!rootHardpointsPlaced_) {
            // No group to hang them on: they go on the root.
            AddHardpoints(scene_, input_.rootHardpoints, -1);
        }
        Fill();
        if (emptyMeshes_)
            notes.push_back(std::to_string(emptyMeshes_) + " mesh(es) without triangles left out");
        return std::move(scene_);
    }

private:
    // An imported mesh and the scene mesh that draws it.
    struct Placed {
        const ImportedLevel* level;
        const ImportedGroup* group;
        const ImportedMesh* mesh;
        int sceneMesh;
    };
    struct Size {
        size_t vertices = 0, triangles = 0;
        bool coloured = false; // some of its meshes' vertices have colours
    };

    // Nodes for the parts, in their order, then the parts' hardpoints.
    void AddPartNodes()
    {
        for (size_t p = 0; p < partCount_; ++p) {
            const model::Part& part = input_.parts->parts[p];
            scene::SceneNode& node = scene_.nodes.emplace_back();
            node.name = part.objectName;
            node.parent = part.parent; // parts come first, so a part's index is its node's
            node.transform = PartLocal(*input_.parts, static_cast<int>(p));
        }
        for (size_t p = 0; p < partCount_ && p < input_.partHardpoints.size(); ++p)
            AddHardpoints(scene_, input_.partHardpoints[p], static_cast<int>(p));
    }

    // The node a group's meshes go on: its part's, the first time the part
    // is drawn; else a node of its own, under the part or at the root (the
    // first such carries the hardpoints of a file without parts).
    int NodeOfGroup(const std::string& name, int part)
    {
        const bool ofPart = part >= 0 && static_cast<size_t>(part) < partCount_;
        if (ofPart && !partDrawn_[part]) {
            partDrawn_[part] = true;
            return part;
        }
        const int node = static_cast<int>(scene_.nodes.size());
        scene::SceneNode& added = scene_.nodes.emplace_back();
        added.name = name;
        added.parent = ofPart ? part : -1;
        if (!ofPart && !rootHardpointsPlaced_) {
            AddHardpoints(scene_, input_.rootHardpoints, node);
            rootHardpointsPlaced_ = true;
        }
        return node;
    }

    void LayOutBlock(const SceneBlock& block)
    {
        const ImportedLevel& level = *block.level;
        const int materialBase = static_cast<int>(scene_.materials.size());
        for (const ImportedMaterial& m : level.Materials())
            scene_.materials.push_back(SceneMaterialOf(m));

        for (size_t g = 0; g < level.Groups().size(); ++g) {
            const ImportedGroup& group = level.Groups()[g];
            const int node = NodeOfGroup(group.name, g < block.parts.size() ? block.parts[g] : -1);
            for (size_t j = group.firstMesh; j < group.firstMesh + group.meshCount; ++j) {
                const ImportedMesh& m = level.Meshes()[j];
                const int64_t kept = level.KeptTriangles(m);
                if (kept == 0) {
                    ++emptyMeshes_;
                    continue;
                }
                const int material = m.material < 0 || static_cast<size_t>(m.material) >= level.Materials().size()
                    ? -1
                    : materialBase + m.material;
                const int sceneMesh = SceneMeshFor(node, material, m.name);
                sizes_[sceneMesh].vertices += static_cast<size_t>(m.vertexCount);
                sizes_[sceneMesh].triangles += static_cast<size_t>(kept);
                sizes_[sceneMesh].coloured = sizes_[sceneMesh].coloured || level.HasVertexColours();
                placed_.push_back({&level, &group, &m, sceneMesh});
            }
        }
    }

    // The node's mesh of this material, or a new one.
    int SceneMeshFor(int node, int material, const std::string& meshName)
    {
        auto [it, added] = meshOf_.try_emplace({node, material}, static_cast<int>(scene_.meshes.size()));
        if (added || !input_.meshPerMaterial) {
            it->second = static_cast<int>(scene_.meshes.size());
            scene::SceneMesh& mesh = scene_.meshes.emplace_back();
            mesh.name = input_.meshPerMaterial && material >= 0 ? scene_.materials[material].name : meshName;
            mesh.material = material;
            scene_.nodes[node].meshes.push_back(it->second);
            sizes_.emplace_back();
        }
        return it->second;
    }

    void Fill()
    {
        for (size_t i = 0; i < scene_.meshes.size(); ++i) {
            scene::SceneMesh& mesh = scene_.meshes[i];
            mesh.positions.reserve(sizes_[i].vertices);
            mesh.uvs.reserve(sizes_[i].vertices);
            mesh.normals.reserve(sizes_[i].vertices);
            if (sizes_[i].coloured)
                mesh.colours.reserve(sizes_[i].vertices);
            mesh.triangles.reserve(sizes_[i].triangles);
        }
        for (const Placed& p : placed_)
            AppendMesh(*p.level, *p.group, *p.mesh, scene_.meshes[static_cast<size_t>(p.sceneMesh)],
                       sizes_[static_cast<size_t>(p.sceneMesh)].coloured);
    }

    const LevelSceneInput& input_;
    const size_t partCount_;
    scene::Scene scene_;
    std::vector<bool> partDrawn_;
    bool rootHardpointsPlaced_;
    std::map<std::pair<int, int>, int> meshOf_; // (node, scene material) -> scene mesh
    std::vector<Size> sizes_;                   // per scene mesh
    std::vector<Placed> placed_;
    size_t emptyMeshes_ = 0;
};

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

scene::Scene SceneFromLevels(const LevelSceneInput& input, std::vector<std::string>& notes)
{
    return SceneBuilder(input).Build(notes);
}

} // namespace corvane::convert
