/*
 * Checks how wireframe records are decoded into lines, first from hand-built bytes and then
 * through a whole model file. ReadWireData takes a record alone and explains a refusal in its
 * problem text; ReadObjectWireframe looks one up by object file name.
 */
#include "model/wireframes.h"
#include "support/animated_model.h"
#include "support/load.h"
#include "util/crc.h"

#include <gtest/gtest.h>

namespace corvane::model {
namespace {

using test::Bytes;

// Writes a 16-byte header, then the indices. indexCount is passed apart from the list so that a
// case can declare more than it holds.
Bytes WireBytes(uint32_t header, uint16_t first, uint16_t indexCount, std::vector<uint16_t> indices)
{
    Bytes b;
    test::PutU32(b, header);
    test::PutU32(b, 0xABCD1234);
    test::PutU16(b, first);
    test::PutU16(b, 3);
    test::PutU16(b, indexCount);
    test::PutU16(b, 3);
    for (uint16_t i : indices)
        test::PutU16(b, i);
    return b;
}

TEST(Wireframes, LinesCountFromTheFirstVertex)
{
    std::string problem;
    // The indices pass the stored vertex count (3): that count is no limit.
    const auto wire = ReadWireData(WireBytes(16, 100, 5, {0, 1, 1, 7, 9}), problem);
    ASSERT_TRUE(wire) << problem;
    EXPECT_EQ(wire->meshBlock, 0xABCD1234u);
    ASSERT_EQ(wire->lines.size(), 2u); // the odd last index is unpaired
    // Indices are offsets from the first vertex, here 100: the pairs 0,1 and 1,7 become 100,101
    // and 101,107.
    EXPECT_EQ(wire->lines[0], (std::array<uint32_t, 2>{100, 101}));
    EXPECT_EQ(wire->lines[1], (std::array<uint32_t, 2>{101, 107}));
}

TEST(Wireframes, RecordsThatDoNotFitAreRefused)
{
    struct Case {
        const char* what;
        Bytes bytes;
        const char* problem;
    } cases[] = {
        {"short header", Bytes(12, 0), "less than its 16-byte header"},
        {"header size", WireBytes(20, 0, 0, {}), "header size is 20"},
        {"indices past the data", WireBytes(16, 0, 4, {0, 1, 2}), "declares 4 indices but holds 3"},
    };
    // Each case gets a fresh problem string, so text left by an earlier one cannot satisfy the
    // search.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string problem;
        EXPECT_FALSE(ReadWireData(c.bytes, problem));
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

TEST(Wireframes, FoundInTheObjectsRootFolder)
{
    TUTFFile file;
    ASSERT_TRUE(test::LoadBytes(file, test::BuildAnimatedModel({})));
    std::vector<std::string> problems;
    const auto root = ReadObjectWireframe(file, "Root.3db", problems);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->meshBlock, generate_crc("animated.vms"));
    EXPECT_EQ(root->lines.size(), 4u);
    // Finding no wireframe for an object gives an empty result and adds no problem.
    EXPECT_FALSE(ReadObjectWireframe(file, "Door.3db", problems));
    EXPECT_TRUE(problems.empty());
}

} // namespace
} // namespace corvane::model
