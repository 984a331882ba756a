// A model as the game's files hold it, made from a scene and before it is
// written: the parts with their joints, hardpoints and per-level meshes
// (one per material, in the part's own space), the materials with their
// fields and the textures they name. model_files.h writes it; other files
// beside the model (hitboxes) can be made from it too.
#pragma once

#include "model/animation_writer.h"
#include "model/construct_writer.h"
#include "model/hardpoints.h"
#include "model/library_writer.h"
#include "textures/store.h"
#include "vmesh/vmesh_writer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvane::scene_to_model {

struct PartMesh {
    uint32_t materialId = 0;
    std::vector<vmesh::BlockVertex> vertices;
    std::vector<std::array<uint32_t, 3>> triangles; // into `vertices`
};

struct PartLevel {
    std::vector<PartMesh> meshes; // one per material
    // The vertex format its block needs: position, normal, then diffuse
    // colour where a mesh had colours, and one texture set (two where
    // `secondUv`; the scene holds one).
    bool colours = false, secondUv = false;
    uint16_t Format() const;
    size_t VertexCount() const;
    size_t IndexCount() const;
};

struct GamePart {
    std::string name;    // object name, as the game's bytes
    int sceneNode = -1;  // the scene node it came from
    int parent = -1;     // index into GameModel::parts; -1 for the root part
    model::ConstructOut joint; // its place in its parent (kind, origin, rotation, axis, limits)
    std::vector<model::Hardpoint> hardpoints;
    std::vector<PartLevel> levels;      // level 0 first; a level may be empty
    std::vector<float> switchDistances; // one more than levels, when there are several
    // Wireframe lines as pairs of positions in the part's space.
    std::vector<std::array<std::array<float, 3>, 2>> wireLines;
};

struct GameMaterial {
    model::MaterialOut fields;
    uint32_t id = 0;     // what meshes refer to it by
    bool written = true; // false for a material known only by its id: no library entry
};

struct GameTexture {
    std::string name; // as materials name it
    std::shared_ptr<const textures::EncodedTexture> image; // PNG or JPEG bytes
    std::string material; // the first material that uses it, for messages
};

struct GameModel {
    std::string name;
    std::vector<GamePart> parts; // the root part first, every parent before its children
    std::vector<GameMaterial> materials;
    std::vector<GameTexture> textures;
    std::vector<model::ScriptOut> scripts; // animation scripts
    std::vector<std::string> notes;
    bool compound = false; // the scene asks for a .cmp even with one part

    // A model of one part is a .3db unless it asks to be compound; any other a .cmp.
    bool IsCompound() const { return compound || parts.size() > 1; }
    size_t LevelCount() const;
};

} // namespace corvane::scene_to_model
