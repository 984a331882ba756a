/*
 * Collects a tree of folders and data blocks, then lays it out as one file: header, records, name
 * table, data area. Folder and Data append a node and link it to its parent by index, so a parent
 * has to be added before its children. Build turns those indices into offsets once the tables are
 * complete. The offset functions read a built file's header back, so that a fixture can find a
 * field and patch it.
 */
#include "support/utf_writer.h"

#include "util/byte_writer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace corvane::test {

void PutU16(Bytes& out, uint16_t v)
{
    AppendLE16(out, v);
}

void PutU32(Bytes& out, uint32_t v)
{
    AppendLE32(out, v);
}

void PutF32(Bytes& out, float v)
{
    AppendLEFloat(out, v);
}

void PutBytes(Bytes& out, const void* p, size_t n)
{
    AppendBytes(out, p, n);
}

// Overwrites in place, low byte first; at() throws past the end, so the file never grows.
void PatchU32(Bytes& file, size_t offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        file.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const Bytes& file, size_t offset)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t{file.at(offset + i)} << (8 * i);
    return v;
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // This also catches a failed open, since the stream does not throw by itself.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

UtfWriter::UtfWriter()
{
    nodes_.push_back({"\\", false, {}, 0, {}});
}

int UtfWriter::Folder(int parent, const std::string& name)
{
    nodes_.push_back({name, false, {}, 0, {}});
    // Links are indices because nodes_ may move its elements as it grows.
    const int index = static_cast<int>(nodes_.size()) - 1;
    nodes_.at(parent).children.push_back(index);
    return index;
}

int UtfWriter::Data(int parent, const std::string& name, const Bytes& bytes, uint32_t allocated)
{
    const uint32_t used = static_cast<uint32_t>(bytes.size());
    // 5 bytes reserve 8. A size given by the caller is recorded as it is, even below the used
    // size.
    nodes_.push_back({name, true, bytes, allocated ? allocated : (used + 3) / 4 * 4, {}});
    const int index = static_cast<int>(nodes_.size()) - 1;
    nodes_.at(parent).children.push_back(index);
    return index;
}

int UtfWriter::Text(int parent, const std::string& name, const std::string& text)
{
    Bytes bytes(text.begin(), text.end());
    // The terminator counts as used, so "abc" takes 4 bytes.
    bytes.push_back(0);
    return Data(parent, name, bytes);
}

Bytes UtfWriter::Build() const
{
    constexpr uint32_t kRecord = 44;
    const uint32_t count = static_cast<uint32_t>(nodes_.size());

    // Name table: a leading zero byte, then each name zero-terminated.
    Bytes names{0};
    std::vector<uint32_t> nameAt(count);
    for (uint32_t i = 0; i < count; ++i) {
        // After the leading zero, the root's name sits at 1 and the next name at 3.
        nameAt[i] = static_cast<uint32_t>(names.size());
        PutBytes(names, nodes_[i].name.data(), nodes_[i].name.size());
        names.push_back(0);
    }
    // The header and records are whole words, so this padding starts the data area on a multiple
    // of 4.
    while (names.size() % 4)
        names.push_back(0);

    // Data area: each block at its allocated size, padded with zeros.
    Bytes data;
    std::vector<uint32_t> dataAt(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        if (!nodes_[i].isData)
            continue;
        dataAt[i] = static_cast<uint32_t>(data.size());
        PutBytes(data, nodes_[i].data.data(), nodes_[i].data.size());
        // Without max, an allocated size below the used one would make resize cut off bytes just
        // written.
        data.resize(dataAt[i] + std::max<size_t>(nodes_[i].allocated, nodes_[i].data.size()), 0);
    }

    // 0 can mean "no next sibling" because record 0 is the root, which is nobody's sibling.
    std::vector<uint32_t> next(count, 0);
    for (const Node& n : nodes_)
        for (size_t c = 0; c + 1 < n.children.size(); ++c)
            next[n.children[c]] = static_cast<uint32_t>(n.children[c + 1]);

    const uint32_t treeOffset = kHeaderSize;
    const uint32_t treeSize = count * kRecord;
    const uint32_t namesOffset = treeOffset + treeSize;
    const uint32_t dataOffset = namesOffset + static_cast<uint32_t>(names.size());

    Bytes file;
    PutU32(file, 0x20465455); // "UTF "
    PutU32(file, 0x101);
    PutU32(file, treeOffset);
    PutU32(file, treeSize);
    PutU32(file, 0);
    PutU32(file, kRecord);
    PutU32(file, namesOffset);
    PutU32(file, static_cast<uint32_t>(names.size()));
    PutU32(file, static_cast<uint32_t>(names.size()));
    PutU32(file, dataOffset);
    // The fields above take 40 bytes; zeros fill up to 56, where treeOffset says the records
    // begin.
    while (file.size() < kHeaderSize)
        PutU32(file, 0);

    for (uint32_t i = 0; i < count; ++i) {
        const Node& n = nodes_[i];
        // Links are stored as byte offsets into the tree: next sibling 3 becomes 3 * 44 = 132.
        PutU32(file, next[i] * kRecord);
        PutU32(file, nameAt[i]);
        PutU32(file, n.isData ? 0x80 : 0x10);
        PutU32(file, 0);
        PutU32(file, n.isData ? dataAt[i] : (n.children.empty() ? 0 : n.children.front() * kRecord));
        PutU32(file, n.isData ? n.allocated : 0);
        PutU32(file, n.isData ? static_cast<uint32_t>(n.data.size()) : 0);
        PutU32(file, n.isData ? static_cast<uint32_t>(n.data.size()) : 0);
        for (int w = 0; w < 3; ++w)
            PutU32(file, 0);
    }
    PutBytes(file, names.data(), names.size());
    PutBytes(file, data.data(), data.size());
    return file;
}

size_t UtfWriter::RecordOffset(const Bytes& file, int index)
{
    // Byte 8 of the header holds the tree offset, so record 2 starts at 56 + 88 = 144.
    return GetU32(file, 8) + size_t{44} * static_cast<size_t>(index);
}

uint32_t UtfWriter::NamesOffset(const Bytes& file)
{
    return GetU32(file, 24);
}
uint32_t UtfWriter::DataOffset(const Bytes& file)
{
    return GetU32(file, 36);
}

} // namespace corvane::test
