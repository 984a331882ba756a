// The fields of one material of a material library, beside its texture
// name: its type (e.g. "DcDt", "DcDtTwo", "DcDtOcOt", "EcEtOcOt"), diffuse
// colour "Dc", emissive colour "Ec", opacity "Oc", emissive texture
// "Et_name" and the texture flags. Missing fields stay unset.
#pragma once

#include "utf/utf_file.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::model {

struct MaterialFields {
    std::string type;                             // "Type", as stored
    std::optional<std::array<float, 4>> diffuse;  // "Dc": RGB, or RGBA when it holds four values
    std::optional<std::array<float, 3>> emissive; // "Ec"
    std::optional<float> opacity;                 // "Oc"
    std::string diffuseTexture;                   // "Dt_name"
    std::string emissiveTexture;                  // "Et_name"
    std::optional<uint32_t> diffuseFlags;         // "Dt_flags"
    std::optional<uint32_t> emissiveFlags;        // "Et_flags"
    std::vector<std::string> problems;            // fields present but of a size that cannot be read
};

// Reads the fields of the material whose folder is node `material` of
// `library`. Never throws for what the file holds: a field of the wrong size
// is left unset and named in `problems`.
MaterialFields ReadMaterialFields(const TUTFFile& library, int32_t material);

// What a material type says about drawing it, read from the type's parts:
// Dc/Dt (diffuse colour and texture), Ec/Et (emissive), Oc/Ot (opacity
// from the colour and from the texture's alpha), Bt, and a "Two" suffix for
// two-sided. Types not made of these parts (the game's special materials)
// are not `known`.
struct MaterialTypeTraits {
    bool known = false;
    bool diffuse = false;     // Dc or Dt
    bool emissive = false;    // Ec or Et
    bool translucent = false; // Oc or Ot: blended by opacity
    bool twoSided = false;
};

MaterialTypeTraits TraitsOfType(std::string_view type);

} // namespace corvane::model
