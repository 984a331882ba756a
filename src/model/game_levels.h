// The levels of detail as the game draws them. Every object of a model (each
// part of a compound model, or the root of a file without parts) has its own
// mesh references: one per "LevelN" folder under its "MultiLevel" folder, or
// a single one directly under its root folder. Level N of the model is every
// object's "LevelN" reference, whichever block each one names; an object
// with a single reference draws it at every level.
#pragma once

#include "model/mesh_ref.h"
#include "utf/utf_file.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::model {

struct ObjectLevels {
    std::map<int, MeshRef> levels;     // by N of "LevelN"
    std::optional<MeshRef> single;     // the reference of an object without levels
    std::vector<std::string> problems; // references that could not be read, by path

    // The reference drawn at level `n`, if any.
    std::optional<MeshRef> AtLevel(int n) const;
    // One more than the highest level the object has; 1 for a single
    // reference, 0 for none.
    int LevelCount() const;
};

// The references of the object whose root folder is `rootFolder` (a part's
// "File name"; empty for the file's root). References shorter than 60
// bytes, or whose size word is not 60, are left out with a problem naming
// their path.
ObjectLevels ReadObjectLevels(const TUTFFile& file, std::string_view rootFolder);

// The path of an object's root folder: a backslash and the part's file
// name, or empty for the file's root (whose children are then found as
// backslash and name).
std::string ObjectRootPath(std::string_view rootFolder);

// The N of a level folder's name "LevelN" (any letter case), or nothing.
std::optional<int> LevelNumber(std::string_view folderName);

} // namespace corvane::model
