// A UTF container held in memory: the file's bytes plus what the structure
// check worked out for each node (its parent, whether its name and data can
// be used). Nodes are referred to by index in record
// order; index 0 is the root, and in links 0 means none.
#pragma once

#include "util/file_io.h"
#include "utf/utf_check.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class TUTFFile;

// A node of a loaded tree: a light handle, valid until the tree is cleared
// or loaded again.
class TUTFTreeNode {
public:
    TUTFTreeNode(const TUTFFile* owner, int32_t index) : owner_(owner), index_(index) { }

    std::string_view Name() const; // bytes as stored, no character-set conversion
    int32_t FirstChild() const;    // 0: none; always 0 for a data node
    int32_t NextSibling() const;   // 0: none
    int32_t Parent() const;        // folder whose child chain holds the node
    bool IsLeaf() const;           // a data node
    uint32_t AllocatedSize() const;
    uint32_t UsedSize() const;
    std::array<uint32_t, 4> Words() const; // the record's words at 12, 32, 36 and 40, as read
    const TUTFFile* Owner() const { return owner_; }
    int32_t Index() const { return index_; }

    // Whether the node has a data block (AllocatedSize bytes, of which the
    // first UsedSize come from the file and the rest are zero).
    bool HasData() const;
    // The UsedSize meaningful bytes of the data block; empty without one.
    std::span<const uint8_t> Data() const;
    // The data up to the first zero byte: how files store names and paths.
    std::string_view Text() const;

    // Index of the first node in this node's child chain named `name`, or -1.
    int32_t FindChild(std::string_view name) const;

    // Writes the UsedSize meaningful bytes to a new file at `path`. Returns
    // false, touching nothing, when there are none. Throws EFCreateError when
    // the file cannot be created.
    bool SaveDataToFile(const std::string& path) const;

private:
    utf::Record Record() const;

    const TUTFFile* owner_;
    int32_t index_;
};

class TUTFFile {
public:
    TUTFFile() = default;
    TUTFFile(const TUTFFile&) = delete;
    TUTFFile& operator=(const TUTFFile&) = delete;

    // Replaces the tree with the UTF file at `path`. Returns false, leaving
    // the tree as it was, for a file that is not a UTF container or breaks
    // its limits (LastProblem says why). Throws EFOpenError when the file
    // cannot be opened (tree unchanged) and EReadError when it cannot be
    // read in full (tree empty).
    bool LoadFromFile(const std::string& path);

    // The same, from bytes already in memory; the tree takes them over.
    bool LoadFromBytes(FileBytes bytes);

    void Clear();
    int32_t NodeCount() const { return static_cast<int32_t>(nodes_.nodeCount); }
    // The size of the file held, in bytes.
    size_t ByteCount() const { return bytes_.size; }

    // Throws EListError "List index out of bounds (%d)" outside 0..NodeCount-1.
    TUTFTreeNode NodeAt(int32_t index) const;

    // "\A\B" walks from the root's children; a path without a leading
    // backslash is one name looked for among all nodes. -1 when absent.
    int32_t FindNode(std::string_view path) const;

    // Why the last load returned false, naming the offset.
    const std::string& LastProblem() const { return lastProblem_; }

private:
    friend class TUTFTreeNode;
    const uint8_t* RecordBytes(int32_t index) const
    {
        return bytes_.data.get() + nodes_.header.treeOffset + uint64_t(index) * utf::kRecordSize;
    }
    const char* NameStart(int32_t index) const; // null when the name is unusable
    std::string_view NameOf(int32_t index) const;
    bool NameIs(int32_t index, std::string_view name) const;

    FileBytes bytes_;
    utf::CheckResult nodes_;
    std::string lastProblem_;
};

} // namespace corvane
