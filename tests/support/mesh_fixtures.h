// Builders for the binary records inside model files: mesh blocks, mesh
// references and construct records.
#pragma once

#include "support/utf_writer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

struct MeshRecord {
    uint32_t materialId = 0;
    uint16_t startVertex = 0;
    uint16_t endVertex = 0;
    uint16_t indexCount = 0;
};

struct FixtureVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    float u = 0, v = 0;
};

struct BlockSpec {
    uint32_t blockKind = 1;
    uint32_t primitiveKind = 4;
    uint16_t vertexFormat = 0x112;
    std::optional<uint16_t> indexCount; // default: 3 per triangle
    std::vector<MeshRecord> meshes;
    std::vector<std::array<uint16_t, 3>> triangles;
    std::vector<FixtureVertex> vertices;
};

// A mesh block; vertex records are laid out as the format's bits say (extra
// colour and texture fields are filled with recognisable values).
Bytes BuildMeshBlock(const BlockSpec& spec);

struct MeshRef {
    uint32_t refSize = 60;
    uint32_t blockId = 0; // name hash of the block's folder
    uint16_t startVertex = 0, vertexCount = 0, startIndex = 0, indexCount = 0;
    uint16_t startMesh = 0, meshCount = 0;
};
Bytes BuildMeshRef(const MeshRef& ref); // 60 bytes

// One construct record: parent name at 0, part name at 64, position at 128,
// then the rest of the record (rotation and, for longer kinds, joint data)
// filled with an identity rotation and zeros. `size` is 176, 208 or 212.
Bytes BuildConstruct(const std::string& parent, const std::string& part, std::array<float, 3> position,
                     size_t size = 176);

} // namespace corvane::test
