// The levels of detail as the game draws them. Every object of a model (each
// part of a compound model, or the root of a file without parts) has its own
// mesh references (model/object_refs.h). Level N of the model is every
// object's reference in its "LevelN" folder, whichever block each one names;
// an object with a single reference draws it at every level.
#pragma once

#include "model/object_refs.h"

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

// The game's levels of an object whose root folder is `rootFolder`, from its
// references: only folders named "LevelN" count, the first usable one of
// each N. References shorter than 60 bytes, or whose size word is not 60,
// are left out with a problem naming their path.
ObjectLevels GameLevelsOf(const ObjectRefs& refs, std::string_view rootFolder);

// The same, read from the file.
ObjectLevels ReadObjectLevels(const TUTFFile& file, std::string_view rootFolder);

} // namespace corvane::model
