/*
 * Turns a library container into a flat list of materials and applies one of them to a mesh's
 * material. ReadLibraryFile parses a file and reports its failures as a status;
 * ReadMaterialLibrary walks such a tree, hashing each node's name and looking its texture up in
 * the texture folder; ResolveMaterial copies an entry into a TMaterial. Entries carry node
 * indices, so they mean something only together with the tree they were read from.
 */
#include "model/material_library.h"

#include "utf/child_chain.h"
#include "util/crc.h"
#include "util/errors.h"

namespace corvane::model {
namespace {

// The texture node that "Dt_name" names, as spelled by the texture node.
std::string TextureName(const TUTFFile& library, const TUTFTreeNode material)
{
    const int32_t dtName = material.FindChild("Dt_name");
    if (dtName < 0)
        return {};
    const int32_t texture = library.FindNode("\\texture library\\" + std::string(library.NodeAt(dtName).Text()));
    // A name that is empty (or only backslashes) leads the path no further
    // than the texture library folder itself: that is no texture.
    if (texture < 0 || texture == library.FindNode("\\texture library"))
        return {};
    return std::string(library.NodeAt(texture).Name());
}

} // namespace

std::vector<MaterialEntry> ReadMaterialLibrary(const TUTFFile& library)
{
    std::vector<MaterialEntry> entries;
    const int32_t folder = library.FindNode("\\material library");
    if (folder < 0)
        return entries;
    for (const int32_t c : ChildChain(library, folder)) {
        const TUTFTreeNode node = library.NodeAt(c);
        MaterialEntry entry;
        entry.node = c;
        entry.name = std::string(node.Name());
        entry.id = generate_crc(entry.name);
        entry.textureName = TextureName(library, node);
        entries.push_back(std::move(entry));
    }
    return entries;
}

LibraryFile ReadLibraryFile(const std::string& path)
{
    LibraryFile library;
    try {
        auto tree = std::make_shared<TUTFFile>();
        if (!tree->LoadFromFile(path))
            return {LibraryFile::Status::NotContainer, tree->LastProblem(), {}, nullptr, {}};
        // Handed over only after a successful load, so a caller never sees a half-parsed tree.
        library.tree = std::move(tree);
    } catch (const Exception& e) {
        // The exception is captured inside the handler, while it is still the current one; a
        // caller can rethrow it later with its type intact.
        return {LibraryFile::Status::Failed, e.KindName() + " - " + e.Message(), e.Message(), nullptr,
                std::current_exception()};
    }
    return library;
}

void ResolveMaterial(TMaterial& material, const MaterialEntry& entry, const std::string& libraryPath)
{
    material.Name = entry.name;
    material.LibraryFile = libraryPath;
    material.NodeIndex = entry.node;
    material.Found = true;
    if (!entry.textureName.empty())
        material.TextureName = entry.textureName;
}

} // namespace corvane::model
