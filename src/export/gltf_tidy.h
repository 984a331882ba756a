// Corrections to the glTF that assimp writes: its writer declares
// extensions in "extensionsUsed" that nothing in the file uses (a material
// volume extension, an n-gon encoding), which viewers then look for. Only
// extensions that some object of the file names stay declared.
#pragma once

#include <string>

namespace corvane::exporter {

// `json`: a glTF file's JSON (a .gltf, or the JSON chunk of a .glb, see
// gltf_json.h). Returns it with the declarations corrected.
// `indented`: laid out for reading (a .gltf); otherwise compact (a .glb).
std::string TidyGltfJson(const std::string& json, bool indented);

} // namespace corvane::exporter
