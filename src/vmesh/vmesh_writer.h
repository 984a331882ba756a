// Writes a mesh block ("VMeshData"), the layout vmesh/vmesh.h reads: a
// 16-byte header (mesh type 1, triangle list 4, mesh count, index count,
// vertex format, vertex count), 12-byte mesh records, 16-bit indices, then
// the vertex records of the format, all back to back without padding.
#pragma once

#include "util/byte_writer.h"
#include "vmesh/vertex_format.h"

#include <array>
#include <cstdint>
#include <vector>

namespace corvane::vmesh {

struct BlockVertex {
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    uint32_t diffuse = 0xFFFFFFFF; // A8R8G8B8
    std::array<float, 2> uv0{};
    std::array<float, 2> uv1{};
};

struct BlockMesh {
    uint32_t materialId = 0;  // name hash of the material
    uint16_t startVertex = 0; // from its group's first vertex
    uint16_t endVertex = 0;   // inclusive
    uint16_t indexCount = 0;  // a multiple of 3
};

struct MeshBlockContent {
    uint16_t format = kFvfPosition | kFvfNormal | kFvfOneUv; // 0x112
    std::vector<BlockMesh> meshes;
    std::vector<uint16_t> indices; // per mesh, from the mesh's own first vertex
    std::vector<BlockVertex> vertices;
};

// The bytes of the block. Throws std::invalid_argument for a format other
// than position with optional normal, diffuse and up to two texture sets,
// and std::length_error when a count does not fit its 16-bit field.
ByteBuffer WriteMeshBlock(const MeshBlockContent& block);

} // namespace corvane::vmesh
