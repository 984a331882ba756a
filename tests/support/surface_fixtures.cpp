/*
 * Turns part specs into the bytes of hitbox files, in the current layout or the older one. Both
 * file builders get a part's hulls from BuildHullBlock, then write the block's size and the block
 * itself. A block's offsets are worked out from the hull count before anything is written, and the
 * writes that follow must fill exactly those places, because the header and hulls point ahead to
 * data that comes later. SignedVolume stands apart and measures a triangle mesh.
 */
#include "support/surface_fixtures.h"

#include <cstring>

namespace corvane::test {
namespace {

void PutTag(Bytes& out, const char* tag)
{
    PutBytes(out, tag, 4);
}

// Offsets can be negative, as nodes point back to hulls stored before them; the casts keep the
// two's complement bits.
void PutI32(Bytes& out, int64_t v)
{
    PutU32(out, static_cast<uint32_t>(static_cast<int32_t>(v)));
}

constexpr size_t kHeader = 48, kNode = 28, kHullHeader = 16, kFace = 16, kPoint = 16;
constexpr size_t kBoxFaces = 12;

// Corner numbers are bit patterns: bit 0 picks the +x side, bit 1 +y, bit 2 +z, matching the point
// loop below. Triangles wind counter-clockwise seen from outside, so 0, 2, 1 faces -z.
const uint16_t kBox[kBoxFaces][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                     {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};

} // namespace

Bytes BuildHullBlock(const std::vector<uint32_t>& ids)
{
    return BuildHullBlock(ids, ids);
}

Bytes BuildHullBlock(const std::vector<uint32_t>& ids, const std::vector<uint32_t>& storedIds)
{
    const size_t n = ids.size();
    const bool bounding = n > 1;
    // Layout: header, the bounding hull (no faces), the terminal hulls, the
    // points, then the nodes (root first).
    const size_t boundingAt = kHeader;
    const size_t firstHullAt = boundingAt + (bounding ? kHullHeader : 0);
    const size_t hullSize = kHullHeader + kBoxFaces * kFace;
    const size_t pointsAt = firstHullAt + n * hullSize;
    const size_t rootAt = pointsAt + n * 8 * kPoint;
    // With no hulls 2n - 1 would wrap, so zero is its own case and the block is a bare header. Two
    // hulls put the first hull at 64, the points at 480, the root at 736 and the end at 820.
    const size_t nodeCount = n == 0 ? 0 : 2 * n - 1;
    const size_t size = rootAt + nodeCount * kNode;

    Bytes b;
    for (int i = 0; i < 7; ++i)
        PutF32(b, 1.0f); // centre, inertia, radius
    PutU32(b, static_cast<uint32_t>(size << 8 | 0x3A));
    PutU32(b, static_cast<uint32_t>(rootAt));
    for (int i = 0; i < 3; ++i)
        PutU32(b, 0);
    if (bounding) {
        // A hull's point offset counts from the hull's own start, not the block's.
        PutI32(b, int64_t(pointsAt) - int64_t(boundingAt));
        PutU32(b, storedIds[0]);
        PutU32(b, 5 | 1 << 8);
        PutU32(b, 0);
    }
    for (size_t h = 0; h < n; ++h) {
        const size_t at = firstHullAt + h * hullSize;
        PutI32(b, int64_t(pointsAt) - int64_t(at));
        PutU32(b, storedIds[h]);
        // The size above the low byte is in units of 16 bytes: 208 / 16 = 13 here, and 1 for the
        // bounding hull, which is a header alone.
        PutU32(b, static_cast<uint32_t>(4 | (hullSize / 16) << 8));
        PutU16(b, static_cast<uint16_t>(kBoxFaces));
        PutU16(b, 0);
        for (size_t f = 0; f < kBoxFaces; ++f) {
            PutU32(b, static_cast<uint32_t>(f));
            for (int e = 0; e < 3; ++e) {
                // All hulls share one point array, so hull h uses points 8h to 8h + 7.
                PutU16(b, static_cast<uint16_t>(8 * h + kBox[f][e]));
                PutU16(b, 0);
            }
        }
    }
    for (size_t h = 0; h < n; ++h)
        for (int i = 0; i < 8; ++i) {
            // Unit boxes stand 2 apart along x, which leaves a gap of 1 between neighbours.
            PutF32(b, static_cast<float>(2 * h) + ((i & 1) ? 0.5f : -0.5f));
            PutF32(b, (i & 2) ? 0.5f : -0.5f);
            PutF32(b, (i & 4) ? 0.5f : -0.5f);
            PutU32(b, 0);
        }
    // Nodes in preorder: internal k (k < n - 1) is followed by its left
    // child, leaf k; its right child is internal k + 1, or the last leaf.
    auto node = [&](int64_t right, int64_t hull) {
        PutI32(b, right);
        PutI32(b, hull);
        for (int i = 0; i < 4; ++i)
            PutF32(b, 0.0f);
        PutU32(b, 0x00010101);
    };
    for (size_t k = 0; k + 1 < n; ++k) {
        const size_t internal = b.size();
        // The right child lies past this node and its leaf, 56 bytes on. Only the root names the
        // bounding hull; with two hulls its offset is 48 - 736 = -688.
        node(2 * kNode, k == 0 ? int64_t(boundingAt) - int64_t(internal) : 0);
        node(0, int64_t(firstHullAt + k * hullSize) - int64_t(internal + kNode));
    }
    if (n > 0)
        node(0, int64_t(firstHullAt + (n - 1) * hullSize) - int64_t(b.size()));
    return b;
}

Bytes BuildSurface(const std::vector<SurfacePartSpec>& parts)
{
    Bytes out;
    PutTag(out, "vers");
    PutF32(out, 2.0f);
    for (const SurfacePartSpec& p : parts) {
        PutU32(out, p.id);
        // The count must agree with the chunks written below; a default spec gives 2, for exts and
        // surf.
        PutU32(out, (p.moves ? 1u : 0u) + (p.extents ? 1u : 0u) + 1u + (p.hardpoints.empty() ? 0u : 1u));
        if (p.moves)
            PutTag(out, "!fxd");
        if (p.extents) {
            PutTag(out, "exts");
            for (float f : {-1.0f, -2.0f, -3.0f, 1.0f, 2.0f, 3.0f})
                PutF32(out, f);
        }
        PutTag(out, "surf");
        const Bytes block = BuildHullBlock(p.hulls);
        PutU32(out, static_cast<uint32_t>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
        if (!p.hardpoints.empty()) {
            PutTag(out, "hpid");
            PutU32(out, static_cast<uint32_t>(p.hardpoints.size()));
            for (uint32_t id : p.hardpoints)
                PutU32(out, id);
        }
    }
    return out;
}

Bytes BuildOlderSurface(const std::vector<SurfacePartSpec>& parts)
{
    Bytes out;
    for (float f : {-4.0f, -5.0f, -6.0f, 4.0f, 5.0f, 6.0f})
        PutF32(out, f);
    for (const SurfacePartSpec& p : parts) {
        PutU32(out, static_cast<uint32_t>(p.name.size()));
        PutBytes(out, p.name.data(), p.name.size());
        PutTag(out, "surf");
        PutU32(out, 1);
        // Hulls of the part's own id are stored as the part's number.
        std::vector<uint32_t> stored = p.hulls;
        for (uint32_t& id : stored)
            for (size_t q = 0; q < parts.size(); ++q)
                if (id == parts[q].id)
                    id = static_cast<uint32_t>(q + 1);
        const Bytes block = BuildHullBlock(p.hulls, stored);
        PutU32(out, static_cast<uint32_t>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

double SignedVolume(const std::vector<std::array<float, 3>>& p, const std::vector<std::array<uint32_t, 3>>& triangles)
{
    double v = 0;
    for (const auto& t : triangles) {
        const auto &a = p[t[0]], &b = p[t[1]], &c = p[t[2]];
        // A triangle and the origin span a tetrahedron of signed volume a . (b x c) / 6. On a
        // closed surface the parts outside cancel, so a unit box away from the origin still gives
        // 1.
        v += (double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
              double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
              double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0])) /
            6;
    }
    return v;
}

} // namespace corvane::test
