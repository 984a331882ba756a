// One model through the importer's steps into scenes: open the file,
// resolve the chosen level (or each level), scan the model file and then
// each named library in order, fill what is still missing from the game
// folder's index, build the in-memory host model, and extract the textures
// next to the written files.
#pragma once

#include "convert/assimp_export.h"
#include "convert/material_index.h"
#include "convert/scene.h"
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

enum class TextureChoice { Png, Jpg, Tga, Bmp, None };

std::optional<TextureChoice> ParseTextureChoice(std::string_view name); // png, jpg, tga, bmp, none
std::string_view TextureExtension(TextureChoice choice);               // ".PNG", ...; "" for none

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
};

// Extracted textures, shared by every model of a run: each texture of a
// library is written once per output folder, under the import's safe name;
// a file that was there before the run is kept unless replacing is allowed.
// Extraction goes one texture at a time (DevIL is not thread-safe).
class TextureStore {
public:
    // `workFolder`: where extraction writes before files move into place;
    // it must be on the same file system as the outputs, and is removed with
    // everything in it when the store goes.
    TextureStore(TextureChoice choice, bool overwrite, std::string workFolder);
    ~TextureStore();
    TextureStore(const TextureStore&) = delete;
    TextureStore& operator=(const TextureStore&) = delete;

    // The file for the material's texture in `folder` (its path), or empty
    // when none could be written; what went wrong goes to `notes`.
    std::string Provide(const std::string& library, const std::string& texture, const std::string& folder,
                        std::vector<std::string>& notes);

    // Every texture file this run placed.
    std::vector<std::string> Written() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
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
