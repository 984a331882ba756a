/*
 * Collects a tree of named nodes in memory and turns it into the bytes of one container. Nodes
 * live in a single vector and refer to their children by index, which is also the handle callers
 * get; a parent must exist before its children are added. Build leaves the tree unchanged and
 * works in two halves. It first fixes the record order, the name table and the place of each data
 * block, so that all offsets are known and checked against 32 bits, then writes header, records,
 * names and data in that order.
 */
#include "utf/utf_writer.h"

#include "utf/utf_format.h"

#include <stdexcept>
#include <unordered_map>

namespace corvane::utf {
namespace {

constexpr uint32_t kFolderFlag = 0x10;
// The fourteen words Build writes before the records. A reader finds the records through the tree
// offset, so the header may be longer than the 40 bytes ReadHeader needs.
constexpr size_t kWrittenHeaderSize = 56;
// The values the exporter's files carry where a date belongs: the header's
// 8-byte stamp and each record's three DOS date/time words (2002-12-14
// 08:30:00). Nothing reads them; fixed values keep output reproducible.
constexpr uint64_t kHeaderStamp = 0x019DB1DE47868C00ull;
constexpr uint32_t kRecordTime = 0x43C02D8Eu;

// Sums are formed in 64 bits and narrowed here, so an oversized layout throws instead of wrapping.
uint32_t Checked32(uint64_t value)
{
    if (value > UINT32_MAX)
        throw std::length_error("the container would be larger than 4 GiB");
    return static_cast<uint32_t>(value);
}

} // namespace

TreeWriter::TreeWriter()
{
    nodes_.push_back({"\\", false, {}, {}});
}

int TreeWriter::Add(int parent, Node node)
{
    // Tested before anything is added, so a refused call leaves the tree as it was.
    if (parent < 0 || static_cast<size_t>(parent) >= nodes_.size() || nodes_[parent].isData)
        throw std::invalid_argument("a node's parent must be a folder of the tree");
    nodes_.push_back(std::move(node));
    const int index = static_cast<int>(nodes_.size()) - 1;
    // Reaches the parent by index because push_back may have moved the nodes. Nodes are not
    // removed, so handles stay valid.
    nodes_[parent].children.push_back(index);
    return index;
}

int TreeWriter::Folder(int parent, std::string name)
{
    return Add(parent, {std::move(name), false, {}, {}});
}

int TreeWriter::Data(int parent, std::string name, ByteBuffer bytes)
{
    return Add(parent, {std::move(name), true, std::move(bytes), {}});
}

int TreeWriter::Text(int parent, std::string name, std::string_view text)
{
    return Data(parent, std::move(name), ZeroTerminated(text));
}

// Letter case counts, and the first child added wins among equal names. A handle outside the tree
// throws std::out_of_range.
int TreeWriter::Find(int parent, std::string_view name) const
{
    for (const int child : nodes_.at(parent).children)
        if (nodes_[child].name == name)
            return child;
    return -1;
}

int TreeWriter::FolderOf(int parent, std::string_view name)
{
    const int found = Find(parent, name);
    return found >= 0 ? found : Folder(parent, std::string(name));
}

ByteBuffer TreeWriter::Build() const
{
    // Record order: the root, then the runs of siblings. A stack of folders
    // whose children are still to be written starts with the root's; the
    // last folder pushed is written next, and its child folders pushed.
    std::vector<int> order{kRoot};
    // The root keeps record 0 and no child gets it, which lets 0 mean "none" in the links.
    std::vector<uint32_t> recordOf(nodes_.size(), 0);
    std::vector<int> pending{kRoot};
    while (!pending.empty()) {
        const int folder = pending.back();
        pending.pop_back();
        for (const int child : nodes_[folder].children) {
            recordOf[child] = static_cast<uint32_t>(order.size());
            order.push_back(child);
        }
        // A second loop, so that all siblings get adjacent records before any of their children.
        // With folders A and B under the root, holding a and b, the order is root, A, B, b, a.
        for (const int child : nodes_[folder].children)
            if (!nodes_[child].isData)
                pending.push_back(child);
    }

    // Names: an empty string first, then each distinct name once, in order
    // of first use by the records (letter case counts).
    ByteBuffer names{0};
    std::unordered_map<std::string, uint32_t> nameAt;
    std::vector<uint32_t> nameOf(nodes_.size(), 0);
    for (const int n : order) {
        // A repeated name keeps its first offset. The root's "\" lands at 1, after the leading
        // zero, and the next new name at 3.
        auto [it, added] = nameAt.try_emplace(nodes_[n].name, static_cast<uint32_t>(names.size()));
        if (added) {
            AppendBytes(names, nodes_[n].name.data(), nodes_[n].name.size());
            names.push_back(0);
        }
        nameOf[n] = it->second;
    }
    const uint32_t namesUsed = Checked32(names.size());
    // Rounds up to 4 and adds 4 more: 6 used bytes give 12, and so do 8.
    const uint32_t namesAllocated = Checked32((uint64_t{namesUsed} + 3) / 4 * 4 + 4);
    names.resize(namesAllocated, 0);

    // Data blocks in record order, each at its allocation.
    std::vector<uint32_t> dataAt(nodes_.size(), 0);
    uint64_t dataSize = 0;
    for (const int n : order)
        if (nodes_[n].isData) {
            // Offsets count from the start of the data area. Blocks of 5 and 9 bytes take 8 and
            // 12, so they start at 0 and 8.
            dataAt[n] = Checked32(dataSize);
            dataSize += AllocatedSizeFor(Checked32(nodes_[n].data.size()));
        }

    const uint32_t treeSize = Checked32(uint64_t{kRecordSize} * order.size());
    const uint32_t namesOffset = Checked32(kWrittenHeaderSize + uint64_t{treeSize});
    const uint32_t dataOffset = Checked32(uint64_t{namesOffset} + namesAllocated);
    // Only the throw matters here: this is the finished file's size, checked before the buffer is
    // reserved.
    Checked32(dataOffset + dataSize);

    ByteBuffer file;
    file.reserve(dataOffset + dataSize);
    AppendLE32(file, kSignature);
    AppendLE32(file, kVersion);
    AppendLE32(file, static_cast<uint32_t>(kWrittenHeaderSize));
    AppendLE32(file, treeSize);
    AppendLE32(file, 0);
    AppendLE32(file, static_cast<uint32_t>(kRecordSize));
    AppendLE32(file, namesOffset);
    AppendLE32(file, namesAllocated);
    AppendLE32(file, namesUsed);
    AppendLE32(file, dataOffset);
    AppendLE32(file, 0);
    AppendLE32(file, 0);
    AppendLE32(file, static_cast<uint32_t>(kHeaderStamp));
    AppendLE32(file, static_cast<uint32_t>(kHeaderStamp >> 32));

    // Each node's next sibling, as a record offset.
    std::vector<uint32_t> next(nodes_.size(), 0);
    // The last child of each folder, and the root, keep 0. If two siblings have records 1 and 2,
    // the first gets 88, the byte offset of record 2.
    for (const Node& n : nodes_)
        for (size_t c = 0; c + 1 < n.children.size(); ++c)
            next[n.children[c]] = recordOf[n.children[c + 1]] * static_cast<uint32_t>(kRecordSize);

    // Must follow the same order that filled recordOf, since the links rely on each record's
    // position. The eleven words have to add up to kRecordSize.
    for (const int i : order) {
        const Node& n = nodes_[i];
        const uint32_t used = n.isData ? static_cast<uint32_t>(n.data.size()) : 0;
        AppendLE32(file, next[i]);
        AppendLE32(file, nameOf[i]);
        AppendLE32(file, n.isData ? kDataFlag : kFolderFlag);
        AppendLE32(file, 0);
        // One word with two meanings, told apart by the flag above: a place in the data area, or
        // the first child's record offset.
        if (n.isData)
            AppendLE32(file, dataAt[i]);
        else
            AppendLE32(file, n.children.empty() ? 0 : recordOf[n.children.front()] * static_cast<uint32_t>(kRecordSize));
        // An empty data node still gets 8 bytes allocated, so it keeps a data block when read
        // back.
        AppendLE32(file, n.isData ? AllocatedSizeFor(used) : 0);
        AppendLE32(file, used);
        AppendLE32(file, used);
        for (int w = 0; w < 3; ++w)
            AppendLE32(file, kRecordTime);
    }
    AppendBytes(file, names.data(), names.size());
    // Repeats the order and the rounding used for dataAt; if either differed, the stored offsets
    // would miss their blocks.
    for (const int n : order)
        if (nodes_[n].isData) {
            const ByteBuffer& d = nodes_[n].data;
            AppendBytes(file, d.data(), d.size());
            file.resize(file.size() + (AllocatedSizeFor(static_cast<uint32_t>(d.size())) - d.size()), 0);
        }
    return file;
}

} // namespace corvane::utf
