#include "export/output_names.h"

#include "utf/names.h"
#include "util/paths.h"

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

std::vector<fs::path> OutputStems(const std::vector<fs::path>& models, std::vector<std::string>* notes)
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
    // Names Windows takes: no reserved device name (CON, aux...) and none
    // of its forbidden characters; and models whose names differ only in
    // letter case, which a Windows or macOS disk holds as one file, each
    // get a name of their own. The same model named twice keeps one output,
    // for the caller to judge.
    std::map<std::string, std::string> holders; // folded stem -> folded model path
    for (size_t i = 0; i < models.size(); ++i) {
        const std::string name = stems[i].filename().string();
        const std::string model = models[i].generic_string(); // the same file twice is one model
        const fs::path folder = stems[i].parent_path();
        const std::string safe = DistinctName(SafeFileName(name), name, [&](const std::string& candidate) {
            const auto it = holders.find(Folded(folder / candidate));
            return it != holders.end() && it->second != model;
        });
        holders.try_emplace(Folded(folder / safe), model);
        if (safe != name && notes)
            notes->push_back(models[i].string() + ": written as " + safe + " (" +
                             (SafeFileName(name) != name ? "Windows does not allow the name " + name
                                                         : "another model's name differs only in letter case") +
                             ")");
        stems[i] = folder / safe;
    }
    return stems;
}

} // namespace corvane::exporter
