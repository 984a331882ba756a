/*
 * Turns the raw mesh references of an object into what is drawn at a given level. ReadObjectLevels
 * fetches the references, GameLevelsOf sorts them into either `single` or `levels`, and the two
 * members of ObjectLevels answer from whichever was filled. A reference that is there but unusable
 * becomes a line in `problems` instead of an error.
 */
#include "model/game_levels.h"

namespace corvane::model {
namespace {

// The record of a reference found at `path`; nothing when there is no node
// there, and a problem when the node is not a whole, well-signed reference.
std::optional<MeshRef> UsableRecord(const MeshRefSlot& slot, const std::string& path,
                                    std::vector<std::string>& problems)
{
    // An absent node is an ordinary case and leaves no problem, unlike a node that is there but
    // too short or wrongly sized.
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
    // The map is ordered, so its last key is the highest level. Levels 0 and 3 alone give 4, and
    // AtLevel then returns nothing for 1 and 2.
    return levels.empty() ? 0 : levels.rbegin()->first + 1;
}

ObjectLevels GameLevelsOf(const ObjectRefs& refs, std::string_view rootFolder)
{
    ObjectLevels object;
    if (!refs.hasLevels) {
        object.single = UsableRecord(refs.direct, DirectRefPath(rootFolder), object.problems);
        return object;
    }
    for (const PartLevel& level : refs.levels) {
        // Only stored levels count as taken, so after an unusable "Level1" a second folder with
        // that number still gets its chance.
        if (!level.number || object.levels.count(*level.number))
            continue;
        if (const std::optional<MeshRef> ref =
                UsableRecord(level.ref, LevelRefPath(rootFolder, level.name), object.problems))
            object.levels[*level.number] = *ref;
    }
    return object;
}

ObjectLevels ReadObjectLevels(const TUTFFile& file, std::string_view rootFolder)
{
    return GameLevelsOf(ReadObjectRefs(file, rootFolder), rootFolder);
}

} // namespace corvane::model
