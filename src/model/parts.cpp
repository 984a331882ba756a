#include "model/parts.h"

#include "utf/child_chain.h"

#include <algorithm>
#include <unordered_map>

namespace corvane::model {
namespace {

// Parents from the last record naming each part. Names are looked up in a
// map and loops found in one pass, so that a chain of many thousand parts
// costs time in proportion to its length.
void PlaceParts(const TUTFFile& file, Compound& compound)
{
    std::unordered_map<std::string_view, int> first; // object name -> first part of that name
    for (size_t i = compound.parts.size(); i-- > 0;)
        first[compound.parts[i].objectName] = static_cast<int>(i);
    auto find = [&](const std::string& name) {
        const auto it = first.find(name);
        return it == first.end() ? -1 : it->second;
    };
    for (size_t r = 0; r < compound.constructs.size(); ++r) {
        const ConstructRecord& record = compound.constructs[r];
        const int part = find(record.part);
        if (part < 0) {
            compound.problems.push_back(record.Where(file) + " places part '" + record.part +
                                        "', which the model does not have; ignored");
            continue;
        }
        Part& p = compound.parts[static_cast<size_t>(part)];
        p.placement = static_cast<int>(r);
        p.parent = find(record.parent);
        if (p.parent < 0)
            compound.problems.push_back(record.Where(file) + " hangs part '" + record.part + "' on '" + record.parent +
                                        "', which the model does not have; placed at the root");
    }

    // Each part has one parent, so loops are disjoint; each is broken at its
    // first part in list order. Parts are visited once: 1 marks the path of
    // the current walk, 2 a part whose way to the root is settled.
    const size_t count = compound.parts.size();
    std::vector<uint8_t> state(count, 0);
    std::vector<size_t> cuts;
    for (size_t start = 0; start < count; ++start) {
        std::vector<size_t> path;
        int at = static_cast<int>(start);
        while (at >= 0 && state[static_cast<size_t>(at)] == 0) {
            state[static_cast<size_t>(at)] = 1;
            path.push_back(static_cast<size_t>(at));
            at = compound.parts[static_cast<size_t>(at)].parent;
        }
        if (at >= 0 && state[static_cast<size_t>(at)] == 1) {
            // The walk came back to its own path: the loop runs from `at` on.
            size_t lowest = static_cast<size_t>(at);
            for (auto it = std::find(path.begin(), path.end(), static_cast<size_t>(at)); it != path.end(); ++it)
                lowest = std::min(lowest, *it);
            cuts.push_back(lowest);
        }
        for (size_t p : path)
            state[p] = 2;
    }
    std::sort(cuts.begin(), cuts.end());
    for (size_t i : cuts) {
        Part& p = compound.parts[i];
        compound.problems.push_back("part '" + p.objectName + "' hangs on '" +
                                    compound.constructs[static_cast<size_t>(p.placement)].parent +
                                    "', whose parents lead back to it; placed at the root");
        p.parent = -1;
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
            part.refs = ReadObjectRefs(file, *part.fileName);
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
