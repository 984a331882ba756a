// Opening a model file: its tree loaded into the session and its levels of
// detail listed, the only one resolved at once.
#pragma once

#include "import/session.h"

#include <string>

namespace corvane {

inline constexpr const char* kNotAModelMessage = "File does not appear to be a Freelancer CMP model in UTF format.";
inline constexpr const char* kNoMeshDataMessage =
    "Freelancer UTF file contains no VMeshData nodes - no models present in file";

struct ModelOpenOutcome {
    enum class Kind {
        NoFile, // nothing (or a folder) at the path: nothing changed, nothing to show
        Opened,
        Failed, // `message` is the text of the message box to show
    };
    Kind kind = Kind::Opened;
    std::string message;
    bool noMeshData = false; // failed as a container without VMeshData nodes (kNoMeshDataMessage)
};

// Loads the model file at `path` into the session's tree and lists one
// level per VMeshData node (named after its folder, carrying its index, in
// the order of a case-insensitive sorted list), none selected; with exactly
// one, selects and resolves it. The mesh data model keeps the previous
// level until a level of the new file is resolved.
//
// Every error is caught and turned into the message-box text. What stays:
// a file that cannot be opened or is not a container changes nothing; one
// that cannot be read in full empties the tree and keeps the rest; a
// container without VMeshData nodes is the open file with an empty list;
// an error while resolving the only level leaves it selected and the mesh
// data model as far as resolving got.
ModelOpenOutcome LoadModelFile(ImportSession::State& session, const std::string& path);

} // namespace corvane
