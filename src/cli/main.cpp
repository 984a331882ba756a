// corvane: inspect and convert the game's model files on the command line.
#include "cli/commands.h"

int main(int argc, char** argv)
{
    CLI::App app{"corvane: inspect and convert Freelancer models (.cmp, .3db) and material libraries (.mat)"};
    app.require_subcommand(1);
    int exitCode = 0;
    corvane::cli::AddInspectCommands(app, exitCode);
    corvane::cli::AddInfoCommand(app, exitCode);
    corvane::cli::AddImportCommand(app, exitCode);
    corvane::cli::AddConvertCommands(app, exitCode);
    corvane::cli::AddMotionCommands(app, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = app.exit(e);
        return rc == 0 ? 0 : corvane::cli::kExitUsage;
    }
    return exitCode;
}
