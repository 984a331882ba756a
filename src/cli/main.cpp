// corvane: inspect and convert the game's model files on the command line.
#include "cli/commands.h"
#include "cli/job_runner.h"

#include <iostream>
#include <exception>
#include <new>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A conversion allocates and frees buffers of megabytes for every model
// (meshes, images, the file's bytes). By default the C library hands such
// blocks back to the system when freed and the next model touches fresh
// pages again; with several jobs each thread's heap does so on its own.
// Keeping freed memory for the next model saves those page faults (about a
// third of them, and a second job's extra processor time with them); the
// peak stays what the largest model needs.
void KeepFreedMemoryForReuse()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    KeepFreedMemoryForReuse();
    CLI::App app{"corvane: inspect and convert Freelancer models (.cmp, .3db) and material libraries (.mat)"};
    app.require_subcommand(1);
    int exitCode = 0;
    corvane::cli::AddInspectCommands(app, exitCode);
    corvane::cli::AddInfoCommand(app, exitCode);
    corvane::cli::AddImportCommand(app, exitCode);
    corvane::cli::AddConvertCommands(app, exitCode);
    corvane::cli::AddMotionCommands(app, exitCode);
    corvane::cli::AddBuildCommand(app, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = app.exit(e);
        return rc == 0 ? 0 : corvane::cli::kExitUsage;
    } catch (const std::bad_alloc&) {
        // A command on one file (tree, info, import, sur) that asks for
        // more than the system gives ends with a message, not an abort.
        std::cerr << "corvane: " << corvane::cli::kOutOfMemoryMessage << "\n";
        return corvane::cli::kExitFailed;
    } catch (const std::exception& e) {
        // Commands report their own errors; this is the last net for one
        // that escaped them, so the program never ends by terminate().
        std::cerr << "corvane: " << e.what() << "\n";
        return corvane::cli::kExitFailed;
    }
    return exitCode;
}
