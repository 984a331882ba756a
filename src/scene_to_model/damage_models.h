// Damage models in a ship's scene (README, "Damage models in the ship's
// scene"): a node with the extra `damage_model` naming a hardpoint of the
// ship is the root of a model of its own, the stump the game draws at that
// hardpoint when the part it stands for is shot off. The node and its
// subtree are taken out of the ship's scene and written as a file beside
// the ship's, named after the node.
//
// Its frame: a damage model that holds a DpConnect hardpoint keeps its
// node's own frame (the game attaches it by DpConnect, wherever that lies);
// one without is written in the frame of the hardpoint it names and gets a
// DpConnect at its origin, so that it fits where it was modelled.
#pragma once

#include "scene/scene.h"
#include "scene_to_model/model_files.h"

#include <atomic>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::scene_to_model {

inline constexpr std::string_view kDamageModelExtra = "damage_model";
inline constexpr std::string_view kDamageConnect = "DpConnect";

struct DamageModel {
    std::string name;      // its file's name without extension: the node's, without a copy suffix
    std::string hardpoint; // the ship's hardpoint it fits, as the extra names it
    scene::Scene scene;    // its nodes, meshes and materials, in the frame it is written in
};

// Takes every damage model out of `scene`: their nodes leave it (animation
// channels of them too); meshes and materials stay, unused. Throws
// corvane::Exception naming `sceneName` and the node when the extra is no
// text, names no node of the ship or several, when the node's name cannot
// name a file or two damage models share one, or when a damage model holds
// another.
std::vector<DamageModel> TakeDamageModels(scene::Scene& scene, const std::string& sceneName);

// A damage model made into its files, named `name` + extension beside the
// ship's model.
struct DamageFiles {
    std::string name;
    GameModel model;
    ModelFiles files;

    // Each file as (extension, bytes): the library, the files beside, the
    // model last, in the order they are published.
    std::vector<std::pair<std::string, const ByteBuffer*>> Files() const;
};

struct DamageBuild {
    std::string folder;   // the ship's, below the output folder: mesh blocks are named by it
    std::string shipName; // the ship's file name without extension
    bool hitboxes = true; // a hitbox file from the damage model's own hull meshes
    bool automatic = false; // or, when it has none, one convex hull per part
};

// The files of each damage model, beside the ship's. Their notes go to
// `notes`, each naming its model. Throws corvane::Exception naming the
// damage model for one that cannot be built, or whose name is the ship's
// (letter case aside).
std::vector<DamageFiles> BuildDamageModels(const std::vector<DamageModel>& damage, const DamageBuild& how,
                                           const std::string& sceneName, std::vector<std::string>& notes,
                                           const std::atomic<bool>* stop = nullptr);

} // namespace corvane::scene_to_model
