/*
 * Decodes the first 20 bytes of a mesh reference: two 32-bit words, then six 16-bit ones,
 * little-endian. FindMeshRef passes the node it finds to ReadMeshRef, so a node too short for a
 * record keeps its index but has no record.
 */
#include "model/mesh_ref.h"

#include "util/byte_reader.h"
#include "vmesh/buffer_stream.h"

namespace corvane::model {

std::optional<MeshRef> ReadMeshRef(const TUTFTreeNode& ref)
{
    TBufferStream stream = StreamOverNodeData(ref);
    if (stream.Size() < kMeshRefSize)
        return std::nullopt;
    uint8_t b[kMeshRefSize];
    stream.ReadExact(b, kMeshRefSize);
    MeshRef r;
    // Kept as read, whatever it says; WellSigned() is the test for it.
    r.size = ReadLE32(b);
    r.blockId = ReadLE32(b + 4);
    r.startVertex = ReadLE16(b + 8);
    r.vertexCount = ReadLE16(b + 10);
    r.startIndex = ReadLE16(b + 12);
    r.indexCount = ReadLE16(b + 14);
    r.startMesh = ReadLE16(b + 16);
    r.meshCount = ReadLE16(b + 18);
    return r;
}

MeshRefSlot FindMeshRef(const TUTFFile& file, std::string_view path)
{
    MeshRefSlot slot;
    slot.node = file.FindNode(path);
    if (slot.node >= 0)
        slot.record = ReadMeshRef(file.NodeAt(slot.node));
    return slot;
}

} // namespace corvane::model
