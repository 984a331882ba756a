/*
 * Turns a model's wireframe records into line meshes hung on the scene nodes of the objects they
 * belong to. AddWireframes gathers the objects with their node indices, reads each one's record,
 * gets the vertices of the block it names through BlockPositions, and has LinesMesh pick out and
 * renumber the vertices the lines use. Vertices are cached by block id for the length of the call.
 * New meshes, nodes and the material go at the end of the scene's lists, so existing indices stay
 * valid.
 */
#include "convert/scene_wireframes.h"

#include "model/wireframes.h"
#include "vmesh/vmesh.h"

#include <cmath>
#include <map>

namespace corvane::convert {
namespace {

// The vertex positions of the block with this id: the model's own first,
// then the game folder's. Empty, with `problem` set, when none is found.
std::vector<std::array<float, 3>> BlockPositions(const TUTFFile& file, const std::vector<model::MeshBlock>& ownBlocks,
                                                 const model::MeshBlockIndex* index, BlockFiles& files, uint32_t id,
                                                 std::string& problem)
{
    const LocatedBlock located = LocateMeshBlock(file, "", ownBlocks, index, files, id);
    if (!located.problem.empty()) {
        problem = located.problem;
        return {};
    }
    // The lookup can come back without a block and without a stated problem, so this case needs
    // its own wording; with no index to search, the note also names the option to give.
    if (!located.file || located.block.node < 0) {
        problem = "its mesh block " + IdHex(id) + " is in no file read" + (index ? "" : " (give --game-dir)");
        return {};
    }
    TVMesh mesh;
    std::string why;
    if (!ParseMeshBlock(*located.file, located.block, mesh, why)) {
        problem = "its mesh block " + located.block.name + ": " + why;
        return {};
    }
    std::vector<std::array<float, 3>> positions;
    positions.reserve(static_cast<size_t>(mesh.Vertices.Count()));
    for (const TVertex& v : mesh.Vertices)
        positions.push_back({v.X, v.Y, v.Z});
    // The caller takes an empty list as failure, so a block that parses but holds no vertices has
    // to state a problem too.
    if (positions.empty())
        problem = "its mesh block " + located.block.name + " has no vertices";
    return positions;
}

// The lines as a mesh of the vertices they use.
scene::SceneMesh LinesMesh(const model::Wireframe& wire, const std::vector<std::array<float, 3>>& positions,
                           std::string name, size_t& dropped)
{
    scene::SceneMesh mesh;
    mesh.name = std::move(name);
    std::map<uint32_t, uint32_t> vertexOf;
    for (const auto& line : wire.lines) {
        bool usable = true;
        // The range test stands before the reads of positions[v], so a number past the end is
        // never looked up. Both ends are checked before either is copied, so a dropped line leaves
        // no unused point in the mesh.
        for (uint32_t v : line)
            usable = usable && v < positions.size() && std::isfinite(positions[v][0]) &&
                std::isfinite(positions[v][1]) && std::isfinite(positions[v][2]);
        if (!usable || line[0] == line[1]) {
            ++dropped;
            continue;
        }
        std::array<uint32_t, 2> out;
        for (int i = 0; i < 2; ++i) {
            auto [it, fresh] = vertexOf.try_emplace(line[i], static_cast<uint32_t>(mesh.positions.size()));
            if (fresh)
                mesh.positions.push_back(positions[line[i]]);
            out[i] = it->second;
        }
        mesh.lines.push_back(out);
    }
    return mesh;
}

} // namespace

void AddWireframes(scene::Scene& scene, const TUTFFile& file, const model::Compound& compound,
                   const model::MeshBlockIndex* index, BlockFiles& files, std::vector<std::string>& notes)
{
    struct Object {
        int node;
        std::string name;
        std::string rootFolder;
    };
    std::vector<Object> objects;
    if (compound.parts.empty()) {
        for (size_t n = 0; n < scene.nodes.size(); ++n)
            if (scene.nodes[n].parent < 0) {
                objects.push_back({static_cast<int>(n), scene.nodes[n].name, ""});
                break;
            }
    }
    // The node at a part's index must also carry the part's name, or the wireframe could end up
    // under some other node. A part without a file name has no folder to read a record from and is
    // passed over.
    for (size_t p = 0; p < compound.parts.size() && p < scene.nodes.size(); ++p)
        if (compound.parts[p].fileName && scene.nodes[p].name == compound.parts[p].objectName)
            objects.push_back({static_cast<int>(p), compound.parts[p].objectName, *compound.parts[p].fileName});

    const std::vector<model::MeshBlock> ownBlocks = model::ListMeshBlocks(file);
    std::map<uint32_t, std::vector<std::array<float, 3>>> blockPositions;
    int material = -1;
    for (const Object& object : objects) {
        std::optional<model::Wireframe> wire = model::ReadObjectWireframe(file, object.rootFolder, notes);
        if (!wire)
            continue;
        const std::string where = "wireframe of " + object.name;
        // Failures are cached as well, as an empty list: a second object naming the same block
        // causes no new search, and its note falls back to the general wording because the problem
        // text is not kept.
        auto it = blockPositions.find(wire->meshBlock);
        std::string problem;
        if (it == blockPositions.end())
            it = blockPositions
                     .emplace(wire->meshBlock, BlockPositions(file, ownBlocks, index, files, wire->meshBlock, problem))
                     .first;
        if (it->second.empty()) {
            notes.push_back(where + ": " + (problem.empty() ? "its mesh block could not be read" : problem) +
                            "; left out");
            continue;
        }
        size_t dropped = 0;
        scene::SceneMesh mesh = LinesMesh(*wire, it->second, object.name + kWireSuffix, dropped);
        if (dropped)
            notes.push_back(where + ": " + std::to_string(dropped) +
                            " line(s) past the mesh block's vertices, or of one vertex, dropped");
        if (mesh.lines.empty())
            continue;
        // Made when the first mesh with lines turns up, so a scene that gains no wireframe gains
        // no material either.
        if (material < 0) {
            material = static_cast<int>(scene.materials.size());
            scene::SceneMaterial plain;
            plain.name = kWireMaterial;
            plain.diffuse = {0.3f, 0.9f, 0.4f, 1.0f};
            scene.materials.push_back(plain);
        }
        mesh.material = material;
        scene::SceneNode node;
        node.name = object.name + kWireSuffix;
        node.parent = object.node;
        // The mesh's index is the list's size before the push below, so this line has to come
        // first.
        node.meshes.push_back(static_cast<int>(scene.meshes.size()));
        scene.meshes.push_back(std::move(mesh));
        scene.nodes.push_back(std::move(node));
    }
}

} // namespace corvane::convert
