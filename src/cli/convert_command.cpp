// corvane convert | preview: many models at once, each converted to a
// scene (convert/) and written as glTF or glb (through tinygltf), OBJ or
// Collada (through assimp), or drawn into one picture.
#include "cli/commands.h"
#include "export/assimp_writer.h"

#include "export/scene_writer.h"
#include "convert/build_conventions.h"
#include "convert/damage_parts.h"
#include "convert/material_index.h"
#include "convert/model_conversion.h"
#include "preview/preview.h"
#include "cli/interrupt.h"
#include "cli/input_files.h"
#include "cli/job_runner.h"
#include "cli/option_choices.h"
#include "export/staged_output.h"
#include "export/output_names.h"
#include "util/file_io.h"
#include "util/temp_files.h"
#include "util/text_out.h"
#include "utf/names.h"


#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <set>

namespace corvane::cli {
namespace {
namespace fs = std::filesystem;
using namespace corvane::convert;

// An empty blockName and a negative blockIndex mean that the option was not given; SettingsFrom
// relies on both to choose the kind of level. The two flags for all levels are set only by
// convert, so in a preview they stay false.
struct CommonOptions {
    std::vector<std::string> inputs;
    int level = 0;
    bool allLevels = false;
    bool levelsInOne = false; // convert: every level into one scene
    std::string blockName;
    int blockIndex = -1;
    std::vector<std::string> libraries;
    std::string gameDir;
    std::vector<std::string> scale;
    bool noHardpoints = false;
    bool hitboxes = false;
    std::string surFile;
    unsigned jobs = 0;
    bool overwrite = false;
};

// `textures` and `placement` are optional so that "not given" can be told from a chosen value:
// ConvertSettings picks their defaults, and the one for textures depends on the format.
struct ConvertOptions : CommonOptions {
    std::string out = ".";
    exporter::ExportFormat format = exporter::ExportFormat::Glb;
    std::optional<textures::TextureChoice> textures; // by default PNG for glTF, Targa otherwise
    bool flat = false;
    std::optional<Placement> placement;
    bool noAnimations = false;
    bool wireframes = false;
    std::vector<std::string> with; // damage models, HARDPOINT=FILE
};

// An empty `pose` means the model is drawn as it stands, and then its animations are not converted
// at all.
struct PreviewOptions : CommonOptions {
    std::string out;
    int size = 320;
    std::string pose;
};

using Input = InputFile;

bool IsModelName(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return SameName(ext, ".cmp") || SameName(ext, ".3db");
}

// The model files named on the command line: files as they are, folders
// searched at every depth for .cmp and .3db files (in path order).
std::vector<Input> CollectInputs(const std::vector<std::string>& args)
{
    return CollectInputFiles(args, IsModelName);
}

// A scale in percent: a positive, finite decimal number.
std::optional<float> ParseScale(const std::string& text)
{
    // from_chars ignores the locale and skips no leading blanks, and the whole text must be used
    // up: "150" gives 1.5, while "50%" stops at the percent sign and is refused.
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The factor is tested again as a float, because a valid double can leave the float's range:
    // "1e50" would become infinite and "1e-50" would become zero, which flattens the model.
    if (error != std::errc() || stop != end || !std::isfinite(value) || value <= 0 ||
        !std::isfinite(static_cast<float>(value * 0.01)) || static_cast<float>(value * 0.01) == 0.0f)
        return std::nullopt;
    return static_cast<float>(value * 0.01);
}

// The settings the options give; nothing, with the reason printed, for
// values out of range.
std::optional<ModelSettings> SettingsFrom(const char* command, const CommonOptions& o)
{
    ModelSettings s;
    // A block name wins over a block index, that over all levels, and the single game level comes
    // last. Both ways of asking for all levels give the same kind here; ConvertJobs tells them
    // apart later by levelsInOne.
    if (!o.blockName.empty())
        s.level = {LevelChoice::Kind::BlockName, o.blockName, 0};
    else if (o.blockIndex >= 0)
        s.level = {LevelChoice::Kind::BlockIndex, "", o.blockIndex};
    else if (o.allLevels || o.levelsInOne)
        s.level = {LevelChoice::Kind::AllGame, "", 0};
    else
        s.level = {LevelChoice::Kind::Game, "", o.level};
    s.libraries = o.libraries;
    s.hardpoints = !o.noHardpoints;
    // Naming a hitbox file is enough to ask for hitboxes.
    s.hitboxes = o.hitboxes || !o.surFile.empty();
    s.hitboxFile = o.surFile;
    // Without --scale the list is empty and the settings keep their own scale. The bound of three
    // keeps the index within the axes.
    for (size_t i = 0; i < o.scale.size() && i < 3; ++i) {
        const std::optional<float> factor = ParseScale(o.scale[i]);
        if (!factor) {
            std::cerr << "corvane " << command
                      << ": --scale takes three positive numbers in percent (X,Y,Z; 100 "
                         "keeps the size), not '"
                      << o.scale[i] << "'\n";
            return std::nullopt;
        }
        s.scale[i] = *factor;
    }
    return s;
}

// The status line while a game folder's index is built: "indexing WHAT
// done/all, bytes read  current file".
void ShowIndexProgress(cli::ProgressDisplay& display, const char* what, const model::FolderIndexProgress& p)
{
    display.Status(std::string("indexing ") + what + " " + std::to_string(p.filesDone) + "/" + std::to_string(p.files) +
                   ", " + cli::FormatBytes(p.bytesRead) + "  " + p.current);
}

// An index's notes: the first few, then how many more, so that a folder of
// many unusable files does not flood the terminal.
void ShowIndexNotes(cli::ProgressDisplay& display, const std::vector<std::string>& problems)
{
    // With 8 problems the first 5 get a line each and a last line counts the other 3.
    constexpr size_t kShown = 5;
    for (size_t i = 0; i < problems.size() && i < kShown; ++i)
        display.Line("note: " + problems[i]);
    if (problems.size() > kShown)
        display.Line("note: " + std::to_string(problems.size() - kShown) + " more files or folders of the index " +
                     "could not be used");
}

// Builds the game folder's index when asked; null otherwise.
std::unique_ptr<MaterialIndex> IndexGameFolder(const CommonOptions& o, cli::ProgressDisplay& display,
                                               LibraryCache& keep)
{
    if (o.gameDir.empty())
        return nullptr;
    // The build is also given the run's cache of shared files, which the models use later through
    // settings.sharedFiles.
    auto index = std::make_unique<MaterialIndex>(
        MaterialIndex::Build(o.gameDir, o.jobs, [&](const model::FolderIndexProgress& p) {
            ShowIndexProgress(display, "material libraries", p);
        }, &keep));
    display.End();
    ShowIndexNotes(display, index->Problems());
    display.Line("indexed " + std::to_string(index->IndexedCount()) + " material libraries and those inside " +
                 std::to_string(index->ModelFileCount()) + " model files under " + o.gameDir + ": " +
                 std::to_string(index->MaterialCount()) + " materials");
    return index;
}

// Indexes the mesh blocks of the game folder when asked; null otherwise.
std::unique_ptr<model::MeshBlockIndex> IndexMeshBlocks(const CommonOptions& o, cli::ProgressDisplay& display,
                                                       LibraryCache& keep)
{
    if (o.gameDir.empty())
        return nullptr;
    // The second callback offers the files it is handed to the same cache the material index was
    // given, so both passes over the game folder feed one store.
    auto index = std::make_unique<model::MeshBlockIndex>(model::MeshBlockIndex::Build(
        o.gameDir, o.jobs, [&](const model::FolderIndexProgress& p) { ShowIndexProgress(display, "mesh blocks", p); },
        [&](const std::string& path, const model::LibraryFile& file) { keep.Offer(path, file); }));
    display.End();
    ShowIndexNotes(display, index->Problems());
    display.Line("indexed " + std::to_string(index->IndexedCount()) + " model and mesh files under " + o.gameDir + ": " +
                 std::to_string(index->BlockCount()) + " mesh blocks");
    return index;
}

// What every run needs before its work: the model files, the interrupt
// handling, the game folder's indexes when asked for, and the files that
// models share, read once for the run.
struct Prepared {
    // Prepare leaves plain pointers to these members in the settings, so this object has to stay
    // where it is and outlive every conversion that uses those settings. The indexes are declared
    // after the cache and are therefore destroyed before it.
    std::vector<Input> inputs;
    LibraryCache sharedFiles;
    std::unique_ptr<MaterialIndex> index;
    std::unique_ptr<model::MeshBlockIndex> blocks;
};

// 0 when ready, with `settings` pointed at what was prepared; otherwise the
// exit code, with the reason printed.
int Prepare(const char* command, const CommonOptions& o, cli::ProgressDisplay& display, Prepared& prepared,
            ModelSettings& settings)
{
    // Inputs are collected before the indexing, so a run without any model ends at once.
    // `o.inputs` has at least one entry, because the parser requires MODEL, which is what makes
    // front() valid in the message.
    prepared.inputs = CollectInputs(o.inputs);
    if (prepared.inputs.empty()) {
        std::cerr << "corvane " << command << ": no .cmp or .3db files in " << o.inputs.front() << "\n";
        return kExitFailed;
    }
    cli::InstallInterruptHandlers();
    // Only the two indexes are built in here, which is why both messages blame --game-dir. A
    // folder that cannot be indexed counts as wrong usage, running out of memory as failed work.
    try {
        prepared.index = IndexGameFolder(o, display, prepared.sharedFiles);
        prepared.blocks = IndexMeshBlocks(o, display, prepared.sharedFiles);
    } catch (const Exception& e) {
        std::cerr << "corvane " << command << ": --game-dir: " << e.Message() << "\n";
        return kExitUsage;
    } catch (const std::bad_alloc&) {
        std::cerr << "corvane " << command << ": --game-dir: not enough memory to index " << o.gameDir << "\n";
        return kExitFailed;
    }
    // Without --game-dir both indexes are null, and the settings carry those nulls on. The cache
    // is set in either case.
    settings.index = prepared.index.get();
    settings.blocks = prepared.blocks.get();
    settings.sharedFiles = &prepared.sharedFiles;
    return 0;
}

// Only adds an "s", so pass words with a regular plural: "1 model", "0 models".
std::string Plural(size_t n, const char* word)
{
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// The interruption is tested first, so it hides failures: a run that was stopped after two failed
// models returns the code for interrupted runs.
int ExitCodeOf(const cli::RunTotals& totals)
{
    if (totals.interrupted)
        return 130;
    return totals.failed ? kExitFailed : 0;
}

// The model settings of a convert run; nothing, with the reason printed,
// for options that do not go together or values out of range.
std::optional<ModelSettings> ConvertSettings(const ConvertOptions& o)
{
    // The texture type is checked before the other options are read. With glb and no --textures
    // the type is PNG; with obj it is Targa; glb together with tga is refused, since that pairing
    // needs an image type glTF cannot refer to.
    const exporter::ExportFormat format = o.format;
    const bool gltf = format == exporter::ExportFormat::Glb || format == exporter::ExportFormat::Gltf;
    const auto textures = o.textures.value_or(gltf ? textures::TextureChoice::Png : textures::TextureChoice::Tga);
    if (textures != textures::TextureChoice::None &&
        !exporter::FormatAllowsImageType(format, textures::TextureExtension(textures))) {
        std::cerr << "corvane convert: glTF files can refer only to PNG and JPEG images; use --textures png, jpg "
                     "or none\n";
        return std::nullopt;
    }
    std::optional<ModelSettings> settings = SettingsFrom("convert", o);
    if (!settings)
        return std::nullopt;
    // --flat decides alone when it is set. Otherwise the chosen placement counts, and the tree
    // when none was chosen.
    settings->placement = o.flat ? Placement::Flat : o.placement.value_or(Placement::Tree);
    settings->textures = textures;
    // Only glb gets its textures inside the file; the other formats, gltf among them, leave them
    // as files of their own. PrintConvertSummary words its texture count by this flag.
    settings->embedTextures = format == exporter::ExportFormat::Glb;
    settings->animations = !o.noAnimations;
    settings->wireframes = o.wireframes;
    return settings;
}

// Where each input of a convert run goes: its output path without the
// extension under the output folder, the folder below the output folder it
// mirrors, and the first input with the same output (a second one fails).
struct OutputPlan {
    fs::path root;
    std::string extension;
    std::vector<std::string> labels; // the inputs as the user named them
    std::vector<std::string> nameNotes; // outputs named otherwise than their models
    // These two and `labels` run in step with the inputs: index i means the same model in all
    // three. `outputs` starts with the root and has no extension, while `mirrored` is relative to
    // the root.
    std::vector<fs::path> outputs, mirrored;
    std::map<fs::path, size_t> firstWithOutput;

    // The file of level `level` of input `i`; `oneOfMany`: one file per level.
    std::string PathFor(size_t i, int level, bool oneOfMany) const
    {
        // For the output out/ship and .glb, level 2 gives out/ship.lod2.glb when there is one file
        // per level. Otherwise the result is out/ship.glb and `level` plays no part. Appending
        // instead of replacing the extension keeps dots in the model's name.
        fs::path path = outputs[i];
        path += (oneOfMany ? ".lod" + std::to_string(level) : std::string()) + extension;
        return path.string();
    }

    // Every folder the run writes to: the root and the mirrored folders
    // (none reached through a link: the run does not write there), each
    // checked once however many models go there.
    std::vector<std::string> Folders() const
    {
        // The root is listed even when no model goes directly into it, and the set drops folders
        // that several models share.
        std::set<std::string> folders{root.string()};
        std::set<fs::path> checked;
        for (size_t i = 0; i < outputs.size(); ++i)
            if (checked.insert(mirrored[i]).second &&
                OutputFoldersProblem(root.string(), mirrored[i].string(), false).empty())
                folders.insert(outputs[i].parent_path().string());
        return {folders.begin(), folders.end()};
    }
};

OutputPlan PlanOutputs(const std::string& out, exporter::ExportFormat format, const std::vector<Input>& inputs)
{
    OutputPlan plan;
    plan.root = out;
    plan.extension = exporter::FormatExtension(format);
    std::vector<fs::path> relatives;
    for (const Input& input : inputs)
        relatives.push_back(OutputRelative(input));
    // Needs the whole list at once, because a name may have to differ from its model's on account
    // of the others. It returns one stem per input in the same order, which the loop below depends
    // on.
    const std::vector<fs::path> stems = exporter::OutputStems(relatives, &plan.nameNotes);
    for (size_t i = 0; i < inputs.size(); ++i) {
        plan.mirrored.push_back(relatives[i].parent_path());
        plan.outputs.push_back(plan.root / stems[i]);
        // An output that is already taken keeps its first input, so Refusal can name that input
        // when a later one arrives at the same path.
        plan.firstWithOutput.try_emplace(plan.outputs.back(), i);
        plan.labels.push_back(inputs[i].file.string());
    }
    return plan;
}

// One convert run's work on its inputs, one Convert call per input on the
// run's threads.
class ConvertJobs {
public:
    // Everything but the damage parts is kept by reference, so the options, settings, plan and
    // store have to outlive this object. In RunConvert they are all declared before it or belong
    // to its caller.
    ConvertJobs(const ConvertOptions& o, const ModelSettings& settings, const OutputPlan& plan,
                textures::TextureStore& store, std::vector<DamagePartFile> damageParts)
        : o_(o), settings_(settings), plan_(plan), store_(store), damageParts_(std::move(damageParts))
    {
    }

    // Runs on several threads at once. The options, settings and plan are only read; what calls
    // share and change is the texture store and the file count.
    cli::JobReport Convert(size_t i);
    // Reads the count without taking the lock, so call it only after the jobs have ended, as
    // RunConvert does.
    size_t FilesWritten() const { return filesWritten_; }

private:
    bool OneFilePerLevel() const
    {
        // A single scene with all levels is also of the kind AllGame, so the kind alone does not
        // settle it.
        return settings_.level.kind == LevelChoice::Kind::AllGame && !o_.levelsInOne;
    }
    // Why input `i` is not converted at all (a failure or a skip), if so.
    std::optional<cli::JobReport> Refusal(size_t i) const;
    // Writes each level's scene to its file: skipped and written files
    // become the report's outcome, message and notes.
    void WriteLevels(size_t i, const ModelConversion& model, cli::JobReport& report);

    const ConvertOptions& o_;
    const ModelSettings& settings_;
    const OutputPlan& plan_;
    textures::TextureStore& store_;
    const std::vector<DamagePartFile> damageParts_; // placed in every model's scene
    std::mutex lock_; // guards filesWritten_
    size_t filesWritten_ = 0;
};

// The tests run in a fixed order: a clash of outputs, then the folders, then a file that exists.
// The report starts out as failed, and only the last test changes that to a skip.
std::optional<cli::JobReport> ConvertJobs::Refusal(size_t i) const
{
    cli::JobReport report;
    report.outcome = cli::JobReport::Outcome::Failed;
    // PlanOutputs entered every output, so `at` finds one each time. An index other than i means
    // that an earlier input owns the path.
    if (const size_t first = plan_.firstWithOutput.at(plan_.outputs[i]); first != i) {
        report.message = "its output would be the same as that of " + plan_.labels[first];
        return report;
    }
    // Folders are made before anything is looked up in them, so that a
    // planted link is refused before it is read through.
    if (std::string problem = OutputFoldersProblem(plan_.root.string(), plan_.mirrored[i].string(), true);
        !problem.empty()) {
        report.message = std::move(problem);
        return report;
    }
    // Spares reading a model whose only output exists already. With a file per level the levels
    // are unknown until the model has been read, so those files are left to WriteLevels, where
    // each one is skipped on its own.
    if (!OneFilePerLevel() && !o_.overwrite && fs::exists(plan_.PathFor(i, 0, false))) {
        report.outcome = cli::JobReport::Outcome::Skipped;
        report.message = plan_.PathFor(i, 0, false) + " exists (use --overwrite to replace it)";
        return report;
    }
    return std::nullopt;
}

cli::JobReport ConvertJobs::Convert(size_t i)
{
    // Nothing of the model has been read at this point, so a refused input costs little.
    if (std::optional<cli::JobReport> refused = Refusal(i))
        return *refused;
    const bool many = OneFilePerLevel();
    // Textures go into the folder of the scene file they belong to. The function refers to locals
    // of this call, so it must not be kept beyond it.
    const TextureFolderFor folderFor = [&](int level, const std::string&) {
        return fs::path(plan_.PathFor(i, level, many)).parent_path().string();
    };
    ModelConversion model = ConvertModel(plan_.labels[i], settings_, folderFor, &store_);
    cli::JobReport report;
    report.bytesRead = model.bytesRead;
    report.notes = std::move(model.notes);
    // Moves every level's scene into one, puts that in the first level and drops the others, so
    // WriteLevels finds a single level: of three levels, the first stays with the scenes of all
    // three. A model with one level keeps its scene as it is.
    if (o_.levelsInOne && model.levels.size() > 1) {
        std::vector<scene::Scene> scenes;
        for (ConvertedLevel& level : model.levels)
            scenes.push_back(std::move(level.scene));
        model.levels.front().scene = LevelsInOneScene(std::move(scenes));
        model.levels.erase(model.levels.begin() + 1, model.levels.end());
    }
    // Comes after the merge, so the damage parts are added to the levels that will be written. The
    // notes and the byte count have to be filled in before this call, because setting them later
    // would overwrite what it adds.
    AddDamageParts(model.levels, damageParts_, settings_, o_.levelsInOne, folderFor, &store_, report.notes,
                   report.bytesRead);
    WriteLevels(i, model, report);
    return report;
}

void ConvertJobs::WriteLevels(size_t i, const ModelConversion& model, cli::JobReport& report)
{
    const exporter::ExportFormat format = o_.format;
    const bool assimp = format == exporter::ExportFormat::Obj || format == exporter::ExportFormat::Dae;
    std::vector<std::string> written, skipped;
    for (const ConvertedLevel& level : model.levels) {
        // Comparing addresses with the first level puts this note in once per model instead of
        // once per level file; the number is the first level's.
        if (assimp && !level.scene.animations.empty() && &level == &model.levels.front())
            report.notes.push_back(Plural(level.scene.animations.size(), "animation") +
                                   " left out: OBJ and Collada files hold no animations (use glb or gltf)");
        const std::string path = plan_.PathFor(i, level.levelIndex, OneFilePerLevel());
        // Decided for each level on its own, so a level without meshes does not keep the others
        // from being written.
        if (level.scene.meshes.empty() && format == exporter::ExportFormat::Obj) {
            skipped.push_back(path + " not written: the model has no meshes, and OBJ cannot hold its "
                                     "hardpoints as empty nodes (glb, gltf and dae can)");
            continue;
        }
        // The try covers one level, so a file that exists skips that level and the loop goes on to
        // the next. Other exceptions end the whole job, and the levels already written stay.
        try {
            const auto files = exporter::WriteScene(level.scene, format, path, o_.overwrite, &cli::InterruptFlag());
            written.push_back(path);
            // Collected only after the write has succeeded, so a skipped file brings no notes
            // about its names.
            if (assimp)
                for (std::string& note :
                     exporter::NameNotes(level.scene, format == exporter::ExportFormat::Obj
                                                          ? exporter::AssimpFormat::Obj
                                                          : exporter::AssimpFormat::Dae))
                    report.notes.push_back(std::move(note));
            // One scene can take several files, so the count grows by what WriteScene returned and
            // not by one.
            std::lock_guard lock(lock_);
            filesWritten_ += files.size();
        } catch (const exporter::OutputExists& e) {
            skipped.push_back(e.what());
        }
    }
    // The model counts as skipped only when no level was written, and then the first reason alone
    // becomes the message. If level 0 was written and level 1 existed, the outcome stays as it was
    // and level 1 appears as a note.
    if (written.empty() && !skipped.empty()) {
        report.outcome = cli::JobReport::Outcome::Skipped;
        report.message = skipped.front();
        return;
    }
    for (const std::string& s : skipped)
        report.notes.push_back("skipped: " + s);
    // Two levels give "out/a.lod0.glb, out/a.lod1.glb".
    for (const std::string& w : written)
        report.message += (report.message.empty() ? "" : ", ") + w;
}

// "converted D of N models (F files, T textures, B read); S skipped, F failed".
void PrintConvertSummary(const cli::RunTotals& totals, size_t models, size_t filesWritten,
                         const ModelSettings& settings, const textures::TextureStore& store)
{
    std::cout << "converted " << totals.done << " of " << Plural(models, "model");
    // When no file was written the counts of files and textures are left out and only the bytes
    // read are given.
    if (filesWritten == 0)
        std::cout << ", nothing written (" << cli::FormatBytes(totals.bytesRead) << " read); ";
    else
        std::cout << " (" << Plural(filesWritten, "file") << ", "
                  << (settings.embedTextures ? std::string("textures inside them")
                                             : Plural(store.Written().size(), "texture"))
                  << ", " << cli::FormatBytes(totals.bytesRead) << " read); ";
    std::cout << totals.skipped << " skipped, " << totals.failed << " failed";
    if (totals.interrupted)
        std::cout << "; interrupted, " << totals.notStarted << " not started";
    std::cout << "\n";
}

// The damage models --with names, for a run of one model file at one
// level or all levels in one scene; 0, or the exit code with the reason
// printed.
int DamagePartsFrom(const ConvertOptions& o, size_t models, std::vector<DamagePartFile>& parts)
{
    // Checks each value by itself first and the combination of options afterwards, so a malformed
    // --with is reported before a conflict with other options.
    for (const std::string& text : o.with) {
        std::optional<DamagePartFile> part = ParseDamagePart(text);
        if (!part) {
            std::cerr << "corvane convert: --with takes HARDPOINT=MODEL (the ship's hardpoint the damage model "
                         "is drawn at, and its file), not '"
                      << text << "'\n";
            return kExitUsage;
        }
        // Compares names without folder and extension: one/wing.cmp and two/wing.3db clash,
        // because both would stand for a damage model called wing.
        for (const DamagePartFile& other : parts)
            if (SameName(fs::path(other.file).stem().string(), fs::path(part->file).stem().string())) {
                std::cerr << "corvane convert: --with names " << fs::path(part->file).stem().string()
                          << " twice; each damage model is a file of its own name\n";
                return kExitUsage;
            }
        parts.push_back(std::move(*part));
    }
    // The limits below apply only to runs that use --with.
    if (parts.empty())
        return 0;
    std::error_code ec;
    // A folder is refused even when it holds a single model, so the count alone is not enough.
    // With the error code, a path that cannot be examined counts as no folder instead of throwing.
    if (models != 1 || fs::is_directory(o.inputs.front(), ec)) {
        std::cerr << "corvane convert: --with places damage models on one ship: name one model file\n";
        return kExitUsage;
    }
    if (o.format != exporter::ExportFormat::Glb && o.format != exporter::ExportFormat::Gltf) {
        std::cerr << "corvane convert: --with writes glb or gltf, whose extras keep the mark that `corvane "
                     "build` finds damage models by\n";
        return kExitUsage;
    }
    // levelsInOne is missing from this test on purpose of the rule: all levels in one scene are
    // allowed, a file per level or a single mesh block is not.
    if (o.allLevels || !o.blockName.empty() || o.blockIndex >= 0) {
        std::cerr << "corvane convert: --with goes with one scene of a game level (--level N) or of all of "
                     "them (--all-levels-in-one)\n";
        return kExitUsage;
    }
    return 0;
}

int RunConvert(const ConvertOptions& o)
{
    // Wrong options end the run here, before Prepare spends time on indexing a game folder.
    std::optional<ModelSettings> settings = ConvertSettings(o);
    if (!settings)
        return kExitUsage;
    cli::ProgressDisplay display(stderr, cli::StderrIsTerminal(), "models");
    Prepared prepared;
    if (const int failed = Prepare("convert", o, display, prepared, *settings))
        return failed;
    std::vector<DamagePartFile> damageParts;
    // Has to follow Prepare, since the check needs the number of models that were found.
    if (const int wrong = DamagePartsFrom(o, prepared.inputs.size(), damageParts))
        return wrong;

    const OutputPlan plan = PlanOutputs(o.out, o.format, prepared.inputs);
    for (const std::string& note : plan.nameNotes)
        display.Line("note: " + note);
    // Comes before the jobs because it may finish moves that ended runs had begun. Files put in
    // place that way are then seen when the jobs look for existing outputs.
    CleanUpAfterEndedRuns(plan.Folders());
    textures::TextureStore store(settings->textures, o.overwrite);
    ConvertJobs jobs(o, *settings, plan, store, std::move(damageParts));
    // RunJobs hands out indexes into the labels, which match the plan's other lists. The summary
    // below reads the counters after it has returned.
    const cli::RunTotals totals = cli::RunJobs(
        plan.labels, o.jobs, [&](size_t i) { return jobs.Convert(i); }, display, &cli::InterruptFlag());
    PrintConvertSummary(totals, plan.labels.size(), jobs.FilesWritten(), *settings, store);
    return ExitCodeOf(totals);
}

// Moves the scene's parts to where the named script leaves them.
void PoseAtEnd(scene::Scene& scene, const std::string& script)
{
    // The first script whose name matches is taken. The loop still goes through the rest, because
    // the error message lists every name.
    const scene::SceneAnimation* chosen = nullptr;
    std::string names;
    for (const scene::SceneAnimation& a : scene.animations) {
        if (!chosen && SameName(a.name, script))
            chosen = &a;
        names += (names.empty() ? "" : ", ") + a.name;
    }
    // For a model with the scripts "open" and "close" the message ends in "the model has: open,
    // close". The exception leaves the drawing job, so no picture of this model is made.
    if (!chosen)
        throw Exception("no animation script named '" + script + "'" +
                        (names.empty() ? std::string("; the model has none") : "; the model has: " + names));
    // `chosen` points into the scene that is being posed, so its list of animations has to stay in
    // place during the call. The full duration as the time gives the script's last state.
    scene::PoseScene(scene, *chosen, chosen->Duration());
}

// The model settings of a preview run; nothing, with the reason printed
// and `exitCode` set, when the run cannot go ahead.
std::optional<ModelSettings> PreviewSettings(const PreviewOptions& o, int& exitCode)
{
    // Set in advance for the refusals that are wrong usage; only an existing picture changes it.
    // It is set on success too, so the caller may read it only when no settings come back.
    exitCode = kExitUsage;
    if (o.size < 16 || o.size > 2048) {
        std::cerr << "corvane preview: --size must be between 16 and 2048\n";
        return std::nullopt;
    }
    // Asked before any model is read, so that a long run does not end at a picture it may not
    // replace.
    if (!o.overwrite && fs::exists(o.out)) {
        std::cerr << "corvane preview: " << o.out << " exists (use --overwrite to replace it)\n";
        exitCode = kExitFailed;
        return std::nullopt;
    }
    std::optional<ModelSettings> settings = SettingsFrom("preview", o);
    if (!settings)
        return std::nullopt;
    settings->textures = textures::TextureChoice::Png;
    // Animations are needed only to look up the script for --pose.
    settings->animations = !o.pose.empty();
    return settings;
}

// Draws model `label` into `picture`, its textures written into `folder`.
cli::JobReport DrawModel(const std::string& label, const PreviewOptions& o, const ModelSettings& settings,
                         const std::string& folder, textures::TextureStore& store, preview::Pixels& picture)
{
    // Every level's textures go to the same folder, so the function ignores what it is asked for.
    ModelConversion model = ConvertModel(label, settings, [&](int, const std::string&) { return folder; }, &store);
    cli::JobReport report;
    report.bytesRead = model.bytesRead;
    report.notes = std::move(model.notes);
    // Relies on the conversion giving at least one level; only the first is drawn. Returning here
    // leaves `picture` as it was, and WriteContactSheet passes over pictures without a width.
    if (model.levels.front().scene.meshes.empty()) {
        report.outcome = cli::JobReport::Outcome::Skipped;
        report.message = "it has no meshes to draw";
        return report;
    }
    scene::Scene& scene = model.levels.front().scene;
    // Has to come before the rendering, which draws the parts where they stand at that moment.
    if (!o.pose.empty())
        PoseAtEnd(scene, o.pose);
    picture = preview::RenderPreview(scene, folder, o.size);
    report.message = model.levels.front().levelName;
    return report;
}

// Writes the pictures drawn, one row each, as the PNG file o.out (whole or
// not at all); the exit code, with the rows listed when there are several.
int WriteContactSheet(const PreviewOptions& o, const std::vector<std::string>& labels,
                      std::vector<preview::Pixels>& pictures, const cli::RunTotals& totals)
{
    std::vector<preview::Pixels> rows;
    // Goes by the order of the inputs, not by the order in which the jobs ended. Rows are numbered
    // by what was drawn: if the second of three models failed, the third is row 2.
    for (size_t i = 0; i < pictures.size(); ++i)
        if (pictures[i].width) {
            if (labels.size() > 1)
                std::cout << "row " << rows.size() + 1 << ": " << labels[i] << "\n";
            rows.push_back(std::move(pictures[i]));
        }
    if (rows.empty()) {
        std::cerr << "corvane preview: no model could be drawn; nothing written\n";
        return kExitFailed;
    }
    try {
        exporter::StagedOutput output(o.overwrite);
        // The picture is first written under a temporary name, and Publish puts it at o.out. A
        // single row is saved as it is, without stacking.
        preview::SavePng(rows.size() == 1 ? rows.front() : preview::StackImages(rows), output.NewTemporary(o.out));
        output.Publish(&cli::InterruptFlag());
    } catch (const std::exception& e) {
        std::cerr << "corvane preview: " << e.what() << "\n";
        return kExitFailed;
    }
    std::cout << "wrote " << o.out << " (" << Plural(rows.size(), "model") << ", three views each)\n";
    // The picture may be written while other models failed, so the exit code still comes from the
    // totals.
    return ExitCodeOf(totals);
}

int RunPreview(const PreviewOptions& o)
{
    // Filled in by PreviewSettings and used only when it returns nothing.
    int refused = 0;
    std::optional<ModelSettings> settings = PreviewSettings(o, refused);
    if (!settings)
        return refused;
    cli::ProgressDisplay display(stderr, cli::StderrIsTerminal(), "models");
    Prepared prepared;
    if (const int failed = Prepare("preview", o, display, prepared, *settings))
        return failed;

    // Textures go to a private folder beside the picture and leave with it.
    const fs::path outFolder = fs::absolute(o.out).parent_path();
    // The folder was made absolute before its parent was taken, because the parent of a bare name
    // such as sheet.png is empty.
    CleanUpAfterEndedRuns({outFolder.string()});
    int workError = 0;
    const std::string work = CreateWorkFolder(outFolder.string(), workError);
    if (work.empty()) {
        std::cerr << "corvane preview: cannot create a work folder in " << outFolder.string() << ": "
                  << ErrorText(workError) << "\n";
        return kExitFailed;
    }
    std::vector<std::string> labels;
    for (const Input& input : prepared.inputs)
        labels.push_back(input.file.string());
    // Sized before the jobs start and not resized while they run, so each job can fill its own
    // element without a lock.
    std::vector<preview::Pixels> pictures(labels.size());
    cli::RunTotals totals;
    {
        // The store lives only inside this block, so it is gone before the folder with its
        // textures is removed. The totals are declared outside because they are needed afterwards.
        textures::TextureStore store(textures::TextureChoice::Png);
        totals = cli::RunJobs(
            labels, o.jobs,
            [&](size_t i) {
                // Each model gets a subfolder named by its index, so textures of the same name
                // from two models do not meet.
                return DrawModel(labels[i], o, *settings, work + "/" + std::to_string(i), store, pictures[i]);
            },
            display, &cli::InterruptFlag());
    }
    // Comes before the test for an interruption, so the folder is removed in that case too. The
    // pictures are in memory by now and no longer need the texture files.
    RemoveWorkFolder(work);
    // An interrupted run writes no picture, not even of the models already drawn.
    if (totals.interrupted)
        return ExitCodeOf(totals);
    return WriteContactSheet(o, labels, pictures, totals);
}

// The parser stores references to the fields of `o`, so the options have to outlive the parse;
// both callers hold them in a shared pointer that their callback copies.
void AddCommonOptions(CLI::App* command, CommonOptions& o)
{
    command->add_option("MODEL", o.inputs, "model files (.cmp, .3db) or folders searched at every depth")->required();
    auto* level = command
                      ->add_option("--level", o.level,
                                   "the game's level of detail N (default 0): each part's LevelN mesh reference, "
                                   "whichever mesh block it names")
                      ->check(CLI::NonNegativeNumber);
    auto* block = command->add_option("--block,--lod", o.blockName,
                                      "instead of a level, the one mesh block (level of detail) of this name, as "
                                      "the plug-in lists it (`corvane lods`); --lod is an alias");
    auto* blockIndex = command
                           ->add_option("--block-index,--lod-index", o.blockIndex,
                                        "instead of a level, the N-th mesh block in the plug-in's sorted list, "
                                        "from 0; --lod-index is an alias")
                           ->check(CLI::NonNegativeNumber);
    // With these two lines the level, the block name and the block index exclude one another in
    // pairs, so at most one of them reaches SettingsFrom.
    block->excludes(blockIndex)->excludes(level);
    blockIndex->excludes(level);
    command->add_option("--mat", o.libraries, "a material library to scan after the model file; repeat, in order");
    command
        ->add_option("--game-dir", o.gameDir,
                     "index every .mat under DIR (materials still missing resolve from the first library in "
                     "path order) and every .vms, .cmp and .3db (mesh blocks that a model's parts name but do "
                     "not hold)")
        ->check(CLI::ExistingDirectory);
    // The comma splits one argument into the three values expected: 100,100,50 halves the size
    // along Z.
    command->add_option("--scale", o.scale, "scale per axis in percent, positive numbers: X,Y,Z (100 keeps the size)")
        ->delimiter(',')
        ->expected(3);
    command->add_flag("--no-hardpoints", o.noHardpoints,
                      "leave out the hardpoints (by default each becomes an empty node under its part)");
    command->add_flag("--hitboxes", o.hitboxes,
                      "the hulls of the hitbox file beside each model (NAME.sur), each a translucent mesh under its "
                      "part");
    command->add_option("--sur", o.surFile,
                        "the hitbox file to use instead of the one beside the model (implies "
                        "--hitboxes)");
    command->add_option("--jobs,-j", o.jobs, "models worked on at once (default: one per processor)");
    command->add_flag("--overwrite", o.overwrite, "replace files that exist");
}

} // namespace

void AddConvertCommands(CLI::App& app, int& exitCode)
{
    // The callback runs after this function has returned, so its copy of the shared pointer keeps
    // alive the options that the parser writes into.
    auto convert = std::make_shared<ConvertOptions>();
    CLI::App* c = app.add_subcommand("convert", "Convert models to glTF, OBJ or Collada files, with their textures");
    AddCommonOptions(c, *convert);
    auto* all =
        c->add_flag("--all-levels", convert->allLevels, "every level, each to a file of its own (NAME.lodN.EXT)");
    // Excluding an option by name needs one that exists already, so the common options have to be
    // added before this.
    all->excludes("--level")->excludes("--block")->excludes("--block-index");
    c->add_flag("--all-levels-in-one", convert->levelsInOne,
                "every level in one scene (NAME.EXT): level N of each part on a child node PART$lodN, as "
                "`corvane build` reads them back")
        ->excludes(all)
        ->excludes("--level")
        ->excludes("--block")
        ->excludes("--block-index");
    c->add_option("-o,--out", convert->out, "output folder; input folders are mirrored under it (default: .)");
    using exporter::ExportFormat;
    AddChoice(*c, "--format", convert->format,
              NamedValues<ExportFormat>{{"glb", ExportFormat::Glb},
                                        {"gltf", ExportFormat::Gltf},
                                        {"obj", ExportFormat::Obj},
                                        {"dae", ExportFormat::Dae}},
              "the file format (default glb)")
        ->type_name("FORMAT");
    using textures::TextureChoice;
    AddChoice(*c, "--textures", convert->textures,
              NamedValues<TextureChoice>{{"png", TextureChoice::Png},
                                         {"jpg", TextureChoice::Jpg},
                                         {"tga", TextureChoice::Tga},
                                         {"bmp", TextureChoice::Bmp},
                                         {"none", TextureChoice::None}},
              "the texture files written (default png for glb and gltf, tga otherwise)")
        ->type_name("TYPE");
    // Kept in a variable so that --flat below can exclude it; the parser then refuses a command
    // line that gives both.
    auto* placement =
        AddChoice(
            *c, "--placement", convert->placement,
            NamedValues<Placement>{{"tree", Placement::Tree}, {"flat", Placement::Flat}, {"plugin", Placement::Plugin}},
            "tree (default): parts as nodes placed by their constructs; flat: no part tree, every mesh in "
            "model space, its part chain's full transform baked into its vertices and normals; plugin: as "
            "the plug-in places them (each part's own offset added to its vertices, no rotation, no "
            "hardpoints)")
            ->type_name("HOW");
    c->add_flag("--flat", convert->flat, "short for --placement flat")->excludes(placement);
    c->add_flag("--no-animations", convert->noAnimations,
                "leave out the animation scripts (by default each becomes a glTF animation named as the script)");
    c->add_flag("--wireframes", convert->wireframes,
                "each part's wireframe as lines on a node PART$wire under the part");
    // Without extra arguments each --with takes a single value. A list option would otherwise also
    // take the model files that follow it on the command line.
    c->add_option("--with", convert->with,
                  "HARDPOINT=MODEL: a damage model of the ship, converted as it is and placed at the ship's "
                  "hardpoint (by its DpConnect), marked so that `corvane build` writes it back as a file of its "
                  "own; repeat for more")
        ->type_name("HARDPOINT=MODEL")
        ->allow_extra_args(false);
    c->callback([convert, &exitCode] { exitCode = RunConvert(*convert); });

    auto preview = std::make_shared<PreviewOptions>();
    CLI::App* p = app.add_subcommand("preview", "Draw models from three views into a PNG picture (one row per model)");
    // Preview gets the common options only, so it has no way to ask for all levels and draws the
    // one that was chosen.
    AddCommonOptions(p, *preview);
    p->add_option("-o,--out", preview->out, "the PNG file to write")->required();
    p->add_option("--size", preview->size, "pixels per view (default 320)");
    p->add_option("--pose", preview->pose, "draw the model as the animation script of this name leaves it");
    p->callback([preview, &exitCode] { exitCode = RunPreview(*preview); });
}

// Used by build as well, which finds it through commands.h; that is why it stands outside the
// unnamed namespace.
void CleanUpAfterEndedRuns(const std::vector<std::string>& folders)
{
    // A count of zero prints nothing, so a run that finds no leftovers stays silent.
    const exporter::LeftoverCleanup cleanup = exporter::RemoveLeftoversOfEndedRuns(folders);
    if (cleanup.finished)
        std::cerr << "moved " << Plural(cleanup.finished, "file") << " that ended runs had left part way into place\n";
    if (cleanup.removed)
        std::cerr << "removed " << Plural(cleanup.removed, "leftover") << " of ended runs\n";
    // These texts can contain file names found on the disk, so they are escaped before they reach
    // the terminal.
    for (const std::string& problem : cleanup.problems)
        std::cerr << "note: could not remove a leftover of an ended run: " << EscapeForDisplay(problem) << "\n";
}

} // namespace corvane::cli
