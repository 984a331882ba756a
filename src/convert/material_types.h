// How each material type of the game is drawn, as far as a glTF material
// can show it. Types made of the parts Dc, Dt, Ec, Et, Oc, Ot and Bt (and
// "Two") are read from their parts (model/material_fields.h); the game's
// special types are named here, each with how the game draws it.
#pragma once

#include <string_view>

namespace corvane::convert {

enum class Blending {
    ByType,  // the parts say: Oc/Ot blend, others cut out where the texture is clear
    Blend,   // drawn over what lies behind by the texture's (and colour's) alpha
    Opaque,  // drawn whole
};

struct MaterialLook {
    bool known = false;       // a type the game uses that the converter maps
    bool lit = true;          // lit by the scene's lights; unlit types show their colours as they are
    bool diffuse = true;      // shows its Dc and Dt
    bool emissive = false;    // its type names Ec or Et
    bool translucent = false; // blended by Oc and the texture's alpha
    bool twoSided = false;
    Blending blending = Blending::ByType;
    // What of the type is left out (detail maps of planets), for a note;
    // empty when nothing is.
    std::string_view leftOut;
};

MaterialLook LookOfType(std::string_view type);

} // namespace corvane::convert
