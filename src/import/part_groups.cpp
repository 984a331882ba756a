#include "import/part_groups.h"

#include "utf/child_chain.h"
#include "util/byte_reader.h"
#include "vmesh/buffer_stream.h"

#include <optional>
#include <string>

namespace corvane {
namespace {

// The reference at `path`, when there is one; throws for a wrong size word.
std::optional<MeshRef> FindMeshRef(const TUTFFile& tree, const std::string& path)
{
    const int32_t ref = tree.FindNode(path);
    if (ref < 0)
        return std::nullopt;
    const std::optional<MeshRef> record = ReadMeshRef(tree.NodeAt(ref));
    if (record && record->size != kMeshRefSize)
        throw Exception(kWrongMeshRefSignature);
    return record;
}

// The paths of a part's mesh references, in the order they are tried.
std::vector<std::string> MeshRefPaths(const TUTFFile& tree, std::string_view fileName)
{
    std::string root = "\\"; // built by appending: GCC 12 warns falsely about `"\\" + std::string(...)` here
    root += fileName;
    const std::string base = root + "\\MultiLevel";
    std::vector<std::string> paths;
    const int32_t levels = tree.FindNode(base);
    if (levels < 0) {
        // Many parts keep their one mesh reference directly under their
        // root folder, without levels.
        paths.push_back(root + "\\VMeshPart\\VMeshRef");
        return paths;
    }
    for (const int32_t level : ChildChain(tree, levels))
        paths.push_back(base + "\\" + std::string(tree.NodeAt(level).Name()) + "\\VMeshPart\\VMeshRef");
    return paths;
}

} // namespace

std::optional<MeshRef> ReadMeshRef(const TUTFTreeNode& ref)
{
    TBufferStream stream = StreamOverNodeData(ref);
    if (stream.Size() < kMeshRefSize)
        return std::nullopt;
    uint8_t bytes[kMeshRefSize];
    stream.ReadExact(bytes, kMeshRefSize);
    return MeshRef{ReadLE32(bytes),      ReadLE32(bytes + 4),  ReadLE16(bytes + 8),  ReadLE16(bytes + 10),
                   ReadLE16(bytes + 12), ReadLE16(bytes + 14), ReadLE16(bytes + 16), ReadLE16(bytes + 18)};
}

void AddPartGroups(const TUTFFile& tree, int32_t cmpnd, uint32_t blockId, TMeshGroups& groups)
{
    for (const int32_t part : ChildChain(tree, cmpnd)) {
        const int32_t objectNode = tree.NodeAt(part).FindChild("Object name");
        const int32_t fileNode = tree.NodeAt(part).FindChild("File name");
        if (objectNode < 0 || fileNode < 0)
            continue;
        for (const std::string& path : MeshRefPaths(tree, tree.NodeAt(fileNode).Text())) {
            const std::optional<MeshRef> ref = FindMeshRef(tree, path);
            if (!ref || ref->blockId != blockId)
                continue;
            groups.Add(std::string(tree.NodeAt(objectNode).Text()), ref->startMesh, ref->meshCount,
                       ref->startVertex, ref->vertexCount, ref->startIndex, ref->indexCount, 0.0f, 0.0f, 0.0f);
            break;
        }
    }
}

} // namespace corvane
