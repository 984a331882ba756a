// Where an object's meshes are: its mesh references. An object is a part of
// a compound model (its root folder is "\<File name>") or the file's root.
// An object whose root folder has a "MultiLevel" folder keeps one
// reference per level, at "<root>\MultiLevel\<level>\VMeshPart\VMeshRef";
// one without has at most the one reference "<root>\VMeshPart\VMeshRef".
// A data node named "MultiLevel" holds no levels: the object then has its
// one reference, as one without the folder. This is the one reader of an
// object's references; the importer picks from them the levels that name
// its chosen block, the converter the game's level N (model/game_levels.h).
#pragma once

#include "model/mesh_ref.h"
#include "utf/utf_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::model {

// One child of an object's "MultiLevel" folder and the reference it holds.
struct PartLevel {
    int32_t node = -1;
    std::string name;          // as stored
    std::optional<int> number; // N of a name "LevelN" (any letter case); none for other names
    MeshRefSlot ref;
};

struct ObjectRefs {
    bool hasLevels = false;        // the root folder has a "MultiLevel" folder
    std::vector<PartLevel> levels; // its children in order, whatever their names
    MeshRefSlot direct;            // without levels: "<root>\VMeshPart\VMeshRef"
};

// The references of the object whose root folder is `rootFolder` (a part's
// "File name"; empty for the file's root). Never throws for what the file
// holds: a reference shorter than a record has no `record`, and one whose
// size word is wrong is returned as read (see MeshRef::WellSigned).
ObjectRefs ReadObjectRefs(const TUTFFile& file, std::string_view rootFolder);

// The path of an object's root folder: a backslash and the part's file
// name, or empty for the file's root.
std::string ObjectRootPath(std::string_view rootFolder);

// Where the references are, for messages: "<root>\VMeshPart\VMeshRef" and
// "<root>\MultiLevel\<level>\VMeshPart\VMeshRef".
std::string DirectRefPath(std::string_view rootFolder);
std::string LevelRefPath(std::string_view rootFolder, std::string_view levelName);

// The N of a level folder's name "LevelN" (any letter case), or nothing.
std::optional<int> LevelNumber(std::string_view folderName);

} // namespace corvane::model
