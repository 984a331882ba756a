// Hitbox files that claim more than they hold: the reader's work and memory
// follow the file's size. Each file is made here, small in bytes and large
// in what a careless reader would make of it.
#include "surface/surface.h"
#include "support/utf_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::surface {
namespace {

using test::Bytes;

constexpr size_t kHeader = 48, kNode = 28, kHullHeader = 16, kFace = 16, kPoint = 16;

void PutI32(Bytes& out, int64_t v)
{
    test::PutU32(out, static_cast<uint32_t>(static_cast<int32_t>(v)));
}

void PutHeader(Bytes& b, size_t size, size_t rootAt)
{
    for (int i = 0; i < 7; ++i)
        test::PutF32(b, 1.0f);
    test::PutU32(b, static_cast<uint32_t>(size << 8));
    test::PutU32(b, static_cast<uint32_t>(rootAt));
    for (int i = 0; i < 3; ++i)
        test::PutU32(b, 0);
}

void PutHull(Bytes& b, int64_t pointsOffset, size_t faces, uint16_t firstPoint)
{
    PutI32(b, pointsOffset);
    test::PutU32(b, 0x1234);
    test::PutU32(b, static_cast<uint32_t>(4 | (1 + faces + 3) << 8));
    test::PutU16(b, static_cast<uint16_t>(faces));
    test::PutU16(b, 0);
    for (size_t f = 0; f < faces; ++f) {
        test::PutU32(b, static_cast<uint32_t>(f));
        for (uint16_t e = 0; e < 3; ++e) {
            test::PutU16(b, static_cast<uint16_t>(firstPoint + e));
            test::PutU16(b, 0);
        }
    }
}

void PutPoints(Bytes& b, size_t count)
{
    for (size_t p = 0; p < count; ++p) {
        for (int i = 0; i < 3; ++i)
            test::PutF32(b, static_cast<float>(p + i));
        test::PutU32(b, 0);
    }
}

void PutNode(Bytes& b, int64_t right, int64_t hull)
{
    PutI32(b, right);
    PutI32(b, hull);
    for (int i = 0; i < 4; ++i)
        test::PutF32(b, 0.0f);
    test::PutU32(b, 0x00010101);
}

// "vers" 2.0 and one part holding `block`.
Bytes OnePart(const Bytes& block)
{
    Bytes out;
    test::PutBytes(out, "vers", 4);
    test::PutF32(out, 2.0f);
    test::PutU32(out, 0);
    test::PutU32(out, 1);
    test::PutBytes(out, "surf", 4);
    test::PutU32(out, static_cast<uint32_t>(block.size()));
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

std::string AllNotes(const SurfaceFile& s)
{
    std::string all;
    for (const std::string& n : s.notes)
        all += n + "\n";
    return all;
}

// One hull of many faces and a tree whose every leaf names it: read as one
// hull, not once per leaf (20,000 copies of 12 KB each).
TEST(SurfaceBounds, AHullNamedByManyNodesIsOneHull)
{
    constexpr size_t kLeaves = 20000, kFaces = 1000;
    const size_t hullAt = kHeader, pointsAt = hullAt + kHullHeader + kFaces * kFace;
    const size_t rootAt = pointsAt + 3 * kPoint, internals = kLeaves - 1;
    Bytes b;
    PutHeader(b, rootAt + (internals + kLeaves) * kNode, rootAt);
    PutHull(b, int64_t(pointsAt) - int64_t(hullAt), kFaces, 0);
    PutPoints(b, 3);
    // Internal node k: left child the next node, right child leaf k among
    // the leaves stored after them; the node after the last internal one is
    // a leaf too.
    for (size_t k = 0; k < internals; ++k)
        PutNode(b, int64_t(internals + 1) * kNode, 0);
    for (size_t k = 0; k < kLeaves; ++k)
        PutNode(b, 0, int64_t(hullAt) - int64_t(b.size()));

    const SurfaceFile s = ReadSurface(OnePart(b), "shared.sur");
    ASSERT_EQ(s.parts.size(), 1u);
    EXPECT_EQ(s.parts[0].hulls.size(), 1u);
    EXPECT_EQ(s.parts[0].hulls[0].triangles.size(), kFaces);
    EXPECT_EQ(s.parts[0].nodes, internals + kLeaves);
    EXPECT_NE(AllNotes(s).find("more than one node names the same hull; it is read once"), std::string::npos)
        << AllNotes(s);
}

// Each hull's points start one point before the previous hull's: the point
// array is read once, not once per hull (60,000 hulls took 47 s so).
TEST(SurfaceBounds, PointsAreReadOnceWhateverOrderHullsStartThem)
{
    constexpr size_t kHulls = 60000;
    const size_t hullSize = kHullHeader + kFace;
    const size_t pointsAt = kHeader + kHulls * hullSize;
    const size_t rootAt = pointsAt + (kHulls + 2) * kPoint;
    Bytes b;
    PutHeader(b, rootAt + (2 * kHulls - 1) * kNode, rootAt);
    for (size_t h = 0; h < kHulls; ++h) {
        const size_t at = kHeader + h * hullSize;
        PutHull(b, int64_t(pointsAt + (kHulls - 1 - h) * kPoint) - int64_t(at), 1, 0);
    }
    PutPoints(b, kHulls + 2);
    for (size_t k = 0; k + 1 < kHulls; ++k) {
        const size_t internal = b.size();
        PutNode(b, 2 * kNode, 0);
        PutNode(b, 0, int64_t(kHeader + k * hullSize) - int64_t(internal + kNode));
    }
    PutNode(b, 0, int64_t(kHeader + (kHulls - 1) * hullSize) - int64_t(b.size()));

    const SurfaceFile s = ReadSurface(OnePart(b), "order.sur");
    EXPECT_TRUE(s.notes.empty()) << AllNotes(s);
    ASSERT_EQ(s.parts.size(), 1u);
    const Part& part = s.parts[0];
    EXPECT_EQ(part.points.size(), kHulls + 2);
    ASSERT_EQ(part.hulls.size(), kHulls);
    for (size_t h : {size_t{0}, kHulls / 2, kHulls - 1}) {
        const auto first = static_cast<uint32_t>(kHulls - 1 - h);
        EXPECT_EQ(part.hulls[h].triangles.at(0), (std::array<uint32_t, 3>{first, first + 1, first + 2}));
    }
}

// Parts of eight bytes each (an id and no chunks): a file of millions of
// them is read up to the most parts a file may hold, with a note.
TEST(SurfaceBounds, PartsBeyondTheMostAFileHoldsAreNotRead)
{
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "older layout" : "current layout");
        Bytes b;
        if (older) {
            for (int i = 0; i < 6; ++i)
                test::PutF32(b, 0.0f);
        } else {
            test::PutBytes(b, "vers", 4);
            test::PutF32(b, 2.0f);
        }
        const Bytes block = [] {
            Bytes h;
            PutHeader(h, kHeader + kNode, kHeader);
            PutNode(h, 0, 0);
            return h;
        }();
        for (size_t p = 0; p < kMostParts + 100; ++p) {
            if (older) {
                test::PutU32(b, 1);
                test::PutBytes(b, "P", 1);
                test::PutBytes(b, "surf", 4);
                test::PutU32(b, 1);
                test::PutU32(b, static_cast<uint32_t>(block.size()));
                b.insert(b.end(), block.begin(), block.end());
            } else {
                test::PutU32(b, static_cast<uint32_t>(p));
                test::PutU32(b, 0);
            }
        }
        const SurfaceFile s = ReadSurface(b, "many.sur");
        EXPECT_EQ(s.parts.size(), kMostParts);
        EXPECT_NE(AllNotes(s).find("more than 4096 parts, the most a hitbox file may hold here"), std::string::npos)
            << AllNotes(s);
    }
}

} // namespace
} // namespace corvane::surface
