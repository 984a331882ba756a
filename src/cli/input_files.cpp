/*
 * Turns command-line arguments into a flat list of files, each paired with the folder its output
 * path is measured from, and derives that output path from the pair.
 */
#include "cli/input_files.h"

#include <algorithm>

namespace corvane::cli {
namespace fs = std::filesystem;

fs::path OutputRelative(const InputFile& input)
{
    // This compares path text without touching the disk; an empty result means no relation was
    // found, and the bare file name takes its place.
    const fs::path relative = input.file.lexically_relative(input.base);
    return relative.empty() ? input.file.filename() : relative;
}

std::vector<InputFile> CollectInputFiles(const std::vector<std::string>& args,
                                         const std::function<bool(const fs::path&)>& wanted)
{
    std::vector<InputFile> inputs;
    for (const std::string& arg : args) {
        const fs::path path(arg);
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            std::vector<fs::path> found;
            fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
            for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
                std::error_code typeError;
                if (it->is_regular_file(typeError) && wanted(it->path()))
                    found.push_back(it->path());
            }
            // Directory iteration has no defined order; sorting makes repeated runs list the files
            // alike.
            std::sort(found.begin(), found.end());
            for (const fs::path& f : found)
                inputs.push_back({f, path});
        } else {
            // With the parent as base, a/b.cmp maps to b.cmp.
            inputs.push_back({path, path.parent_path()});
        }
    }
    return inputs;
}

} // namespace corvane::cli
