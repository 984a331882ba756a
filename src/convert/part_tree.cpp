#include "convert/part_tree.h"

namespace corvane::convert {

scene::Transform Part::Local() const
{
    return scene::Transform::Translation(position[0], position[1], position[2]) * scene::Transform::FromRows(rotation);
}

int PartTree::Find(std::string_view objectName) const
{
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].objectName == objectName)
            return static_cast<int>(i);
    return -1;
}

scene::Transform PartTree::World(int index) const
{
    scene::Transform world;
    // Parent links are loop-free once read; the count bounds the walk anyway.
    for (size_t steps = 0; index >= 0 && steps <= parts.size(); ++steps) {
        world = parts[index].Local() * world;
        index = parts[index].parent;
    }
    return world;
}

PartTree PartTreeOf(const model::Compound& compound)
{
    PartTree tree;
    for (const model::Part& read : compound.parts) {
        Part part;
        part.objectName = read.objectName;
        part.fileName = read.fileName.value_or(std::string());
        part.parent = read.parent;
        if (read.placement >= 0) {
            const model::ConstructRecord& record = compound.constructs[static_cast<size_t>(read.placement)];
            part.constructed = true;
            part.position = record.position;
            part.rotation = record.rotation;
        }
        tree.parts.push_back(std::move(part));
    }
    tree.problems = compound.problems;
    return tree;
}

PartTree ReadPartTree(const TUTFFile& file)
{
    return PartTreeOf(model::ReadCompound(file));
}

} // namespace corvane::convert
