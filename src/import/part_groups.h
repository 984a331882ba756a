// Which parts of a compound model draw their meshes from a mesh block.
#pragma once

#include "utf/utf_file.h"
#include "vmesh/vmesh.h"

#include <cstdint>
#include <optional>

namespace corvane {

// The message of a mesh reference whose first word is not its size, 60.
inline constexpr const char* kWrongMeshRefSignature =
    "Error:  VMeshRef data has wrong signature.  The model .cmp file\r\nmay have corrupted data in it.";

// The fields of a 60-byte mesh reference record that the groups use.
struct MeshRef {
    uint32_t size;
    uint32_t blockId;
    uint16_t startVertex, vertexCount, startIndex, indexCount, startMesh, meshCount;
};

inline constexpr uint32_t kMeshRefSize = 60;

// The record at node `ref`, or nothing when the node has fewer than 60
// bytes (bytes allocated beyond those stored read as zero).
std::optional<MeshRef> ReadMeshRef(const TUTFTreeNode& ref);

// Adds one group per part of `cmpnd` (the "\Cmpnd" folder) whose mesh
// reference names the block by `blockId`, in the order of the parts. A
// part's references are those of the levels in its "MultiLevel" folder,
// tried in order; a part without that folder has at most the one reference
// directly under its root folder. The first reference that names the block
// gives the group. Throws Exception (kWrongMeshRefSignature) for a
// reference of 60 or more bytes whose size word is not 60; the groups added
// before it stay.
void AddPartGroups(const TUTFFile& tree, int32_t cmpnd, uint32_t blockId, TMeshGroups& groups);

} // namespace corvane
