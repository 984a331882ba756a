// One model through the importer's steps into scenes: open the file,
// resolve the chosen level (or each level), scan the model file and then
// each named library in order, fill what is still missing from the game
// folder's index, compute the imported level of each mesh block drawn
// from, make the scene from those, and extract the textures next to the
// written files.
#pragma once

#include "convert/library_cache.h"
#include "convert/material_index.h"
#include "scene/scene.h"
#include "textures/store.h"
#include "import/imported_level.h"
#include "model/mesh_blocks.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <functional>
#include <string>
#include <vector>

namespace corvane::convert {

// Which levels to convert: the game's level N (each object's "LevelN"
// reference, whichever block it names) or all of them, or one mesh block as
// the plug-in lists them (by its name or its place in the sorted list).
struct LevelChoice {
    enum class Kind { Game, AllGame, BlockName, BlockIndex };
    Kind kind = Kind::Game;
    std::string name;
    int index = 0;
};

// Where vertices end up: in their part's space under a tree of part nodes;
// in model space with each part's whole chain baked in (no tree); or as the
// plug-in places them (each part's own offset added, no rotation).
enum class Placement { Tree, Flat, Plugin };

// Part chains deeper than this are refused (the game's stay below 10).
inline constexpr int kMaxPartDepth = 64;

struct ModelSettings {
    LevelChoice level;
    std::vector<std::string> libraries;            // scanned in this order after the model file
    const MaterialIndex* index = nullptr;          // then what is still missing, from here
    const model::MeshBlockIndex* blocks = nullptr; // mesh blocks of other files, by name id
    LibraryCache* sharedFiles = nullptr; // libraries and mesh files read once for a whole run;
                                         // null: each model reads its own
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};  // factors per axis
    Placement placement = Placement::Tree;
    bool hardpoints = true;
    bool animations = true;  // the model's scripts, on the part nodes (tree placement only)
    bool hitboxes = false;   // the hulls of the model's hitbox file
    std::string hitboxFile;  // that file; empty: the .sur beside the model
    bool wireframes = false; // the lines of each part's wireframe record
    textures::TextureChoice textures = textures::TextureChoice::Png;
    bool embedTextures = false; // images go into the written file (GLB), not beside it
};

struct ConvertedLevel {
    std::string levelName;
    int levelIndex = 0; // the game level, or the block's place in the sorted list
    scene::Scene scene;
    // One per mesh block drawn from, as the plug-in imports it (with the
    // placement's offsets): what the scene was made from.
    std::vector<ImportedLevel> imported;
    size_t groups = 0;
    size_t materialsFound = 0;
    size_t materials = 0;
};

struct ModelConversion {
    std::vector<ConvertedLevel> levels;
    std::vector<std::string> notes; // problems that did not stop the conversion
    size_t levelCount = 0;          // levels (or, choosing blocks, mesh blocks) the file has
    uint64_t bytesRead = 0;
};

// Runs the importer's steps on `modelPath` for the chosen level(s). For
// each level, `textureFolderFor(levelIndex, levelName)` names the folder
// the level's file goes to (texture references are relative to it); with
// textures other than None, `store` places their files there. Throws
// corvane::Exception (of the kinds in util/errors.h) with a message saying what and
// where when the model cannot be converted.
using TextureFolderFor = std::function<std::string(int levelIndex, const std::string& levelName)>;
ModelConversion ConvertModel(const std::string& modelPath, const ModelSettings& settings,
                             const TextureFolderFor& textureFolderFor, textures::TextureStore* store);

} // namespace corvane::convert
