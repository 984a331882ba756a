// Small edits to the JSON of a glTF file as assimp wrote it: reaching the
// JSON chunk of a binary .glb, and adding "extras" to nodes, which assimp's
// writer leaves out.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane::exporter {

// The JSON chunk of a .glb, or nothing when `glb` is not one.
std::optional<std::string> GlbJson(const std::string& glb);

// The .glb with its JSON chunk replaced (padded with blanks to 4 bytes, the
// lengths updated). `glb` must be one (GlbJson gave its JSON).
std::string WithGlbJson(const std::string& glb, const std::string& json);

// Adds `"extras":VALUE` to the objects of the top-level "nodes" array:
// extras[i], when not empty, goes to node i. Returns the JSON unchanged
// when the array holds a different number of nodes.
std::string WithNodeExtras(const std::string& json, const std::vector<std::string>& extras);

} // namespace corvane::exporter
