// The importer's state for one dialog: the open model file, the chosen
// level of detail parsed into the mesh data model, and what the dialog's
// lists show. Everything the dialog decides is computed from this state by
// portable code; the Windows dialog only shows it.
#pragma once

#include "utf/utf_file.h"
#include "vmesh/vmesh.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

// One item of a list: its text and the value it carries.
struct ListItem {
    std::string text;
    int32_t value = 0;
};

struct ImportSession {
    TUTFFile UTFFile;                    // the open model file
    TVMesh VMesh;                        // the resolved level of detail
    std::string ModelFileName;           // path of the open model file
    std::vector<ListItem> Levels;        // the level list: folder name, VMeshData node index; sorted
    int32_t SelectedLevel = -1;          // index into Levels, -1 when none is selected
    std::vector<ListItem> MaterialItems; // the materials list: name, position in VMesh.Materials
    std::string MaterialLibraryFileName; // path of the material library a scan loaded last
    // The library tree each material was resolved from, by material
    // identifier, as the scan read it (shared with whoever else holds it):
    // extraction takes the textures from the tree the scan saw. The
    // materials the open model file defines have none; they use UTFFile.
    std::map<uint32_t, std::shared_ptr<const TUTFFile>> ScannedLibraries;
    std::vector<std::string> Notes;      // what resolving the level passed over or replaced, and why
};

// The place in the session's level list of the level named `name` (compared
// exactly, as the list shows it), or -1 when the list has no such level.
inline int32_t FindListedLevel(const ImportSession& session, const std::string& name)
{
    for (size_t i = 0; i < session.Levels.size(); ++i)
        if (session.Levels[i].text == name)
            return static_cast<int32_t>(i);
    return -1;
}

} // namespace corvane
