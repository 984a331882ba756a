// The subcommands of `corvane`. Each adds itself to the application and
// runs through its callback, setting the process's exit code.
#pragma once

#include "utf/utf_file.h"

#include <CLI/CLI.hpp>

#include <string>

#include <string>
#include <vector>

namespace corvane::cli {

// Exit codes: 0 success, 1 the work failed on a file, 2 wrong usage or an
// input that is not what the command takes.
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Loads a container for inspection. On failure prints why and sets the
// exit code: 2 for a file that is not a container, 1 when it cannot be read.
bool LoadForInspection(TUTFFile& tree, const std::string& path, int& exitCode);

void AddInspectCommands(CLI::App& app, int& exitCode); // hash, tree, lods
void AddInfoCommand(CLI::App& app, int& exitCode);     // info
void AddImportCommand(CLI::App& app, int& exitCode);   // import
void AddConvertCommands(CLI::App& app, int& exitCode); // convert, preview
void AddMotionCommands(CLI::App& app, int& exitCode);  // anims, sur
void AddBuildCommand(CLI::App& app, int& exitCode);    // build

// Removes what killed runs left directly inside `folders` (work folders
// whose process is gone, after making the moves into place that they had
// begun) and says so on standard error: how many files were moved, how
// many folders went, and each that could not be removed.
void CleanUpAfterEndedRuns(const std::vector<std::string>& folders);

} // namespace corvane::cli
