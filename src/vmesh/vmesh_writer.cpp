/*
 * Serialises meshes, indices and vertices into one little-endian block that TVMesh can load. The
 * format is checked before anything is written, and its bits then decide which vertex fields go
 * out. Mesh ranges and index values are written as given, so the caller must keep them consistent.
 */
#include "vmesh/vmesh_writer.h"

#include <stdexcept>
#include <string>

namespace corvane::vmesh {
namespace {

constexpr uint32_t kMeshTypeOne = 1;
constexpr uint32_t kTriangleList = 4;
constexpr uint16_t kMeshPadding = 0x00CC; // what every game file holds after a mesh record

// Throws instead of narrowing, since 65536 would otherwise be stored as 0.
uint16_t Count16(size_t n, const char* what)
{
    if (n > UINT16_MAX)
        throw std::length_error(std::string("a mesh block holds at most 65535 ") + what + "; this one has " +
                                std::to_string(n));
    return static_cast<uint16_t>(n);
}

void AppendFloats(ByteBuffer& out, const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        AppendLEFloat(out, v[i]);
}

} // namespace

ByteBuffer WriteMeshBlock(const MeshBlockContent& block)
{
    // Specular is left out because BlockVertex has no field for it. Both texture bits together,
    // 0x300, would read back as a count of three sets.
    const uint16_t known = kFvfPosition | kFvfNormal | kFvfDiffuse | kFvfOneUv | kFvfTwoUv;
    if ((block.format & ~known) != 0 || (block.format & kFvfPositionMask) != kFvfPosition ||
        ((block.format & kFvfOneUv) && (block.format & kFvfTwoUv)))
        throw std::invalid_argument("vertex format " + std::to_string(block.format) + " cannot be written");
    const bool normal = block.format & kFvfNormal;
    const bool diffuse = block.format & kFvfDiffuse;
    const int uvSets = (block.format >> 8) & 0xF;

    ByteBuffer out;
    // The exact final size: header, 12 bytes per mesh, 2 per index, and the reader's own record
    // size per vertex.
    out.reserve(16 + 12 * block.meshes.size() + 2 * block.indices.size() +
                LayoutOfVertexFormat(block.format).size * block.vertices.size());
    AppendLE32(out, kMeshTypeOne);
    AppendLE32(out, kTriangleList);
    AppendLE16(out, Count16(block.meshes.size(), "meshes"));
    AppendLE16(out, Count16(block.indices.size(), "indices"));
    AppendLE16(out, block.format);
    AppendLE16(out, Count16(block.vertices.size(), "vertices"));
    for (const BlockMesh& m : block.meshes) {
        AppendLE32(out, m.materialId);
        AppendLE16(out, m.startVertex);
        AppendLE16(out, m.endVertex);
        AppendLE16(out, m.indexCount);
        AppendLE16(out, kMeshPadding);
    }
    for (const uint16_t i : block.indices)
        AppendLE16(out, i);
    for (const BlockVertex& v : block.vertices) {
        // The field order must match the offsets LayoutOfVertexFormat computes, or the loader
        // would take one field for another.
        AppendFloats(out, v.position.data(), 3);
        if (normal)
            AppendFloats(out, v.normal.data(), 3);
        if (diffuse)
            AppendLE32(out, v.diffuse);
        if (uvSets >= 1)
            AppendFloats(out, v.uv0.data(), 2);
        if (uvSets >= 2)
            AppendFloats(out, v.uv1.data(), 2);
    }
    return out;
}

} // namespace corvane::vmesh
