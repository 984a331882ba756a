/*
 * Carries a model command through its stages: open the model, resolve the requested level of
 * detail, then scan the material libraries into the same session. Each stage works on the state
 * the session holds from the one before, so their order matters. A failure to open or to resolve
 * ends the run early, while a library problem only produces a message. The option setup at the end
 * fills the ImporterArgs that the stages read, so the command line must be parsed before they run.
 */
#include "cli/importer_steps.h"

#include "cli/commands.h"
#include "import/error_text.h"
#include "import/material_scan.h"
#include "import/open_model.h"

#include <iostream>

namespace corvane::cli {
namespace {

// The level the arguments name, or an error text for a name or index that
// the list does not have.
std::optional<int32_t> ChosenLevel(const ImporterArgs& args, const ImportSession& session, std::string& error)
{
    const auto& levels = session.Levels();
    if (args.lodIndex) {
        // The cast turns a negative index into a huge one, so this single test rejects both ends;
        // with 3 levels, 2 passes and 3 does not.
        if (static_cast<size_t>(*args.lodIndex) < levels.size())
            return *args.lodIndex;
        error = "--block-index " + std::to_string(*args.lodIndex) + ": the model has " + std::to_string(levels.size()) +
            " levels of detail, counted from 0";
        return std::nullopt;
    }
    // Reached only without an index, and the caller has checked that one of the two options is
    // present, so args.lod holds a name here.
    if (const int32_t found = FindListedLevel(session, *args.lod); found >= 0)
        return found;
    error = "--block " + *args.lod + ": the model has no level of detail of that name";
    return std::nullopt;
}

} // namespace

int RunImporterSteps(const ImporterArgs& args, ImportSession& session)
{
    const ModelOpenOutcome opened = session.Open(args.model);
    if (opened.kind == ModelOpenOutcome::Kind::NoFile) {
        std::cerr << args.model << ": no file at this path\n";
        return kExitFailed;
    }
    if (opened.kind == ModelOpenOutcome::Kind::Failed) {
        std::cerr << opened.message << "\n";
        return kExitFailed;
    }
    // With neither option, whatever selection Open left stays as it is.
    if (args.lod || args.lodIndex) {
        std::string error;
        const std::optional<int32_t> level = ChosenLevel(args, session, error);
        if (!level) {
            std::cerr << error << "\n";
            return kExitUsage;
        }
        try {
            session.SelectLevel(*level);
        } catch (const Exception& e) {
            std::cerr << HandlerErrorText(e) << "\n";
            return kExitFailed;
        }
        for (const std::string& note : session.Notes())
            std::cerr << args.model << ": note: " << note << "\n";
    }
    for (const std::string& library : args.libraries) {
        const LibraryScanOutcome scan = session.Scan(library);
        if (scan.kind == LibraryScanOutcome::Kind::NotContainer)
            std::cerr << library << ": skipped, not a UTF container: " << scan.problem << "\n";
        else if (scan.kind == LibraryScanOutcome::Kind::Failed)
            std::cerr << library << ": skipped: " << scan.problem << "\n";
    }
    return 0;
}

void AddImporterOptions(CLI::App& command, ImporterArgs& args)
{
    command.add_option("MODEL", args.model, "a .cmp or .3db file")->required();
    CLI::Option* lod = command.add_option("--block,--lod", args.lod,
                                          "resolve the mesh block (level of detail) of this name, as `corvane lods` "
                                          "lists it; --lod is an alias");
    CLI::Option* lodIndex = command
                                .add_option("--block-index,--lod-index", args.lodIndex,
                                            "resolve the N-th mesh block of the sorted list, from 0; --lod-index "
                                            "is an alias")
                                ->check(CLI::NonNegativeNumber);
    // CLI11 refuses a command line with both options; ChosenLevel would otherwise take the index
    // and ignore the name.
    lod->excludes(lodIndex);
    command.add_option("--mat", args.libraries, "scan this material library (repeatable, scanned in order)");
}

} // namespace corvane::cli
