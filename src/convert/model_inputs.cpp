#include "convert/model_inputs.h"

namespace corvane::convert {

ModelInputs::ModelInputs(const std::string& modelPath, const TUTFFile& modelFile) : modelPath_(modelPath)
{
    // Not owned: the session that read it outlives the conversion's inputs.
    libraries_[modelPath].tree = std::shared_ptr<const TUTFFile>(std::shared_ptr<const TUTFFile>(), &modelFile);
}

const model::LibraryFile& ModelInputs::Library(const std::string& path, bool* firstUse)
{
    auto [it, fresh] = libraries_.try_emplace(path);
    if (fresh)
        it->second = model::ReadLibraryFile(path);
    if (firstUse)
        *firstUse = fresh;
    return it->second;
}

} // namespace corvane::convert
