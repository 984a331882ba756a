// One model through the importer's steps into scenes: open the file,
// resolve the chosen level (or each level), scan the model file and then
// each named library in order, fill what is still missing from the game
// folder's index, build the in-memory host model, and extract the textures
// next to the written files.
#pragma once

#include "convert/assimp_export.h"
#include "convert/material_index.h"
#include "convert/scene.h"
#include "convert/texture_store.h"
#include "host/memory_model.h"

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

struct LevelChoice {
    enum class Kind { First, Name, Index, All };
    Kind kind = Kind::First;
    std::string name;
    int index = 0;
};

struct ModelSettings {
    LevelChoice level;
    std::vector<std::string> libraries;     // scanned in this order after the model file
    const MaterialIndex* index = nullptr;   // then what is still missing, from here
    std::array<std::string, 3> scale{"100", "100", "100"}; // percent, as the plug-in's fields
    bool scaled = false;
    bool flat = false;                      // the plug-in's placement instead of the part tree
    TextureChoice textures = TextureChoice::Png;
    bool embedTextures = false;             // images go into the written file (GLB), not beside it
};

struct ConvertedLevel {
    std::string levelName;
    int levelIndex = 0; // in the sorted list of the file's levels
    Scene scene;
    std::unique_ptr<host::MemoryModel> model = std::make_unique<host::MemoryModel>();
    size_t groups = 0;
    size_t materialsFound = 0;
    size_t materials = 0;
};

struct ModelConversion {
    std::vector<ConvertedLevel> levels;
    std::vector<std::string> notes; // problems that did not stop the conversion
    size_t levelCount = 0;          // levels the file has
    uint64_t bytesRead = 0;
};

// Runs the importer's steps on `modelPath` for the chosen level(s). For
// each level, `textureFolderFor(levelIndex, levelName)` names the folder
// the level's file goes to (texture references are relative to it); with
// textures other than None, `store` places their files there. Throws
// corvane::Exception (or std::runtime_error) with a message saying what and
// where when the model cannot be converted.
ModelConversion ConvertModel(const std::string& modelPath, const ModelSettings& settings,
                             const std::function<std::string(int, const std::string&)>& textureFolderFor,
                             TextureStore* store);

} // namespace corvane::convert
