// A UTF container held in memory as a flat list of nodes in record order.
// Index 0 is the root; links between nodes are indices, 0 meaning none.
#pragma once

#include "util/file_io.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class TUTFFile;

class TUTFTreeNode {
public:
    explicit TUTFTreeNode(TUTFFile* owner) : Owner(owner) {}

    std::string_view Name;   // bytes as stored, no character-set conversion
    int32_t FirstChild = 0;  // 0: none; always 0 for a data node
    int32_t NextSibling = 0; // 0: none
    int32_t Parent = 0;      // folder whose child chain holds the node
    bool IsLeaf = false;     // a data node
    uint32_t AllocatedSize = 0;
    uint32_t UsedSize = 0;
    std::array<uint32_t, 4> Words{}; // the record's words at 12, 32, 36 and 40, as read
    TUTFFile* Owner;

    // Whether the node has a data block (AllocatedSize bytes, of which the
    // first UsedSize come from the file and the rest are zero).
    bool HasData() const { return hasData_; }
    // The UsedSize meaningful bytes of the data block; empty without one.
    std::span<const uint8_t> Data() const { return {data_, hasData_ ? UsedSize : 0u}; }
    // The data up to the first zero byte: how files store names and paths.
    std::string_view Text() const;

    // Index of the first node in this node's child chain named `name`, or -1.
    int32_t FindChild(std::string_view name) const;

    // Writes the UsedSize meaningful bytes to a new file at `path`. Returns
    // false, touching nothing, when there are none. Throws EFCreateError when
    // the file cannot be created.
    bool SaveDataToFile(const std::string& path) const;

private:
    friend class TUTFFile;
    const uint8_t* data_ = nullptr;
    bool hasData_ = false;
};

class TUTFFile {
public:
    TUTFFile() = default;
    TUTFFile(const TUTFFile&) = delete;            // nodes point back at their tree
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
    int32_t NodeCount() const { return static_cast<int32_t>(nodes_.size()); }

    // Throws EListError "List index out of bounds (%d)" outside 0..NodeCount-1.
    TUTFTreeNode& NodeAt(int32_t index);
    const TUTFTreeNode& NodeAt(int32_t index) const;

    // "\A\B" walks from the root's children; a path without a leading
    // backslash is one name looked for among all nodes. -1 when absent.
    int32_t FindNode(std::string_view path) const;

    // Why the last load returned false, naming the offset.
    const std::string& LastProblem() const { return lastProblem_; }

private:
    friend class TUTFTreeNode;
    std::vector<TUTFTreeNode> nodes_;
    FileBytes bytes_; // names and data of the nodes point into these bytes
    std::string lastProblem_;
};

} // namespace corvane
