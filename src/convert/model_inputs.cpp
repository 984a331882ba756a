#include "convert/model_inputs.h"

namespace corvane::convert {

ModelInputs::ModelInputs(const std::string& modelPath, const TUTFFile& modelFile, LibraryCache* shared)
    : shared_(shared)
{
    // The tree is not owned: the session that read it outlives the
    // conversion's inputs.
    model::LibraryFile self;
    self.tree = std::shared_ptr<const TUTFFile>(std::shared_ptr<const TUTFFile>(), &modelFile);
    libraries_[modelPath] = std::make_shared<const model::LibraryFile>(std::move(self));
}

const model::LibraryFile& ModelInputs::Library(const std::string& path)
{
    SharedLibraryFile& slot = libraries_[path];
    if (!slot)
        slot = ReadLibraryThrough(shared_, path);
    return *slot;
}

} // namespace corvane::convert
