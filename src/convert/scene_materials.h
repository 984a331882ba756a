// A level's materials as the game draws them: the library's material fields
// (type, diffuse and emissive colours, opacity, emissive texture) and the
// textures, onto the scene's materials.
#pragma once

#include "convert/model_inputs.h"
#include "scene/scene.h"
#include "textures/store.h"
#include "vmesh/vmesh.h"

#include <string>
#include <vector>

namespace corvane::convert {

struct MaterialDressing {
    textures::TextureStore* store = nullptr; // none: no textures
    std::string folder;                      // where texture files go, beside the written file
    bool embed = false;                      // images go into the written file instead
    ModelInputs* libraries = nullptr;        // where the materials' libraries are read (once)
};

// Sets each found material's colours, alpha mode, sidedness and textures;
// `materials` are indexed like the scene's materials. What cannot be had
// goes to `notes`.
void DressMaterials(scene::Scene& scene, const TMaterials& materials, const MaterialDressing& how,
                    std::vector<std::string>& notes);

} // namespace corvane::convert
