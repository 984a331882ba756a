/*
 * Checks TBufferStream over small fixed arrays. The cases pin how the position moves, what a read
 * returns when too few bytes are left, and how ReadExact differs by throwing where Read reports a
 * count.
 */
#include "util/errors.h"
#include "vmesh/buffer_stream.h"

#include <gtest/gtest.h>

#include <array>

namespace corvane {
namespace {

TEST(BufferStream, ReadsCopyWhatIsLeftAndSeekIsNotClamped)
{
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    TBufferStream s(bytes, 5);
    std::array<uint8_t, 8> out{};
    EXPECT_EQ(s.Read(out.data(), 3), 3);
    EXPECT_EQ(s.Read(out.data(), 8), 2);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(s.Read(out.data(), 1), 0);
    EXPECT_EQ(s.Read(out.data(), -1), 0);

    EXPECT_EQ(s.Seek(10, TBufferStream::FromBeginning), 10);
    EXPECT_EQ(s.Read(out.data(), 1), 0);
    // The failed read at 10 left the position alone, so 10 - 12 gives -2.
    EXPECT_EQ(s.Seek(-12, TBufferStream::FromCurrent), -2);
    EXPECT_EQ(s.Read(out.data(), 1), 0); // before the start: nothing, never a read outside
    // The end is 5, so -1 lands on offset 4, with one byte left to read.
    EXPECT_EQ(s.Seek(-1, TBufferStream::FromEnd), 4);
    EXPECT_EQ(s.Read(out.data(), 4), 1);
    EXPECT_EQ(out[0], 5);
}

TEST(BufferStream, ReadExactFailsShortWithStreamReadError)
{
    const uint8_t bytes[3] = {1, 2, 3};
    TBufferStream s(bytes, 3);
    uint8_t out[4];
    try {
        s.ReadExact(out, 4);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
}

TEST(BufferStream, BytesBeyondTheStoredOnesReadAsZero)
{
    const uint8_t bytes[3] = {7, 8, 9};
    // Three bytes are stored but the size is 6, so a read of 8 yields 7, 8, 9 and three zeros; the
    // last two 0xEE stay untouched.
    TBufferStream s(bytes, 3, 6);
    std::array<uint8_t, 8> out;
    out.fill(0xEE);
    EXPECT_EQ(s.Read(out.data(), 8), 6);
    EXPECT_EQ(out, (std::array<uint8_t, 8>{7, 8, 9, 0, 0, 0, 0xEE, 0xEE}));

    TBufferStream none(nullptr, 0, 4); // a node without data viewed at its allocated size
    out.fill(0xEE);
    EXPECT_EQ(none.Read(out.data(), 8), 4);
    EXPECT_EQ(out[0], 0);
}

} // namespace
} // namespace corvane
