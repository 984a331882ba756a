// Checks the structure of a UTF container in one place, before anything is
// built from it. Only the tree that the root reaches is judged: real files
// also carry records that no folder reaches, with odd flags, empty names or
// backward links, and those must not make a file count as malformed.
#pragma once

#include "utf/utf_format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::utf {

enum class CheckStatus {
    Ok,        // well-formed: build the tree
    NotUtf,    // wrong signature or version
    Malformed, // right signature, but breaks a limit of the format
};

// Per-node facts the check establishes; together with the file's bytes
// they are the whole tree.
enum NodeFlags : uint8_t {
    kReachable = 1,  // reached from the root
    kDataUsable = 2, // has a data block whose stored bytes lie in the file
    kNameUsable = 4, // its name starts in the file and a zero byte ends it there
};

struct CheckResult {
    CheckStatus status = CheckStatus::NotUtf;
    std::string problem; // what is wrong and at which file offset
    Header header{};
    uint32_t nodeCount = 0;
    std::vector<int32_t> parent; // per node
    std::vector<uint8_t> flags;  // per node: NodeFlags
};

CheckResult CheckUtf(const uint8_t* file, size_t size);

} // namespace corvane::utf
