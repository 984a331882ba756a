#include "convert/model_conversion.h"

#include "convert/build_conventions.h"
#include "convert/game_level.h"
#include "convert/level_scene.h"
#include "convert/model_inputs.h"
#include "scene/repair.h"
#include "model/hardpoints.h"
#include "convert/part_tree.h"
#include "convert/model_motion.h"
#include "convert/scene_materials.h"
#include "import/imported_level.h"
#include "import/open_model.h"
#include "import/material_scan.h"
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

// The block the plug-in's list shows at the chosen place or name.
int ChosenBlock(const ImportSession& session, const LevelChoice& choice)
{
    const int count = static_cast<int>(session.Levels().size());
    std::string names;
    for (const ListItem& item : session.Levels())
        names += (names.empty() ? "" : ", ") + item.text;
    if (choice.kind == LevelChoice::Kind::BlockName) {
        if (const int32_t found = FindListedLevel(session, choice.name); found >= 0)
            return found;
        throw Exception("no mesh block named '" + choice.name + "'; the file has: " + names);
    }
    if (choice.index < 0 || choice.index >= count)
        throw Exception("no mesh block " + std::to_string(choice.index) + "; the file has " + std::to_string(count) +
                        " (0 to " + std::to_string(count - 1) + "): " + names);
    return choice.index;
}

// Refuses part chains deeper than kMaxPartDepth before anything is built.
void CheckPartDepth(const model::Compound& parts)
{
    std::vector<int> depth(parts.parts.size(), -1);
    for (size_t p = 0; p < parts.parts.size(); ++p) {
        // Walk up to a part of known depth, then fill in on the way back.
        std::vector<int> chain;
        int at = static_cast<int>(p);
        while (at >= 0 && depth[at] < 0 && chain.size() <= parts.parts.size()) {
            chain.push_back(at);
            at = parts.parts[at].parent;
        }
        int d = at >= 0 ? depth[at] : 0;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            depth[*it] = ++d;
        if (d > kMaxPartDepth)
            throw Exception("the part " + parts.parts[p].objectName + " hangs " + std::to_string(d) +
                            " parts deep; at most " + std::to_string(kMaxPartDepth) + " are converted");
    }
}

// A part whose construct holds a non-finite number sits at its parent's
// origin, unrotated.
void RepairPartPlacements(model::Compound& parts, std::vector<std::string>& notes)
{
    for (size_t p = 0; p < parts.parts.size(); ++p)
        if (!PartLocal(parts, static_cast<int>(p)).IsFinite()) {
            const model::Part& part = parts.parts[p];
            notes.push_back("part " + part.objectName +
                            ": its construct record holds a non-finite number; placed at its parent's origin");
            model::ConstructRecord& record = parts.constructs[static_cast<size_t>(part.placement)];
            record.position = {0, 0, 0};
            record.rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        }
}

} // namespace

// ---- models ---------------------------------------------------------------

namespace {

// What one conversion works from, shared by its levels.
struct ConversionContext {
    const TUTFFile& file;
    const std::string& modelPath;
    ModelInputs& inputs; // the model file and its libraries, each read once
    const ModelSettings& settings;
    const model::Compound& parts;
    textures::TextureStore* store;
    ModelConversion& out;
    // Read once for every level: each part's hardpoints (in part order),
    // and the file root's when it has no parts. Empty when left out.
    std::vector<model::Hardpoints> partHardpoints;
    model::Hardpoints rootHardpoints;
    ModelMotion motion; // scripts, hitboxes, wireframes
};

// Reads the hardpoints the scene shows; the plug-in's placement has no part
// nodes to hang them on.
void ReadSceneHardpoints(ConversionContext& c)
{
    if (!c.settings.hardpoints || c.settings.placement == Placement::Plugin)
        return;
    auto read = [&](std::string_view rootFolder) {
        model::Hardpoints h = model::ReadHardpoints(c.file, rootFolder);
        for (const std::string& p : h.problems)
            c.out.notes.push_back("hardpoint " + p);
        return h;
    };
    for (const model::Part& part : c.parts.parts)
        c.partHardpoints.push_back(read(part.fileName.value_or(std::string())));
    if (c.parts.parts.empty())
        c.rootHardpoints = read("");
}

// The ids of the materials that the meshes of the block's groups use (of
// every mesh when there are no groups).
std::set<uint32_t> UsedMaterials(const TVMesh& mesh)
{
    std::set<uint32_t> used;
    auto addRun = [&](int64_t first, int64_t count) {
        for (int64_t j = std::max<int64_t>(first, 0); j < first + count && j < mesh.Meshes.Count(); ++j)
            used.insert(mesh.Meshes.Items(static_cast<int32_t>(j)).MaterialId);
    };
    if (mesh.Groups.Empty())
        addRun(0, mesh.Meshes.Count());
    for (const TMeshGroup& g : mesh.Groups)
        addRun(g.StartMesh, g.MeshCount);
    return used;
}

// The materials a level uses, each counted once however many of its blocks
// use it, and the names of those no library resolved.
struct MaterialTally {
    std::set<uint32_t> counted;
    std::string missing;
};

// Where materials were looked for, for the note on those not found.
std::string SearchedLibraries(const ModelSettings& settings)
{
    std::string text = "the model file";
    for (const std::string& library : settings.libraries)
        text += ", " + library;
    if (settings.index)
    {
        text += " and the " + std::to_string(settings.index->Libraries().size()) +
            " material libraries under the game folder";
        if (const size_t models = settings.index->ModelFileCount())
            text += " (and those inside " + std::to_string(models) + " model file" + (models == 1 ? "" : "s") + ")";
    }
    else if (settings.libraries.empty())
        text += " only (--mat LIB and --game-dir DIR name more libraries)";
    return text;
}

// A block imported for the scene: its groups' parts, and its materials as
// the libraries resolved them (indexed like its imported level's).
struct BuiltBlock {
    std::vector<int> parts;
    TMaterials materials;
};

// Scans the model file, then each named library in order, for the
// session's block.
void ScanLibraries(ConversionContext& c, ImportSession& session)
{
    session.Scan(c.file, c.modelPath); // materials the model file defines itself
    for (const std::string& library : c.settings.libraries) {
        const LibraryScanOutcome scan = session.Scan(c.inputs.Library(library), library);
        if (scan.kind != LibraryScanOutcome::Kind::Scanned && c.out.levels.empty())
            c.out.notes.push_back("material library " + library + ": " + OneLine(scan.problem));
    }
}

// The block's materials for dressing the scene, counted into the level's.
// Only the materials of the meshes drawn count (a shared mesh library names
// many that one model never uses); the others are kept unfound, so that no
// texture is written for them.
TMaterials TallyMaterials(const TVMesh& block, ConvertedLevel& level, MaterialTally& tally)
{
    const std::set<uint32_t> used = UsedMaterials(block);
    TMaterials materials = block.Materials;
    for (TMaterial& m : materials) {
        if (!used.count(m.Id)) {
            m.Found = false;
            continue;
        }
        if (!tally.counted.insert(m.Id).second)
            continue; // a material that another block of the level uses too
        ++level.materials;
        if (m.Found)
            ++level.materialsFound;
        else
            tally.missing += (tally.missing.empty() ? "" : ", ") + m.Name;
    }
    return materials;
}

// Resolves the materials of a parsed block and imports it into a new
// imported level of `level`. The session's block moves into the imported
// level, with what the game folder's index resolved.
BuiltBlock ImportBlock(ConversionContext& c, ImportSession& session, const std::string& where, ConvertedLevel& level,
                       MaterialTally& tally)
{
    ScanLibraries(c, session);
    auto block = std::make_shared<TVMesh>(session.TakeBlock());
    if (c.settings.index)
        c.settings.index->Resolve(block->Materials);
    BuiltBlock built;
    built.materials = TallyMaterials(*block, level, tally);

    ImportOptions options;
    // Only the plug-in's placement adds the parts' offsets to the vertices;
    // otherwise the part nodes place them.
    options.GroupOffsets = c.settings.placement == Placement::Plugin;
    const ImportedLevel& imported = level.imported.emplace_back(ImportLevel(session, std::move(block), options));
    try {
        imported.ThrowIfFailed();
    } catch (const Exception& e) {
        throw Exception(where + ": " + e.KindName() + " - " + OneLine(e.Message()));
    }
    for (const std::string& note : session.Notes())
        c.out.notes.push_back(where + ": " + note);
    return built;
}

// Dresses the scene's materials, which are the blocks' in turn, each block's
// from its own material list.
void DressLevelMaterials(ConversionContext& c, ConvertedLevel& level, const std::vector<BuiltBlock>& blocks,
                         const std::string& folder)
{
    MaterialDressing dressing;
    dressing.store = c.settings.textures != textures::TextureChoice::None ? c.store : nullptr;
    dressing.folder = folder;
    dressing.embed = c.settings.embedTextures;
    dressing.libraries = &c.inputs;
    std::vector<scene::SceneMaterial>& materials = level.scene.materials;
    size_t base = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const size_t count = level.imported[b].Materials().size();
        scene::Scene slice;
        slice.materials.assign(std::make_move_iterator(materials.begin() + base),
                               std::make_move_iterator(materials.begin() + base + count));
        DressMaterials(slice, blocks[b].materials, dressing, c.out.notes);
        AddMaterialConventions(slice, blocks[b].materials, c.inputs);
        std::move(slice.materials.begin(), slice.materials.end(), materials.begin() + base);
        base += count;
    }
}

// What every scene of the model starts from: its name, scale and hardpoints.
LevelSceneInput SceneInput(const ConversionContext& c)
{
    LevelSceneInput input;
    input.parts = &c.parts;
    input.name = fs::path(c.modelPath).stem().string();
    input.rootTransform = scene::Transform::Scale(c.settings.scale[0], c.settings.scale[1], c.settings.scale[2]);
    input.partHardpoints = c.partHardpoints;
    input.rootHardpoints = c.rootHardpoints;
    return input;
}

// The scene of one level from its imported blocks: placed, dressed with
// materials and textures (files in `folder`), and repaired.
void FinishLevel(ConversionContext& c, ConvertedLevel& level, const std::vector<BuiltBlock>& blocks,
                 const std::string& folder, const std::string& where, const MaterialTally& tally)
{
    if (!tally.missing.empty())
        c.out.notes.push_back(where + ": " + std::to_string(level.materials - level.materialsFound) + " of " +
                              std::to_string(level.materials) + " materials not found (" + tally.missing +
                              "); searched " + SearchedLibraries(c.settings));
    const ModelSettings& settings = c.settings;
    LevelSceneInput input = SceneInput(c);
    for (size_t b = 0; b < blocks.size(); ++b) {
        input.blocks.push_back({&level.imported[b], blocks[b].parts});
        level.groups += level.imported[b].Groups().size();
    }
    if (settings.placement == Placement::Plugin)
        input.parts = nullptr;
    input.meshPerMaterial = settings.placement != Placement::Plugin;
    level.scene = SceneFromLevels(input, c.out.notes);

    DressLevelMaterials(c, level, blocks, folder);
    if (settings.placement == Placement::Tree)
        AddPartConventions(level.scene, c.file, c.parts);
    scene::RepairScene(level.scene, c.out.notes);
    AddModelMotion(level.scene, c.motion, c.file, c.parts, settings, c.out.levels.empty() ? &c.out.notes : nullptr);
    if (settings.placement == Placement::Flat) {
        scene::BakeWorldSpace(level.scene);
        scene::RepairBakedScene(level.scene, c.out.notes);
    }
    if (level.scene.meshes.empty())
        throw Exception(where + ": no triangles to convert");
}

bool HasHardpoints(const ConversionContext& c)
{
    if (!c.rootHardpoints.points.empty())
        return true;
    return std::any_of(c.partHardpoints.begin(), c.partHardpoints.end(),
                       [](const model::Hardpoints& h) { return !h.points.empty(); });
}

// Hitboxes were asked for and the model's hitbox file holds hulls (a ship's
// shield is a file of hulls and no mesh).
bool HasHulls(const ModelMotion& motion)
{
    return motion.hitboxes && std::any_of(motion.hitboxes->parts.begin(), motion.hitboxes->parts.end(),
                                          [](const surface::Part& p) { return !p.hulls.empty(); });
}

// Whether the file's mesh is in the older structure that mesh blocks
// replaced (a root folder "openFLAME 3D N-mesh" with its "Edges" and "Face
// groups"; a few of the game's files still hold one). It is not read: the
// rest of the model is converted and the mesh noted as left out.
bool HoldsOlderMesh(const TUTFFile& file)
{
    return file.FindNode("\\openFLAME 3D N-mesh") >= 0;
}

// The scene of a file that holds no mesh data but hardpoints (the game has
// many: mounts, thrusters' attachment points) or hitboxes: its part nodes,
// its hardpoints as empty nodes and its hulls.
ConvertedLevel HardpointsOnly(ConversionContext& c)
{
    ConvertedLevel level;
    level.levelName = "Level0";
    level.scene = SceneFromLevels(SceneInput(c), c.out.notes);
    if (c.settings.placement == Placement::Tree)
        AddPartConventions(level.scene, c.file, c.parts);
    scene::RepairScene(level.scene, c.out.notes);
    AddModelMotion(level.scene, c.motion, c.file, c.parts, c.settings, &c.out.notes);
    if (c.settings.placement == Placement::Flat) {
        scene::BakeWorldSpace(level.scene);
        scene::RepairBakedScene(level.scene, c.out.notes);
    }
    size_t hardpoints = c.rootHardpoints.points.size();
    for (const model::Hardpoints& h : c.partHardpoints)
        hardpoints += h.points.size();
    if (hardpoints > 0 || !level.scene.meshes.empty())
        c.out.notes.push_back("the file holds no mesh data; its " + std::to_string(hardpoints) +
                              " hardpoint(s) are written as empty nodes" +
                              (level.scene.meshes.empty() ? "" : ", with its hitboxes"));
    return level;
}

// One mesh block as the plug-in's list shows it; its groups find their part
// by name, each part taken once.
ConvertedLevel ConvertBlock(ConversionContext& c, ImportSession& session, const LevelChoice& choice,
                            const TextureFolderFor& textureFolderFor)
{
    c.out.levelCount = session.Levels().size();
    const int chosen = ChosenBlock(session, choice);
    ConvertedLevel level;
    level.levelName = session.Levels()[chosen].text;
    level.levelIndex = chosen;
    const std::string where = "mesh block " + std::to_string(chosen) + " (" + level.levelName + ")";
    try {
        session.SelectLevel(chosen);
    } catch (const Exception& e) {
        throw Exception(where + ": " + e.KindName() + " - " + OneLine(e.Message()));
    }
    if (!session.Block().HasGeometry())
        throw Exception(where + ": the mesh block holds no triangle list to convert");
    MaterialTally tally;
    std::vector<BuiltBlock> blocks;
    BuiltBlock& block = blocks.emplace_back(ImportBlock(c, session, where, level, tally));
    std::vector<bool> taken(c.parts.parts.size(), false);
    for (const ImportedGroup& g : level.imported.front().Groups()) {
        int part = -1;
        for (size_t p = 0; p < c.parts.parts.size() && c.settings.placement != Placement::Plugin; ++p)
            if (!taken[p] && c.parts.parts[p].objectName == g.name) {
                taken[p] = true;
                part = static_cast<int>(p);
                break;
            }
        block.parts.push_back(part);
    }
    FinishLevel(c, level, blocks, textureFolderFor(chosen, level.levelName), where, tally);
    return level;
}

// The plug-in's placement puts each part's offset into its group, to be
// added to the vertices.
void SetPartOffsets(const model::Compound& parts, const std::vector<int>& partOfGroup, TVMesh& mesh)
{
    for (int g = 0; g < mesh.Groups.Count(); ++g) {
        const int part = partOfGroup[static_cast<size_t>(g)];
        if (part < 0)
            continue;
        TMeshGroup& group = mesh.Groups.Items(g);
        const std::array<float, 3> position = PartPosition(parts, part);
        group.OffsetX = position[0];
        group.OffsetY = position[1];
        group.OffsetZ = position[2];
    }
}

// Game level n: each part's mesh reference for it, in whichever blocks they
// name.
ConvertedLevel ConvertGameLevel(ConversionContext& c, const GameObjects& objects, int n, BlockFiles& files,
                                const TextureFolderFor& textureFolderFor)
{
    const std::string where = "level " + std::to_string(n);
    ConvertedLevel level;
    level.levelName = "Level" + std::to_string(n);
    level.levelIndex = n;
    const std::string folder = textureFolderFor(n, level.levelName);
    std::vector<Notice> blockNotices;
    std::vector<LevelBlock> resolved =
        ResolveGameLevel(c.file, c.modelPath, objects, n, c.settings.blocks, files, blockNotices);
    for (const Notice& notice : blockNotices)
        c.out.notes.push_back(notice.Text());
    std::vector<BuiltBlock> blocks;
    MaterialTally tally;
    for (LevelBlock& resolvedBlock : resolved) {
        const bool plugin = c.settings.placement == Placement::Plugin;
        ImportSession blockSession([&](ImportSession::State& state) {
            state.ModelFileName = c.modelPath;
            state.VMesh = std::move(resolvedBlock.mesh);
            if (plugin)
                SetPartOffsets(c.parts, resolvedBlock.parts, state.VMesh);
        });
        const std::string blockWhere = where + ", mesh block " + resolvedBlock.name;
        BuiltBlock& block = blocks.emplace_back(ImportBlock(c, blockSession, blockWhere, level, tally));
        // The import keeps the groups in their order, one each.
        for (size_t g = 0; g < level.imported.back().Groups().size() && g < resolvedBlock.parts.size(); ++g)
            block.parts.push_back(plugin ? -1 : resolvedBlock.parts[g]);
    }
    if (blocks.empty()) {
        // The level's notices say which blocks and why; a model that fails
        // shows its error alone, so what they say goes into it.
        std::string why;
        for (const Notice& notice : blockNotices)
            why += (why.empty() ? ": " : "; ") + notice.what;
        throw Exception(where + ": none of its mesh blocks could be found or read" + why);
    }
    FinishLevel(c, level, blocks, folder, where, tally);
    return level;
}

// The game levels the settings choose, in order.
std::vector<int> ChosenGameLevels(const LevelChoice& choice, int levelCount)
{
    std::vector<int> chosen;
    if (choice.kind == LevelChoice::Kind::AllGame)
        for (int n = 0; n < levelCount; ++n)
            chosen.push_back(n);
    else if (choice.index < 0 || choice.index >= levelCount)
        throw Exception("no level " + std::to_string(choice.index) + "; the model has levels 0 to " +
                        std::to_string(levelCount - 1));
    else
        chosen.push_back(choice.index);
    return chosen;
}

bool ChoosesBlock(const LevelChoice& choice)
{
    return choice.kind == LevelChoice::Kind::BlockName || choice.kind == LevelChoice::Kind::BlockIndex;
}

// Opens the model file into `session`; throws when it cannot be converted.
// A model whose meshes all live in other files holds no block itself, but
// its game levels can still be resolved.
ModelOpenOutcome OpenForConversion(ImportSession& session, const std::string& modelPath, const LevelChoice& choice)
{
    const ModelOpenOutcome opened = session.Open(modelPath);
    if (opened.kind == ModelOpenOutcome::Kind::NoFile)
        throw EFOpenError("no model file at " + modelPath);
    const bool blocksElsewhere = opened.kind == ModelOpenOutcome::Kind::Failed && session.Levels().empty() &&
        session.File().NodeCount() > 0 && opened.noMeshData;
    if (opened.kind == ModelOpenOutcome::Kind::Failed && (ChoosesBlock(choice) || !blocksElsewhere))
        throw Exception(OneLine(opened.message));
    return opened;
}

// The model's part tree, checked and repaired for conversion.
model::Compound ReadParts(const TUTFFile& file, std::vector<std::string>& notes)
{
    model::Compound parts = model::ReadCompound(file);
    notes.insert(notes.end(), parts.problems.begin(), parts.problems.end());
    CheckPartDepth(parts);
    RepairPartPlacements(parts, notes);
    return parts;
}

} // namespace

ModelConversion ConvertModel(const std::string& modelPath, const ModelSettings& settings,
                             const TextureFolderFor& textureFolderFor, textures::TextureStore* store)
{
    ModelConversion out;
    std::error_code ec;
    out.bytesRead = fs::file_size(modelPath, ec);
    if (ec)
        out.bytesRead = 0;

    ImportSession session;
    const ModelOpenOutcome opened = OpenForConversion(session, modelPath, settings.level);
    const model::Compound parts = ReadParts(session.File(), out.notes);
    ModelInputs inputs(modelPath, session.File(), settings.sharedFiles);
    ConversionContext context{session.File(), modelPath, inputs, settings, parts, store, out, {}, {}, {}};
    ReadSceneHardpoints(context);
    context.motion = ReadModelMotion(session.File(), modelPath, parts, settings, out.notes);
    context.motion.files = BlockFiles(settings.sharedFiles);

    const bool byBlock = ChoosesBlock(settings.level);
    const GameObjects objects = byBlock ? GameObjects{} : ReadGameObjects(session.File(), parts);
    out.notes.insert(out.notes.end(), objects.problems.begin(), objects.problems.end());
    if (byBlock) {
        out.levels.push_back(ConvertBlock(context, session, settings.level, textureFolderFor));
    } else if (objects.LevelCount() == 0) {
        // Without references there are no game levels; the plug-in's list
        // still offers the file's blocks.
        if (session.Levels().empty()) {
            const bool olderMesh = HoldsOlderMesh(session.File());
            if (!HasHardpoints(context) && !HasHulls(context.motion) && !olderMesh)
                throw Exception(OneLine(opened.message.empty() ? "the file holds no mesh block" : opened.message));
            if (olderMesh)
                out.notes.push_back("its mesh is in the older structure 'openFLAME 3D N-mesh' (Edges, Face groups), "
                                    "which is not read: left out, the rest of the model converted");
            out.levels.push_back(HardpointsOnly(context));
            return out;
        }
        out.notes.push_back("no part refers to a mesh block; converted the first block of the file (" +
                            session.Levels().front().text + ")");
        out.levels.push_back(ConvertBlock(context, session, {LevelChoice::Kind::BlockIndex, "", 0}, textureFolderFor));
    } else {
        out.levelCount = static_cast<size_t>(objects.LevelCount());
        BlockFiles files(settings.sharedFiles);
        for (const int n : ChosenGameLevels(settings.level, objects.LevelCount()))
            out.levels.push_back(ConvertGameLevel(context, objects, n, files, textureFolderFor));
    }
    return out;
}

} // namespace corvane::convert
