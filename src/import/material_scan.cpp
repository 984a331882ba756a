/*
 * Matches a library's entries by identifier against the session's materials and fills in those not
 * yet found. The path, file and in-memory forms all end in one scan, which differs only in whether
 * the session may keep the tree. ScannedLibraryOf later uses that record to find the tree a
 * material came from.
 */
#include "import/material_scan.h"

namespace corvane {
namespace {

// `kept` is `library` when the session may keep it, else null (a tree the
// caller owns, such as the open model file).
void ResolveMaterials(ImportSession::State& session, const TUTFFile& library, const std::shared_ptr<const TUTFFile>& kept,
                      const std::string& path)
{
    for (const model::MaterialEntry& entry : model::ReadMaterialLibrary(library)) {
        const int32_t d = session.VMesh.Materials.FindById(entry.id);
        if (d < 0 || session.VMesh.Materials.Items(d).Found)
            continue;
        TMaterial& m = session.VMesh.Materials.Items(d);
        model::ResolveMaterial(m, entry, path);
        // Without a tree to keep, any entry left under this identifier is dropped; otherwise
        // ScannedLibraryOf would return that older tree before it considers the open model file.
        if (kept)
            session.ScannedLibraries[m.Id] = kept;
        else
            session.ScannedLibraries.erase(m.Id);
        // The item list may be shorter than the material list, so the index is checked first.
        if (static_cast<size_t>(d) < session.MaterialItems.size())
            session.MaterialItems[d].text = m.Name;
    }
}

LibraryScanOutcome Scan(ImportSession::State& session, const TUTFFile& library, const std::shared_ptr<const TUTFFile>& kept,
                        const std::string& path)
{
    try {
        // Set before the entries are read, so the path stays recorded even when the scan then
        // fails.
        session.MaterialLibraryFileName = path;
        ResolveMaterials(session, library, kept, path);
    } catch (const Exception& e) {
        return {LibraryScanOutcome::Kind::Failed, e.KindName() + " - " + e.Message()};
    }
    return {};
}

} // namespace

LibraryScanOutcome ScanLibrary(ImportSession::State& session, const std::string& path)
{
    return ScanLibrary(session, model::ReadLibraryFile(path), path);
}

LibraryScanOutcome ScanLibrary(ImportSession::State& session, const model::LibraryFile& library, const std::string& path)
{
    switch (library.status) {
    case model::LibraryFile::Status::Read:
        break;
    case model::LibraryFile::Status::NotContainer:
        return {LibraryScanOutcome::Kind::NotContainer, library.problem};
    case model::LibraryFile::Status::Failed:
        return {LibraryScanOutcome::Kind::Failed, library.problem};
    }
    // The tree is passed twice, once to be read and once as the shared pointer that keeps it alive
    // in the session.
    return Scan(session, *library.tree, library.tree, path);
}

LibraryScanOutcome ScanLibrary(ImportSession::State& session, const TUTFFile& library, const std::string& path)
{
    return Scan(session, library, nullptr, path);
}

const TUTFFile* ScannedLibraryOf(const ImportSession& session, const TMaterial& material)
{
    if (!material.Found)
        return nullptr;
    const auto& scanned = session.ScannedLibraries();
    if (const auto kept = scanned.find(material.Id); kept != scanned.end())
        return kept->second.get();
    // A material without a kept tree belongs to the open model when its library path equals the
    // model's.
    if (material.LibraryFile == session.ModelFileName())
        return &session.File();
    return nullptr;
}

} // namespace corvane
