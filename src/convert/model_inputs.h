// The files one model's conversion reads, each read once and shared by
// every level and step: the model file (open in the importer's session) and
// each material library, kept parsed. With a run's cache, libraries come
// from it, so a batch reads each only once for all its models.
#pragma once

#include "convert/library_cache.h"
#include "utf/utf_file.h"

#include <map>
#include <string>

namespace corvane::convert {

class ModelInputs {
public:
    // `modelFile` is the file at `modelPath`, already read; it must outlive
    // this, as must `shared` when given.
    ModelInputs(const std::string& modelPath, const TUTFFile& modelFile, LibraryCache* shared = nullptr);

    // The library at `path`, read (or taken from the run's cache) on its
    // first use; the model file itself when `path` names it.
    const model::LibraryFile& Library(const std::string& path);

private:
    LibraryCache* shared_;
    std::map<std::string, SharedLibraryFile> libraries_;
};

} // namespace corvane::convert
