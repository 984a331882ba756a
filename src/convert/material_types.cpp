#include "convert/material_types.h"

#include "model/material_fields.h"

#include <array>

namespace corvane::convert {
namespace {

struct SpecialType {
    std::string_view name;
    MaterialLook look;
};

constexpr MaterialLook Look(bool lit, bool twoSided, Blending blending, std::string_view leftOut = {})
{
    MaterialLook look;
    look.known = true;
    look.lit = lit;
    look.twoSided = twoSided;
    look.blending = blending;
    look.leftOut = leftOut;
    return look;
}

constexpr std::string_view kDetailMaps = "its detail textures are left out; it shows its base texture";
constexpr MaterialLook kUnlitShell = Look(false, true, Blending::Blend);
constexpr MaterialLook kUnlitFlat = Look(false, false, Blending::Blend);
constexpr MaterialLook kLitShell = Look(true, false, Blending::Blend);
constexpr MaterialLook kPlanet = Look(true, false, Blending::Opaque, kDetailMaps);
constexpr MaterialLook kSurface = Look(true, false, Blending::ByType);

// The special types of the game's files. Starsphere nebula layers and zone
// shells glow by themselves, unlit, over what lies behind, seen from
// inside as from outside; so do interface pieces. Planet surfaces are lit
// and opaque, their detail maps (tiling textures blended in close up) left
// out; atmospheres, glass and water are lit shells, blended.
constexpr std::array kSpecialTypes = {
    SpecialType{"Nebula", kUnlitShell},
    SpecialType{"NebulaTwo", kUnlitShell},
    SpecialType{"ExclusionZoneMaterial", kUnlitShell},
    SpecialType{"HUDAnimMaterial", kUnlitFlat},
    SpecialType{"HUDIconMaterial", kUnlitFlat},
    SpecialType{"AtmosphereMaterial", kLitShell},
    SpecialType{"GlassMaterial", kLitShell},
    SpecialType{"HighGlassMaterial", kLitShell},
    SpecialType{"PlanetWaterMaterial", kLitShell},
    SpecialType{"DetailMapMaterial", kPlanet},
    SpecialType{"BtDetailMapMaterial", kPlanet},
    SpecialType{"Masked2DetailMapMaterial", kPlanet},
    SpecialType{"DetailMap2Dm1Msk2PassMaterial", kPlanet},
    SpecialType{"IllumDetailMapMaterial", kPlanet},
    SpecialType{"NomadMaterial", kSurface},
    SpecialType{"NomadMaterialNoBendy", kSurface},
};

} // namespace

MaterialLook LookOfType(std::string_view type)
{
    for (const SpecialType& special : kSpecialTypes)
        if (special.name == type)
            return special.look;
    const model::MaterialTypeTraits traits = model::TraitsOfType(type);
    MaterialLook look;
    look.known = traits.known;
    look.diffuse = !traits.known || traits.diffuse; // an unknown type shows its texture
    look.emissive = traits.emissive;
    look.translucent = traits.translucent;
    look.twoSided = traits.twoSided;
    return look;
}

} // namespace corvane::convert
