// Mesh references: the 60-byte records ("VMeshRef") by which a part names
// the mesh block it draws from and the run of that block's meshes,
// vertices and indices it uses.
#pragma once

#include "utf/utf_file.h"

#include <cstdint>
#include <optional>

namespace corvane::model {

inline constexpr uint32_t kMeshRefSize = 60;

// The fields of a mesh reference that are read; bytes 20 to 59 are not.
struct MeshRef {
    uint32_t size = 0;    // the record's first word; a well-formed record says 60
    uint32_t blockId = 0; // name hash of the folder that holds the mesh block
    uint16_t startVertex = 0, vertexCount = 0, startIndex = 0, indexCount = 0, startMesh = 0, meshCount = 0;

    bool WellSigned() const { return size == kMeshRefSize; }
};

// The record of node `ref`, or nothing when its data block has fewer than
// 60 bytes (bytes allocated beyond the stored ones read as zero).
std::optional<MeshRef> ReadMeshRef(const TUTFTreeNode& ref);

// A mesh reference node as found at a path of the file.
struct MeshRefSlot {
    int32_t node = -1;             // the node, -1 when the path leads nowhere
    std::optional<MeshRef> record; // nothing when absent or shorter than a record
};

// The reference at `path` ("\A\B\VMeshRef"), found as FindNode finds it.
MeshRefSlot FindMeshRef(const TUTFFile& file, std::string_view path);

} // namespace corvane::model
