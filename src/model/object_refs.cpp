/*
 * Builds the paths at which an object's mesh references sit and reads what is found there.
 * ReadObjectRefs first settles whether the object has levels, then fills either `levels` or
 * `direct`, not both. The path functions all start from ObjectRootPath, so an empty root folder
 * yields paths that begin at the file's root.
 */
#include "model/object_refs.h"

#include "utf/child_chain.h"
#include "utf/names.h"

#include <charconv>

namespace corvane::model {

std::optional<int> LevelNumber(std::string_view folderName)
{
    constexpr std::string_view prefix = "LEVEL";
    if (folderName.size() <= prefix.size() || !SameName(folderName.substr(0, prefix.size()), prefix))
        return std::nullopt;
    const std::string_view digits = folderName.substr(prefix.size());
    int n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The number must use up the whole rest of the name: "Level2" gives 2, while "Level2a" stops
    // at the "a" and "Level-1" parses as -1, and both are refused.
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
        // Fills the string with backslashes, then the name overwrites all but the first: "abc"
        // becomes "\abc".
        root.resize(rootFolder.size() + 1, '\\');
        rootFolder.copy(root.data() + 1, rootFolder.size());
    }
    return root;
}

std::string DirectRefPath(std::string_view rootFolder)
{
    return ObjectRootPath(rootFolder) + "\\VMeshPart\\VMeshRef";
}

std::string LevelRefPath(std::string_view rootFolder, std::string_view levelName)
{
    return ObjectRootPath(rootFolder) + "\\MultiLevel\\" + std::string(levelName) + "\\VMeshPart\\VMeshRef";
}

ObjectRefs ReadObjectRefs(const TUTFFile& file, std::string_view rootFolder)
{
    ObjectRefs refs;
    const int32_t multiLevel = file.FindNode(ObjectRootPath(rootFolder) + "\\MultiLevel");
    refs.hasLevels = multiLevel >= 0 && !file.NodeAt(multiLevel).IsLeaf();
    if (!refs.hasLevels) {
        refs.direct = FindMeshRef(file, DirectRefPath(rootFolder));
        return refs;
    }
    for (const int32_t child : ChildChain(file, multiLevel)) {
        PartLevel level;
        level.node = child;
        level.name = std::string(file.NodeAt(child).Name());
        level.number = LevelNumber(level.name);
        level.ref = FindMeshRef(file, LevelRefPath(rootFolder, level.name));
        // A level without a reference is listed too, with `ref.node` at -1.
        refs.levels.push_back(std::move(level));
    }
    return refs;
}

} // namespace corvane::model
