/*
 * Builds the game's materials and textures from the scene materials that meshes use, and gives
 * back the ids by which meshes refer to them. For each one AddGameMaterials settles the stored
 * name first, since the id and the sharing of copies depend on it, then the texture names, then
 * the type and colours, as the derived type depends on the texture names. Textures are gathered by
 * name along the way, and conflicts between them end up in the model's notes.
 */
#include "scene_to_model/game_materials.h"

#include "scene/colour.h"
#include "scene_to_model/game_names.h"
#include "util/crc.h"
#include "util/errors.h"

#include <filesystem>
#include <map>

namespace corvane::scene_to_model {
namespace {

// Null both for a missing extra and for one of another type, so callers fall back in the same way.
const std::string* TextExtra(const scene::SceneMaterial& m, const char* key)
{
    const auto it = m.extras.find(key);
    return it == m.extras.end() ? nullptr : std::get_if<std::string>(&it->second);
}

std::optional<std::array<float, 3>> ColourExtra(const scene::SceneMaterial& m, const char* key)
{
    const auto it = m.extras.find(key);
    if (it == m.extras.end())
        return std::nullopt;
    const auto* v = std::get_if<std::vector<float>>(&it->second);
    // A list of fewer than three numbers counts as no colour; numbers after the third are ignored.
    if (!v || v->size() < 3)
        return std::nullopt;
    return std::array<float, 3>{(*v)[0], (*v)[1], (*v)[2]};
}

std::optional<float> NumberExtra(const scene::SceneMaterial& m, const char* key)
{
    const auto it = m.extras.find(key);
    if (it == m.extras.end())
        return std::nullopt;
    const auto* v = std::get_if<float>(&it->second);
    return v ? std::optional<float>(*v) : std::nullopt;
}

bool IsHex(std::string_view s)
{
    return s.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// A texture name from an image's file name: the converter's content hash
// ("_1f3a9c02") and the extension dropped, ".dds" added, as what is stored
// is a DDS file.
std::string TextureNameOfImage(const std::string& fileName)
{
    std::string stem = std::filesystem::path(fileName).stem().string();
    // The hash takes nine characters with its underscore, and something must be left before it:
    // "hull_1f3a9c02.png" gives "hull.dds", while a stem of "_1f3a9c02" alone is kept whole.
    if (stem.size() > 9 && stem[stem.size() - 9] == '_' && IsHex(std::string_view(stem).substr(stem.size() - 8)))
        stem.resize(stem.size() - 9);
    return (stem.empty() ? "texture" : stem) + ".dds";
}

bool IsNonBlack(const std::array<float, 4>& c)
{
    return c[0] > 0 || c[1] > 0 || c[2] > 0;
}

// Scene colours are linear and the game's are gamma encoded; the fourth component is dropped.
std::array<float, 3> Encoded(const std::array<float, 4>& linear)
{
    const std::array<float, 4> e = scene::LinearToSrgb(linear);
    return {e[0], e[1], e[2]};
}

} // namespace

std::vector<uint32_t> AddGameMaterials(const scene::Scene& scene, const std::vector<bool>& used, bool needsDefault,
                                       const std::string& sceneName, GameModel& model, uint32_t& defaultId)
{
    // A material that is not used keeps the id 0 here.
    std::vector<uint32_t> ids(scene.materials.size(), 0);
    std::map<std::string, size_t> byName;     // game name -> index in model.materials
    std::map<std::string, size_t> textureOf;  // texture name -> index in model.textures
    auto addTexture = [&](const std::string& name, const std::shared_ptr<const textures::EncodedTexture>& image,
                          const std::string& material) {
        if (name.empty() || !image)
            return;
        // One name stands for one image. The same bytes under a known name are accepted silently;
        // different bytes leave the first image in place and give a note.
        const auto [it, added] = textureOf.try_emplace(name, model.textures.size());
        if (added)
            model.textures.push_back({name, image, material});
        else if (model.textures[it->second].image->bytes != image->bytes)
            model.notes.push_back("material " + material + ": texture " + name +
                                  " is also another image; the first one is kept");
    };

    for (size_t i = 0; i < scene.materials.size(); ++i) {
        if (i >= used.size() || !used[i])
            continue;
        const scene::SceneMaterial& m = scene.materials[i];
        std::string why;
        const std::optional<std::string> name = GameName(WithoutCopySuffix(m.name), why);
        if (!name)
            throw Exception(sceneName + ": material '" + m.name + "': the name cannot be stored: " + why);
        // Copies such as "Hull" and "Hull.001" have the same name by now and share one material.
        // The first used one sets the fields; those of later copies are not looked at.
        if (const auto known = byName.find(*name); known != byName.end()) {
            ids[i] = model.materials[known->second].id;
            continue;
        }
        GameMaterial g;
        g.fields.name = *name;
        if (const std::optional<uint32_t> id = IdOfHexName(*name)) {
            // A material the converter knew by its id only: meshes keep the
            // id, and there is nothing to write for it.
            g.id = *id;
            // The entry still joins the model's list, so that a copy of the material finds its id
            // through `byName`.
            g.written = false;
        } else {
            g.id = generate_crc(*name);
        }
        const bool blend = m.alphaMode == scene::AlphaMode::Blend;
        std::string diffuseTexture, emissiveTexture;
        // An extra that is present decides even when its text is empty: the image's file name is
        // then not used.
        if (const std::string* t = TextExtra(m, "Dt_name"))
            diffuseTexture = *t;
        else if (m.image)
            diffuseTexture = TextureNameOfImage(m.image->fileName);
        if (const std::string* t = TextExtra(m, "Et_name"))
            emissiveTexture = *t;
        else if (m.emissiveImage && (!m.image || m.emissiveImage->bytes != m.image->bytes))
            emissiveTexture = TextureNameOfImage(m.emissiveImage->fileName);
        // The library's own texture names are kept even where the scene has
        // no image for them (the texture lives in another library).
        g.fields.diffuseTexture = diffuseTexture;
        g.fields.emissiveTexture = emissiveTexture;

        // With a stored type the colours are taken as they stand, without Encoded, and a field
        // whose extra is missing stays unset.
        if (const std::string* type = TextExtra(m, "game_type")) {
            g.fields.type = *type;
            g.fields.diffuse = ColourExtra(m, "Dc");
            g.fields.emissive = ColourExtra(m, "Ec");
            g.fields.opacity = NumberExtra(m, "Oc");
        } else {
            const bool emits = IsNonBlack(m.emissive);
            // The order of the pieces is fixed: a glowing, blended, one-sided material without an
            // emissive texture becomes "DcDtEcOcOt".
            g.fields.type = std::string("DcDt") + (emits ? "Ec" : "") + (!g.fields.emissiveTexture.empty() ? "Et" : "") +
                (blend ? "OcOt" : "") + (m.doubleSided ? "Two" : "");
            // Plain white over an image would change nothing and stays unset; without an image the
            // colour is written even when white.
            if (m.diffuse[0] != 1.0f || m.diffuse[1] != 1.0f || m.diffuse[2] != 1.0f || !m.image)
                g.fields.diffuse = Encoded(m.diffuse);
            if (emits)
                g.fields.emissive = Encoded(m.emissive);
            if (blend)
                g.fields.opacity = m.opacity;
        }
        addTexture(g.fields.diffuseTexture, m.image, *name);
        addTexture(g.fields.emissiveTexture, m.emissiveImage, *name);
        ids[i] = g.id;
        // The size is the index the material is about to get, so this must come before the
        // push_back.
        byName.emplace(*name, model.materials.size());
        model.materials.push_back(std::move(g));
    }
    if (needsDefault) {
        GameMaterial g;
        g.fields.name = "default";
        g.fields.type = "DcDt";
        g.fields.diffuse = std::array<float, 3>{0.8f, 0.8f, 0.8f};
        g.id = generate_crc(g.fields.name);
        defaultId = g.id;
        // A scene material stored as "default" serves here with its own fields. Its id is the
        // same, as both are the checksum of that name.
        if (!byName.count(g.fields.name))
            model.materials.push_back(std::move(g));
        model.notes.push_back("meshes without a material get the material 'default'");
    }
    return ids;
}

} // namespace corvane::scene_to_model
