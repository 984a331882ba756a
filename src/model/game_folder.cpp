#include "model/game_folder.h"

#include "utf/names.h"
#include "util/errors.h"

#include <algorithm>
#include <filesystem>

namespace corvane::model {
namespace fs = std::filesystem;

std::vector<std::string> FindFilesInRankOrder(const std::string& folder,
                                              std::initializer_list<std::string_view> extensions)
{
    struct Found {
        std::string key;      // the relative path, letters folded
        std::string relative; // the relative path as it is
        std::string path;
    };
    std::vector<Found> found;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const std::string ext = it->path().extension().string();
        if (std::none_of(extensions.begin(), extensions.end(), [&](std::string_view e) { return SameName(ext, e); }))
            continue;
        std::string relative = it->path().lexically_relative(folder).generic_string();
        std::string key = relative;
        for (char& c : key)
            c = FoldAsciiLetter(c);
        found.push_back({std::move(key), std::move(relative), it->path().string()});
    }
    if (ec)
        throw EFOpenError("Cannot read the folder " + folder + ": " + ec.message());
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.key != b.key ? a.key < b.key : a.relative < b.relative; });
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (Found& f : found)
        paths.push_back(std::move(f.path));
    return paths;
}

} // namespace corvane::model
