#include "convert/model_conversion.h"

#include "convert/devil_lock.h"
#include "convert/host_scene.h"
#include "convert/part_tree.h"
#include "image/native_services.h"
#include "import/host_import.h"
#include "import/open_model.h"
#include "import/resolve_level.h"
#include "import/material_scan.h"
#include "import/texture_extraction.h"
#include "util/errors.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace corvane::convert {
namespace fs = std::filesystem;
namespace {

std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

TextureFormat ExtractionFormat(TextureChoice choice)
{
    switch (choice) {
    case TextureChoice::Png: return TextureFormat::Png;
    case TextureChoice::Jpg: return TextureFormat::Jpeg;
    case TextureChoice::Bmp: return TextureFormat::Bmp;
    default: return TextureFormat::Targa;
    }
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

std::optional<TextureChoice> ParseTextureChoice(std::string_view name)
{
    if (name == "png") return TextureChoice::Png;
    if (name == "jpg") return TextureChoice::Jpg;
    if (name == "tga") return TextureChoice::Tga;
    if (name == "bmp") return TextureChoice::Bmp;
    if (name == "none") return TextureChoice::None;
    return std::nullopt;
}

std::string_view TextureExtension(TextureChoice choice)
{
    return choice == TextureChoice::None ? std::string_view() : std::string_view(TargetExtension(ExtractionFormat(choice)));
}

// ---- textures -------------------------------------------------------------

struct TextureStore::Impl {
    TextureChoice choice;
    bool overwrite;
    std::string workFolder;
    std::mutex lock;
    std::map<std::string, std::string> done; // library, texture, folder -> file or ""
    std::set<std::string> placed;            // files this run put in place
    std::unique_ptr<NativeFileServices> files;
    NativeImageServices images;
    std::unique_ptr<TextureExtractor> extractor;
};

TextureStore::TextureStore(TextureChoice choice, bool overwrite, std::string workFolder)
    : impl_(std::make_unique<Impl>())
{
    impl_->choice = choice;
    impl_->overwrite = overwrite;
    impl_->workFolder = std::move(workFolder);
}

TextureStore::~TextureStore()
{
    std::error_code ec;
    if (impl_->extractor)
        fs::remove_all(impl_->workFolder, ec);
}

std::vector<std::string> TextureStore::Written() const
{
    std::lock_guard lock(impl_->lock);
    return {impl_->placed.begin(), impl_->placed.end()};
}

std::string TextureStore::Provide(const std::string& library, const std::string& texture, const std::string& folder,
                                  std::vector<std::string>& notes)
{
    Impl& s = *impl_;
    std::lock_guard lock(s.lock);
    const std::string key = library + '\0' + texture + '\0' + folder;
    if (const auto it = s.done.find(key); it != s.done.end())
        return it->second;
    std::string& result = s.done[key];

    if (!s.extractor) {
        std::error_code ec;
        fs::create_directories(s.workFolder, ec);
        if (ec)
            throw EFCreateError("Cannot create the folder " + s.workFolder + ": " + ec.message());
        ExtractionOptions options;
        options.TextureFolder = s.workFolder;
        options.Format = ExtractionFormat(s.choice);
        s.files = std::make_unique<NativeFileServices>(s.workFolder);
        s.extractor = std::make_unique<TextureExtractor>(options, *s.files, s.images);
    }
    TMaterial material;
    material.LibraryFile = library;
    material.TextureName = texture;
    std::string extracted;
    const size_t problemsBefore = s.extractor->Problems().size();
    try {
        std::lock_guard devil(DevilLock());
        extracted = s.extractor->Extract(material);
    } catch (const Exception& e) {
        notes.push_back("texture " + texture + ": " + e.KindName() + " - " + OneLine(e.Message()));
        return result;
    }
    for (size_t i = problemsBefore; i < s.extractor->Problems().size(); ++i)
        notes.push_back("texture " + s.extractor->Problems()[i]);
    if (extracted == texture) {
        notes.push_back("texture " + texture + ": " + library + " holds no image for it");
        return result;
    }
    std::error_code ec;
    if (!fs::exists(extracted, ec))
        return result; // the conversion failed, noted above

    const std::string final = (fs::path(folder) / fs::path(extracted).filename()).string();
    fs::create_directories(folder, ec);
    if (s.placed.count(final)) {
        notes.push_back("texture " + texture + " of " + library + " has the file name of another texture in " +
                        folder + "; the first one is kept");
        fs::remove(extracted, ec);
    } else if (!s.overwrite && fs::exists(fs::symlink_status(final, ec))) {
        notes.push_back("kept the existing " + final + " (use --overwrite to replace it)");
        fs::remove(extracted, ec);
    } else {
        fs::rename(extracted, final, ec);
        if (ec) {
            notes.push_back("texture " + texture + ": cannot move it to " + final + ": " + ec.message());
            fs::remove(extracted, ec);
            return result;
        }
        s.placed.insert(final);
    }
    result = final;
    return result;
}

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
        if (!settings.flat)
            for (TMeshGroup& g : session.VMesh.Groups)
                g.OffsetX = g.OffsetY = g.OffsetZ = 0.0f;
        ImportOptions options;
        options.Scale = settings.scaled && settings.flat;
        options.ScaleX = settings.scale[0];
        options.ScaleY = settings.scale[1];
        options.ScaleZ = settings.scale[2];
        host::MemoryModelLibrary library;
        try {
            BuildHostModel(session, options, library, level.model->Handle());
        } catch (const Exception& e) {
            throw Exception(where + ": " + e.KindName() + " - " + OneLine(e.Message()));
        }

        HostSceneInput input;
        input.model = level.model.get();
        for (const TMeshGroup& g : session.VMesh.Groups)
            input.groups.push_back({g.Name, g.MeshCount});
        level.groups = input.groups.size();
        input.parts = settings.flat ? nullptr : &parts;
        input.name = fs::path(modelPath).stem().string();
        if (settings.scaled && !settings.flat)
            input.rootTransform = Transform::Scale(ReadSpinValue(settings.scale[0]) * 0.01f,
                                                   ReadSpinValue(settings.scale[1]) * 0.01f,
                                                   ReadSpinValue(settings.scale[2]) * 0.01f);
        const std::string folder = textureFolderFor(levelIndex, levelName);
        input.textures.resize(level.model->materials.size());
        if (store && settings.textures != TextureChoice::None)
            for (int i = 0; i < session.VMesh.Materials.Count(); ++i) {
                const TMaterial& m = session.VMesh.Materials.Items(i);
                if (!m.Found || m.TextureName.empty() || static_cast<size_t>(i) >= input.textures.size())
                    continue;
                const std::string file = store->Provide(m.LibraryFile, m.TextureName, folder, out.notes);
                if (!file.empty())
                    input.textures[i] = fs::path(file).filename().string();
            }
        level.scene = SceneFromHost(input, out.notes);
        if (level.scene.meshes.empty())
            throw Exception(where + ": no triangles to convert");
        out.levels.push_back(std::move(level));
    }
    return out;
}

} // namespace corvane::convert
