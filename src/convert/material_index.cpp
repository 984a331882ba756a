/*
 * Gathers the materials of a folder's library and model files into one table by id and fills in
 * unresolved materials from it. Build lists the files in rank order, scans them in parallel into
 * one slot each, then merges the slots in order, so the result does not depend on which thread
 * finishes first. Find and Resolve only read the merged table.
 */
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

// Turns the failures it catches into text in `problem`, so that one unreadable file does not stop
// the others; `keep` may be null.
LibraryScan IndexLibrary(const std::string& path, LibraryCache* keep)
{
    LibraryScan scan;
    if (std::string problem = model::UtfHeaderProblem(path); !problem.empty()) {
        scan.problem = path + ": " + problem;
        return scan;
    }
    std::error_code ec;
    scan.bytes = fs::file_size(path, ec);
    // On failure file_size returns the largest value of its type, which would swamp the byte
    // total.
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
    // Only this search reports to problems_; the second walks the same folder and would list the
    // same unsearchable folders again.
    index.libraries_ = model::FindFilesInRankOrder(folder, {".mat"}, &index.problems_);
    // Model files rank after every library: their own libraries are the
    // last place a material of another model is found.
    const std::vector<std::string> models = model::FindFilesInRankOrder(folder, {".cmp", ".3db"});
    std::vector<std::string> files = index.libraries_;
    files.insert(files.end(), models.begin(), models.end());
    // Sized before the scan starts, so each call writes its own element and the vector never
    // reallocates meanwhile.
    std::vector<LibraryScan> scans(files.size());
    model::ReadFilesInParallel(files, jobs, progress, [&](size_t i) {
        // Model files are not kept: each model reads its own file anyway.
        scans[i] = IndexLibrary(files[i], i < index.libraries_.size() ? keep : nullptr);
        return scans[i].bytes;
    });
    for (size_t i = 0; i < scans.size(); ++i) {
        LibraryScan& scan = scans[i];
        const bool library = i < index.libraries_.size();
        index.bytesRead_ += scan.bytes;
        if (library && !scan.problem.empty())
            index.problems_.push_back(std::move(scan.problem)); // a model file's are the block index's to tell
        else if (library)
            ++index.indexed_;
        else if (!scan.materials.empty())
            ++index.modelFiles_;
        // The first entry for an id stays: with two libraries and one model file, slot 2 only adds
        // ids that slots 0 and 1 lack.
        for (auto& [id, material] : scan.materials)
            index.entries_.try_emplace(id, std::move(material));
    }
    return index;
}

// The pointer goes into entries_ and must not outlive the index.
const IndexedMaterial* MaterialIndex::Find(uint32_t id) const
{
    const auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

int MaterialIndex::Resolve(TMaterials& materials) const
{
    int resolved = 0;
    for (TMaterial& m : materials) {
        // Materials found earlier keep what they have and are not counted.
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
