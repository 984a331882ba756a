// Writes a game model (scene_to_model/game_model.h) as the game's files:
// the model file (.cmp for a compound, .3db for one part) and its material
// library (.mat) with the textures as DDS files.
//
// Every level's geometry goes into one mesh block shared by all parts (a
// further block when the next part would pass the block's 16-bit counts),
// named "<prefix>.lod<N>-<format>.vms" as the game names its blocks; each
// part's level refers to its run of the block, with the box and sphere of
// its level 0 as the game's files carry them.
#pragma once

#include "scene_to_model/game_model.h"
#include "util/byte_writer.h"

#include <atomic>
#include <string>
#include <vector>

namespace corvane::scene_to_model {

struct FileOptions {
    // The start of mesh block names: "data." and the model's path below the
    // game's DATA folder, its folders joined by dots, lower case, without
    // extension ("data.ships.liberty.li_elite.li_elite").
    std::string blockPrefix;
    bool bestTextures = false; // the block compressor's slower, better search
};

// A further file written beside the model, named like it with its own
// extension (the hitbox file, ".sur").
struct BesideFile {
    std::string extension;
    ByteBuffer bytes;
};

struct ModelFiles {
    std::string modelExtension; // ".cmp" or ".3db"
    ByteBuffer model;
    ByteBuffer materials; // the .mat; empty when the model has no materials to write
    std::vector<BesideFile> beside; // published with the model, whole or not at all
    std::vector<std::string> notes;
    size_t blocks = 0, triangles = 0, textures = 0;
};

// The files. Throws corvane::Exception naming `sceneName` and the material
// for an image that cannot be decoded, and Interrupted when `stop` is set.
ModelFiles WriteModelFiles(const GameModel& model, const FileOptions& options, const std::string& sceneName,
                           const std::atomic<bool>* stop = nullptr);

// The block prefix for a model written at `relativePath` (below the output
// folder, which stands for the game's DATA folder).
std::string BlockPrefixFor(const std::string& relativePath);

} // namespace corvane::scene_to_model
