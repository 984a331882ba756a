#include "convert/material_index.h"

#include "model/game_folder.h"
#include "utf/utf_file.h"
#include "util/errors.h"

#include <filesystem>

namespace corvane::convert {
namespace fs = std::filesystem;
namespace {

struct LibraryScan {
    std::vector<std::pair<uint32_t, IndexedMaterial>> materials; // in node order
    uint64_t bytes = 0;
    std::string problem;
};

LibraryScan IndexLibrary(const std::string& path, LibraryCache* keep)
{
    LibraryScan scan;
    if (std::string problem = model::UtfHeaderProblem(path); !problem.empty()) {
        scan.problem = path + ": " + problem;
        return scan;
    }
    std::error_code ec;
    scan.bytes = fs::file_size(path, ec);
    if (ec)
        scan.bytes = 0;
    try {
        const model::LibraryFile library = model::ReadLibraryFile(path);
        if (library.status == model::LibraryFile::Status::NotContainer) {
            scan.problem = path + ": not a UTF container: " + library.problem;
            return scan;
        }
        if (library.status == model::LibraryFile::Status::Failed) {
            scan.problem = path + ": " + library.problem;
            return scan;
        }
        if (keep)
            keep->Offer(path, library);
        for (model::MaterialEntry& entry : model::ReadMaterialLibrary(*library.tree))
            scan.materials.emplace_back(entry.id, IndexedMaterial{std::move(entry), path});
    } catch (const Exception& e) {
        scan.problem = path + ": " + e.KindName() + " - " + e.Message();
    } catch (const std::bad_alloc&) {
        scan.problem = path + ": out of memory";
    }
    return scan;
}

} // namespace

MaterialIndex MaterialIndex::Build(const std::string& folder, unsigned jobs,
                                   const std::function<void(const model::FolderIndexProgress&)>& progress,
                                   LibraryCache* keep)
{
    MaterialIndex index;
    index.libraries_ = model::FindFilesInRankOrder(folder, {".mat"}, &index.problems_);
    std::vector<LibraryScan> scans(index.libraries_.size());
    model::ReadFilesInParallel(index.libraries_, jobs, progress, [&](size_t i) {
        scans[i] = IndexLibrary(index.libraries_[i], keep);
        return scans[i].bytes;
    });
    for (LibraryScan& scan : scans) {
        index.bytesRead_ += scan.bytes;
        if (!scan.problem.empty())
            index.problems_.push_back(std::move(scan.problem));
        else
            ++index.indexed_;
        for (auto& [id, material] : scan.materials)
            index.entries_.try_emplace(id, std::move(material));
    }
    return index;
}

const IndexedMaterial* MaterialIndex::Find(uint32_t id) const
{
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

int MaterialIndex::Resolve(TMaterials& materials) const
{
    int resolved = 0;
    for (TMaterial& m : materials) {
        if (m.Found)
            continue;
        const IndexedMaterial* entry = Find(m.Id);
        if (!entry)
            continue;
        model::ResolveMaterial(m, *entry, entry->library);
        ++resolved;
    }
    return resolved;
}

} // namespace corvane::convert
