// An index of every material library under a game folder, so that a
// model's materials resolve without naming their libraries.
//
// Every file whose name ends in ".mat" (any letter case) under the folder,
// at any depth, is read once, several at a time, and then the material
// libraries that model files (".cmp", ".3db") carry inside them, which
// rank after every ".mat". Files of each kind are ranked by their path
// relative to the folder, compared with ASCII letters folded to upper case
// and then byte by byte; where two define the same material identifier,
// the first in that order wins, as does the first node within one file. Each entry holds what a scan of that library
// would give the material: its node's name, the library's path, the node's
// index, and the texture node's name when the library holds the texture
// that "Dt_name" names.
#pragma once

#include "convert/library_cache.h"
#include "model/game_folder.h"
#include "model/material_library.h"
#include "vmesh/vmesh.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane::convert {

// A library entry and the library it is from.
struct IndexedMaterial : model::MaterialEntry {
    std::string library;
};

class MaterialIndex {
public:
    // Indexes the folder with up to `jobs` threads (0: one per processor).
    // Files that cannot be read, or are not containers, and folders that
    // cannot be searched are listed in Problems() and otherwise passed over.
    // `progress` is called after each library, from any of the threads, one
    // call at a time. The libraries read are offered to `keep` when given,
    // so that a run reads each once.
    static MaterialIndex Build(const std::string& folder, unsigned jobs,
                               const std::function<void(const model::FolderIndexProgress&)>& progress = {},
                               LibraryCache* keep = nullptr);

    const IndexedMaterial* Find(uint32_t id) const;

    // Resolves every material not yet found that the index knows, setting
    // the fields a library scan sets. Returns how many it resolved.
    int Resolve(TMaterials& materials) const;

    const std::vector<std::string>& Libraries() const { return libraries_; } // .mat found, in rank order
    size_t IndexedCount() const { return indexed_; } // .mat read, without a problem
    size_t ModelFileCount() const { return modelFiles_; } // model files with a material library
    const std::vector<std::string>& Problems() const { return problems_; }
    size_t MaterialCount() const { return entries_.size(); }
    uint64_t BytesRead() const { return bytesRead_; }

private:
    std::unordered_map<uint32_t, IndexedMaterial> entries_;
    std::vector<std::string> libraries_;
    std::vector<std::string> problems_;
    uint64_t bytesRead_ = 0;
    size_t indexed_ = 0;
    size_t modelFiles_ = 0;
};

} // namespace corvane::convert
