// Hardpoints: the named places on an object where the game mounts guns,
// engines, lights, docking points and the like. They sit under the object's
// root folder in "Hardpoints\Fixed" and "Hardpoints\Revolute", one folder
// per hardpoint named as the game refers to it, holding "Position" (three
// floats) and "Orientation" (nine floats, the rotation's rows, as in
// construct records); revolute ones also turn about "Axis" (three floats)
// between "Min" and "Max" (radians).
#pragma once

#include "utf/utf_file.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::model {

struct Hardpoint {
    std::string name;
    bool revolute = false;
    std::array<float, 3> position{};
    std::array<float, 9> orientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<float, 3> axis{0, 1, 0}; // revolute only
    float min = 0.0f, max = 0.0f;       // revolute only
};

struct Hardpoints {
    std::vector<Hardpoint> points;     // fixed ones first, each kind in file order
    std::vector<std::string> problems; // fields that were missing or too short, by path
};

// The hardpoints of the object whose root folder is `rootFolder` (a part's
// "File name"; empty for the file's root). A field that is missing or
// shorter than its floats keeps its default, with a problem naming it.
Hardpoints ReadHardpoints(const TUTFFile& file, std::string_view rootFolder);

} // namespace corvane::model
