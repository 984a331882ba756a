#include "import/material_scan.h"


namespace corvane {
namespace {

void ResolveMaterials(ImportSession& session, const TUTFFile& library, const std::string& path)
{
    for (const model::MaterialEntry& entry : model::ReadMaterialLibrary(library)) {
        const int32_t d = session.VMesh.Materials.FindById(entry.id);
        if (d < 0 || session.VMesh.Materials.Items(d).Found)
            continue;
        TMaterial& m = session.VMesh.Materials.Items(d);
        model::ResolveMaterial(m, entry, path);
        if (static_cast<size_t>(d) < session.MaterialItems.size())
            session.MaterialItems[d].text = m.Name;
    }
}

} // namespace

LibraryScanOutcome ScanLibrary(ImportSession& session, const std::string& path)
{
    return ScanLibrary(session, model::ReadLibraryFile(path), path);
}

LibraryScanOutcome ScanLibrary(ImportSession& session, const model::LibraryFile& library, const std::string& path)
{
    switch (library.status) {
    case model::LibraryFile::Status::Read:
        break;
    case model::LibraryFile::Status::NotContainer:
        return {LibraryScanOutcome::Kind::NotContainer, library.problem};
    case model::LibraryFile::Status::Failed:
        return {LibraryScanOutcome::Kind::Failed, library.problem};
    }
    return ScanLibrary(session, *library.tree, path);
}

LibraryScanOutcome ScanLibrary(ImportSession& session, const TUTFFile& library, const std::string& path)
{
    try {
        session.MaterialLibraryFileName = path;
        ResolveMaterials(session, library, path);
    } catch (const Exception& e) {
        return {LibraryScanOutcome::Kind::Failed, e.KindName() + " - " + e.Message()};
    }
    return {};
}

} // namespace corvane
