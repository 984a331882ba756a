// A small compound model with one moving part on each kind of joint, for
// tests of animation scripts, wireframes and hitboxes. Parts (object names):
// "Root"; "Door" on a Rev joint at (1, 0, 0) about y; "Slide" on a Pris
// joint at (0, 0, 2) along z; "Ball" on a Sphere joint; "Free" on a Loose
// joint at (0, 3, 0); "Still" on a Fix joint. Each draws a unit box from
// the one mesh block "animated.vms"; Root also carries a wireframe of four
// lines in that block and a hardpoint "HpGun".
#pragma once

#include "support/utf_writer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

struct FixtureMap {
    std::string folder = "Joint map 0";
    std::string parent = "Root";
    std::optional<std::string> child; // none: no "Child name" node (object maps)
    uint32_t keyCount = 0;
    float interval = -1.0f;
    uint32_t type = 1;
    std::vector<float> frames; // written as float32 back to back
};

struct FixtureScript {
    std::string name;
    std::vector<FixtureMap> maps;
};

using Rows = std::array<float, 9>; // a rotation by its rows
inline constexpr Rows kIdentityRows{1, 0, 0, 0, 1, 0, 0, 0, 1};

// A map "Joint map 0" from Root to `child`, with these keys.
FixtureMap JointMap(const std::string& child, uint32_t keyCount, float interval, uint32_t type,
                    std::vector<float> frames);

// A Rev/Pris record (208 bytes) with its axis, or a Sphere (212) or
// Fix/Loose (176) record; the joint's own rotation `rotation`.
Bytes BuildJoint(const std::string& kind, const std::string& parent, const std::string& part,
                 std::array<float, 3> origin, std::array<float, 3> axis = {0, 0, 0},
                 const Rows& rotation = kIdentityRows);

// Adds "\Animation\Script\<name>\..." for each script.
void AddScripts(UtfWriter& w, const std::vector<FixtureScript>& scripts);

// `jointRotation`: the own rotation of the Rev and Pris joints (their axes
// stay as stated above).
Bytes BuildAnimatedModel(const std::vector<FixtureScript>& scripts, const Rows& jointRotation = kIdentityRows);

} // namespace corvane::test
