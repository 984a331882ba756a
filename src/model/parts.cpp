#include "model/parts.h"

#include "utf/child_chain.h"

namespace corvane::model {
namespace {

void ReadMeshRefs(const TUTFFile& file, Part& part)
{
    const std::string root = "\\" + *part.fileName;
    const std::string base = root + "\\MultiLevel";
    const int32_t levels = file.FindNode(base);
    part.hasLevels = levels >= 0;
    if (!part.hasLevels) {
        part.direct = FindMeshRef(file, root + "\\VMeshPart\\VMeshRef");
        return;
    }
    for (const int32_t level : ChildChain(file, levels)) {
        PartLevel l;
        l.node = level;
        l.name = std::string(file.NodeAt(level).Name());
        l.ref = FindMeshRef(file, base + "\\" + l.name + "\\VMeshPart\\VMeshRef");
        part.levels.push_back(std::move(l));
    }
}

// Parents from the last record naming each part.
void PlaceParts(const TUTFFile& file, Compound& compound)
{
    for (size_t r = 0; r < compound.constructs.size(); ++r) {
        const ConstructRecord& record = compound.constructs[r];
        const int part = compound.Find(record.part);
        if (part < 0) {
            compound.problems.push_back(record.Where(file) + " places part '" + record.part +
                                        "', which the model does not have; ignored");
            continue;
        }
        Part& p = compound.parts[static_cast<size_t>(part)];
        p.placement = static_cast<int>(r);
        p.parent = compound.Find(record.parent);
        if (p.parent < 0)
            compound.problems.push_back(record.Where(file) + " hangs part '" + record.part + "' on '" +
                                        record.parent + "', which the model does not have; placed at the root");
    }

    // Break each loop of parent links at the first part found on it.
    const size_t count = compound.parts.size();
    for (size_t i = 0; i < count; ++i) {
        int at = compound.parts[i].parent;
        for (size_t steps = 0; at >= 0 && steps < count; ++steps) {
            if (at == static_cast<int>(i)) {
                Part& p = compound.parts[i];
                compound.problems.push_back("part '" + p.objectName + "' hangs on '" +
                                            compound.constructs[static_cast<size_t>(p.placement)].parent +
                                            "', whose parents lead back to it; placed at the root");
                p.parent = -1;
                break;
            }
            at = compound.parts[static_cast<size_t>(at)].parent;
        }
    }
}

} // namespace

int Compound::Find(std::string_view objectName) const
{
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].objectName == objectName)
            return static_cast<int>(i);
    return -1;
}

Compound ReadCompound(const TUTFFile& file)
{
    Compound compound;
    compound.cmpnd = file.FindNode("\\Cmpnd");
    if (compound.cmpnd < 0)
        return compound;
    const TUTFTreeNode cmpnd = file.NodeAt(compound.cmpnd);
    for (const int32_t n : ChildChain(file, compound.cmpnd)) {
        const TUTFTreeNode node = file.NodeAt(n);
        const int32_t objectNode = node.FindChild("Object name");
        if (objectNode < 0)
            continue;
        Part part;
        part.node = n;
        part.objectName = std::string(file.NodeAt(objectNode).Text());
        const int32_t fileNode = node.FindChild("File name");
        if (fileNode >= 0) {
            part.fileName = std::string(file.NodeAt(fileNode).Text());
            ReadMeshRefs(file, part);
        }
        compound.parts.push_back(std::move(part));
    }
    compound.cons = cmpnd.FindChild("Cons");
    if (compound.cons >= 0) {
        compound.constructs = ReadConstructs(file, compound.cons);
        PlaceParts(file, compound);
    }
    return compound;
}

} // namespace corvane::model
