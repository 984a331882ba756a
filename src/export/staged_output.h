// Files of one output (a model and the files it refers to, such as a glTF
// buffer or an OBJ material file), written whole or not at all as one group
// (util/staged_files.h: in a private work folder beside their final places,
// moved into place only once all are complete, the main file last, and
// finished by the next run should this one be killed while moving). An
// interrupted or failed run leaves no file under a final name that is
// half-written; an output that is never published leaves nothing.
#pragma once

#include "util/errors.h"
#include "util/staged_files.h"

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::exporter {

// A final file is in the way and replacing it was not allowed. Callers
// that catch Exception for a model's problems must let this one through
// (or catch it first): it is a refusal, reported as a skip, not a failure.
class OutputExists : public Exception {
public:
    explicit OutputExists(const std::string& path)
        : Exception(path + " exists (use --overwrite to replace it)"), path_(path)
    {
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

class StagedOutput {
public:
    explicit StagedOutput(bool overwrite) : files_(overwrite) { }
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Writes `bytes` for `finalPath`, creating its folder (every file of an
    // output lies in one folder). Files are published in the order added.
    // Throws EFCreateError when the file cannot be written in full.
    void Add(const std::string& finalPath, std::string_view bytes);

    // A temporary path for the caller to write itself (by name, as image
    // libraries do), in the work folder made in the folder of `finalPath`
    // (creating that folder); published like the others. Throws
    // EFCreateError when the work folder cannot be made.
    std::string NewTemporary(const std::string& finalPath);

    // Renames every temporary to its final name. Throws OutputExists, before
    // renaming anything, when a final file exists and replacing is not
    // allowed; throws Interrupted, renaming nothing, when `stop` is set.
    void Publish(const std::atomic<bool>* stop = nullptr);

    const std::vector<std::string>& FinalPaths() const { return files_.FinalPaths(); }

private:
    StagedFiles files_;
};

// What a clean-up of leftovers did.
struct LeftoverCleanup {
    size_t removed = 0;  // work folders removed
    size_t finished = 0; // files a killed run was moving into place, moved
    std::vector<std::string> problems; // "<path>: <reason>" for what stayed
};

// Removes, directly inside each of `folders`, the work folders
// (util/temp_files.h) that runs which no longer exist left behind (killed
// before they could clean up), after making the moves that such a run had
// begun (FinishStagedMoves): only folders whose names have exactly that
// form and that hold their marker, not links, owned by this user, and whose
// process is gone. Nothing else is touched, whatever it is called: every
// file of a run lies inside its work folder until it is in place.
LeftoverCleanup RemoveLeftoversOfEndedRuns(const std::vector<std::string>& folders);

} // namespace corvane::exporter
