#include "convert/scene_materials.h"

#include "convert/material_types.h"
#include "model/material_fields.h"
#include "scene/colour.h"
#include "utf/utf_file.h"

#include <filesystem>

namespace corvane::convert {
namespace fs = std::filesystem;
namespace {

struct TextureRef {
    std::string file;
    std::shared_ptr<const textures::EncodedTexture> image;
    bool Empty() const { return file.empty(); }
};

TextureRef Texture(const MaterialDressing& how, const std::string& library, const model::LibraryFile& read,
                   const std::string& texture, std::vector<std::string>& notes)
{
    if (!how.store || texture.empty())
        return {};
    if (!read.tree) {
        notes.push_back("texture " + texture + ": cannot read the library " + library + ": " + read.problem);
        return {};
    }
    if (how.embed) {
        auto image = how.store->Get(library, *read.tree, texture, notes);
        return image ? TextureRef{image->fileName, image} : TextureRef{};
    }
    textures::ProvidedTexture placed = how.store->Provide(library, *read.tree, texture, how.folder, notes);
    if (placed.path.empty())
        return {};
    return {fs::path(placed.path).filename().string(), std::move(placed.texture)};
}

bool IsGlowing(const std::array<float, 4>& emissive)
{
    return emissive[0] > 0.0f || emissive[1] > 0.0f || emissive[2] > 0.0f;
}

// A translucent material of opacity 0 that has an emissive colour is a
// light effect: nothing of its lit surface shows, only its glow (Ec times
// its texture) over what lies behind. glTF has no additive blending, so it
// is written as a black surface that emits Ec through its texture, blended
// by the texture's alpha; written fully transparent it would vanish.
void DressAsGlow(scene::SceneMaterial& m, const std::string& name, std::vector<std::string>& notes)
{
    m.opacity = 1.0f;
    m.diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
    if (m.emissiveTexture.empty()) {
        m.emissiveTexture = m.texture;
        m.emissiveImage = m.image;
    }
    notes.push_back("material " + name +
                    ": translucent with opacity 0 but an emissive colour; written as its glow (black, emitting Ec "
                    "through its texture, blended by the texture's alpha)");
}

} // namespace

void DressMaterials(scene::Scene& scene, const TMaterials& materials, const MaterialDressing& how,
                    std::vector<std::string>& notes)
{
    const TUTFFile unread; // stands in for a library that cannot be read: no fields
    const int32_t count = std::min<int32_t>(materials.Count(), static_cast<int32_t>(scene.materials.size()));
    for (int32_t i = 0; i < count; ++i) {
        const TMaterial& source = materials.Items(i);
        scene::SceneMaterial& m = scene.materials[i];
        if (!source.Found)
            continue;
        const model::LibraryFile& library = how.libraries->Library(source.LibraryFile);
        const model::MaterialFields fields =
            model::ReadMaterialFields(library.tree ? *library.tree : unread, source.NodeIndex);
        for (const std::string& problem : fields.problems)
            notes.push_back("material " + source.Name + " of " + source.LibraryFile + ": " + problem);
        const MaterialLook look = LookOfType(fields.type);
        if (!look.known && (!fields.type.empty() || !source.TextureName.empty()))
            notes.push_back("material " + source.Name + ": its type '" + fields.type +
                            "' is not one the converter knows; it shows its texture only");
        if (!look.leftOut.empty())
            notes.push_back("material " + source.Name + " (" + fields.type + "): " + std::string(look.leftOut));

        const TextureRef base = Texture(how, source.LibraryFile, library, source.TextureName, notes);
        const TextureRef glow = Texture(how, source.LibraryFile, library, fields.emissiveTexture, notes);
        m.texture = base.file;
        m.image = how.embed ? base.image : nullptr;
        m.emissiveTexture = glow.file;
        m.emissiveImage = how.embed ? glow.image : nullptr;
        m.doubleSided = look.twoSided;
        m.unlit = !look.lit;

        // Base colour: Dc times the texture; a material that only glows is
        // black under its light, its emissive image carrying its alpha.
        std::array<float, 4> colour = fields.diffuse.value_or(std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f});
        if (!look.diffuse && !glow.Empty()) {
            colour = {0.0f, 0.0f, 0.0f, 1.0f};
            m.texture = glow.file;
            m.image = how.embed ? glow.image : nullptr;
        }
        if (fields.diffuse || !m.texture.empty())
            m.diffuse = scene::SrgbToLinear(colour); // Dc is gamma-encoded
        if (fields.emissive)
            m.emissive = scene::SrgbToLinear({(*fields.emissive)[0], (*fields.emissive)[1], (*fields.emissive)[2], 1.0f});
        else if (!glow.Empty())
            m.emissive = {1.0f, 1.0f, 1.0f, 1.0f};
        // The game adds Ec to the light a surface gets before the texture
        // colours it: the glow shows the texture's picture, not a flat
        // colour over it.
        if (glow.Empty() && IsGlowing(m.emissive) && !base.Empty()) {
            m.emissiveTexture = base.file;
            m.emissiveImage = m.image;
        }

        const TextureRef& shown = m.texture == base.file ? base : glow;
        const bool textureAlpha = !m.texture.empty() && shown.image && shown.image->hasAlpha;
        if (look.translucent || look.blending == Blending::Blend) {
            m.opacity = fields.opacity.value_or(1.0f);
            m.alphaMode = scene::AlphaMode::Blend;
            if (look.translucent && m.opacity <= 0.0f && IsGlowing(m.emissive))
                DressAsGlow(m, source.Name, notes);
        } else if (textureAlpha && look.blending == Blending::ByType) {
            m.alphaMode = scene::AlphaMode::Mask; // the game cuts out by the texture's alpha
        } else {
            m.opacity = 1.0f;
        }
    }
}

} // namespace corvane::convert
