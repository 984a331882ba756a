// Files of one output (a model and the files it refers to, such as a glTF
// buffer or an OBJ material file), written as new files under temporary
// names beside their final places (util/temp_files.h: names no one can
// guess, never an existing entry or a link) and renamed into place only once
// all are complete, the main file last. An interrupted or failed run leaves
// no file under a final name that is half-written; the temporaries of an
// output that is never published are removed when it is destroyed.
#pragma once

#include "util/errors.h"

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
    explicit StagedOutput(bool overwrite) : overwrite_(overwrite) { }
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Writes `bytes` to a temporary file in the folder of `finalPath`,
    // creating the folder. Files are published in the order added. Throws
    // EFCreateError when the file cannot be written in full.
    void Add(const std::string& finalPath, std::string_view bytes);

    // A temporary path for the caller to write itself (by name, as image
    // libraries do), in a private work folder made in the folder of
    // `finalPath` (creating that folder); published like the others. Throws
    // EFCreateError when the work folder cannot be made.
    std::string NewTemporary(const std::string& finalPath);

    // Renames every temporary to its final name. Throws OutputExists, before
    // renaming anything, when a final file exists and replacing is not
    // allowed; throws Interrupted, renaming nothing, when `stop` is set.
    void Publish(const std::atomic<bool>* stop = nullptr);

    const std::vector<std::string>& FinalPaths() const { return finals_; }

private:
    bool overwrite_;
    std::vector<std::string> finals_;
    std::vector<std::string> temporaries_;
    std::vector<std::string> workFolders_;
    size_t published_ = 0;
};

// What a clean-up of leftovers did.
struct LeftoverCleanup {
    size_t removed = 0;
    std::vector<std::string> problems; // "<path>: <reason>" for what stayed
};

// Removes, directly inside each of `folders`, the temporary files and work
// folders (util/temp_files.h) that runs which no longer exist left behind
// (killed before they could clean up): only entries whose names have
// exactly that form, that are plain files (or work folders holding their
// marker), not links, owned by this user, and whose process is gone. A
// user's file of a similar name is never touched.
LeftoverCleanup RemoveLeftoversOfEndedRuns(const std::vector<std::string>& folders);

} // namespace corvane::exporter
