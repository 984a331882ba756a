/*
 * Checks that the hitbox reader gives back what a file holds and that damage ends in a note.
 * TwoParts describes a small model that the fixtures turn into bytes in either layout; the tests
 * read those bytes whole, cut short or with one field patched, then compare the parts and the text
 * of the notes. AllNotes joins a result's notes for these searches and for failure messages. The
 * SurfaceRealData tests read real files instead, after SetUp has checked for them.
 */
#include "surface/surface.h"
#include "support/real_data.h"
#include "support/surface_fixtures.h"
#include "util/crc.h"
#include "util/file_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

namespace corvane::surface {
namespace {

using test::Bytes;
using test::SurfacePartSpec;

const uint32_t kRoot = generate_crc("Root");
const uint32_t kGun = generate_crc("HpGun01");
const uint32_t kWing = generate_crc("Wing");

// Root's hulls carry three different ids (its own, a hardpoint's and another part's), so a reader
// that gave each hull the id of its part would be caught. The counts and byte offsets expected
// below depend on this content: changing a hull or a flag here moves them.
std::vector<SurfacePartSpec> TwoParts()
{
    SurfacePartSpec root;
    root.id = kRoot;
    root.name = "Root";
    root.moves = true;
    root.hardpoints = {kGun};
    root.hulls = {kRoot, kGun, kWing};
    SurfacePartSpec wing;
    wing.id = kWing;
    wing.name = "Wing";
    wing.hulls = {kWing};
    return {root, wing};
}

std::string AllNotes(const SurfaceFile& s)
{
    std::string all;
    for (const std::string& n : s.notes)
        all += n + "\n";
    return all;
}

TEST(Surface, ReadsPartsHullsAndPointsInBothLayouts)
{
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "older layout" : "current layout");
        const Bytes bytes = older ? test::BuildOlderSurface(TwoParts()) : test::BuildSurface(TwoParts());
        const SurfaceFile s = ReadSurface(bytes, "ship.sur");
        EXPECT_TRUE(s.notes.empty()) << AllNotes(s);
        EXPECT_EQ(s.layout, older ? SurfaceFile::Layout::Older : SurfaceFile::Layout::Current);
        ASSERT_EQ(s.parts.size(), 2u);
        const Part& root = s.parts[0];
        EXPECT_EQ(root.id, kRoot);
        // The hulls are the leaves of a tree whose inner nodes have two children, so 3 leaves need
        // 2 inner nodes, 5 in all. The bounding hull is counted apart and stays out of hulls,
        // which still holds 3.
        EXPECT_EQ(root.nodes, 5u);
        EXPECT_EQ(root.boundingHulls, 1u);
        EXPECT_EQ(root.points.size(), 24u);
        ASSERT_EQ(root.hulls.size(), 3u);
        EXPECT_EQ(root.hulls[0].id, kRoot);
        EXPECT_EQ(root.hulls[1].id, kGun);
        EXPECT_EQ(root.hulls[2].id, kWing);
        EXPECT_EQ(root.hulls[2].triangles.size(), 12u);
        // Hulls index one point array shared by the part. The two hulls before this one take 2 * 8
        // = 16 points, so its corners 0, 2, 1 read 16, 18, 17.
        EXPECT_EQ(root.hulls[2].triangles[0], (std::array<uint32_t, 3>{16, 18, 17}));
        EXPECT_FLOAT_EQ(root.points[16][0], 3.5f);
        const Part& wing = s.parts[1];
        EXPECT_EQ(wing.id, kWing);
        EXPECT_EQ(wing.nodes, 1u);
        EXPECT_EQ(wing.boundingHulls, 0u);
        EXPECT_EQ(wing.hulls.size(), 1u);
        if (older) {
            EXPECT_EQ(root.name, "Root");
            // Extents are optional, so they are asserted before being dereferenced. They hold
            // three lower bounds, then three upper ones: [5] is the upper z, [0] the lower x.
            ASSERT_TRUE(s.extents);
            EXPECT_FLOAT_EQ((*s.extents)[5], 6.0f);
        } else {
            EXPECT_TRUE(root.moves);
            EXPECT_FALSE(wing.moves);
            EXPECT_EQ(root.hardpoints, std::vector<uint32_t>{kGun});
            ASSERT_TRUE(root.extents);
            EXPECT_FLOAT_EQ((*root.extents)[0], -1.0f);
            EXPECT_FLOAT_EQ(s.version, 2.0f);
        }
    }
}

TEST(Surface, EveryPrefixReadsWithoutFaultAndNotesWhatIsCut)
{
    for (const bool older : {false, true}) {
        const Bytes bytes = older ? test::BuildOlderSurface(TwoParts()) : test::BuildSurface(TwoParts());
        // Only the prefix that ends where the first part ends is a whole
        // file; every other one is noted.
        size_t whole = 0;
        for (size_t n = 0; n < bytes.size(); ++n) {
            const SurfaceFile s = ReadSurface(std::span(bytes.data(), n), "cut.sur");
            // Prefixes of up to 8 bytes are not judged, as the current layout's file header alone
            // takes 8. The loop stops before the full size, so the complete file is not counted
            // either.
            if (n > 8 && s.notes.empty()) {
                ++whole;
                EXPECT_EQ(s.parts.size(), 1u);
            }
            EXPECT_LE(s.parts.size(), 2u);
        }
        EXPECT_EQ(whole, 1u);
    }
}

TEST(Surface, FaultsAreNotedWithTheirOffset)
{
    // Each lambda runs while the array is built, so the loop below gets finished bytes with one
    // place damaged. parts is the number of parts that must still be returned despite the fault.
    struct Case {
        const char* what;
        Bytes bytes;
        const char* note;
        size_t parts;
    } cases[] = {
        {"unknown chunk",
         [] {
             Bytes b = test::BuildSurface(TwoParts());
             // The file header takes 8 bytes and the part's id and chunk count 8 more, which puts
             // the first tag at 16, the offset the note must name.
             std::memcpy(b.data() + 8 + 8, "abcd", 4); // Root's first chunk tag
             return b;
         }(),
         "offset 16: unknown chunk 'abcd'", 1},
        {"chunks cut short",
         [] {
             Bytes b = test::BuildSurface({TwoParts()[1]});
             // The chunk count follows the 8-byte file header and the 4-byte part id, hence offset
             // 12.
             test::PatchU32(b, 12, 3); // declares a third chunk the file lacks
             return b;
         }(),
         "declares 3 chunks, but the file ends", 1},
        {"neither layout", Bytes(40, 7), "the layout is not supported", 0},
        {"node loop",
         [] {
             Bytes b = test::BuildSurface({TwoParts()[0]});
             // Root's root node: its right child points back at itself.
             const size_t block = 8 + 8 + 4 + 4 + 24 + 4 + 4;
             const uint32_t root = test::GetU32(b, block + 32);
             // The patched word lies 28 + 28 = 56 bytes past the root node's start, so -56 counted
             // from it lands on the root node again. A reader that followed links without
             // remembering nodes would not finish.
             test::PatchU32(b, block + root + 28 + 28, static_cast<uint32_t>(-56));
             return b;
         }(),
         "leads to a node already read; it is read once", 1},
        {"point past the array",
         [] {
             Bytes b = test::BuildSurface({TwoParts()[1]});
             // This is 52, against 56 for Root above: Wing does not move, so the 4-byte chunk that
             // marks a moving part is absent.
             const size_t block = 8 + 8 + 4 + 24 + 4 + 4;
             // The low 16 bits are the point index, here 65535; the high half, which holds the
             // link to the neighbouring edge, becomes 0.
             test::PatchU32(b, block + 48 + 16 + 4, 0x0000FFFF); // first face, first point
             return b;
         }(),
         "names a point past the part's points", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SurfaceFile s = ReadSurface(c.bytes, "bad.sur");
        EXPECT_NE(AllNotes(s).find(c.note), std::string::npos) << AllNotes(s);
        EXPECT_NE(AllNotes(s).find("bad.sur"), std::string::npos);
        EXPECT_EQ(s.parts.size(), c.parts);
    }
}

// The real hitbox files: each reads, or its faults are noted.
class SurfaceRealData : public ::testing::Test {
protected:
    // GoogleTest does not run a test's body when SetUp skips or fails fatally, so the tests need
    // no check of their own.
    void SetUp() override { REQUIRE_REAL_DATA(); }
    SurfaceFile Read(const char* name) { return ReadSurfaceFile(test::RealFile(name).string()); }
};

TEST_F(SurfaceRealData, MeasuredCounts)
{
    const SurfaceFile elite = Read("li_elite.sur");
    EXPECT_TRUE(elite.notes.empty()) << AllNotes(elite);
    ASSERT_EQ(elite.parts.size(), 6u);
    const Part& root = elite.parts[0];
    EXPECT_EQ(root.id, kRoot);
    EXPECT_TRUE(root.moves);
    EXPECT_EQ(root.hulls.size(), 20u);
    size_t faces = 0;
    for (const Hull& h : root.hulls)
        faces += h.triangles.size();
    EXPECT_EQ(faces, 466u);
    EXPECT_EQ(root.points.size(), 268u);
    // 20 hulls as leaves and 19 inner nodes joining them in pairs.
    EXPECT_EQ(root.nodes, 39u);
    EXPECT_EQ(root.boundingHulls, 1u);
    EXPECT_EQ(root.hardpoints.size(), 13u);

    // Cut short (the whole chunks kept), and one node is both the left and
    // the right child of another: its hull counts once.
    const SurfaceFile ticket = Read("ship_ticket.sur");
    ASSERT_EQ(ticket.parts.size(), 1u);
    EXPECT_EQ(ticket.parts[0].hulls.size(), 2u);
    EXPECT_NE(AllNotes(ticket).find("offset 6748: a node link leads to a node already read"), std::string::npos)
        << AllNotes(ticket);
    EXPECT_NE(AllNotes(ticket).find("declares 4 chunks"), std::string::npos) << AllNotes(ticket);

    const SurfaceFile turret = Read("trade_turret01.sur");
    EXPECT_EQ(turret.layout, SurfaceFile::Layout::Older);
    EXPECT_TRUE(turret.notes.empty()) << AllNotes(turret);
    ASSERT_EQ(turret.parts.size(), 2u);
    EXPECT_EQ(turret.parts[0].name, "Root");
    EXPECT_EQ(turret.parts[1].name, "Gun01");
    EXPECT_EQ(turret.parts[1].id, generate_crc("Gun01"));
    EXPECT_EQ(turret.parts[1].hulls.at(0).id, generate_crc("Gun01")); // stored as part number 2
}

TEST_F(SurfaceRealData, EveryFileReadsOrIsNoted)
{
    const std::vector<std::filesystem::path> files = test::RealFiles({".sur"});
    // Without this an empty list would pass, as the loop would check nothing.
    EXPECT_FALSE(files.empty());
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        const SurfaceFile s = ReadSurfaceFile(file.string());
        EXPECT_TRUE(!s.parts.empty() || !s.notes.empty());
        // Code that uses a hull may index the part's points without a bounds check only if this
        // holds, in damaged files too.
        for (const Part& p : s.parts)
            for (const Hull& h : p.hulls)
                for (const auto& t : h.triangles)
                    for (uint32_t i : t)
                        EXPECT_LT(i, p.points.size());
    }
}

TEST_F(SurfaceRealData, EveryPrefixOfSmallFiles)
{
    for (const char* name : {"trade_turret01.sur", "beagle_ge_cm_mark1.sur"}) {
        FileBytes bytes;
        ASSERT_EQ(ReadWholeFile(test::RealFile(name).string(), bytes).status, FileReadStatus::Ok);
        // The results are dropped: the test is that reading ends without a fault at each length,
        // the full size included.
        for (size_t n = 0; n <= bytes.size; ++n)
            ReadSurface(std::span<const uint8_t>(bytes.data.get(), n), name);
    }
}

} // namespace
} // namespace corvane::surface
