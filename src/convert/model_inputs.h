// The files one model's conversion reads, each read once and shared by
// every level and step: the model file (open in the importer's session) and
// each material library, kept parsed.
#pragma once

#include "model/material_library.h"
#include "utf/utf_file.h"

#include <map>
#include <string>

namespace corvane::convert {

class ModelInputs {
public:
    // `modelFile` is the file at `modelPath`, already read; it must outlive this.
    ModelInputs(const std::string& modelPath, const TUTFFile& modelFile);

    // The library at `path`, read on its first use; the model file itself
    // when `path` names it. `firstUse` tells whether this call read it.
    const model::LibraryFile& Library(const std::string& path, bool* firstUse = nullptr);

private:
    std::string modelPath_;
    std::map<std::string, model::LibraryFile> libraries_;
};

} // namespace corvane::convert
