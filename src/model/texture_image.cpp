/*
 * Looks for a texture's MIPS node, then for MIP0, and sets the kind to match. The bytes returned
 * are a view, not a copy, and must not outlive the data they point into.
 */
#include "model/texture_image.h"

#include <string>

namespace corvane::model {

std::optional<TextureImage> FindTextureImage(const TUTFFile& library, std::string_view name)
{
    const std::string base = "\\texture library\\" + std::string(name);
    TextureImage image;
    image.node = library.FindNode(base + "\\MIPS");
    if (image.node < 0) {
        image.node = library.FindNode(base + "\\MIP0");
        image.kind = TextureImageKind::Targa;
    }
    if (image.node < 0)
        return std::nullopt;
    image.bytes = library.NodeAt(image.node).Data();
    return image;
}

} // namespace corvane::model
