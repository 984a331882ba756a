// Byte layout of a UTF container: a 40-byte header, a block of 44-byte node
// records, a name table and a data area, all placed by the header's offsets.
// All values are little-endian unsigned 32-bit words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

inline uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

struct Header {
    uint32_t signature, version, treeOffset, treeSize, namesOffset, dataOffset;
};

inline Header ReadHeader(const uint8_t* file)
{
    return {ReadU32(file + kSignatureAt), ReadU32(file + kVersionAt),
            ReadU32(file + kTreeOffsetAt), ReadU32(file + kTreeSizeAt),
            ReadU32(file + kNamesOffsetAt), ReadU32(file + kDataOffsetAt)};
}

// One node record as stored, read field by field where it lies.
class Record {
public:
    explicit Record(const uint8_t* at) : p_(at) {}

    uint32_t SiblingOffset() const { return ReadU32(p_); }          // next node of the same parent, from the node block
    uint32_t NameOffset() const { return ReadU32(p_ + 4); }         // from the name table
    uint32_t Flags() const { return ReadU32(p_ + 8); }              // bit 7 set for a data node
    uint32_t ChildOrDataOffset() const { return ReadU32(p_ + 16); } // folder: first child record; data: from the data area
    uint32_t AllocatedSize() const { return ReadU32(p_ + 20); }
    uint32_t UsedSize() const { return ReadU32(p_ + 24); }
    uint32_t Word(size_t at) const { return ReadU32(p_ + at); }     // the uninterpreted words at 12, 32, 36, 40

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
