// The nodes of a folder's child chain, in order.
#pragma once

#include "utf/utf_file.h"

#include <cstdint>
#include <vector>

namespace corvane {

// The indices reached from `folder`'s FirstChild through NextSibling until
// 0. A chain cannot hold more nodes than the tree, so a chain that loops
// among records stops there instead of running forever.
inline std::vector<int32_t> ChildChain(const TUTFFile& tree, int32_t folder)
{
    std::vector<int32_t> chain;
    const int32_t count = tree.NodeCount();
    int32_t c = tree.NodeAt(folder).FirstChild();
    while (c > 0 && c < count && static_cast<int32_t>(chain.size()) < count) {
        chain.push_back(c);
        c = tree.NodeAt(c).NextSibling();
    }
    return chain;
}

} // namespace corvane
