#include "convert/part_tree.h"

#include "utf/child_chain.h"
#include "import/construct_offsets.h"
#include "util/byte_reader.h"
#include "utf/names.h"

#include <cstring>

namespace corvane::convert {
namespace {

constexpr size_t kNameField = 64;

std::string NameField(const uint8_t* field)
{
    const void* zero = std::memchr(field, 0, kNameField);
    const size_t length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - field) : kNameField;
    return std::string(reinterpret_cast<const char*>(field), length);
}

std::string ChildText(const TUTFFile& file, const TUTFTreeNode node, std::string_view name)
{
    const int32_t child = node.FindChild(name);
    return child < 0 ? std::string() : std::string(file.NodeAt(child).Text());
}

} // namespace

Transform Part::Local() const
{
    return Transform::Translation(position[0], position[1], position[2]) * Transform::FromRows(rotation);
}

std::vector<ConstructRecord> ReadConstructRecords(std::string_view nodeName, std::span<const uint8_t> data)
{
    const size_t length = ConstructRecordLength(nodeName, static_cast<uint32_t>(data.size()));
    const size_t rotationAt = length == 176 ? 140 : 152;
    std::vector<ConstructRecord> records;
    for (size_t at = 0; at + length <= data.size(); at += length) {
        const uint8_t* r = data.data() + at;
        ConstructRecord record;
        record.parent = NameField(r);
        record.part = NameField(r + kNameField);
        for (int i = 0; i < 3; ++i)
            record.position[i] = ReadLEFloat(r + 128 + 4 * i);
        for (int i = 0; i < 9; ++i)
            record.rotation[i] = ReadLEFloat(r + rotationAt + 4 * i);
        records.push_back(std::move(record));
    }
    return records;
}

int PartTree::Find(std::string_view objectName) const
{
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].objectName == objectName)
            return static_cast<int>(i);
    return -1;
}

Transform PartTree::World(int index) const
{
    Transform world;
    // Parent links are loop-free once read; the count bounds the walk anyway.
    for (size_t steps = 0; index >= 0 && steps <= parts.size(); ++steps) {
        world = parts[index].Local() * world;
        index = parts[index].parent;
    }
    return world;
}

PartTree ReadPartTree(const TUTFFile& file)
{
    PartTree tree;
    const int32_t cmpnd = file.FindNode("\\Cmpnd");
    if (cmpnd < 0)
        return tree;

    int32_t cons = -1;
    for (const int32_t n : ChildChain(file, cmpnd)) {
        const TUTFTreeNode node = file.NodeAt(n);
        if (node.IsLeaf())
            continue;
        if (SameName(node.Name(), "Cons")) {
            if (cons < 0)
                cons = n;
            continue;
        }
        if (node.FindChild("Object name") < 0)
            continue;
        Part part;
        part.objectName = ChildText(file, node, "Object name");
        part.fileName = ChildText(file, node, "File name");
        tree.parts.push_back(std::move(part));
    }
    if (cons < 0)
        return tree;

    // The last record naming a part places it.
    std::vector<std::string> parentNames(tree.parts.size());
    for (const int32_t n : ChildChain(file, cons)) {
        const TUTFTreeNode node = file.NodeAt(n);
        if (!node.IsLeaf())
            continue;
        const std::string where = "Cons\\" + std::string(node.Name());
        const auto records = ReadConstructRecords(node.Name(), node.Data());
        for (size_t r = 0; r < records.size(); ++r) {
            const ConstructRecord& record = records[r];
            const int part = tree.Find(record.part);
            if (part < 0) {
                tree.problems.push_back(where + " record " + std::to_string(r) + " places part '" + record.part +
                                        "', which the model does not have; ignored");
                continue;
            }
            Part& p = tree.parts[part];
            p.constructed = true;
            p.position = record.position;
            p.rotation = record.rotation;
            p.parent = tree.Find(record.parent);
            parentNames[part] = record.parent;
            if (p.parent < 0)
                tree.problems.push_back(where + " record " + std::to_string(r) + " hangs part '" + record.part +
                                        "' on '" + record.parent +
                                        "', which the model does not have; placed at the root");
        }
    }

    // Break each loop of parent links at the first part found on it.
    for (size_t i = 0; i < tree.parts.size(); ++i) {
        int at = tree.parts[i].parent;
        for (size_t steps = 0; at >= 0 && steps < tree.parts.size(); ++steps) {
            if (at == static_cast<int>(i)) {
                tree.problems.push_back("part '" + tree.parts[i].objectName + "' hangs on '" + parentNames[i] +
                                        "', whose parents lead back to it; placed at the root");
                tree.parts[i].parent = -1;
                break;
            }
            at = tree.parts[at].parent;
        }
    }
    return tree;
}

} // namespace corvane::convert
