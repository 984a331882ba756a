// Material library entries: a container whose "material library" folder
// holds one node per material, naming its texture in "Dt_name", and whose
// "texture library" folder holds the textures. Model files may carry
// their own such folders.
#pragma once

#include "utf/utf_file.h"
#include "vmesh/vmesh.h"

#include <cstdint>
#include <exception>
#include <memory>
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

// A material library read from its file: the one way the importer, the
// converter and the game folder's index read one.
struct LibraryFile {
    enum class Status { Read, NotContainer, Failed };
    Status status = Status::Read;
    std::string problem;                  // NotContainer: what the container check found;
                                          // Failed: "<kind> - <message>" of the error
    std::string errorMessage;             // Failed: the error's message alone
    std::shared_ptr<const TUTFFile> tree; // the parsed file; null unless Read
    std::exception_ptr error;             // Failed: the error itself, for callers that end on it
};

// Reads the library at `path`. Never throws for a problem of the file;
// std::bad_alloc passes through.
LibraryFile ReadLibraryFile(const std::string& path);

// Resolves `material` by `entry` of the library at `libraryPath`: its name,
// library, node index and Found become the entry's; its texture name too
// when the library holds that texture (otherwise it keeps the one it has).
// Callers decide which entry wins; this only says what resolving means.
void ResolveMaterial(TMaterial& material, const MaterialEntry& entry, const std::string& libraryPath);

} // namespace corvane::model
