// The importer's session for one dialog: the open model file, the chosen
// level of detail parsed into the mesh data model, and what the dialog's
// lists show. Everything the dialog decides is computed from it by portable
// code; the Windows dialog only shows it.
//
// Front ends (the dialog, `corvane info` and `import`, the converter)
// change it only through its operations (open, select a level, scan a
// library) and read it through its views.
#pragma once

#include "utf/utf_file.h"
#include "vmesh/vmesh.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

struct ModelOpenOutcome;   // import/open_model.h
struct LibraryScanOutcome; // import/material_scan.h
namespace model {
struct LibraryFile; // model/material_library.h
}

// One item of a list: its text and the value it carries.
struct ListItem {
    std::string text;
    int32_t value = 0;
};

class ImportSession {
public:
    // What a session holds. The import layer's steps (open_model.h,
    // resolve_level.h, material_scan.h) work on it; a session can also start
    // from one set up elsewhere (a test's fixture, a block resolved by other
    // means that is to be scanned and imported).
    struct State {
        TUTFFile UTFFile;                    // the open model file
        TVMesh VMesh;                        // the resolved level of detail
        std::string ModelFileName;           // path of the open model file
        std::vector<ListItem> Levels;        // the level list: folder name, VMeshData node index; sorted
        int32_t SelectedLevel = -1;          // index into Levels, -1 when none is selected
        std::vector<ListItem> MaterialItems; // the materials list: name, position in VMesh.Materials
        std::string MaterialLibraryFileName; // path of the material library a scan loaded last
        // The library tree each material was resolved from, by material
        // identifier, as the scan read it (shared with whoever else holds
        // it): extraction takes the textures from the tree the scan saw. The
        // materials the open model file defines have none; they use UTFFile.
        std::map<uint32_t, std::shared_ptr<const TUTFFile>> ScannedLibraries;
        std::vector<std::string> Notes; // what resolving the level passed over or replaced, and why
    };

    ImportSession() = default;
    // A session whose state `setUp` makes (it is neither copied nor moved:
    // it holds the open file's tree).
    explicit ImportSession(const std::function<void(State&)>& setUp) { setUp(state_); }

    // Opens the model file at `path` (LoadModelFile).
    ModelOpenOutcome Open(const std::string& path);
    // Selects the level at `index` of the list (-1 for none) and resolves it
    // (ResolveLevel); throws as that does.
    void SelectLevel(int32_t index);
    // Scans a material library (ScanLibrary): the file at `path`, one read
    // already, or a container in memory such as the open model file.
    LibraryScanOutcome Scan(const std::string& path);
    LibraryScanOutcome Scan(const model::LibraryFile& library, const std::string& path);
    LibraryScanOutcome Scan(const TUTFFile& library, const std::string& path);
    // Gives a block with meshes but no group its "Root" group (AddRootGroupIfNone).
    void AddRootGroupIfNone();
    // The resolved block, moved out of a session that is done with it.
    TVMesh TakeBlock() { return std::move(state_.VMesh); }

    const TUTFFile& File() const { return state_.UTFFile; }
    const TVMesh& Block() const { return state_.VMesh; }
    const std::string& ModelFileName() const { return state_.ModelFileName; }
    const std::vector<ListItem>& Levels() const { return state_.Levels; }
    int32_t SelectedLevel() const { return state_.SelectedLevel; }
    const std::vector<ListItem>& MaterialItems() const { return state_.MaterialItems; }
    const std::string& MaterialLibraryFileName() const { return state_.MaterialLibraryFileName; }
    const std::map<uint32_t, std::shared_ptr<const TUTFFile>>& ScannedLibraries() const
    {
        return state_.ScannedLibraries;
    }
    const std::vector<std::string>& Notes() const { return state_.Notes; }

private:
    State state_;
};

// The place in the session's level list of the level named `name` (compared
// exactly, as the list shows it), or -1 when the list has no such level.
inline int32_t FindListedLevel(const ImportSession& session, const std::string& name)
{
    for (size_t i = 0; i < session.Levels().size(); ++i)
        if (session.Levels()[i].text == name)
            return static_cast<int32_t>(i);
    return -1;
}

} // namespace corvane
