// Material library entries: a container whose "material library" folder
// holds one node per material, naming its texture in "Dt_name", and whose
// "texture library" folder holds the textures. Model files may carry
// their own such folders.
#pragma once

#include "utf/utf_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::model {

struct MaterialEntry {
    int32_t node = -1;       // the material's node in the library's tree
    std::string name;        // the node's name as stored
    uint32_t id = 0;         // name hash of `name`: how meshes refer to the material
    std::string textureName; // the texture node's name as it spells it (letter case may differ
                             // from "Dt_name"); empty without "Dt_name" or when the library
                             // lacks that texture
};

// The entries of "\material library", in file order; none when the folder
// is missing. Several entries may share an identifier: the first one is
// the one that counts. Throws only when the name hash cannot be computed.
std::vector<MaterialEntry> ReadMaterialLibrary(const TUTFFile& library);

} // namespace corvane::model
