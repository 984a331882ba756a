// Writes a UTF container: a tree of folders and data nodes built in memory,
// laid out as the game's own model exporter lays out its files (the layout
// utf/utf_check.h reads). The header is 56 bytes; the records follow in
// runs of siblings, the runs in the exporter's order (the root's children
// first, then the last folder pushed, see Build); each distinct name is
// stored once, in order of first use by the records; data blocks follow in
// record order, each allocated max(8, used rounded up to 4) bytes and
// padded with zeros.
#pragma once

#include "util/byte_writer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::utf {

class TreeWriter {
public:
    TreeWriter(); // the root folder, named "\"

    static constexpr int kRoot = 0;

    // Adds a folder under `parent` (a folder's handle) and returns its handle.
    int Folder(int parent, std::string name);
    // Adds a data node under `parent` holding `bytes`.
    int Data(int parent, std::string name, ByteBuffer bytes);
    int Text(int parent, std::string name, std::string_view text); // zero-terminated

    // The child of folder `parent` named exactly `name`, or -1.
    int Find(int parent, std::string_view name) const;
    // The child folder named `name`, added when missing.
    int FolderOf(int parent, std::string_view name);

    size_t NodeCount() const { return nodes_.size(); }

    // The whole file. Throws std::length_error when it would not fit the
    // format's 32-bit offsets.
    ByteBuffer Build() const;

private:
    struct Node {
        std::string name;
        bool isData = false;
        ByteBuffer data;
        std::vector<int> children;
    };
    int Add(int parent, Node node);
    std::vector<Node> nodes_;
};

// The size the writer allocates for a data block of `used` bytes.
constexpr uint32_t AllocatedSizeFor(uint32_t used)
{
    const uint32_t rounded = (used + 3) / 4 * 4;
    return rounded < 8 ? 8 : rounded;
}

} // namespace corvane::utf
