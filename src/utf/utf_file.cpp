#include "utf/utf_file.h"

#include "util/errors.h"
#include "utf/names.h"
#include "utf/utf_check.h"

#include <cstring>

namespace corvane {

std::string_view TUTFTreeNode::Text() const
{
    const auto bytes = Data();
    if (bytes.empty())
        return {};
    const char* p = reinterpret_cast<const char*>(bytes.data());
    const void* zero = std::memchr(p, 0, bytes.size());
    return {p, zero ? static_cast<size_t>(static_cast<const char*>(zero) - p) : bytes.size()};
}

int32_t TUTFTreeNode::FindChild(std::string_view name) const
{
    const auto& nodes = Owner->nodes_;
    const int32_t count = static_cast<int32_t>(nodes.size());
    // A chain cannot hold more nodes than the tree; the bound keeps a looping
    // chain among unreached records from running forever.
    int32_t c = FirstChild;
    for (int32_t steps = 0; c > 0 && c < count && steps < count; ++steps) {
        if (SameName(nodes[c].Name, name))
            return c;
        c = nodes[c].NextSibling;
    }
    return -1;
}

bool TUTFTreeNode::SaveDataToFile(const std::string& path) const
{
    if (UsedSize == 0 || !hasData_)
        return false;
    if (!WriteWholeFile(path, data_, UsedSize))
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
    const uint8_t* file = bytes.data.get();
    utf::CheckResult check = utf::CheckUtf(file, bytes.size);
    if (check.status != utf::CheckStatus::Ok) {
        lastProblem_ = check.problem;
        return false;
    }
    lastProblem_.clear();

    Clear();
    try {
        const uint32_t n = check.nodeCount;
        nodes_.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            const utf::Record rec =
                utf::ReadRecord(file + check.header.treeOffset + uint64_t{i} * utf::kRecordSize);
            TUTFTreeNode& node = nodes_.emplace_back(this);
            if (check.nameLength[i] != utf::kNoName)
                node.Name = {reinterpret_cast<const char*>(file) + check.header.namesOffset + rec.nameOffset,
                             check.nameLength[i]};
            node.IsLeaf = rec.IsData();
            node.FirstChild = static_cast<int32_t>(rec.FirstChild());
            node.NextSibling = static_cast<int32_t>(rec.NextSibling());
            node.Parent = check.parent[i];
            node.AllocatedSize = rec.allocatedSize;
            node.UsedSize = rec.usedSize;
            node.Words = {rec.word12, rec.word32, rec.word36, rec.word40};
            if (rec.HasDataBlock() && check.dataUsable[i]) {
                node.hasData_ = true;
                node.data_ = file + check.header.dataOffset + rec.childOrDataOffset;
            }
        }
        bytes_ = std::move(bytes);
    } catch (...) {
        Clear();
        throw;
    }
    return true;
}

void TUTFFile::Clear()
{
    nodes_.clear();
    nodes_.shrink_to_fit();
    bytes_ = FileBytes{};
}

TUTFTreeNode& TUTFFile::NodeAt(int32_t index)
{
    if (index < 0 || index >= NodeCount())
        ThrowListIndexError(index);
    return nodes_[index];
}

const TUTFTreeNode& TUTFFile::NodeAt(int32_t index) const
{
    return const_cast<TUTFFile*>(this)->NodeAt(index);
}

int32_t TUTFFile::FindNode(std::string_view path) const
{
    if (nodes_.empty())
        return -1;
    if (path.empty() || path.front() != '\\') {
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (SameName(nodes_[i].Name, path))
                return static_cast<int32_t>(i);
        return -1;
    }
    int32_t current = 0;
    size_t pos = 0;
    while (pos < path.size()) {
        const size_t end = std::min(path.find('\\', pos), path.size());
        if (end > pos) {
            current = nodes_[current].FindChild(path.substr(pos, end - pos));
            if (current < 0)
                return -1;
        }
        pos = end + 1;
    }
    return current;
}

} // namespace corvane
