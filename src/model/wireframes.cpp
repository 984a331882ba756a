/*
 * Turns a VWireData record into lines between numbered vertices of a mesh block.
 * ReadObjectWireframe finds the node by path and passes its bytes to ReadWireData, which checks
 * the header and the extent of the indices before it reads them. A missing node, or a folder in
 * its place, gives nothing and no problem; a bad record adds a problem under its path.
 */
#include "model/wireframes.h"

#include "model/game_levels.h"
#include "util/byte_reader.h"

namespace corvane::model {
namespace {

// Byte offsets into the record. The word at 14 is not read and so has none.
constexpr size_t kHeaderSizeAt = 0;
constexpr size_t kMeshBlockAt = 4;
constexpr size_t kFirstVertexAt = 8;
constexpr size_t kVertexCountAt = 10;
constexpr size_t kIndexCountAt = 12;
constexpr size_t kHeaderSize = 16;

} // namespace

std::optional<Wireframe> ReadWireData(std::span<const uint8_t> data, std::string& problem)
{
    if (data.size() < kHeaderSize) {
        problem = "holds " + std::to_string(data.size()) + " bytes, less than its 16-byte header";
        return std::nullopt;
    }
    const uint32_t headerSize = ReadLE32(data.data() + kHeaderSizeAt);
    if (headerSize != kHeaderSize) {
        problem = "its header size is " + std::to_string(headerSize) + ", not 16";
        return std::nullopt;
    }
    Wireframe wire;
    wire.meshBlock = ReadLE32(data.data() + kMeshBlockAt);
    wire.firstVertex = ReadLE16(data.data() + kFirstVertexAt);
    wire.vertexCount = ReadLE16(data.data() + kVertexCountAt);
    wire.indexCount = ReadLE16(data.data() + kIndexCountAt);
    // An odd count must still be stored in full: 5 indices need 10 bytes after the header, though
    // only two lines come of them.
    if (!FitsIn(data, kHeaderSize, uint64_t{wire.indexCount} * 2)) {
        problem = "declares " + std::to_string(wire.indexCount) + " indices but holds " +
            std::to_string((data.size() - kHeaderSize) / 2);
        return std::nullopt;
    }
    const uint8_t* indices = data.data() + kHeaderSize;
    wire.lines.reserve(wire.indexCount / 2);
    // Each sum is taken in 32 bits: first vertex 65000 plus index 1000 is vertex 66000, which 16
    // bits could not hold.
    for (size_t i = 0; i + 1 < wire.indexCount; i += 2)
        wire.lines.push_back({uint32_t{wire.firstVertex} + ReadLE16(indices + 2 * i),
                              uint32_t{wire.firstVertex} + ReadLE16(indices + 2 * i + 2)});
    return wire;
}

std::optional<Wireframe> ReadObjectWireframe(const TUTFFile& file, std::string_view rootFolder,
                                             std::vector<std::string>& problems)
{
    const std::string path = ObjectRootPath(rootFolder) + "\\VMeshWire\\VWireData";
    const int32_t node = file.FindNode(path);
    if (node < 0 || !file.NodeAt(node).IsLeaf())
        return std::nullopt;
    std::string problem;
    std::optional<Wireframe> wire = ReadWireData(file.NodeAt(node).Data(), problem);
    if (!wire)
        problems.push_back(path + ": " + problem);
    return wire;
}

} // namespace corvane::model
