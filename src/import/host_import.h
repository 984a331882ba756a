// What OK does: the resolved level of detail computed once
// (import/imported_level.h) and written into the host's model through the
// host model library's operations.
#pragma once

#include "host/model_library.h"
#include "import/imported_level.h"
#include "import/session.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

// The host meshes one group made: `meshCount` meshes from host mesh index
// `firstMesh` on.
struct GroupMeshes {
    std::string name;
    int32_t firstMesh = 0;
    int32_t meshCount = 0;
};

struct ImportReport {
    std::vector<std::string> TextureProblems; // see TextureExtractor::Problems
    std::vector<GroupMeshes> Groups;          // one per group, in build order
};

// Writes `level` into the host model `model`:
//  1. 30 frames, current frame 1;
//  2. one host material per material: its name, the fixed colours, and its
//     texture when it has one;
//  3. for every group, one host mesh per mesh, named as the level names it,
//     with its vertices, one normal per vertex, and its kept triangles,
//     smoothing group 1.
// When the level failed, what it holds is written and then its error is
// thrown, so that what was built stays.
ImportReport WriteToHost(const ImportedLevel& level, host::ModelLibrary& library, host::Model* model);

// The whole of OK: ImportLevel, then WriteToHost.
ImportReport BuildHostModel(const ImportSession& session, const ImportOptions& options, host::ModelLibrary& library,
                            host::Model* model, const ImportServices& services = {});

} // namespace corvane
