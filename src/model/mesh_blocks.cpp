/*
 * Finds which file under a folder holds the mesh block of a given id. Build lists the files in
 * rank order, has IndexFile check and read them in parallel, then merges the results into one map
 * that Find looks up. Each read writes only its own slot of a vector sized beforehand, so the
 * slots need no lock and the merge does not depend on which file finished first.
 */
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
        // The id comes from the parent folder's name, since the nodes listed here all share the
        // name VMeshData.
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

namespace {

// What indexing one file found.
struct FileBlocks {
    std::vector<MeshBlock> blocks;
    std::string problem; // empty when the file was read as a container
    uint64_t bytes = 0;  // the file's size when read
};

FileBlocks IndexFile(const std::string& name, const std::function<void(const std::string&, const LibraryFile&)>& keep)
{
    FileBlocks found;
    // The header check comes first, so that a file it rejects is not parsed at all.
    if (std::string problem = UtfHeaderProblem(name); !problem.empty()) {
        found.problem = name + ": " + problem;
        return found;
    }
    LibraryFile file;
    try {
        file = ReadLibraryFile(name);
    } catch (const std::bad_alloc&) {
        // ReadLibraryFile lets std::bad_alloc through; caught here, it costs the index this one
        // file and not the whole run.
        found.problem = name + ": out of memory";
        return found;
    }
    if (file.status == LibraryFile::Status::NotContainer) {
        found.problem = name + ": not a UTF container (" + file.problem + ")";
    } else if (file.status == LibraryFile::Status::Failed) {
        found.problem = name + ": " + file.errorMessage;
    } else {
        found.blocks = ListMeshBlocks(*file.tree);
        // The parsed tree goes away with `file` on return unless `keep` holds on to the shared
        // pointer.
        if (keep && SameName(fs::path(name).extension().string(), ".vms"))
            keep(name, file);
        std::error_code ec;
        const uintmax_t size = fs::file_size(name, ec);
        // On an error file_size returns the largest uintmax_t, which would otherwise be reported
        // as the file's size.
        found.bytes = ec ? 0 : size;
    }
    return found;
}

} // namespace

MeshBlockIndex MeshBlockIndex::Build(const std::string& folder, unsigned jobs,
                                     const std::function<void(const FolderIndexProgress&)>& progress,
                                     const std::function<void(const std::string&, const LibraryFile&)>& keep)
{
    MeshBlockIndex index;
    const std::vector<std::string> files = FindFilesInRankOrder(folder, {".vms", ".cmp", ".3db"}, &index.problems_);
    std::vector<FileBlocks> found(files.size());
    ReadFilesInParallel(files, jobs, progress, [&](size_t i) {
        found[i] = IndexFile(files[i], keep);
        return found[i].bytes;
    });
    // In rank order, so that the first file holding a block wins.
    for (size_t i = 0; i < files.size(); ++i) {
        if (!found[i].problem.empty()) {
            index.problems_.push_back(std::move(found[i].problem));
            continue;
        }
        // A container without a single mesh block still counts as indexed.
        ++index.indexed_;
        // try_emplace leaves an id that is already present alone: if files 0 and 3 both hold a
        // block of one id, the entry stays with file 0. Within one file the first node wins the
        // same way.
        for (const MeshBlock& block : found[i].blocks)
            index.entries_.try_emplace(block.id, Location{files[i], block.name});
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
