/*
 * Serves reads from a borrowed buffer whose tail may exist only as a length, filling that tail
 * with zeros. Seeking accepts any position, and the range check waits until the next read.
 */
#include "vmesh/buffer_stream.h"

#include "util/errors.h"

#include <algorithm>
#include <cstring>

namespace corvane {

TBufferStream::TBufferStream(const void* bytes, int64_t stored, int64_t size)
    : bytes_(static_cast<const uint8_t*>(bytes)),
      stored_(bytes ? std::clamp<int64_t>(stored, 0, std::max<int64_t>(size, 0)) : 0),
      size_(std::max<int64_t>(size, 0))
{
}

int64_t TBufferStream::Read(void* dest, int64_t count)
{
    if (count <= 0 || position_ < 0 || position_ >= size_)
        return 0;
    const int64_t n = std::min(count, size_ - position_);
    uint8_t* out = static_cast<uint8_t*>(dest);
    // Past the stored bytes the difference is negative and clamps to 0. With 10 stored of 16,
    // position 8 and count 20, n is 8: 2 bytes copied, 6 zeroed.
    const int64_t fromStore = std::clamp<int64_t>(stored_ - position_, 0, n);
    if (fromStore > 0)
        std::memcpy(out, bytes_ + position_, static_cast<size_t>(fromStore));
    if (n > fromStore)
        std::memset(out + fromStore, 0, static_cast<size_t>(n - fromStore));
    position_ += n;
    return n;
}

void TBufferStream::ReadExact(void* dest, int64_t count)
{
    // A short read has already filled part of dest and moved the position when this throws.
    if (Read(dest, count) < count)
        ThrowStreamReadError();
}

int64_t TBufferStream::Seek(int64_t offset, int origin)
{
    switch (origin) {
    case FromBeginning:
        position_ = offset;
        break;
    case FromCurrent:
        position_ += offset;
        break;
    case FromEnd:
        position_ = size_ + offset;
        break;
    default:
        break;
    }
    return position_;
}

} // namespace corvane
