// Texture image nodes: a library's texture "\texture library\<name>" keeps
// its image in one data node, "MIPS" for a DDS file (its mip chain inside)
// or "MIP0" for a Targa file. Where both are present, MIPS is the one used.
#pragma once

#include "utf/utf_file.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace corvane::model {

enum class TextureImageKind { Dds, Targa };

struct TextureImage {
    int32_t node = -1; // the MIPS or MIP0 node
    TextureImageKind kind = TextureImageKind::Dds;
    std::span<const uint8_t> bytes; // the node's stored data; empty when it holds none
};

// The image node of texture `name` in `library` (found as FindNode finds
// paths, letter case ignored), or nothing when the texture has neither node.
std::optional<TextureImage> FindTextureImage(const TUTFFile& library, std::string_view name);

} // namespace corvane::model
