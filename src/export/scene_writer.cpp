/*
 * Picks the writer for each export format: glTF and glb go to the glTF writer, OBJ and Collada to
 * assimp, and either hands back paths with their bytes. WriteScene stages those pairs and
 * publishes them as one group, so it stages nothing until the whole scene has been converted.
 */
#include "export/scene_writer.h"

#include "export/assimp_writer.h"
#include "export/gltf_writer.h"
#include "export/staged_output.h"
#include "utf/names.h"

namespace corvane::exporter {

std::string_view FormatExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Glb:
        return ".glb";
    case ExportFormat::Gltf:
        return ".gltf";
    case ExportFormat::Obj:
        return ".obj";
    case ExportFormat::Dae:
        return ".dae";
    }
    return "";
}

bool FormatAllowsImageType(ExportFormat format, std::string_view imageExtension)
{
    // `imageExtension` comes with its dot; OBJ and Collada take whatever type is given.
    if (format != ExportFormat::Glb && format != ExportFormat::Gltf)
        return true;
    return SameName(imageExtension, ".png") || SameName(imageExtension, ".jpg") || SameName(imageExtension, ".jpeg");
}

std::vector<std::pair<std::string, std::string>> ExportToMemory(const scene::Scene& scene, ExportFormat format,
                                                                const std::string& path,
                                                                const std::atomic<bool>* stop)
{
    switch (format) {
    case ExportFormat::Glb:
    case ExportFormat::Gltf:
        return GltfToMemory(scene, format == ExportFormat::Glb, path, stop);
    // `stop` is not passed to assimp, so in WriteScene it takes effect for these two formats only
    // at Publish.
    case ExportFormat::Obj:
        return AssimpToMemory(scene, AssimpFormat::Obj, path);
    case ExportFormat::Dae:
        return AssimpToMemory(scene, AssimpFormat::Dae, path);
    }
    return {};
}

std::vector<std::string> WriteScene(const scene::Scene& scene, ExportFormat format, const std::string& path,
                                    bool overwrite, const std::atomic<bool>* stop)
{
    StagedOutput output(overwrite);
    // Keeps the order of the list, which puts the main file last.
    for (const auto& [file, bytes] : ExportToMemory(scene, format, path, stop))
        output.Add(file, bytes);
    output.Publish(stop);
    return output.FinalPaths();
}

} // namespace corvane::exporter
