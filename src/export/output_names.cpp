#include "export/output_names.h"

#include "utf/names.h"

#include <map>
#include <string>

namespace corvane::exporter {
namespace fs = std::filesystem;
namespace {

// A path with ASCII letters folded: file systems that ignore letter case
// (Windows, macOS) hold one file for both spellings.
std::string Folded(const fs::path& path)
{
    std::string text = path.generic_string();
    for (char& c : text)
        c = FoldAsciiLetter(c);
    return text;
}

} // namespace

std::vector<fs::path> OutputStems(const std::vector<fs::path>& models)
{
    std::vector<fs::path> stems;
    std::map<std::string, std::vector<size_t>> byStem; // folded stem -> models
    for (size_t i = 0; i < models.size(); ++i) {
        stems.push_back(models[i].parent_path() / models[i].stem());
        byStem[Folded(stems.back())].push_back(i);
    }
    for (const auto& [stem, sharing] : byStem) {
        bool differ = false;
        for (const size_t i : sharing)
            differ = differ || Folded(models[i].extension()) != Folded(models[sharing.front()].extension());
        if (differ)
            for (const size_t i : sharing)
                stems[i] = models[i].parent_path() / models[i].filename();
    }
    return stems;
}

} // namespace corvane::exporter
