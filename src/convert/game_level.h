// A level of detail as the game draws it: every object's reference for that
// level, resolved into whichever mesh block it names, in the model file or
// (through the index of a game folder) in another file.
#pragma once

#include "util/notice.h"

#include "convert/library_cache.h"
#include "model/game_levels.h"
#include "model/mesh_blocks.h"
#include "model/parts.h"
#include "utf/utf_file.h"
#include "vmesh/vmesh.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvane::convert {

// The drawing objects of a model: its parts, or the file's root when it has
// no parts, with their references per level.
struct GameObjects {
    struct Object {
        int part = -1;    // index into the compound's parts; -1 for the file's root
        std::string name; // the part's object name, or "Root"
        model::ObjectLevels levels;
    };
    std::vector<Object> objects;
    std::vector<std::string> problems;

    // Levels the model has: the most any object has.
    int LevelCount() const;
};

// A part without a file name has no root folder, so no meshes.
GameObjects ReadGameObjects(const TUTFFile& file, const model::Compound& compound);

// One mesh block that a level draws from, parsed, with one group per object
// that draws from it (in object order; offsets zero).
struct LevelBlock {
    std::string name; // the block's folder name
    std::string file; // the file that holds it
    TVMesh mesh;
    std::vector<int> parts; // per group: its part, -1 for the file's root
};

// What one model may draw from files other than its own, together: each
// such file is held whole while the model is converted.
inline constexpr uint64_t kModelBlockFileBytes = 512ull << 20;

// Files other than the model that blocks were found in, loaded once per
// model, and once per run when a run's cache (which must outlive this) is
// given.
class BlockFiles {
public:
    BlockFiles() = default;
    explicit BlockFiles(LibraryCache* shared, uint64_t byteBudget = kModelBlockFileBytes)
        : shared_(shared), budget_(byteBudget)
    {
    }

    // The file at `path`; null, with `problem` saying why, when it cannot be
    // read or is not a container. Throws when the files held would then
    // pass the budget together (the model then needs more than is allowed).
    const TUTFFile* Load(const std::string& path, std::string& problem);

private:
    LibraryCache* shared_ = nullptr;
    uint64_t budget_ = kModelBlockFileBytes;
    uint64_t held_ = 0;
    std::map<std::string, SharedLibraryFile> files_;
};

// Where the mesh block `id` is: among the model's own blocks first, then
// through the index of a game folder in another file, loaded once by
// `files`.
struct LocatedBlock {
    bool named = false;             // the model or the index has a block of this id
    const TUTFFile* file = nullptr; // the file that holds it; null when named nowhere or unreadable
    std::string fileName;           // that file's path (the model's for its own blocks)
    model::MeshBlock block;         // its node is -1 when the file turned out not to hold it
    std::string indexName;          // the index's name for it, when found there
    std::string problem;            // why that file could not be read
};
LocatedBlock LocateMeshBlock(const TUTFFile& modelFile, const std::string& modelPath,
                             const std::vector<model::MeshBlock>& ownBlocks, const model::MeshBlockIndex* index,
                             BlockFiles& files, uint32_t id);

// Parses a located block's mesh data into `mesh`; false, with `why`, when it
// is not a triangle list that can be read.
bool ParseMeshBlock(const TUTFFile& file, const model::MeshBlock& block, TVMesh& mesh, std::string& why);

// The blocks of level `level`, in the order objects first name them. An
// object without that level, a block found nowhere (named by its id) and a
// block that is not a triangle list are added to `notices` (where: the
// level) and left out.
std::vector<LevelBlock> ResolveGameLevel(const TUTFFile& modelFile, const std::string& modelPath,
                                         const GameObjects& objects, int level, const model::MeshBlockIndex* index,
                                         BlockFiles& files, std::vector<Notice>& notices);

} // namespace corvane::convert
