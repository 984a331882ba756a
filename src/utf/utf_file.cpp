/*
 * Answers questions about a loaded container straight from its bytes, without building an object
 * per node. Loading runs the structure check first and takes over the bytes and the check's result
 * only when it succeeds. A node is then just an owner and a record index: links and sizes are read
 * from the record on demand, while the parent and the usability of name and data come from the
 * check. The accessors lean on those flags instead of repeating bounds tests, so the bytes and the
 * check result must be replaced together.
 */
#include "utf/utf_file.h"

#include "util/errors.h"
#include "utf/names.h"

#include <algorithm>
#include <cstring>

namespace corvane {

utf::Record TUTFTreeNode::Record() const
{
    return utf::Record(owner_->RecordBytes(index_));
}

std::string_view TUTFTreeNode::Name() const
{
    return owner_->NameOf(index_);
}
// Dividing a 32-bit offset by the 44-byte record size leaves at most 97,612,893, so the cast
// cannot turn negative. In a record the root does not reach, the link may still lie past
// NodeCount.
int32_t TUTFTreeNode::FirstChild() const
{
    return static_cast<int32_t>(Record().FirstChild());
}
int32_t TUTFTreeNode::NextSibling() const
{
    return static_cast<int32_t>(Record().NextSibling());
}
// 0 for the root itself, and also for an unreached record that no other unreached folder's chain
// claims.
int32_t TUTFTreeNode::Parent() const
{
    return owner_->nodes_.parent[index_];
}
bool TUTFTreeNode::IsLeaf() const
{
    return Record().IsData();
}
uint32_t TUTFTreeNode::AllocatedSize() const
{
    return Record().AllocatedSize();
}
uint32_t TUTFTreeNode::UsedSize() const
{
    return Record().UsedSize();
}

std::array<uint32_t, 4> TUTFTreeNode::Words() const
{
    const utf::Record r = Record();
    return {r.Word(12), r.Word(32), r.Word(36), r.Word(40)};
}

bool TUTFTreeNode::HasData() const
{
    return (owner_->nodes_.flags[index_] & utf::kDataUsable) != 0;
}

std::span<const uint8_t> TUTFTreeNode::Data() const
{
    if (!HasData())
        return {};
    const utf::Record r = Record();
    // Points into the owner's buffer, so the span lives no longer than the loaded bytes.
    return {owner_->bytes_.data.get() + owner_->nodes_.header.dataOffset + r.ChildOrDataOffset(), r.UsedSize()};
}

std::string_view TUTFTreeNode::Text() const
{
    const auto bytes = Data();
    if (bytes.empty())
        return {};
    const char* p = reinterpret_cast<const char*>(bytes.data());
    const void* zero = std::memchr(p, 0, bytes.size());
    // A block without a zero byte is text to its end; the used size then sets the length.
    return {p, zero ? static_cast<size_t>(static_cast<const char*>(zero) - p) : bytes.size()};
}

int32_t TUTFTreeNode::FindChild(std::string_view name) const
{
    const int32_t count = owner_->NodeCount();
    // A chain cannot hold more nodes than the tree; the bound keeps a looping
    // chain among unreached records from running forever.
    int32_t c = FirstChild();
    for (int32_t steps = 0; c > 0 && c < count && steps < count; ++steps) {
        if (owner_->NameIs(c, name))
            return c;
        c = static_cast<int32_t>(utf::Record(owner_->RecordBytes(c)).NextSibling());
    }
    return -1;
}

bool TUTFTreeNode::SaveDataToFile(const std::string& path) const
{
    const auto bytes = Data();
    if (bytes.empty())
        return false;
    if (!WriteFileInPlace(path, bytes.data(), bytes.size()))
        ThrowCannotCreateFile(path);
    return true;
}

bool TUTFFile::LoadFromFile(const std::string& path)
{
    FileBytes bytes;
    const FileReadResult read = ReadWholeFile(path, bytes);
    if (read.status == FileReadStatus::OpenFailed)
        throw EFOpenError("Could not open UTF File: '" + ErrorText(read.error) + "'");
    if (read.status == FileReadStatus::ReadFailed) {
        Clear();
        throw EReadError("Could not read UTF file: '" + ErrorText(read.error) + "'");
    }
    return LoadFromBytes(std::move(bytes));
}

bool TUTFFile::LoadFromBytes(FileBytes bytes)
{
    // Works on locals until the check has passed, so a refused file leaves the old tree intact.
    // The result holds indices and offsets, not pointers, so moving the bytes afterwards does not
    // upset it.
    utf::CheckResult check = utf::CheckUtf(bytes.data.get(), bytes.size);
    if (check.status != utf::CheckStatus::Ok) {
        lastProblem_ = std::move(check.problem);
        return false;
    }
    lastProblem_.clear();
    bytes_ = std::move(bytes);
    nodes_ = std::move(check);
    return true;
}

// Leaves lastProblem_ as it is.
void TUTFFile::Clear()
{
    bytes_ = FileBytes{};
    nodes_ = utf::CheckResult{};
}

const char* TUTFFile::NameStart(int32_t index) const
{
    if (!(nodes_.flags[index] & utf::kNameUsable))
        return nullptr;
    // The name offset is the record's word at 4. Both offsets are added to the pointer in turn,
    // not summed in 32 bits first, where they could wrap.
    return reinterpret_cast<const char*>(bytes_.data.get()) + nodes_.header.namesOffset +
        ReadLE32(RecordBytes(index) + 4);
}

std::string_view TUTFFile::NameOf(int32_t index) const
{
    const char* start = NameStart(index);
    if (!start)
        return {};
    // The check made sure a zero byte ends the name inside the file.
    const size_t left = bytes_.size - static_cast<size_t>(start - reinterpret_cast<const char*>(bytes_.data.get()));
    return {start, static_cast<size_t>(static_cast<const char*>(std::memchr(start, 0, left)) - start)};
}

bool TUTFFile::NameIs(int32_t index, std::string_view name) const
{
    // Compares without measuring the stored name first, so a long stored
    // name costs no more than the name looked for.
    const char* start = NameStart(index);
    // An unusable name counts as empty, in line with NameOf.
    if (!start)
        return name.empty();
    const size_t left = bytes_.size - static_cast<size_t>(start - reinterpret_cast<const char*>(bytes_.data.get()));
    // The size test must come first, as it keeps the read of the end byte inside the file. A
    // shorter stored name can pass: with "A", zero, "B", zero stored, a search for "AxB" finds a
    // zero at 3, and SameName then sees the inner zero.
    if (name.size() >= left || start[name.size()] != 0)
        return false;
    return SameName(std::string_view(start, name.size()), name);
}

TUTFTreeNode TUTFFile::NodeAt(int32_t index) const
{
    if (index < 0 || index >= NodeCount())
        ThrowListIndexError(index);
    return TUTFTreeNode(this, index);
}

int32_t TUTFFile::FindNode(std::string_view path) const
{
    const int32_t count = NodeCount();
    if (count == 0)
        return -1;
    if (path.empty() || path.front() != '\\') {
        // Goes by record order and includes records the root does not reach; the first match wins.
        for (int32_t i = 0; i < count; ++i)
            if (NameIs(i, path))
                return i;
        return -1;
    }
    int32_t current = 0;
    size_t pos = 0;
    // Empty parts are skipped, so "\" alone gives the root and a trailing backslash changes
    // nothing. For "\A\B", pos goes 0, 1, 3, 5: nothing, then A, then B, whose end is the path's
    // size because no backslash follows.
    while (pos < path.size()) {
        const size_t end = std::min(path.find('\\', pos), path.size());
        if (end > pos) {
            current = TUTFTreeNode(this, current).FindChild(path.substr(pos, end - pos));
            if (current < 0)
                return -1;
        }
        pos = end + 1;
    }
    return current;
}

} // namespace corvane
