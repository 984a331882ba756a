// corvane import: the importer's steps as `corvane info` runs them, then
// what OK does, into the in-memory host model; optionally with textures
// extracted, and the model written out as a dump.
#include "cli/commands.h"
#include "cli/importer_steps.h"

#include "cli/interrupt.h"
#include "cli/option_choices.h"
#include "host/memory_model.h"
#ifdef _WIN32
#include "image/windows_services.h"
#else
#include "image/native_services.h"
#endif
#include "textures/codec_services.h"
#include "import/error_text.h"
#include "import/host_import.h"
#include "util/file_io.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace corvane::cli {
namespace {

enum class DumpFormat { Text, Json };

// The option parser fills this in and RunImport reads it afterwards. An empty optional means the
// option was not given, which is how RunImport tells whether to scale, extract or dump at all.
struct ImportArgs {
    ImporterArgs steps;
    std::optional<std::string> extract;
    TextureFormat format = TextureFormat::Targa;
    bool keepSource = false;
    std::optional<std::string> scale;
    std::optional<std::string> dump;
    DumpFormat dumpFormat = DumpFormat::Text;
};

// "X,Y,Z" in percent, each as the dialog's spin fields read their text.
bool SplitScale(const std::string& text, ImportOptions& options)
{
    // "200,100,50" gives first = 3 and second = 7, so the parts are "200", "100" and "50". One
    // comma or three make the function return false. Only the commas are checked here; the parts
    // are passed on as text.
    const size_t first = text.find(','), second = first == std::string::npos ? first : text.find(',', first + 1);
    if (second == std::string::npos || text.find(',', second + 1) != std::string::npos)
        return false;
    // Written only once the commas are known to fit, so a false return leaves the options
    // untouched.
    options.Scale = true;
    options.ScaleX = text.substr(0, first);
    options.ScaleY = text.substr(first + 1, second - first - 1);
    options.ScaleZ = text.substr(second + 1);
    return true;
}

bool WriteDump(const ImportArgs& args, const host::MemoryModel& model)
{
    // The caller must have checked that args.dump holds a value, since it is dereferenced below
    // without a test.
    const std::string text = args.dumpFormat == DumpFormat::Json ? model.DumpJson() : model.Dump();
    if (*args.dump == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return true;
    }
    // Whole or not at all: a dump cut short by a full disk never replaces one.
    const FileWriteResult written = WriteFileAllOrNothing(*args.dump, text.data(), text.size());
    if (!written)
        std::cerr << "could not write the dump: " << WriteFailureText(*args.dump, written) << "\n";
    return static_cast<bool>(written);
}

void PrintSummary(const host::MemoryModel& model)
{
    // Totals run over all meshes of the model, while the lines after them list only materials that
    // have a diffuse texture.
    size_t vertices = 0, triangles = 0;
    for (const host::MemoryMesh& mesh : model.meshes) {
        vertices += mesh.vertices.size();
        triangles += mesh.triangles.size();
    }
    std::cout << "Imported " << model.materials.size() << " materials, " << model.meshes.size() << " meshes, "
              << vertices << " vertices, " << triangles << " triangles\n";
    for (const host::MemoryMaterial& m : model.materials)
        if (m.diffuseTexture)
            std::cout << "  " << m.name << ": " << *m.diffuseTexture << "\n";
}

// Returns the process exit code. The scale is checked before the folder is made, so a malformed
// --scale leaves nothing on disk.
int RunImport(const ImportArgs& args)
{
    ImportOptions options;
    if (args.scale && !SplitScale(*args.scale, options)) {
        std::cerr << "--scale " << *args.scale << ": give three percentages as X,Y,Z\n";
        return kExitUsage;
    }
    if (args.extract) {
        std::error_code ec;
        // The error_code overload keeps a failure from throwing. The result is judged by
        // is_directory instead, because create_directories also returns false for a folder that
        // already exists.
        std::filesystem::create_directories(*args.extract, ec);
        if (!std::filesystem::is_directory(*args.extract)) {
            std::cerr << "--extract " << *args.extract << ": not a folder that can be made\n";
            return kExitFailed;
        }
        CleanUpAfterEndedRuns({*args.extract});
        options.Extract = true;
        options.Extraction = {*args.extract, args.format, args.keepSource};
        // An interrupt stops before the next texture; what is under way
        // finishes or is removed, so nothing partial is left in the folder.
        InstallInterruptHandlers();
        // Only the address is handed over, so an interrupt that arrives later, even during the
        // importer steps, is still seen once textures are being extracted.
        options.Extraction.Stop = &InterruptFlag();
    }

    auto session = std::make_unique<ImportSession>();
    const int stepsResult = RunImporterSteps(args.steps, *session);
    // The steps' own code becomes the exit code, and neither dump nor summary is written.
    if (stepsResult != 0)
        return stepsResult;
    // Only a warning: the import goes on and the exit code stays as it was.
    if (session->SelectedLevel() < 0 && session->Levels().size() > 1)
        std::cerr
            << args.steps.model << ": " << session->Levels().size()
            << " levels of detail and none chosen, so there are no meshes; choose one with --block or --block-index\n";

    host::MemoryModel model;
    host::MemoryModelLibrary library;
#ifdef _WIN32
    win::WindowsFileServices files;
#else
    NativeFileServices files;
#endif
    // The converter's decoders, not DevIL: the same bytes on every platform.
    textures::CodecImageServices images;
    // Later steps only ever raise this to kExitFailed, so a dump that succeeds does not hide
    // textures that failed.
    int result = 0;
    try {
        const ImportReport report = BuildHostModel(*session, options, library, model.Handle(), {&files, &images});
        for (const std::string& problem : report.TextureProblems)
            std::cerr << "texture not written: " << problem << "\n";
        // Failed textures do not end the run; the model is still dumped or summarised below.
        if (!report.TextureProblems.empty()) {
            std::cerr << report.TextureProblems.size() << " texture" << (report.TextureProblems.size() == 1 ? "" : "s")
                      << " not written; their materials name the bare texture\n";
            result = kExitFailed;
        }
    } catch (const Interrupted& e) {
        std::cerr << "interrupted: " << e.Message() << "\n";
        // 130 is the shell convention for a run ended by Ctrl-C: 128 plus signal number 2.
        // Returning here skips the dump and the summary.
        return 130;
    } catch (const Exception& e) {
        std::cerr << HandlerErrorText(e) << "\n";
        // There is no return here, so whatever the model holds by now is still dumped or
        // summarised.
        result = kExitFailed;
    }
    // Covers an interrupt after which BuildHostModel came back without throwing Interrupted. It
    // overrides a kExitFailed set above.
    if (options.Extract && InterruptFlag()) {
        std::cerr << "interrupted\n";
        return 130;
    }
    if (args.dump) {
        if (!WriteDump(args, model))
            result = kExitFailed;
    } else {
        PrintSummary(model);
    }
    return result;
}

} // namespace

void AddImportCommand(CLI::App& app, int& exitCode)
{
    // Shared because the options refer to these fields and parsing happens after this function has
    // returned; the callback's copy of the pointer keeps them alive. exitCode is held by reference
    // and must outlive the parse too.
    auto args = std::make_shared<ImportArgs>();
    CLI::App* cmd = app.add_subcommand(
        "import", "Import a model as the plug-in's OK does, into an in-memory host model, and print or dump it");
    AddImporterOptions(*cmd, args->steps);
    CLI::Option* extract = cmd->add_option("--extract", args->extract, "extract the textures into this folder");
    // needs(extract) makes the parser reject --format without --extract, and likewise
    // --keep-source.
    AddChoice(*cmd, "--format", args->format,
              NamedValues<TextureFormat>{
                  {"tga", TextureFormat::Targa}, {"jpg", TextureFormat::Jpeg}, {"bmp", TextureFormat::Bmp}},
              "texture file type (default tga)")
        ->type_name("TYPE")
        ->needs(extract);
    cmd->add_flag("--keep-source", args->keepSource, "also keep each library's own image file (DDS or Targa)")
        ->needs(extract);
    cmd->add_option("--scale", args->scale, "scale in percent per axis, as X,Y,Z (such as 200,100,50)");
    cmd->add_option("--dump", args->dump, "write what the host model holds to FILE ('-' for standard output)");
    AddChoice(*cmd, "--dump-format", args->dumpFormat,
              NamedValues<DumpFormat>{{"text", DumpFormat::Text}, {"json", DumpFormat::Json}},
              "how the dump is written (default text)")
        ->type_name("FORMAT");
    // Runs only when the import subcommand was parsed. A callback returns nothing, so the result
    // goes out through exitCode.
    cmd->callback([args, &exitCode] { exitCode = RunImport(*args); });
}

} // namespace corvane::cli
