#include "model/mesh_blocks.h"

#include "util/crc.h"
#include "util/errors.h"
#include "utf/names.h"

#include <filesystem>
#include <new>

namespace corvane::model {
namespace fs = std::filesystem;

std::vector<MeshBlock> ListMeshBlocks(const TUTFFile& file)
{
    std::vector<MeshBlock> blocks;
    for (int32_t i = 0; i < file.NodeCount(); ++i) {
        const TUTFTreeNode node = file.NodeAt(i);
        if (!SameName(node.Name(), "VMeshData"))
            continue;
        const std::string name(file.NodeAt(node.Parent()).Name());
        blocks.push_back({generate_crc(name), name, i});
    }
    return blocks;
}

const MeshBlock* FindMeshBlock(const std::vector<MeshBlock>& blocks, uint32_t id)
{
    for (const MeshBlock& b : blocks)
        if (b.id == id)
            return &b;
    return nullptr;
}

MeshBlockIndex MeshBlockIndex::Build(const std::string& folder,
                                     const std::function<void(const FolderIndexProgress&)>& progress,
                                     const std::function<void(const std::string&, const LibraryFile&)>& keep)
{
    MeshBlockIndex index;
    const std::vector<std::string> files = FindFilesInRankOrder(folder, {".vms", ".cmp", ".3db"}, &index.problems_);
    FolderIndexProgress state;
    state.files = files.size();
    for (const std::string& name : files) {
        LibraryFile file; // no tree until read
        if (const std::string problem = UtfHeaderProblem(name); !problem.empty()) {
            index.problems_.push_back(name + ": " + problem);
        } else {
            try {
                file = ReadLibraryFile(name);
            } catch (const std::bad_alloc&) {
                index.problems_.push_back(name + ": out of memory");
            }
            if (file.status == LibraryFile::Status::NotContainer)
                index.problems_.push_back(name + ": not a UTF container (" + file.problem + ")");
            else if (file.status == LibraryFile::Status::Failed)
                index.problems_.push_back(name + ": " + file.errorMessage);
        }
        if (file.tree) {
            ++index.indexed_;
            for (const MeshBlock& block : ListMeshBlocks(*file.tree))
                index.entries_.try_emplace(block.id, Location{name, block.name});
            if (keep && SameName(fs::path(name).extension().string(), ".vms"))
                keep(name, file);
        }
        std::error_code ec;
        const uintmax_t size = file.tree ? fs::file_size(name, ec) : 0;
        state.bytesRead += ec ? 0 : size;
        ++state.filesDone;
        state.current = name;
        if (progress)
            progress(state);
    }
    index.files_ = files.size();
    return index;
}

const MeshBlockIndex::Location* MeshBlockIndex::Find(uint32_t id) const
{
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

} // namespace corvane::model
