// Animation scripts: the moving parts of a compound model. Every folder
// under "\Animation\Script" is a script, named as the folder; it holds maps,
// folders whose names begin "Joint map" (a part moved on its joint) or
// "Object map" (the whole model moved). The number after the prefix carries
// no meaning.
//
//   Joint map ...\  Parent name (text)  Child name (text)  Channel\ Header, Frames
//   Object map ...\ Parent name (text)  Channel\ Header, Frames
//
// "Header" is 12 bytes: uint32 key count at 0, float32 interval at 4,
// uint32 channel type at 8. A negative interval means every key begins with
// its own float32 time in seconds; otherwise key k lies at k x interval.
// "Frames" holds the keys back to back; each key is, in this order and only
// where its type bit is set: time (negative interval), an angle or distance
// float32 (0x01), a position 3 x float32 (0x02), a quaternion 4 x float32
// stored w, x, y, z (0x04), a quantised rotation 3 x int16 (0x40 or 0x80).
// Bits 0x10 (position always zero) and 0x20 (rotation always identity)
// store nothing. Bytes past the last key are not read.
//
// The joint a map drives is the construct record under "\Cmpnd\Cons" that
// hangs the child part on its parent. Names compare with ASCII letters
// folded and nothing else: a stored name with a trailing TAB names no part.
#pragma once

#include "model/parts.h"
#include "utf/utf_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::model {

namespace channel_bits {
inline constexpr uint32_t kAngle = 0x01;
inline constexpr uint32_t kPosition = 0x02;
inline constexpr uint32_t kQuaternion = 0x04;
inline constexpr uint32_t kZeroPosition = 0x10;
inline constexpr uint32_t kIdentityRotation = 0x20;
inline constexpr uint32_t kQuantisedA = 0x40;
inline constexpr uint32_t kQuantisedB = 0x80;
inline constexpr uint32_t kKnown = 0xF7;
} // namespace channel_bits

// One key as a whole; channels store their keys by field (below).
struct AnimationKey {
    float time = 0.0f;                            // seconds
    float value = 0.0f;                           // angle (radians) or distance: bit 0x01
    std::array<float, 3> position{};              // bit 0x02
    std::array<float, 4> rotation{1.0f, 0, 0, 0}; // w, x, y, z: bits 0x04, 0x40, 0x80
};

// A channel's keys are kept by field, each field only where the channel's
// type holds it and times only where the file stores them, so a key costs
// about what it takes in the file (a quantised rotation, 6 bytes, is kept
// as its 16-byte quaternion).
struct AnimationChannel {
    uint32_t keyCount = 0;
    float interval = 0.0f; // negative: times stored per key
    uint32_t type = 0;
    std::vector<float> times;                   // per key where the interval is negative
    std::vector<float> values;                  // per key where HasValue
    std::vector<std::array<float, 3>> positions; // per key where HasPosition
    std::vector<std::array<float, 4>> rotations; // per key where HasRotation: w, x, y, z

    bool HasValue() const { return (type & channel_bits::kAngle) != 0; }
    bool HasPosition() const { return (type & channel_bits::kPosition) != 0; }
    bool HasRotation() const
    {
        return (type & (channel_bits::kQuaternion | channel_bits::kQuantisedA | channel_bits::kQuantisedB)) != 0;
    }
    // The keys read (keyCount once read whole).
    size_t KeyCount() const { return std::max({times.size(), values.size(), positions.size(), rotations.size()}); }
    float Time(size_t k) const
    {
        return interval < 0 ? times[k] : static_cast<float>(static_cast<double>(k) * interval);
    }
    AnimationKey Key(size_t k) const;
    // The time of the last key: the channel's length in seconds.
    float Duration() const { return KeyCount() == 0 ? 0.0f : Time(KeyCount() - 1); }
};

struct AnimationMap {
    bool objectMap = false; // moves the model's root instead of a joint
    std::string folder;     // the map's folder name, for messages
    std::string parent;     // "Parent name" as stored
    std::string child;      // "Child name" as stored (object maps: the parent's)
    int part = -1;          // index into Compound::parts: the child part (object maps: the parent)
    int construct = -1;     // index into Compound::constructs: the joint (-1 for object maps)
    ConstructKind joint = ConstructKind::Unnamed;
    AnimationChannel channel;
};

struct AnimationScript {
    std::string name;
    std::vector<AnimationMap> maps;

    float Duration() const;
};

struct AnimationScripts {
    std::vector<AnimationScript> scripts; // in the order of "\Animation\Script"
    // Maps that were skipped, each naming its script and map and why.
    std::vector<std::string> skipped;
};

// The key size a channel type gives (time not included); 0 for a type
// with a bit this reader does not know.
uint32_t KeyValueSize(uint32_t type);

// Reads a channel from the bytes of its "Header" and "Frames". Returns the
// reason it cannot be read, or an empty string.
std::string ReadChannel(std::span<const uint8_t> header, std::span<const uint8_t> frames, AnimationChannel& out);

// Every script of the file. A map whose child is no part of `compound`,
// that has no joint, or whose channel does not fit its data is left out and
// listed in `skipped`. Never throws for what the file holds.
AnimationScripts ReadAnimationScripts(const TUTFFile& file, const Compound& compound);

} // namespace corvane::model
