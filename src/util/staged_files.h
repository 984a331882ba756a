// The one way files are written whole or not at all: a group of files (one
// file alone, or a model with the files it refers to) is written into a
// private work folder (util/temp_files.h) made in the folder of the final
// files, and moved into place only once every file is complete, in the
// order added, the main file last.
//
// Just before the first move the work folder gets the list of its moves,
// written whole. A run killed while moving leaves that list behind, and the
// next run that cleans the folder (FinishStagedMoves) makes the remaining
// moves, so a group is whole or absent, never part: a .gltf is never
// missing beside its .bin for good. Nothing of a run is ever outside a work
// folder with its marker, so a clean-up never mistakes a user's file for
// one of ours, whatever it is called.
#pragma once

#include "util/file_io.h"

#include <string>
#include <vector>

namespace corvane {

class StagedFiles {
public:
    // `overwrite`: final files that exist are replaced; otherwise Publish
    // refuses the whole group when any of them exists. `workFolder`: a work
    // folder of the caller's (CreateWorkFolder, in the folder of the final
    // files) to stage in, which the caller removes; otherwise the group
    // makes its own when the first file is added.
    explicit StagedFiles(bool overwrite, std::string workFolder = {})
        : overwrite_(overwrite), work_(std::move(workFolder)), ownsWork_(work_.empty())
    {
    }
    // Removes what was not moved into place: the group's own work folder
    // with everything in it, or its files in the caller's.
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Writes `size` bytes for the final file `finalPath` (every file of a
    // group lies in one folder, which must exist). The result names what
    // failed: making the work folder or writing the file.
    FileWriteResult Add(const std::string& finalPath, const void* data, size_t size);

    // A path in the work folder for the caller to write by name (as image
    // libraries do), ending in the final file's extension; moved like the
    // others. Empty, with `result` saying why, when no work folder can be
    // made.
    std::string Reserve(const std::string& finalPath, FileWriteResult& result);

    enum class PublishStatus { Ok, Exists, MoveFailed };
    struct PublishResult {
        PublishStatus status = PublishStatus::Ok;
        std::string path;   // the final file in the way, or the one that could not be moved
        std::string staged; // that file's staged copy, for a failed move
        int error = 0;      // errno of a failed move
        explicit operator bool() const { return status == PublishStatus::Ok; }
    };

    // The first final file that exists (a link counts) when replacing is not
    // allowed; empty otherwise.
    std::string FileInTheWay() const;

    // Moves every file to its final name. Exists, moving nothing, when a
    // final file exists (a link counts) and replacing is not allowed. A move
    // replaces a link at a final name; it never writes through it.
    PublishResult Publish();

    const std::vector<std::string>& FinalPaths() const { return finals_; }

private:
    bool MakeWorkFolder(const std::string& finalPath, FileWriteResult& result);

    bool overwrite_;
    std::string work_; // the work folder, once made
    bool ownsWork_;
    std::vector<std::string> finals_;
    std::vector<std::string> staged_; // each final's file in the work folder
    size_t moved_ = 0;
};

// Makes the moves that the list in the work folder `workFolder` (of a run
// that no longer exists) names and that had not been made: each file still
// in the folder goes to its final name beside the folder, replacing what is
// there only when its run was allowed to. Returns how many were made.
size_t FinishStagedMoves(const std::string& workFolder);

} // namespace corvane
