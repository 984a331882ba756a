#include "convert/scene_hitboxes.h"

#include "utf/names.h"
#include "util/crc.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <filesystem>

namespace corvane::convert {
namespace fs = std::filesystem;
namespace {

scene::SceneMaterial HitboxMaterial()
{
    scene::SceneMaterial m;
    m.name = kHitboxMaterial;
    m.diffuse = {1.0f, 0.35f, 0.1f, 1.0f};
    m.ambient = {0.5f, 0.2f, 0.05f, 1.0f};
    m.opacity = 0.35f;
    m.alphaMode = scene::AlphaMode::Blend;
    m.doubleSided = true;
    return m;
}

// The node a hitbox part's hulls hang on; -1 when the model has no such
// part.
int NodeForPart(const scene::Scene& scene, const model::Compound& compound, uint32_t id)
{
    if (compound.parts.empty()) {
        if (id != 0 && id != generate_crc("Root"))
            return -1;
        for (size_t n = 0; n < scene.nodes.size(); ++n)
            if (scene.nodes[n].parent < 0)
                return static_cast<int>(n);
        return -1;
    }
    for (size_t p = 0; p < compound.parts.size() && p < scene.nodes.size(); ++p)
        if (generate_crc(compound.parts[p].objectName) == id && scene.nodes[p].name == compound.parts[p].objectName)
            return static_cast<int>(p);
    return -1;
}

// A hull as a mesh of the points it uses, in the order it first uses them.
// No normals (a hull is drawn flat, face by face) and no texture mapping.
// `vertexOf` is scratch space, kept between hulls of a part.
std::optional<scene::SceneMesh> HullMesh(const surface::Part& part, const surface::Hull& hull, std::string name,
                                         std::vector<uint32_t>& vertexOf)
{
    constexpr uint32_t kNone = UINT32_MAX;
    vertexOf.assign(part.points.size(), kNone);
    scene::SceneMesh mesh;
    mesh.name = std::move(name);
    mesh.triangles.reserve(hull.triangles.size());
    for (const auto& t : hull.triangles) {
        std::array<uint32_t, 3> triangle;
        for (int i = 0; i < 3; ++i) {
            uint32_t& vertex = vertexOf.at(t[i]);
            if (vertex == kNone) {
                const std::array<float, 3>& p = part.points[t[i]];
                if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
                    return std::nullopt;
                vertex = static_cast<uint32_t>(mesh.positions.size());
                mesh.positions.push_back(p);
            }
            triangle[i] = vertex;
        }
        mesh.triangles.push_back(triangle);
    }
    return mesh;
}

} // namespace

std::string HitboxFileFor(const std::string& modelPath, const std::string& given)
{
    if (!given.empty())
        return given;
    const fs::path model(modelPath);
    const std::string stem = model.stem().string();
    std::error_code ec;
    const fs::path folder = model.has_parent_path() ? model.parent_path() : fs::path(".");
    // The exact name first, then any letter case.
    const fs::path exact = folder / (stem + ".sur");
    if (fs::is_regular_file(exact, ec))
        return exact.string();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (SameName(it->path().stem().string(), stem) && SameName(it->path().extension().string(), ".sur") &&
            it->is_regular_file(ec))
            return it->path().string();
    return {};
}

void AddHitboxes(scene::Scene& scene, const model::Compound& compound, const surface::SurfaceFile& hitboxes,
                 const IdNames& names, std::vector<std::string>& notes)
{
    int material = -1;
    for (const surface::Part& part : hitboxes.parts) {
        if (part.hulls.empty())
            continue;
        const int parent = NodeForPart(scene, compound, part.id);
        if (parent < 0) {
            notes.push_back("hitbox part " + names.Name(part.id) + ": no such part in the model; its " +
                            std::to_string(part.hulls.size()) + " hull(s) left out");
            continue;
        }
        size_t unusable = 0;
        std::vector<uint32_t> vertexOf;
        for (const surface::Hull& hull : part.hulls) {
            const std::string owner = names.Name(hull.id);
            std::optional<scene::SceneMesh> mesh = HullMesh(part, hull, owner + kHullSuffix, vertexOf);
            if (!mesh || mesh->triangles.empty()) {
                ++unusable;
                continue;
            }
            if (material < 0) {
                material = static_cast<int>(scene.materials.size());
                scene.materials.push_back(HitboxMaterial());
            }
            mesh->material = material;
            scene::SceneNode node;
            node.name = owner + kHullSuffix;
            node.parent = parent;
            node.meshes.push_back(static_cast<int>(scene.meshes.size()));
            node.extras["owner"] = owner;
            node.extras["moves"] = part.moves;
            if (names.IsHardpoint(hull.id) ||
                std::find(part.hardpoints.begin(), part.hardpoints.end(), hull.id) != part.hardpoints.end())
                node.extras["hardpoint"] = owner;
            scene.meshes.push_back(std::move(*mesh));
            scene.nodes.push_back(std::move(node));
        }
        if (unusable)
            notes.push_back("hitbox part " + names.Name(part.id) + ": " + std::to_string(unusable) +
                            " hull(s) without faces or with a non-finite point left out");
    }
}

} // namespace corvane::convert
