// A read-only view of bytes that belong to someone else, read front to back.
#pragma once

#include "utf/utf_file.h"

#include <cstdint>

namespace corvane {

class TBufferStream {
public:
    // Views `size` bytes at `bytes`.
    TBufferStream(const void* bytes, int64_t size) : TBufferStream(bytes, size, size) { }
    // Views `size` bytes of which only the first `stored` are at `bytes`; the
    // rest read as zero (a node's data block beyond its used bytes).
    TBufferStream(const void* bytes, int64_t stored, int64_t size);

    // Copies min(count, Size - Position) bytes and advances by as many;
    // nothing when the position is outside the bytes or count is negative.
    int64_t Read(void* dest, int64_t count);
    // Read, throwing EReadError "Stream read error" when fewer bytes came.
    void ReadExact(void* dest, int64_t count);

    enum Origin { FromBeginning = 0, FromCurrent = 1, FromEnd = 2 };
    // Returns the new position; it is not clamped to the bytes.
    int64_t Seek(int64_t offset, int origin);

    int64_t Position() const { return position_; }
    int64_t Size() const { return size_; }

private:
    const uint8_t* bytes_;
    int64_t stored_;
    int64_t size_;
    int64_t position_ = 0;
};

// A stream over a node's whole data block: AllocatedSize bytes, the ones
// beyond UsedSize reading as zero; empty when the node has no block.
inline TBufferStream StreamOverNodeData(const TUTFTreeNode& node)
{
    const auto data = node.Data();
    return TBufferStream(data.data(), static_cast<int64_t>(data.size()), node.HasData() ? node.AllocatedSize() : 0);
}

} // namespace corvane
