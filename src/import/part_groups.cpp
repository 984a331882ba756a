/*
 * Makes one mesh group for each part whose mesh reference names the wanted block, taking the mesh
 * and vertex ranges from that reference. Groups start with zero offsets, and ApplyConstructOffsets
 * then finds them by part name, so it has to run after the groups are added.
 */
#include "import/part_groups.h"

#include "util/errors.h"

namespace corvane {
namespace {

void AddGroup(TMeshGroups& groups, const std::string& name, const model::MeshRefSlot& slot)
{
    const model::MeshRef& ref = *slot.record;
    const int32_t g = groups.Add(name, ref.startMesh, ref.meshCount, ref.startVertex, ref.vertexCount, ref.startIndex,
                                 ref.indexCount, 0.0f, 0.0f, 0.0f);
    groups.Items(g).RefNode = slot.node;
}

// The reference of the part's first level that names the block.
const model::MeshRefSlot* LevelRefOfBlock(const model::Part& part, uint32_t blockId)
{
    for (const model::PartLevel& level : part.refs.levels) {
        const std::optional<model::MeshRef>& ref = level.ref.record;
        if (!ref)
            continue;
        // The signature is checked before the block identifier is compared, so a bad reference
        // throws even if it is for another block. Levels after the first match are not looked at.
        if (!ref->WellSigned())
            throw Exception(kWrongMeshRefSignature);
        if (ref->blockId == blockId)
            return &level.ref;
    }
    return nullptr;
}

} // namespace

void AddPartGroups(const model::Compound& compound, uint32_t blockId, TMeshGroups& groups,
                   std::vector<std::string>& notes)
{
    for (const model::Part& part : compound.parts) {
        if (!part.fileName)
            continue;
        if (part.refs.hasLevels) {
            if (const model::MeshRefSlot* slot = LevelRefOfBlock(part, blockId))
                AddGroup(groups, part.objectName, *slot);
            // A part with levels never falls back to its direct reference, even when none of its
            // levels names the block.
            continue;
        }
        const std::optional<model::MeshRef>& ref = part.refs.direct.record;
        if (!ref)
            continue;
        // Unlike a bad level reference, which throws, a bad direct one costs only this part: a
        // note is added and the other parts go on.
        if (!ref->WellSigned()) {
            notes.push_back("part '" + part.objectName + "' skipped: its mesh reference (node " +
                            std::to_string(part.refs.direct.node) + ", \\" + *part.fileName +
                            "\\VMeshPart\\VMeshRef) has the size word " + std::to_string(ref->size) +
                            " at offset 0, not 60");
            continue;
        }
        if (ref->blockId == blockId)
            AddGroup(groups, part.objectName, part.refs.direct);
    }
}

void ApplyConstructOffsets(const model::Compound& compound, TMeshGroups& groups)
{
    for (const model::ConstructRecord& record : compound.constructs) {
        const int32_t g = groups.FindByName(record.part);
        // A construct may name a part that has no group, for instance one whose reference is to
        // another block.
        if (g < 0)
            continue;
        TMeshGroup& group = groups.Items(g);
        // The position replaces the offset rather than adding to it, so of two records finding the
        // same group the later one counts.
        group.OffsetX = record.position[0];
        group.OffsetY = record.position[1];
        group.OffsetZ = record.position[2];
    }
}

} // namespace corvane
