// Mesh blocks by name id. A mesh reference names its block by the name id
// (generate_crc) of the folder that holds the block's "VMeshData" node; the
// block may sit in the model file itself or in a shared mesh library (.vms)
// elsewhere in the game's data.
#pragma once

#include "model/game_folder.h"
#include "model/material_library.h"
#include "utf/utf_file.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane::model {

struct MeshBlock {
    uint32_t id = 0;   // name id of `name`
    std::string name;  // the folder holding the block
    int32_t node = -1; // the VMeshData node
};

// Every node named "VMeshData" (any letter case, folder or data, the root
// too) in node order, each under the name of the folder that holds it (the
// root under its own name). This is the one list of a file's mesh blocks:
// the importer's levels of detail are these, sorted by name.
std::vector<MeshBlock> ListMeshBlocks(const TUTFFile& file);

// The first block of `blocks` with this id, or null.
const MeshBlock* FindMeshBlock(const std::vector<MeshBlock>& blocks, uint32_t id);

// Where the blocks of every .vms, .cmp and .3db file under a folder are.
// Files are ranked by their path relative to the folder (ASCII letters
// folded, then byte by byte); where two files hold a block of the same id,
// the first in that order wins.
class MeshBlockIndex {
public:
    struct Location {
        std::string file;      // the file's path
        std::string blockName; // the block's folder name
    };

    // Reads the files on up to `jobs` threads (0: one per processor).
    // Files that cannot be read or are not containers are listed in
    // Problems() and otherwise passed over. `progress` is called after each
    // file, one call at a time. `keep`, when given, is offered each mesh
    // library (.vms) read, so that models drawing from it need not read it
    // again; it may be called from several threads at once.
    static MeshBlockIndex Build(const std::string& folder, unsigned jobs = 1,
                                const std::function<void(const FolderIndexProgress&)>& progress = {},
                                const std::function<void(const std::string& path, const LibraryFile& file)>& keep = {});

    const Location* Find(uint32_t id) const;

    size_t FileCount() const { return files_; }
    size_t IndexedCount() const { return indexed_; } // files read, without a problem
    size_t BlockCount() const { return entries_.size(); }
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    std::unordered_map<uint32_t, Location> entries_;
    std::vector<std::string> problems_;
    size_t files_ = 0;
    size_t indexed_ = 0;
};

} // namespace corvane::model
