// Byte layout of a UTF container: a 40-byte header, a block of 44-byte node
// records, a name table and a data area, all placed by the header's offsets.
// All values are little-endian unsigned 32-bit words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "util/byte_reader.h"

namespace corvane::utf {

constexpr uint32_t kSignature = 0x20465455; // "UTF "
constexpr uint32_t kVersion = 0x101;
constexpr size_t kHeaderSize = 40;
constexpr size_t kRecordSize = 44;
constexpr uint32_t kDataFlag = 0x80;

// Header field offsets.
constexpr size_t kSignatureAt = 0;
constexpr size_t kVersionAt = 4;
constexpr size_t kTreeOffsetAt = 8;
constexpr size_t kTreeSizeAt = 12;
constexpr size_t kNamesOffsetAt = 24;
constexpr size_t kDataOffsetAt = 36;

struct Header {
    uint32_t signature, version, treeOffset, treeSize, namesOffset, dataOffset;
};

inline Header ReadHeader(const uint8_t* file)
{
    return {ReadLE32(file + kSignatureAt), ReadLE32(file + kVersionAt),     ReadLE32(file + kTreeOffsetAt),
            ReadLE32(file + kTreeSizeAt),  ReadLE32(file + kNamesOffsetAt), ReadLE32(file + kDataOffsetAt)};
}

// One node record as stored, read field by field where it lies.
class Record {
public:
    explicit Record(const uint8_t* at) : p_(at) { }

    uint32_t SiblingOffset() const { return ReadLE32(p_); }  // next node of the same parent, from the node block
    uint32_t NameOffset() const { return ReadLE32(p_ + 4); } // from the name table
    uint32_t Flags() const { return ReadLE32(p_ + 8); }      // bit 7 set for a data node
    uint32_t ChildOrDataOffset() const
    {
        return ReadLE32(p_ + 16);
    } // folder: first child record; data: from the data area
    uint32_t AllocatedSize() const { return ReadLE32(p_ + 20); }
    uint32_t UsedSize() const { return ReadLE32(p_ + 24); }
    uint32_t Word(size_t at) const { return ReadLE32(p_ + at); } // the uninterpreted words at 12, 32, 36, 40

    bool IsData() const { return (Flags() & kDataFlag) != 0; }
    uint32_t FirstChild() const { return IsData() ? 0 : ChildOrDataOffset() / kRecordSize; }
    uint32_t NextSibling() const { return SiblingOffset() / kRecordSize; }
    // The node gets a data block: every data node, and a folder without a
    // child, when its allocated size is not zero.
    bool HasDataBlock() const { return AllocatedSize() != 0 && FirstChild() == 0; }

private:
    const uint8_t* p_;
};

} // namespace corvane::utf
