/*
 * Computes the bounds of a set of positions and packs them with a mesh reference into one record,
 * or takes them back out. WriteMeshRef and ReadMeshBounds share one layout: 20 bytes of reference
 * fields, 24 of box, 12 of centre and 4 of radius. The order of the appends is the format, so the
 * two must change together.
 */
#include "model/mesh_ref_writer.h"

#include "util/byte_reader.h"

#include <algorithm>
#include <cmath>

namespace corvane::model {

MeshBounds BoundsOf(std::span<const std::array<float, 3>> positions)
{
    MeshBounds b;
    if (positions.empty())
        return b;
    // Starts from a real vertex: from zeros, positions between 5 and 9 would get a box that begins
    // at 0.
    b.min = b.max = positions.front();
    for (const auto& p : positions)
        for (int k = 0; k < 3; ++k) {
            b.min[k] = std::min(b.min[k], p[k]);
            b.max[k] = std::max(b.max[k], p[k]);
        }
    for (int k = 0; k < 3; ++k)
        b.centre[k] = (b.min[k] + b.max[k]) / 2;
    double r2 = 0;
    for (const auto& p : positions) {
        // Summed in double, because the square of a float coordinate beyond about 1.8e19 overflows
        // a float.
        double d2 = 0;
        for (int k = 0; k < 3; ++k)
            d2 += (double{p[k]} - b.centre[k]) * (double{p[k]} - b.centre[k]);
        r2 = std::max(r2, d2);
    }
    // Rounded up so that the stored radius still reaches every vertex.
    b.radius = std::nextafter(static_cast<float>(std::sqrt(r2)), INFINITY);
    return b;
}

ByteBuffer WriteMeshRef(const MeshRef& ref, const MeshBounds& bounds)
{
    ByteBuffer out;
    out.reserve(kMeshRefSize);
    AppendLE32(out, kMeshRefSize);
    AppendLE32(out, ref.blockId);
    for (const uint16_t v : {ref.startVertex, ref.vertexCount, ref.startIndex, ref.indexCount, ref.startMesh,
                             ref.meshCount})
        AppendLE16(out, v);
    // The box as the game stores it: max x, min x, max y, min y, max z, min z.
    for (int k = 0; k < 3; ++k) {
        AppendLEFloat(out, bounds.max[k]);
        AppendLEFloat(out, bounds.min[k]);
    }
    for (const float c : bounds.centre)
        AppendLEFloat(out, c);
    AppendLEFloat(out, bounds.radius);
    return out;
}

MeshBounds ReadMeshBounds(std::span<const uint8_t> record)
{
    MeshBounds b;
    if (record.size() < kMeshRefSize)
        return b;
    const uint8_t* p = record.data() + 20;
    for (int k = 0; k < 3; ++k) {
        // Max comes before min on each axis: for y (k = 1) they sit at bytes 28 and 32 of the
        // record.
        b.max[k] = ReadLEFloat(p + 8 * k);
        b.min[k] = ReadLEFloat(p + 8 * k + 4);
    }
    for (int k = 0; k < 3; ++k)
        b.centre[k] = ReadLEFloat(p + 24 + 4 * k);
    b.radius = ReadLEFloat(p + 36);
    return b;
}

} // namespace corvane::model
