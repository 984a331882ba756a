/*
 * Writes materials and textures into a UTF tree as two separate libraries, one folder per entry
 * under the given parent. An empty list adds nothing, not even the library folder. The small
 * helpers turn numbers into the little-endian bytes that the tree stores.
 */
#include "model/library_writer.h"

namespace corvane::model {
namespace {

ByteBuffer U32(uint32_t v)
{
    ByteBuffer out;
    AppendLE32(out, v);
    return out;
}

ByteBuffer Floats(std::initializer_list<float> values)
{
    ByteBuffer out;
    for (const float f : values)
        AppendLEFloat(out, f);
    return out;
}

} // namespace

void AddMaterialLibrary(utf::TreeWriter& tree, int parent, const std::vector<MaterialOut>& materials)
{
    if (materials.empty())
        return;
    const int library = tree.Folder(parent, "Material library");
    // The count is the length of the list, stored as four bytes beside the material folders.
    tree.Data(library, "Material count", U32(static_cast<uint32_t>(materials.size())));
    for (const MaterialOut& m : materials) {
        const int node = tree.Folder(library, m.name);
        tree.Text(node, "Type", m.type);
        // An unset optional leaves its field out altogether, so that a reader can tell it from a
        // stored zero.
        if (m.diffuse)
            tree.Data(node, "Dc", Floats({(*m.diffuse)[0], (*m.diffuse)[1], (*m.diffuse)[2]}));
        if (m.emissive)
            tree.Data(node, "Ec", Floats({(*m.emissive)[0], (*m.emissive)[1], (*m.emissive)[2]}));
        if (m.opacity)
            tree.Data(node, "Oc", Floats({*m.opacity}));
        // Name and flags are written as a pair, so no flags appear without a texture to go with
        // them.
        if (!m.diffuseTexture.empty()) {
            tree.Text(node, "Dt_name", m.diffuseTexture);
            tree.Data(node, "Dt_flags", U32(kTextureFlags));
        }
        if (!m.emissiveTexture.empty()) {
            tree.Text(node, "Et_name", m.emissiveTexture);
            tree.Data(node, "Et_flags", U32(kTextureFlags));
        }
    }
}

void AddTextureLibrary(utf::TreeWriter& tree, int parent, const std::vector<TextureOut>& textures)
{
    if (textures.empty())
        return;
    const int library = tree.Folder(parent, "Texture library");
    for (const TextureOut& t : textures)
        tree.Data(tree.Folder(library, t.name), "MIPS", t.ddsFile);
}

} // namespace corvane::model
