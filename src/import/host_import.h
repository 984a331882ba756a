// What OK does: builds the resolved level of detail in the host's model,
// through the host model library's operations.
#pragma once

#include "host/model_library.h"
#include "import/session.h"
#include "import/texture_extraction.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The options of the dialog that OK reads.
struct ImportOptions {
    bool Scale = false;         // "Scale"
    std::string ScaleX = "100"; // the three spin fields' texts, in percent
    std::string ScaleY = "100";
    std::string ScaleZ = "100";
    bool Extract = false;         // "Extract Textures"
    ExtractionOptions Extraction; // folder, format, "Extract DDS too"
    bool GroupOffsets = true;     // add each group's offset to its vertices
};

// A spin field's value: its text as a decimal integer (blanks before it and
// a sign allowed), or 1, the field's minimum, when the text is no integer.
int32_t ReadSpinValue(std::string_view text);

// The services that texture extraction needs; unused when Extract is off.
struct ImportServices {
    FileServices* Files = nullptr;
    ImageServices* Images = nullptr;
};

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

// Builds the session's mesh data model in the host model `model`:
//  1. 30 frames, current frame 1;
//  2. one host material per material, in list order: its name, the fixed
//     colours, and its texture (the texture name, or the extracted file);
//  3. for every group (resolving the level made the list final), one host mesh "Group<j+1>" per mesh j of its run, with
//     the mesh's vertices (group offset added, then scaled), one normal per
//     vertex, and its triangles, smoothing group 1.
// A mesh of a group that came from a mesh reference finds its vertices at
// the reference's StartVertex plus its own StartVertex. A triangle that
// points outside its mesh's vertices is left out. A group whose mesh run, or
// one of whose meshes' vertex or triangle ranges, lies outside its list
// raises EListError before any host call for that group. Errors end the
// import where they happen; what was built stays.
ImportReport BuildHostModel(const ImportSession& session, const ImportOptions& options, host::ModelLibrary& library,
                            host::Model* model, const ImportServices& services = {});

} // namespace corvane
