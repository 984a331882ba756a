// Writes a scene to OBJ (with its material file) or Collada through
// assimp, collecting the files in memory (scene_writer.h stages and
// publishes them).
#pragma once

#include "scene/scene.h"

#include <string>
#include <utility>
#include <vector>

namespace corvane::exporter {

enum class AssimpFormat { Obj, Dae };

// The files assimp writes for `scene` when asked for `path`, in memory:
// each full path with its bytes, the main file last. Throws
// EFCreateError with assimp's message when it cannot export.
std::vector<std::pair<std::string, std::string>> AssimpToMemory(const scene::Scene& scene, AssimpFormat format,
                                                                const std::string& path);

// What the names of `scene` become in a file of `format` where they had to
// change (OBJ and Collada cannot hold every name), one note each.
std::vector<std::string> NameNotes(const scene::Scene& scene, AssimpFormat format);

} // namespace corvane::exporter
