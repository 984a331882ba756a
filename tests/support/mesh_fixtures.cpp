/*
 * Writes mesh and construct records field by field. A block is a header, then mesh records,
 * triangle indices and vertices; a reference picks a range of it. The numbers in a spec are not
 * checked against each other, so a test can describe a record that contradicts itself.
 */
#include "support/mesh_fixtures.h"

#include <algorithm>
#include <cstring>

namespace corvane::test {

Bytes BuildMeshBlock(const BlockSpec& spec)
{
    Bytes out;
    PutU32(out, spec.blockKind);
    PutU32(out, spec.primitiveKind);
    PutU16(out, static_cast<uint16_t>(spec.meshes.size()));
    // A set indexCount is written as it is, even if it disagrees with the triangles. The field has
    // 16 bits, so the derived count holds up to 21845 triangles (65535 indices).
    PutU16(out, spec.indexCount.value_or(static_cast<uint16_t>(spec.triangles.size() * 3)));
    PutU16(out, spec.vertexFormat);
    PutU16(out, static_cast<uint16_t>(spec.vertices.size()));
    for (const MeshRecord& m : spec.meshes) {
        PutU32(out, m.materialId);
        PutU16(out, m.startVertex);
        PutU16(out, m.endVertex);
        PutU16(out, m.indexCount);
        PutU16(out, 0xCCCC); // padding
    }
    for (const auto& t : spec.triangles)
        for (uint16_t i : t)
            PutU16(out, i);

    const uint16_t f = spec.vertexFormat;
    const bool plainPosition = (f & 0x00E) == 0x002;
    for (const FixtureVertex& v : spec.vertices) {
        PutF32(out, v.x);
        PutF32(out, v.y);
        PutF32(out, v.z);
        if (!plainPosition) {
            PutF32(out, v.nx);
            PutF32(out, v.ny);
            PutF32(out, v.nz);
            PutF32(out, v.u);
            PutF32(out, v.v);
            if (f == 0x212) {
                PutF32(out, 7.0f); // second texture set, dropped on reading
                PutF32(out, 9.0f);
            }
            continue;
        }
        if (f & 0x010) {
            PutF32(out, v.nx);
            PutF32(out, v.ny);
            PutF32(out, v.nz);
        }
        if (f & 0x040)
            PutU32(out, 0xFF8040C0); // diffuse colour
        if (f & 0x080)
            PutU32(out, 0xFF102030); // specular colour
        // Bits 8 to 11 count the texture sets: 0x112 has one, 0x212 has two, the second holding 6
        // and 7.
        const int sets = (f >> 8) & 0xF;
        for (int s = 0; s < sets; ++s) {
            PutF32(out, s == 0 ? v.u : 5.0f + s);
            PutF32(out, s == 0 ? v.v : 6.0f + s);
        }
    }
    return out;
}

Bytes BuildMeshRef(const MeshRef& ref)
{
    // 20 bytes of fields and 40 of zeros make 60, whatever refSize says.
    Bytes out;
    PutU32(out, ref.refSize);
    PutU32(out, ref.blockId);
    PutU16(out, ref.startVertex);
    PutU16(out, ref.vertexCount);
    PutU16(out, ref.startIndex);
    PutU16(out, ref.indexCount);
    PutU16(out, ref.startMesh);
    PutU16(out, ref.meshCount);
    // Bounding box, centre and radius: not read by the importer.
    for (int i = 0; i < 10; ++i)
        PutF32(out, 0.0f);
    return out;
}

Bytes BuildConstruct(const std::string& parent, const std::string& part, std::array<float, 3> position, size_t size)
{
    // Names are zero-padded to 64 bytes; one of 64 or more is cut and has no terminator.
    Bytes out(128, 0);
    std::memcpy(out.data(), parent.data(), std::min<size_t>(parent.size(), 64));
    std::memcpy(out.data() + 64, part.data(), std::min<size_t>(part.size(), 64));
    for (float p : position)
        PutF32(out, p);
    // These 12 bytes push the rotation from byte 140 to 152, so the record reaches 188 bytes
    // instead of 176 before the zeros are added.
    if (size != 176)
        for (int i = 0; i < 3; ++i)
            PutF32(out, 0.0f); // offset of the joint
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (float r : identity)
        PutF32(out, r);
    out.resize(size, 0);
    return out;
}

} // namespace corvane::test
