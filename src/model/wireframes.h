// Wireframes: the lines the game draws for an object on its targeting
// display. An object's root folder may hold "VMeshWire\VWireData":
//
//   0  uint32 header size (16)      4  uint32 mesh block id (name id of the
//   8  uint16 first vertex             block's folder, as mesh references hold it)
//   10 uint16 vertex count          12 uint16 index count
//   14 uint16 one past the highest index (not relied on)
//   16 index count x uint16: pairs, each a line between two vertices
//
// An index counts from the first vertex. The stored vertex count is no
// limit on the indices (real files go past it); the block's own vertex
// count is, and the caller checks against that.
#pragma once

#include "utf/utf_file.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::model {

struct Wireframe {
    uint32_t meshBlock = 0;
    uint16_t firstVertex = 0;
    uint16_t vertexCount = 0;
    uint16_t indexCount = 0;
    std::vector<std::array<uint32_t, 2>> lines; // vertex numbers in the block: first vertex + index
};

// Reads a VWireData node's bytes. A header shorter than 16 bytes, or
// indices past the data, give a problem (and no wireframe); an odd index
// count leaves its last index unpaired, which is not read.
std::optional<Wireframe> ReadWireData(std::span<const uint8_t> data, std::string& problem);

// The wireframe of the object whose root folder is `rootFolder` (a part's
// "File name"; empty for the file's root). Nothing when it has none; a
// record that cannot be read adds a problem naming its path.
std::optional<Wireframe> ReadObjectWireframe(const TUTFFile& file, std::string_view rootFolder,
                                             std::vector<std::string>& problems);

} // namespace corvane::model
