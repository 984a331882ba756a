// Writes animation scripts (model/animations.h): "\Animation\Script\<name>"
// with one "Joint map <n>" per moved part, each holding "Parent name",
// "Child name" and "Channel\Header" and "\Frames", keys with their own
// times (interval -1).
#pragma once

#include "utf/utf_writer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::model {

struct JointMapOut {
    std::string parent, child; // object names
    uint32_t type = 0x01;      // channel_bits: 0x01 angle or distance, 0x04 quaternion
    std::vector<float> times;  // seconds, one per key
    std::vector<float> values; // type 0x01
    std::vector<std::array<float, 4>> rotations; // type 0x04: w, x, y, z
};

struct ScriptOut {
    std::string name;
    std::vector<JointMapOut> maps;
};

// Adds "\Animation" with the scripts; nothing when there are none.
void AddAnimationScripts(utf::TreeWriter& tree, const std::vector<ScriptOut>& scripts);

} // namespace corvane::model
