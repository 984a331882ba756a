// Loading fixtures that live in memory.
#pragma once

#include "support/utf_writer.h"
#include "utf/utf_file.h"

#include <cstring>

namespace corvane::test {

// Copies bytes into an owned buffer with one zero byte past `size`, and loads a tree from it.
inline FileBytes ToFileBytes(const Bytes& bytes)
{
    FileBytes out;
    out.size = bytes.size();
    out.data = std::make_unique<uint8_t[]>(bytes.size() + 1);
    // An empty vector may give a null pointer, which memcpy must not receive.
    if (!bytes.empty())
        std::memcpy(out.data.get(), bytes.data(), bytes.size());
    return out;
}

inline bool LoadBytes(TUTFFile& tree, const Bytes& bytes)
{
    return tree.LoadFromBytes(ToFileBytes(bytes));
}

} // namespace corvane::test
