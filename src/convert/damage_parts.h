// A ship's damage models in its scene (README, "Damage models in the
// ship's scene"): each converted as the ship is and hung, under an empty
// node named after its file that carries the extra `damage_model` (the
// hardpoint's name), where the game draws it: its DpConnect hardpoint (its
// origin when it has none) on the ship's hardpoint. `corvane build` writes
// each back as a file of its own.
#pragma once

#include "convert/model_conversion.h"
#include "scene/scene.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane::convert {

struct DamagePartFile {
    std::string hardpoint; // the ship's hardpoint it is drawn at
    std::string file;      // the damage model's file
};

// "HARDPOINT=FILE", as `convert --with` takes it; nothing for text of
// another form (no '=', nothing on one side).
std::optional<DamagePartFile> ParseDamagePart(const std::string& text);

// Adds `part` to `ship` under a node named `name`, placed at the ship's
// node named `hardpoint` (letter case aside). Its materials are shared with
// the ship's where they are the same; its animations are left out. Throws
// corvane::Exception when the ship has no such node.
void AddDamagePart(scene::Scene& ship, const scene::Scene& part, const std::string& name,
                   const std::string& hardpoint);

// Converts each damage model with the ship's settings (apart from the
// ship's own hitbox file: each takes the one beside it) and adds it to each
// of the ship's scenes `levels`, the one of the same level; with
// `levelsInOne`, all its levels in one scene as the ship's are. Its notes
// go to `notes`, naming it, and what it read to `bytesRead`. Throws
// corvane::Exception naming the damage model's file when it cannot be
// converted or placed.
void AddDamageParts(std::vector<ConvertedLevel>& levels, const std::vector<DamagePartFile>& parts,
                    ModelSettings settings, bool levelsInOne, const TextureFolderFor& textureFolderFor,
                    textures::TextureStore* store, std::vector<std::string>& notes, uint64_t& bytesRead);

} // namespace corvane::convert
