// Resolving the materials of the loaded level of detail from a material
// library: a container whose "material library" folder holds one node per
// material, naming its texture in "Dt_name", and whose "texture library"
// folder holds the textures.
#pragma once

#include "import/session.h"
#include "model/material_library.h"

#include <string>

namespace corvane {

struct LibraryScanOutcome {
    enum class Kind {
        Scanned,      // the file was read; every material it defines is resolved
        NotContainer, // not a UTF container: nothing changed
        Failed,       // an error stopped the scan; what it had changed stays
    };
    Kind kind = Kind::Scanned;
    std::string problem; // why, for NotContainer and Failed
};

// Scans the library at `path`. Each material node whose name hashes to the
// identifier of a material not yet found resolves it: its name, the library
// path as given, its node index, and the texture's name as the texture
// node spells it, when the library holds that texture; the session keeps
// the library's tree for it. The first library that defines a material
// wins. Renames the material's list item, and
// records the path as the library loaded last. Never throws for a problem
// of the file: the outcome tells what happened.
LibraryScanOutcome ScanLibrary(ImportSession::State& session, const std::string& path);

// The same for the library at `path` read already (model::ReadLibraryFile),
// so that one read serves several scans.
LibraryScanOutcome ScanLibrary(ImportSession::State& session, const model::LibraryFile& library, const std::string& path);

// The same for a container in memory, such as the open model file.
LibraryScanOutcome ScanLibrary(ImportSession::State& session, const TUTFFile& library, const std::string& path);

// The tree `material` was resolved from, as its scan read it: the scanned
// library's (ImportSession::ScannedLibraries), or the open model file for
// a material it defines. Null when the session holds no such tree (a
// material resolved by other means, or not found).
const TUTFFile* ScannedLibraryOf(const ImportSession& session, const TMaterial& material);

} // namespace corvane
