// corvane build: glTF scenes back into the game's model files (.cmp or
// .3db) with a material library (.mat) of their materials and textures.
#include "cli/commands.h"

#include "cli/input_files.h"
#include "cli/interrupt.h"
#include "cli/job_runner.h"
#include "export/staged_output.h"
#include "gltf_read/gltf_scene_reader.h"
#include "scene_to_model/damage_models.h"
#include "scene_to_model/hitboxes.h"
#include "scene_to_model/model_files.h"
#include "scene_to_model/model_from_scene.h"
#include "util/file_io.h"
#include "utf/names.h"


#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <set>

namespace corvane::cli {
namespace {
namespace fs = std::filesystem;

// The values set here are the defaults when an option is not given. RunBuild compares `hitboxes`
// as text, so its words must match the list that AddBuildCommand accepts.
struct BuildOptions {
    std::vector<std::string> inputs;
    std::string out = ".";
    unsigned jobs = 0;
    bool overwrite = false;
    std::string hitboxes = "scene"; // scene, auto or none
    bool bestTextures = false;
};


bool IsSceneName(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return SameName(ext, ".glb") || SameName(ext, ".gltf");
}


// Only adds an "s", so it suits words with a regular plural: "1 part", "0 parts", "3 parts".
std::string Plural(size_t n, const char* word)
{
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// The view owns nothing, so the buffer has to outlive it. The length is passed along, so zero
// bytes inside the file do not end the text.
std::string_view AsText(const ByteBuffer& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Plans every output path first, then lets the jobs read, convert and publish one scene each, and
// prints the totals at the end. The jobs share the planning vectors, which no longer change once
// they start, and the two counters behind summaryLock.
int RunBuild(const BuildOptions& o)
{
    const std::vector<InputFile> inputs = CollectInputFiles(o.inputs, IsSceneName);
    if (inputs.empty()) {
        std::cerr << "corvane build: no .glb or .gltf files in " << o.inputs.front() << "\n";
        return kExitFailed;
    }
    InstallInterruptHandlers();
    ProgressDisplay display(stderr, StderrIsTerminal(), "scenes");

    // Where each scene goes (without extension: .cmp or .3db is known only
    // once the scene is read); a second scene with the same output fails.
    const fs::path root(o.out);
    std::vector<fs::path> outputs, mirrored;
    std::map<fs::path, size_t> firstWithOutput;
    std::vector<std::string> labels;
    for (const InputFile& input : inputs) {
        const fs::path relative = OutputRelative(input);
        mirrored.push_back(relative.parent_path());
        // Dropping the extension makes ships/a.glb and ships/a.gltf the same output, ships/a,
        // which is the clash that firstWithOutput finds.
        outputs.push_back(root / relative.parent_path() / input.file.stem());
        // try_emplace leaves an existing entry alone, so a path stays tied to the first scene that
        // claimed it. The push just before makes `outputs.size() - 1` this scene's index.
        firstWithOutput.try_emplace(outputs.back(), outputs.size() - 1);
        labels.push_back(input.file.string());
    }
    std::set<std::string> outputFolders{root.string()};
    std::set<fs::path> checked;
    // insert reports whether the folder is new, so each mirrored folder is checked once however
    // many scenes it holds. Folders with a problem are left out here, and their scenes fail later
    // in their own jobs.
    for (size_t i = 0; i < outputs.size(); ++i)
        if (checked.insert(mirrored[i]).second &&
            OutputFoldersProblem(root.string(), mirrored[i].string(), false).empty())
            outputFolders.insert(outputs[i].parent_path().string());
    CleanUpAfterEndedRuns({outputFolders.begin(), outputFolders.end()});

    std::mutex summaryLock;
    size_t filesWritten = 0, texturesWritten = 0;
    const RunTotals totals = RunJobs(
        labels, o.jobs,
        [&](size_t i) {
            JobReport report;
            // Planning entered every output, so this finds an entry and adds none. For the scene
            // that came first the index is its own and the job goes on.
            if (const size_t first = firstWithOutput[outputs[i]]; first != i) {
                report.outcome = JobReport::Outcome::Failed;
                report.message = "its output would be the same as that of " + labels[first];
                return report;
            }
            std::error_code ec;
            report.bytesRead = fs::file_size(inputs[i].file, ec);
            if (const std::string problem = OutputFoldersProblem(root.string(), mirrored[i].string(), true);
                !problem.empty()) {
                report.outcome = JobReport::Outcome::Failed;
                report.message = problem;
                return report;
            }
            gltf_read::ReadScene read = gltf_read::ReadGltfFile(labels[i]);
            report.notes = std::move(read.notes);
            // Comes before ModelFromScene, which therefore works on the scene as this call leaves
            // it.
            const std::vector<scene_to_model::DamageModel> damage =
                scene_to_model::TakeDamageModels(read.scene, labels[i]);
            scene_to_model::GameModel model = scene_to_model::ModelFromScene(read.scene, labels[i]);
            report.notes.insert(report.notes.end(), model.notes.begin(), model.notes.end());
            scene_to_model::FileOptions options;
            const fs::path relative = mirrored[i] / inputs[i].file.filename();
            // The prefix comes from the path below the output folder, such as ships/a.glb, so it
            // does not depend on where the input or the output folder lies on the disk.
            options.blockPrefix = scene_to_model::BlockPrefixFor(relative.string());
            options.bestTextures = o.bestTextures;
            scene_to_model::ModelFiles files =
                scene_to_model::WriteModelFiles(model, options, labels[i], &InterruptFlag());
            report.notes.insert(report.notes.end(), files.notes.begin(), files.notes.end());
            // Files made beside the model from the same scene (hitboxes) go
            // into files.beside here.
            const std::vector<scene_to_model::DamageFiles> damageFiles = scene_to_model::BuildDamageModels(
                damage, {mirrored[i].generic_string(), inputs[i].file.stem().string(), o.hitboxes != "none",
                         o.hitboxes == "auto"},
                labels[i], report.notes, &InterruptFlag());

            std::optional<ByteBuffer> hitboxes;
            if (o.hitboxes != "none")
                hitboxes = scene_to_model::HitboxFile(read.scene, model, o.hitboxes == "auto", report.notes);
            fs::path surPath = outputs[i];
            // Appending keeps dots that belong to the name: the stem a.v2 becomes a.v2.sur, where
            // replacing the extension would give a.sur. The model and library paths are made in
            // the same way.
            surPath += ".sur";

            fs::path modelPath = outputs[i];
            modelPath += files.modelExtension;
            fs::path matPath = outputs[i];
            matPath += ".mat";
            try {
                // One staged set holds everything made from this scene, and nothing is published
                // until all of it has been added.
                exporter::StagedOutput output(o.overwrite);
                if (!files.materials.empty())
                    output.Add(matPath.string(), AsText(files.materials));
                for (const scene_to_model::BesideFile& extra : files.beside) {
                    fs::path path = outputs[i];
                    path += extra.extension;
                    output.Add(path.string(), AsText(extra.bytes));
                }
                // Damage models carry names of their own, so their files go into the scene's
                // folder under those names and not under the scene's.
                for (const scene_to_model::DamageFiles& d : damageFiles)
                    for (const auto& [extension, bytes] : d.Files())
                        output.Add((outputs[i].parent_path() / (d.name + extension)).string(), AsText(*bytes));
                output.Add(modelPath.string(), AsText(files.model));
                if (hitboxes)
                    output.Add(surPath.string(), AsText(*hitboxes));
                output.Publish(&InterruptFlag());
                // Counted only after Publish has returned, so a scene that is skipped or fails
                // adds nothing to the totals.
                std::lock_guard lock(summaryLock);
                filesWritten += output.FinalPaths().size();
                texturesWritten += files.textures;
            } catch (const exporter::OutputExists& e) {
                // Only an output that already exists turns into a skip. Other exceptions leave the
                // job and are up to RunJobs.
                report.outcome = JobReport::Outcome::Skipped;
                report.message = e.what();
                return report;
            }
            // Reads like "out/a.cmp, out/a.mat, out/a.sur (3 parts, 1 level, 120 triangles)"; the
            // library and the hitbox file are named only when they were made.
            report.message = modelPath.string() + (files.materials.empty() ? "" : ", " + matPath.string()) +
                (hitboxes ? ", " + surPath.string() : "") + " (" +
                Plural(model.parts.size(), "part") + ", " + Plural(model.LevelCount(), "level") + ", " +
                Plural(files.triangles, "triangle") + ")";
            for (const scene_to_model::DamageFiles& d : damageFiles)
                report.message += ", damage model " + d.name + d.files.modelExtension;
            return report;
        },
        display, &InterruptFlag());

    std::cout << "built " << totals.done << " of " << Plural(inputs.size(), "scene");
    if (filesWritten == 0)
        std::cout << ", nothing written; ";
    else
        std::cout << " (" << Plural(filesWritten, "file") << ", " << Plural(texturesWritten, "texture") << "); ";
    std::cout << totals.skipped << " skipped, " << totals.failed << " failed";
    if (totals.interrupted)
        std::cout << "; interrupted, " << totals.notStarted << " not started";
    std::cout << "\n";
    // Tested before the failures, so an interrupted run gives the same exit code whether or not
    // scenes had failed.
    if (totals.interrupted)
        return 130;
    return totals.failed ? kExitFailed : 0;
}

} // namespace

void AddBuildCommand(CLI::App& app, int& exitCode)
{
    // The parser keeps references to these fields and the callback runs after this function has
    // returned, so the callback's copy of the pointer keeps the options alive. `exitCode` is held
    // by reference and has to outlive the parse.
    auto options = std::make_shared<BuildOptions>();
    CLI::App* b = app.add_subcommand(
        "build", "Build glTF scenes (.glb, .gltf) back into the game's model files (.cmp or .3db) and material "
                 "libraries (.mat)");
    b->add_option("SCENE", options->inputs, "scene files (.glb, .gltf) or folders searched at every depth")->required();
    b->add_option("-o,--out", options->out,
                  "output folder, standing for the game's DATA folder (mesh blocks are named by the path below "
                  "it); input folders are mirrored under it (default: .)");
    b->add_option("--jobs,-j", options->jobs, "scenes worked on at once (default: one per processor)");
    b->add_flag("--overwrite", options->overwrite, "replace files that exist");
    b->add_flag("--best-textures", options->bestTextures,
                "compress textures with the block compressor's slower, closer search (cluster fit instead of "
                "range fit)");
    b->add_option("--hitboxes", options->hitboxes,
                  "the hitbox file (.sur) beside each model: scene (from the scene's OWNER$hull meshes, when it "
                  "has any), auto (those, or one convex hull per part when it has none) or none (default: scene)")
        ->check(CLI::IsMember({"scene", "auto", "none"}));
    b->callback([options, &exitCode] { exitCode = RunBuild(*options); });
}

} // namespace corvane::cli
