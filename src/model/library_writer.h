// Writes a material library and a texture library (model/material_library.h,
// model/material_fields.h, model/texture_image.h): "Material library" with
// "Material count" and one folder per material holding its fields, and
// "Texture library" with one folder per texture holding its DDS file in
// "MIPS".
#pragma once

#include "utf/utf_writer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::model {

struct MaterialOut {
    std::string name; // the folder name; meshes refer to its name hash
    std::string type; // "DcDt", "DcDtOcOtTwo", ...
    std::optional<std::array<float, 3>> diffuse;  // "Dc", gamma-encoded as the game uses it
    std::optional<std::array<float, 3>> emissive; // "Ec"
    std::optional<float> opacity;                 // "Oc"
    std::string diffuseTexture;                   // "Dt_name" and "Dt_flags", when not empty
    std::string emissiveTexture;                  // "Et_name" and "Et_flags"
};

struct TextureOut {
    std::string name;     // the texture's name as materials refer to it
    ByteBuffer ddsFile;   // a whole DDS file, its mip chain inside
};

// The flags value the game's files hold with a texture name.
inline constexpr uint32_t kTextureFlags = 64;

void AddMaterialLibrary(utf::TreeWriter& tree, int parent, const std::vector<MaterialOut>& materials);
void AddTextureLibrary(utf::TreeWriter& tree, int parent, const std::vector<TextureOut>& textures);

} // namespace corvane::model
