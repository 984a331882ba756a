/*
 * Reads the animation scripts of a model file and ties each map to the part and joint it moves.
 * ReadAnimationScripts walks the folders and passes each map folder to ReadMap, which looks up the
 * names in the Compound, has ReadChannel decode the keys, then checks that the joint can use them.
 * Failures travel up as text: an empty string means success, anything else drops that map and ends
 * up in `skipped`. The indices kept in a map point into the Compound passed in, so they hold only
 * while its lists stay unchanged.
 */
#include "model/animations.h"

#include "utf/child_chain.h"
#include "utf/names.h"
#include "util/byte_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace corvane::model {
namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kKeyCountAt = 0;
constexpr size_t kIntervalAt = 4;
constexpr size_t kTypeAt = 8;

constexpr std::string_view kJointMapPrefix = "Joint map";
constexpr std::string_view kObjectMapPrefix = "Object map";

bool StartsWithName(std::string_view name, std::string_view prefix)
{
    return name.size() >= prefix.size() && SameName(name.substr(0, prefix.size()), prefix);
}

int16_t ReadLE16Signed(const uint8_t* p)
{
    return static_cast<int16_t>(ReadLE16(p));
}

// A quantised rotation: x, y, z of a unit quaternion scaled to int16, w
// implied non-negative.
std::array<float, 4> QuantisedRotation(const uint8_t* p)
{
    const float x = ReadLE16Signed(p) / 32767.0f;
    const float y = ReadLE16Signed(p + 2) / 32767.0f;
    const float z = ReadLE16Signed(p + 4) / 32767.0f;
    // The squares can add up to more than 1, as with a stored x of -32768, and clamping to 0 keeps
    // the square root from giving NaN. Three zeros give w = 1, the identity; x = 32767 alone gives
    // w = 0.
    const float w = std::sqrt(std::max(0.0f, 1.0f - x * x - y * y - z * z));
    return {w, x, y, z};
}

// The child of `folder` named `name`, when it has one.
std::optional<TUTFTreeNode> Child(const TUTFFile& file, int32_t folder, std::string_view name)
{
    const int32_t n = file.NodeAt(folder).FindChild(name);
    if (n < 0)
        return std::nullopt;
    return file.NodeAt(n);
}

// The part whose object name is `name`, letter case aside; -1 when none.
int FindPart(const Compound& compound, std::string_view name)
{
    for (size_t p = 0; p < compound.parts.size(); ++p)
        if (SameName(compound.parts[p].objectName, name))
            return static_cast<int>(p);
    return -1;
}

// The last construct record that hangs `child` on `parent`; -1 when none.
int FindJoint(const Compound& compound, std::string_view parent, std::string_view child)
{
    // Going backwards makes the last match win. The test comes before the decrement, so the
    // unsigned index ends cleanly at 0 and an empty list gives -1.
    for (size_t c = compound.constructs.size(); c-- > 0;) {
        const ConstructRecord& r = compound.constructs[c];
        if (SameName(r.part, child) && SameName(r.parent, parent))
            return static_cast<int>(c);
    }
    return -1;
}

// Reads one map folder; returns why it is skipped, or an empty string.
std::string ReadMap(const TUTFFile& file, int32_t folder, const Compound& compound, AnimationMap& map)
{
    const std::optional<TUTFTreeNode> parent = Child(file, folder, "Parent name");
    if (!parent)
        return "it has no Parent name";
    map.parent = std::string(parent->Text());
    if (!map.objectMap) {
        const std::optional<TUTFTreeNode> child = Child(file, folder, "Child name");
        if (!child)
            return "it has no Child name";
        map.child = std::string(child->Text());
        map.part = FindPart(compound, map.child);
        if (map.part < 0)
            return "its child '" + map.child + "' is no part of the model";
        // One record must match both names, so a part that hangs on a different parent is skipped.
        // Past the check below, `construct` is a valid index.
        map.construct = FindJoint(compound, map.parent, map.child);
        if (map.construct < 0)
            return "no joint in Cmpnd\\Cons hangs '" + map.child + "' on '" + map.parent + "'";
        map.joint = compound.constructs[static_cast<size_t>(map.construct)].kind;
        if (map.joint == ConstructKind::Fix || map.joint == ConstructKind::Unnamed)
            return std::string("its joint is of a kind that does not move (") + ConstructKindName(map.joint) + ")";
    } else {
        map.child = map.parent;
        // Unlike in a joint map, an unknown part is no reason to skip. `construct` and `joint`
        // keep their defaults.
        map.part = FindPart(compound, map.parent); // -1: the root of a file without parts
    }

    const int32_t channel = file.NodeAt(folder).FindChild("Channel");
    if (channel < 0)
        return "it has no Channel";
    const std::optional<TUTFTreeNode> header = Child(file, channel, "Header");
    const std::optional<TUTFTreeNode> frames = Child(file, channel, "Frames");
    if (!header || !frames)
        return "its Channel lacks a Header or Frames";
    if (std::string problem = ReadChannel(header->Data(), frames->Data(), map.channel); !problem.empty())
        return problem;

    // What the joint can take from the channel.
    const AnimationChannel& c = map.channel;
    // Object maps are tested first because their `joint` is still Unnamed. They and Loose joints
    // take a position or a rotation, Sphere needs a rotation, Rev and Pris need the 0x01 value. So
    // type 0x04 suits a Sphere but not a Rev, while 0x05 suits both.
    const bool fits = map.objectMap || map.joint == ConstructKind::Loose ? (c.HasPosition() || c.HasRotation())
        : map.joint == ConstructKind::Sphere                             ? c.HasRotation()
                                                                         : c.HasValue();
    if (!fits)
        return "its channel (type 0x" +
            [&] {
                char hex[9];
                std::snprintf(hex, sizeof hex, "%X", c.type);
                return std::string(hex);
            }() +
            ") holds nothing a " + (map.objectMap ? std::string("root") : ConstructKindName(map.joint)) + " joint takes";
    return {};
}

} // namespace

uint32_t KeyValueSize(uint32_t type)
{
    // With an unknown bit the key size cannot be worked out, so the whole type is refused. Bits
    // 0x10 and 0x20 pass but add no bytes, so a type of only those also gives 0. Type 0x05 gives 4
    // + 16 = 20.
    if (type & ~channel_bits::kKnown)
        return 0;
    uint32_t size = 0;
    if (type & channel_bits::kAngle)
        size += 4;
    if (type & channel_bits::kPosition)
        size += 12;
    if (type & channel_bits::kQuaternion)
        size += 16;
    if (type & channel_bits::kQuantisedA)
        size += 6;
    if (type & channel_bits::kQuantisedB)
        size += 6;
    return size;
}

// `out` is filled step by step and not cleared first, so pass a fresh channel and discard it when
// a reason comes back.
std::string ReadChannel(std::span<const uint8_t> header, std::span<const uint8_t> frames, AnimationChannel& out)
{
    if (header.size() < kHeaderSize)
        return "its channel Header holds " + std::to_string(header.size()) + " bytes, not " +
            std::to_string(kHeaderSize);
    out.keyCount = ReadLE32(header.data() + kKeyCountAt);
    out.interval = ReadLEFloat(header.data() + kIntervalAt);
    out.type = ReadLE32(header.data() + kTypeAt);
    if (out.keyCount == 0)
        return "its channel has no keys";
    // NaN is not below 0 and would otherwise pass for a channel without stored times.
    if (!std::isfinite(out.interval))
        return "its channel's interval is not a number";
    const uint32_t valueSize = KeyValueSize(out.type);
    if (valueSize == 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", out.type);
        return std::string("its channel type ") + hex + " is not one this reader knows";
    }
    const bool timed = out.interval < 0;
    const uint64_t keySize = valueSize + (timed ? 4u : 0u);
    // A key takes at most 48 bytes, so the product with a 32-bit count fits 64 bits. The check
    // must come before the resizes: it ties the count to the bytes present, which bounds the
    // memory taken and keeps the reads below inside Frames.
    const uint64_t needed = keySize * out.keyCount;
    if (needed > frames.size())
        return "its channel declares " + std::to_string(out.keyCount) + " keys of " + std::to_string(keySize) +
            " bytes (" + std::to_string(needed) + ") but Frames holds " + std::to_string(frames.size());

    // Each field is read in a pass of its own, so only the fields the type
    // has take memory.
    const uint8_t* base = frames.data();
    // The offset of the next field inside a key, moved on only past fields the type has. Type 0x05
    // with stored times has keys of 24 bytes: time at 0, value at 4, quaternion at 8, so the value
    // of key 2 lies at 52.
    uint64_t at = timed ? 4 : 0;
    if (timed) {
        out.times.resize(out.keyCount);
        for (uint32_t k = 0; k < out.keyCount; ++k)
            out.times[k] = ReadLEFloat(base + keySize * k);
    }
    if (out.type & channel_bits::kAngle) {
        out.values.resize(out.keyCount);
        for (uint32_t k = 0; k < out.keyCount; ++k)
            out.values[k] = ReadLEFloat(base + keySize * k + at);
        at += 4;
    }
    if (out.type & channel_bits::kPosition) {
        out.positions.resize(out.keyCount);
        for (uint32_t k = 0; k < out.keyCount; ++k)
            for (int i = 0; i < 3; ++i)
                out.positions[k][i] = ReadLEFloat(base + keySize * k + at + 4 * i);
        at += 12;
    }
    if (out.type & (channel_bits::kQuaternion | channel_bits::kQuantisedA | channel_bits::kQuantisedB))
        out.rotations.resize(out.keyCount);
    if (out.type & channel_bits::kQuaternion) {
        for (uint32_t k = 0; k < out.keyCount; ++k)
            for (int i = 0; i < 4; ++i)
                out.rotations[k][i] = ReadLEFloat(base + keySize * k + at + 4 * i);
        at += 16;
    }
    // Both bits share one decoding and write to the same slot as bit 0x04, so a quantised rotation
    // replaces a quaternion read just before.
    if (out.type & (channel_bits::kQuantisedA | channel_bits::kQuantisedB))
        for (uint32_t k = 0; k < out.keyCount; ++k)
            out.rotations[k] = QuantisedRotation(base + keySize * k + at);

    for (size_t k = 0; k < out.keyCount; ++k)
        if (const float t = out.Time(k); !std::isfinite(t) || t < 0)
            return "its key " + std::to_string(k) + " lies at no time from the start (negative or not finite)";
    // Written as !(a > b) so that equal times fail too. An interval of 0 puts every key at 0 and
    // so passes only with a single key; an interval of 0.5 puts three keys at 0, 0.5 and 1.
    for (size_t k = 1; k < out.keyCount; ++k)
        if (!(out.Time(k) > out.Time(k - 1)))
            return "its key times do not increase (key " + std::to_string(k) + ")";
    return {};
}

// Gathers one key from the per-field arrays. Fields the channel lacks keep the defaults of
// AnimationKey, so a missing rotation comes out as the identity. `k` must be below KeyCount(),
// since Time indexes `times` without a check.
AnimationKey AnimationChannel::Key(size_t k) const
{
    AnimationKey key;
    key.time = Time(k);
    if (k < values.size())
        key.value = values[k];
    if (k < positions.size())
        key.position = positions[k];
    if (k < rotations.size())
        key.rotation = rotations[k];
    return key;
}

float AnimationScript::Duration() const
{
    float longest = 0.0f;
    for (const AnimationMap& m : maps)
        longest = std::max(longest, m.channel.Duration());
    return longest;
}

AnimationScripts ReadAnimationScripts(const TUTFFile& file, const Compound& compound)
{
    AnimationScripts out;
    const int32_t scripts = file.FindNode("\\Animation\\Script");
    if (scripts < 0 || file.NodeAt(scripts).IsLeaf())
        return out;
    for (const int32_t s : ChildChain(file, scripts)) {
        const TUTFTreeNode scriptNode = file.NodeAt(s);
        if (scriptNode.IsLeaf())
            continue;
        AnimationScript script;
        script.name = std::string(scriptNode.Name());
        for (const int32_t m : ChildChain(file, s)) {
            const TUTFTreeNode mapNode = file.NodeAt(m);
            const std::string_view folder = mapNode.Name();
            const bool joint = StartsWithName(folder, kJointMapPrefix);
            const bool object = StartsWithName(folder, kObjectMapPrefix);
            // Leaves and folders with other names are passed over silently; only maps that ReadMap
            // refuses are listed in `skipped`.
            if (mapNode.IsLeaf() || (!joint && !object))
                continue;
            AnimationMap map;
            // Must be set before ReadMap, which branches on it.
            map.objectMap = object;
            map.folder = std::string(folder);
            if (std::string why = ReadMap(file, m, compound, map); !why.empty())
                out.skipped.push_back("script '" + script.name + "', " + map.folder + ": skipped, " + why);
            else
                script.maps.push_back(std::move(map));
        }
        // Kept even when all its maps were skipped, so a script may have no maps and a duration of
        // 0.
        out.scripts.push_back(std::move(script));
    }
    return out;
}

} // namespace corvane::model
