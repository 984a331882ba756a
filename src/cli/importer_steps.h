// The importer dialog's steps as the command line runs them: open the
// model (its only level is resolved at once), resolve the level named on
// the command line, then scan each material library in order. `corvane
// info` prints the state they leave; `corvane import` goes on with OK.
#pragma once

#include "import/session.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace corvane::cli {

struct ImporterArgs {
    std::string model;
    std::optional<std::string> lod;
    std::optional<int> lodIndex;
    std::vector<std::string> libraries;
};

// MODEL, --block NAME (alias --lod), --block-index N (alias --lod-index) and
// --mat LIBRARY...
void AddImporterOptions(CLI::App& command, ImporterArgs& args);

// Runs the steps and returns the exit code: 0, kExitFailed when the model
// cannot be opened or its level resolved, kExitUsage for a level the model
// does not have. Problems go to standard error as they happen; a library
// that cannot be scanned is reported and skipped.
int RunImporterSteps(const ImporterArgs& args, ImportSession& session);

} // namespace corvane::cli
