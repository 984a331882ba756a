#include "model/mesh_blocks.h"

#include "util/crc.h"
#include "util/errors.h"
#include "utf/names.h"

#include <algorithm>
#include <filesystem>

namespace corvane::model {
namespace fs = std::filesystem;
namespace {

bool IsMeshFileName(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return SameName(ext, ".vms") || SameName(ext, ".cmp") || SameName(ext, ".3db");
}

std::string FoldedKey(const std::string& path)
{
    std::string key = path;
    for (char& c : key)
        c = FoldAsciiLetter(c);
    return key;
}

// The mesh files under `folder` in rank order.
std::vector<fs::path> FindMeshFiles(const std::string& folder)
{
    std::vector<std::pair<std::string, fs::path>> found; // folded relative path, path
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && IsMeshFileName(it->path()))
            found.emplace_back(FoldedKey(it->path().lexically_relative(folder).generic_string()), it->path());
    }
    if (ec)
        throw EFOpenError("Cannot list the folder " + folder + ": " + ec.message());
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.generic_string() < b.second.generic_string();
    });
    std::vector<fs::path> files;
    for (auto& f : found)
        files.push_back(std::move(f.second));
    return files;
}

} // namespace

std::vector<MeshBlock> ListMeshBlocks(const TUTFFile& file)
{
    std::vector<MeshBlock> blocks;
    for (int32_t i = 0; i < file.NodeCount(); ++i) {
        const TUTFTreeNode node = file.NodeAt(i);
        if (i == 0 || !SameName(node.Name(), "VMeshData"))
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
                                     const std::function<void(const MeshBlockIndexProgress&)>& progress)
{
    MeshBlockIndex index;
    const std::vector<fs::path> files = FindMeshFiles(folder);
    MeshBlockIndexProgress state;
    state.files = files.size();
    for (const fs::path& path : files) {
        const std::string name = path.string();
        TUTFFile file;
        try {
            if (!file.LoadFromFile(name))
                index.problems_.push_back(name + ": not a UTF container (" + file.LastProblem() + ")");
        } catch (const Exception& e) {
            index.problems_.push_back(name + ": " + e.Message());
        }
        for (const MeshBlock& block : ListMeshBlocks(file))
            index.entries_.try_emplace(block.id, Location{name, block.name});
        std::error_code ec;
        const uintmax_t size = fs::file_size(path, ec);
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
