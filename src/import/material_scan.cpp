#include "import/material_scan.h"

#include "utf/child_chain.h"
#include "util/crc.h"
#include "utf/utf_file.h"

namespace corvane {
namespace {

void ResolveMaterials(ImportSession& session, const TUTFFile& library, const std::string& path)
{
    const int32_t materials = library.FindNode("\\material library");
    if (materials < 0)
        return;
    for (const int32_t c : ChildChain(library, materials)) {
        const TUTFTreeNode node = library.NodeAt(c);
        const int32_t d = session.VMesh.Materials.FindById(generate_crc(node.Name()));
        if (d < 0 || session.VMesh.Materials.Items(d).Found)
            continue;
        TMaterial& m = session.VMesh.Materials.Items(d);
        m.Name = std::string(node.Name());
        m.LibraryFile = path;
        m.NodeIndex = c;
        m.Found = true;
        const int32_t t = node.FindChild("Dt_name");
        if (t >= 0) {
            const int32_t x = library.FindNode("\\texture library\\" + std::string(library.NodeAt(t).Text()));
            // A texture name that is empty (or only backslashes) leads the
            // path no further than the texture library folder: no texture.
            if (x >= 0 && x != library.FindNode("\\texture library"))
                m.TextureName = std::string(library.NodeAt(x).Name());
        }
        if (static_cast<size_t>(d) < session.MaterialItems.size())
            session.MaterialItems[d].text = m.Name;
    }
}

} // namespace

LibraryScanOutcome ScanLibrary(ImportSession& session, const std::string& path)
{
    try {
        TUTFFile library;
        if (!library.LoadFromFile(path))
            return {LibraryScanOutcome::Kind::NotContainer, library.LastProblem()};
        session.MaterialLibraryFileName = path;
        ResolveMaterials(session, library, path);
    } catch (const Exception& e) {
        return {LibraryScanOutcome::Kind::Failed, e.KindName() + " - " + e.Message()};
    }
    return {};
}

} // namespace corvane
