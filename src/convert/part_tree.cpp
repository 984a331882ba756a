/*
 * Turns the construct records of a compound into part transforms. PartLocal reads the one record a
 * part's placement names, and PartWorld multiplies these up the parent links.
 */
#include "convert/part_tree.h"

namespace corvane::convert {

scene::Transform PartLocal(const model::Compound& compound, int part)
{
    const int placement = compound.parts[static_cast<size_t>(part)].placement;
    if (placement < 0)
        return {};
    const model::ConstructRecord& record = compound.constructs[static_cast<size_t>(placement)];
    return scene::Transform::Translation(record.position[0], record.position[1], record.position[2]) *
        scene::Transform::FromRows(record.rotation);
}

scene::Transform PartWorld(const model::Compound& compound, int part)
{
    scene::Transform world;
    // Parent links are loop-free once read; the count bounds the walk anyway.
    for (size_t steps = 0; part >= 0 && steps <= compound.parts.size(); ++steps) {
        // The parent goes on the left: for part 2 under 1 under 0, world becomes L2, then L1 * L2,
        // then L0 * L1 * L2, where L is PartLocal.
        world = PartLocal(compound, part) * world;
        part = compound.parts[static_cast<size_t>(part)].parent;
    }
    return world;
}

std::array<float, 3> PartPosition(const model::Compound& compound, int part)
{
    const int placement = compound.parts[static_cast<size_t>(part)].placement;
    return placement < 0 ? std::array<float, 3>{} : compound.constructs[static_cast<size_t>(placement)].position;
}

} // namespace corvane::convert
