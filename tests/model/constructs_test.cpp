/*
 * Checks how joint records are cut out of a node's bytes. Records are filled so that a float's
 * value is its own offset, which lets a test read from the result where a field was taken. The
 * node's name and the byte count together settle the record length, and with it the field layout
 * and the number of records.
 */
#include "model/constructs.h"
#include "support/utf_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace corvane::model {
namespace {

using test::Bytes;

// A record of `size` bytes whose every float slot from 128 on holds its own
// byte offset, so that a test sees which slot each field came from.
Bytes NumberedRecord(const std::string& parent, const std::string& part, size_t size)
{
    // Zero filling ends a name shorter than 64 bytes; a longer one is cut at 64 so that it cannot
    // run into the next field. The size must be at least 128 for both names to fit.
    Bytes r(size, 0);
    std::memcpy(r.data(), parent.data(), std::min<size_t>(parent.size(), 64));
    std::memcpy(r.data() + 64, part.data(), std::min<size_t>(part.size(), 64));
    for (size_t at = 128; at + 4 <= size; at += 4) {
        const float value = static_cast<float>(at);
        std::memcpy(r.data() + at, &value, 4);
    }
    return r;
}

std::array<float, 3> Slots3(float first)
{
    // Three floats in a row lie 4 bytes apart, so Slots3(128) is 128, 132, 136.
    return {first, first + 4, first + 8};
}

TEST(ConstructRecords, FieldsLieWhereTheRecordLengthPutsThem)
{
    // In 176 bytes the rotation follows the position directly: 128 + 12 = 140. The longer records
    // put a 12-byte offset there, which moves the rotation to 152, and its nine floats end at 188,
    // where the axis starts if there is one. An unknown node name still gets the layout its length
    // implies.
    struct Case {
        const char* node;
        size_t size;
        ConstructKind kind;
        float rotationAt;
        bool offset, axis;
    } cases[] = {
        {"Fix", 176, ConstructKind::Fix, 140, false, false},
        {"LOOSE", 176, ConstructKind::Loose, 140, false, false},
        {"Rev", 208, ConstructKind::Rev, 152, true, true},
        {"pris", 208, ConstructKind::Pris, 152, true, true},
        {"Sphere", 212, ConstructKind::Sphere, 152, true, false},
        {"Other", 208, ConstructKind::Unnamed, 152, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        const auto records = ReadConstructRecords(c.node, NumberedRecord("Root", "Door", c.size), 7);
        ASSERT_EQ(records.size(), 1u);
        const ConstructRecord& r = records[0];
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.node, 7);
        EXPECT_EQ(r.parent, "Root");
        EXPECT_EQ(r.part, "Door");
        EXPECT_EQ(r.position, Slots3(128));
        EXPECT_EQ(r.rotation[0], c.rotationAt);
        EXPECT_EQ(r.rotation[8], c.rotationAt + 32);
        EXPECT_EQ(r.offset.has_value(), c.offset);
        if (r.offset) {
            EXPECT_EQ(*r.offset, Slots3(140));
        }
        EXPECT_EQ(r.axis.has_value(), c.axis);
        if (r.axis) {
            EXPECT_EQ(*r.axis, Slots3(188));
        }
    }
}

TEST(ConstructRecords, CountFollowsNameThenSize)
{
    // A known name fixes the length. Otherwise the byte count decides: 2288 divides by both 176
    // and 208 and takes 176, while 416 fits only 208. When nothing divides, as with 300, the
    // length is 212, and an incomplete record at the end is not read.
    struct Case {
        const char* node;
        size_t bytes;
        size_t records;
        uint32_t length;
    } cases[] = {
        {"Rev", 2288, 11, 208}, // divides by 176 too; the name decides
        {"Fix", 2288, 13, 176},  {"Other", 2288, 13, 176}, {"Other", 416, 2, 208},
        {"Other", 424, 2, 212},  {"Other", 300, 1, 212}, // 88 bytes left over
        {"Sphere", 211, 0, 212}, {"Other", 0, 0, 176},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " " + std::to_string(c.bytes));
        EXPECT_EQ(ConstructRecordLength(c.node, c.bytes), c.length);
        const Bytes data(c.bytes, 0);
        const auto records = ReadConstructRecords(c.node, data);
        EXPECT_EQ(records.size(), c.records);
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i].index, i);
    }
}

TEST(ConstructRecords, NameFillingItsFieldEndsAtTheFieldsEnd)
{
    // Parent and part touch, so a reader looking only for a zero byte would return 128 letters for
    // the parent.
    const std::string full(64, 'p');
    Bytes r = NumberedRecord(full, full, 176); // no zero byte before the position
    const auto records = ReadConstructRecords("Fix", r);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].parent, full);
    EXPECT_EQ(records[0].part, full);
}

} // namespace
} // namespace corvane::model
