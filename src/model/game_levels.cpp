#include "model/game_levels.h"

#include "utf/names.h"

#include <charconv>

namespace corvane::model {
namespace {

// The reference at `path`; nothing when there is no node there, and a
// problem when the node is not a whole, well-signed reference.
std::optional<MeshRef> ReadReference(const TUTFFile& file, const std::string& path, std::vector<std::string>& problems)
{
    const MeshRefSlot slot = FindMeshRef(file, path);
    if (slot.node < 0)
        return std::nullopt;
    if (!slot.record) {
        problems.push_back(path + ": mesh reference shorter than " + std::to_string(kMeshRefSize) + " bytes");
        return std::nullopt;
    }
    if (!slot.record->WellSigned()) {
        problems.push_back(path + ": mesh reference whose size word is " + std::to_string(slot.record->size) +
                           ", not " + std::to_string(kMeshRefSize));
        return std::nullopt;
    }
    return slot.record;
}

} // namespace

std::optional<MeshRef> ObjectLevels::AtLevel(int n) const
{
    if (single)
        return single;
    const auto it = levels.find(n);
    if (it == levels.end())
        return std::nullopt;
    return it->second;
}

int ObjectLevels::LevelCount() const
{
    if (single)
        return 1;
    return levels.empty() ? 0 : levels.rbegin()->first + 1;
}

std::optional<int> LevelNumber(std::string_view folderName)
{
    constexpr std::string_view prefix = "LEVEL";
    if (folderName.size() <= prefix.size() || !SameName(folderName.substr(0, prefix.size()), prefix))
        return std::nullopt;
    const std::string_view digits = folderName.substr(prefix.size());
    int n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (error != std::errc() || end != digits.data() + digits.size() || n < 0)
        return std::nullopt;
    return n;
}

std::string ObjectRootPath(std::string_view rootFolder)
{
    // Built in one piece: GCC 12 at -O3 warns falsely (-Wrestrict) about
    // appending to a string that was just assigned "\\".
    std::string root;
    if (!rootFolder.empty()) {
        root.resize(rootFolder.size() + 1, '\\');
        rootFolder.copy(root.data() + 1, rootFolder.size());
    }
    return root;
}

ObjectLevels ReadObjectLevels(const TUTFFile& file, std::string_view rootFolder)
{
    ObjectLevels object;
    const std::string root = ObjectRootPath(rootFolder);
    const std::string base = root + "\\MultiLevel";
    const int32_t multiLevel = file.FindNode(base);
    if (multiLevel < 0 || file.NodeAt(multiLevel).IsLeaf()) {
        object.single = ReadReference(file, root + "\\VMeshPart\\VMeshRef", object.problems);
        return object;
    }
    // The folder's children in order; a chain cannot hold more nodes than
    // the file, so a looping chain ends there.
    int32_t child = file.NodeAt(multiLevel).FirstChild();
    for (int32_t steps = 0; child > 0 && child < file.NodeCount() && steps < file.NodeCount(); ++steps) {
        const TUTFTreeNode level = file.NodeAt(child);
        child = level.NextSibling();
        const std::optional<int> n = LevelNumber(level.Name());
        if (!n || object.levels.count(*n))
            continue;
        const std::string path = base + "\\" + std::string(level.Name()) + "\\VMeshPart\\VMeshRef";
        if (const std::optional<MeshRef> ref = ReadReference(file, path, object.problems))
            object.levels[*n] = *ref;
    }
    return object;
}

} // namespace corvane::model
