#include "convert/model_conversion.h"

#include "convert/host_scene.h"
#include "convert/part_tree.h"
#include "convert/scene_materials.h"
#include "import/host_import.h"
#include "import/open_model.h"
#include "import/resolve_level.h"
#include "import/material_scan.h"
#include "util/errors.h"

#include <algorithm>
#include <filesystem>

namespace corvane::convert {
namespace fs = std::filesystem;
namespace {

std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

std::vector<int> ChosenLevels(const ImportSession& session, const LevelChoice& choice)
{
    const int count = static_cast<int>(session.Levels.size());
    std::string names;
    for (const ListItem& item : session.Levels)
        names += (names.empty() ? "" : ", ") + item.text;
    switch (choice.kind) {
    case LevelChoice::Kind::All: {
        std::vector<int> all(count);
        for (int i = 0; i < count; ++i)
            all[i] = i;
        return all;
    }
    case LevelChoice::Kind::Name:
        for (int i = 0; i < count; ++i)
            if (session.Levels[i].text == choice.name)
                return {i};
        throw Exception("no level of detail named '" + choice.name + "'; the file has: " + names);
    case LevelChoice::Kind::Index:
        if (choice.index < 0 || choice.index >= count)
            throw Exception("no level of detail " + std::to_string(choice.index) + "; the file has " +
                            std::to_string(count) + " (0 to " + std::to_string(count - 1) + "): " + names);
        return {choice.index};
    case LevelChoice::Kind::First:
        break;
    }
    return {0};
}

} // namespace

// ---- models ---------------------------------------------------------------

ModelConversion ConvertModel(const std::string& modelPath, const ModelSettings& settings,
                             const std::function<std::string(int, const std::string&)>& textureFolderFor,
                             TextureStore* store)
{
    ModelConversion out;
    std::error_code ec;
    out.bytesRead = fs::file_size(modelPath, ec);
    if (ec)
        out.bytesRead = 0;

    ImportSession session;
    const ModelOpenOutcome opened = LoadModelFile(session, modelPath);
    if (opened.kind == ModelOpenOutcome::Kind::NoFile)
        throw EFOpenError("no model file at " + modelPath);
    if (opened.kind == ModelOpenOutcome::Kind::Failed)
        throw Exception(OneLine(opened.message));
    out.levelCount = session.Levels.size();
    const std::vector<int> chosen = ChosenLevels(session, settings.level);

    PartTree parts;
    if (!settings.flat) {
        parts = ReadPartTree(session.UTFFile);
        out.notes.insert(out.notes.end(), parts.problems.begin(), parts.problems.end());
    }

    for (size_t c = 0; c < chosen.size(); ++c) {
        const int levelIndex = chosen[c];
        const std::string levelName = session.Levels[levelIndex].text;
        const std::string where = "level " + std::to_string(levelIndex) + " (" + levelName + ")";
        session.SelectedLevel = levelIndex;
        try {
            ResolveLevel(session);
        } catch (const Exception& e) {
            throw Exception(where + ": " + e.KindName() + " - " + OneLine(e.Message()));
        }
        if (!session.VMesh.HasGeometry())
            throw Exception(where + ": the mesh block holds no triangle list to convert");

        for (const std::string& library : settings.libraries) {
            const LibraryScanOutcome scan = ScanLibrary(session, library);
            if (scan.kind != LibraryScanOutcome::Kind::Scanned && c == 0)
                out.notes.push_back("material library " + library + ": " + OneLine(scan.problem));
        }
        if (settings.index)
            settings.index->Resolve(session.VMesh.Materials);

        ConvertedLevel level;
        level.levelName = levelName;
        level.levelIndex = levelIndex;
        level.materials = static_cast<size_t>(session.VMesh.Materials.Count());
        std::string missing;
        for (const TMaterial& m : session.VMesh.Materials) {
            if (m.Found)
                ++level.materialsFound;
            else
                missing += (missing.empty() ? "" : ", ") + m.Name;
        }
        if (!missing.empty())
            out.notes.push_back(where + ": " + std::to_string(level.materials - level.materialsFound) + " of " +
                                std::to_string(level.materials) + " materials not found in any library (" +
                                missing + ")");

        // With the part tree, the parts' transforms place the vertices, and
        // the scale applies to the whole tree.
        ImportOptions options;
        options.GroupOffsets = settings.flat;
        options.Scale = settings.scaled && settings.flat;
        options.ScaleX = settings.scale[0];
        options.ScaleY = settings.scale[1];
        options.ScaleZ = settings.scale[2];
        host::MemoryModelLibrary library;
        HostSceneInput input;
        try {
            input.groups = BuildHostModel(session, options, library, level.model->Handle()).Groups;
        } catch (const Exception& e) {
            throw Exception(where + ": " + e.KindName() + " - " + OneLine(e.Message()));
        }
        for (const std::string& note : session.Notes)
            out.notes.push_back(where + ": " + note);

        input.model = level.model.get();
        level.groups = input.groups.size();
        input.parts = settings.flat ? nullptr : &parts;
        input.name = fs::path(modelPath).stem().string();
        if (settings.scaled && !settings.flat)
            input.rootTransform = Transform::Scale(ReadSpinValue(settings.scale[0]) * 0.01f,
                                                   ReadSpinValue(settings.scale[1]) * 0.01f,
                                                   ReadSpinValue(settings.scale[2]) * 0.01f);
        const std::string folder = textureFolderFor(levelIndex, levelName);
        input.textures.resize(level.model->materials.size());
        level.scene = SceneFromHost(input, out.notes);
        MaterialDressing dressing;
        dressing.store = settings.textures != TextureChoice::None ? store : nullptr;
        dressing.folder = folder;
        dressing.embed = settings.embedTextures;
        DressMaterials(level.scene, session.VMesh.Materials, dressing, out.notes);
        if (level.scene.meshes.empty())
            throw Exception(where + ": no triangles to convert");
        out.levels.push_back(std::move(level));
    }
    return out;
}

} // namespace corvane::convert
