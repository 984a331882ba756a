// Writing a scene to a 3D file in the format asked for: glTF and glb
// through the glTF writer, OBJ and Collada through assimp. Every file of
// the output is first made in memory, then staged and published together
// (see staged_output.h), so a model's files appear complete or not at all.
#pragma once

#include "scene/scene.h"

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::exporter {

enum class ExportFormat { Glb, Gltf, Obj, Dae };

std::string_view FormatExtension(ExportFormat format);                            // ".glb", ...
bool FormatAllowsImageType(ExportFormat format, std::string_view imageExtension); // glTF: PNG and JPEG only

// The files written for `scene` when asked for `path`, in memory: each
// full path with its bytes, the main file last. Throws EFCreateError when
// the scene cannot be written, Interrupted when `stop` is set.
std::vector<std::pair<std::string, std::string>> ExportToMemory(const scene::Scene& scene, ExportFormat format,
                                                                const std::string& path,
                                                                const std::atomic<bool>* stop = nullptr);

// Exports and publishes; returns the final paths written, main file last.
std::vector<std::string> WriteScene(const scene::Scene& scene, ExportFormat format, const std::string& path,
                                    bool overwrite, const std::atomic<bool>* stop = nullptr);

} // namespace corvane::exporter
