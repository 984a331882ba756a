// The way back from glTF: any bytes read as a scene either fail with an
// error or give a scene that becomes the game's model files (the damage
// models in it files of their own), which the container reader then
// accepts.
#include "gltf_read/gltf_scene_reader.h"
#include "scene_to_model/damage_models.h"
#include "scene_to_model/model_files.h"
#include "scene_to_model/model_from_scene.h"
#include "utf/utf_file.h"
#include "util/errors.h"

#include <cstdlib>
#include <cstring>

namespace {

// What was written must read back.
void ExpectReadable(const corvane::ByteBuffer& model)
{
    corvane::FileBytes bytes;
    bytes.size = model.size();
    bytes.data = std::make_unique<uint8_t[]>(bytes.size + 1);
    std::memcpy(bytes.data.get(), model.data(), bytes.size);
    corvane::TUTFFile tree;
    if (!tree.LoadFromBytes(std::move(bytes)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace corvane;
    try {
        gltf_read::ReadScene read = gltf_read::ReadGltfBytes({data, size}, "fuzz.glb");
        const std::vector<scene_to_model::DamageModel> damage = scene_to_model::TakeDamageModels(read.scene, "fuzz.glb");
        const scene_to_model::GameModel model = scene_to_model::ModelFromScene(read.scene, "fuzz.glb");
        const scene_to_model::ModelFiles files = scene_to_model::WriteModelFiles(model, {"data.fuzz"}, "fuzz.glb");
        ExpectReadable(files.model);
        std::vector<std::string> notes;
        for (const scene_to_model::DamageFiles& d :
             scene_to_model::BuildDamageModels(damage, {"", "fuzz", false, false}, "fuzz.glb", notes))
            ExpectReadable(d.files.model);
    } catch (const Exception&) {
        // A scene that cannot be built says so.
    }
    return 0;
}
