// Vertex record layouts, named by Direct3D flexible-vertex-format codes.
//
// Blocks whose position kind (bits 0x00E) is a plain position (0x002) are
// read by the code's own bits: position, then normal, diffuse colour,
// specular colour and the texture sets in that order. Any other position
// kind is read as a 32-byte record (40 bytes for 0x212): eight floats from
// X to V.
#pragma once

#include <cstdint>

namespace corvane {

struct VertexLayout {
    uint32_t size = 32;    // bytes per record
    int32_t normalAt = 12; // byte offset of the normal, -1 when absent
    int32_t uvAt = 24;     // byte offset of the first texture set, -1 when absent
    int32_t diffuseAt = -1; // byte offset of the diffuse colour (a u32), -1 when absent
};

constexpr uint16_t kFvfPositionMask = 0x00E;
constexpr uint16_t kFvfPosition = 0x002;
constexpr uint16_t kFvfNormal = 0x010;
constexpr uint16_t kFvfDiffuse = 0x040;
constexpr uint16_t kFvfSpecular = 0x080;
// The count of texture sets is bits 8-11; the game's blocks hold one or two.
constexpr uint16_t kFvfOneUv = 0x100;
constexpr uint16_t kFvfTwoUv = 0x200;

constexpr VertexLayout LayoutOfVertexFormat(uint16_t format)
{
    if ((format & kFvfPositionMask) != kFvfPosition)
        return {format == 0x212 ? 40u : 32u, 12, 24, -1};
    VertexLayout layout{12, -1, -1, -1};
    if (format & kFvfNormal) {
        layout.normalAt = 12;
        layout.size += 12;
    }
    if (format & kFvfDiffuse) {
        layout.diffuseAt = static_cast<int32_t>(layout.size);
        layout.size += 4;
    }
    if (format & kFvfSpecular)
        layout.size += 4;
    const uint32_t textureSets = (format >> 8) & 0xF;
    if (textureSets)
        layout.uvAt = static_cast<int32_t>(layout.size);
    layout.size += 8 * textureSets;
    return layout;
}

} // namespace corvane
