// The way back from glTF: any bytes read as a scene either fail with an
// error or give a scene that becomes the game's model files, which the
// container reader then accepts.
#include "gltf_read/gltf_scene_reader.h"
#include "scene_to_model/model_files.h"
#include "scene_to_model/model_from_scene.h"
#include "utf/utf_file.h"
#include "util/errors.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace corvane;
    try {
        const gltf_read::ReadScene read = gltf_read::ReadGltfBytes({data, size}, "fuzz.glb");
        const scene_to_model::GameModel model = scene_to_model::ModelFromScene(read.scene, "fuzz.glb");
        const scene_to_model::ModelFiles files = scene_to_model::WriteModelFiles(model, {"data.fuzz"}, "fuzz.glb");
        FileBytes bytes;
        bytes.size = files.model.size();
        bytes.data = std::make_unique<uint8_t[]>(bytes.size + 1);
        std::memcpy(bytes.data.get(), files.model.data(), bytes.size);
        TUTFFile tree;
        if (!tree.LoadFromBytes(std::move(bytes)))
            std::abort(); // what was written must read back
    } catch (const Exception&) {
        // A scene that cannot be built says so.
    }
    return 0;
}
