/*
 * Turns each script into one scene animation by rewriting its keys as translations and rotations
 * of a node in its parent. For each map, AddAnimations finds the node, takes a JointFrame from the
 * joint's construct record or, for an object map, from the node itself, and lets ChannelsOf
 * combine that frame with the keys. The channels are then checked for finite numbers and for a
 * clash with an earlier map, and only then smoothed and stored. A map that fails a check is
 * dropped whole with a note, and the others go on.
 */
#include "convert/scene_animations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>

namespace corvane::convert {
namespace {

using scene::NodeChannel;

// The joint's frame: its origin and rotation in the parent.
struct JointFrame {
    std::array<float, 3> origin{};
    std::array<float, 4> rotation{0, 0, 0, 1}; // x, y, z, w
    std::array<float, 3> axis{0, 0, 0};        // Rev, Pris
};

JointFrame FrameOf(const model::ConstructRecord& record)
{
    JointFrame f;
    f.origin = record.position;
    f.rotation = scene::QuaternionFromRows(record.rotation);
    if (record.axis)
        f.axis = *record.axis;
    return f;
}

// A node's own transform read as translation and rotation.
JointFrame FrameOf(const scene::Transform& t)
{
    // The axis stays zero: this overload serves object maps, which ChannelsOf handles without
    // reading it.
    JointFrame f;
    f.origin = {t.at(0, 3), t.at(1, 3), t.at(2, 3)};
    std::array<float, 9> rows;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rows[r * 3 + c] = t.at(r, c);
    f.rotation = scene::QuaternionFromRows(rows);
    return f;
}

// Moves w from first to last: a stored identity {1, 0, 0, 0} becomes {0, 0, 0, 1}.
std::array<float, 4> FromStored(const std::array<float, 4>& wxyz)
{
    return {wxyz[1], wxyz[2], wxyz[3], wxyz[0]};
}

// The offset is turned by the joint's rotation before it is added to the origin. The fourth number
// only fills the four-wide value, but must be finite, since AddAnimations tests all four.
std::array<float, 4> Moved(const JointFrame& f, const std::array<float, 3>& by)
{
    const std::array<float, 3> d = scene::Rotate(f.rotation, by);
    return {f.origin[0] + d[0], f.origin[1] + d[1], f.origin[2] + d[2], 0.0f};
}

std::array<float, 3> UnitAxis(const std::array<float, 3>& a)
{
    const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    // Written as a negated test so that a NaN length fails too. A zero axis leaves a Pris part
    // resting at its joint's origin.
    if (!(length > 0.0f) || !std::isfinite(length))
        return {0, 0, 0};
    return {a[0] / length, a[1] / length, a[2] / length};
}

// Rev keys as rotations; a step of half a turn or more is split into
// steps of at most a quarter turn. A step of more than kMaxTurnsPerStep
// whole turns keeps where it ends but turns only that many times on the
// way (noted), so the keys added stay in proportion to the file's: at most
// 12 per key.
constexpr int kMaxTurnsPerStep = 2;

NodeChannel RevChannel(const model::AnimationChannel& c, const JointFrame& f, std::vector<std::string>& cut)
{
    NodeChannel out;
    out.path = NodeChannel::Path::Rotation;
    out.times.reserve(c.KeyCount()); // keys added between are rare
    out.values.reserve(c.KeyCount());
    constexpr double kFullTurn = 2 * std::numbers::pi;
    auto add = [&](float time, double angle) {
        // Reduced first: a float angle of many turns has lost its fraction.
        out.times.push_back(time);
        // The turn goes before the joint's rotation in the product because the axis is in the
        // parent's frame; Sphere and Loose keys go after it. The remainder lies within half a turn
        // either way: 7 radians become about 0.717.
        out.values.push_back(scene::QuaternionProduct(
            scene::AxisAngle(f.axis, static_cast<float>(std::remainder(angle, kFullTurn))), f.rotation));
    };
    constexpr double kQuarterTurn = std::numbers::pi / 2;
    size_t cutSteps = 0;
    double mostTurns = 0;
    for (size_t k = 0; k < c.KeyCount(); ++k) {
        const model::AnimationKey key = c.Key(k);
        if (k > 0) {
            const model::AnimationKey before = c.Key(k - 1);
            double step = double{key.value} - before.value;
            if (std::fabs(step) > kMaxTurnsPerStep * kFullTurn) {
                ++cutSteps;
                mostTurns = std::max(mostTurns, std::fabs(step) / kFullTurn);
                // Whole turns can be dropped without moving the end: a step of 5.25 turns becomes
                // 0.25 + 2 = 2.25 turns, with the sign kept. The key itself is still written from
                // its own value, which is the same angle once reduced.
                step = std::copysign(std::fmod(std::fabs(step), kFullTurn) + kMaxTurnsPerStep * kFullTurn, step);
            }
            if (std::fabs(step) >= std::numbers::pi) {
                // A step of 4 radians gives ceil(4 / 1.571) = 3 parts, so up to two keys are
                // added, a third and two thirds of the way, 1.333 radians apart.
                const int steps = static_cast<int>(std::ceil(std::fabs(step) / kQuarterTurn));
                for (int s = 1; s < steps; ++s) {
                    // This f is the fraction of the way; add still uses the joint frame f it
                    // captured.
                    const double f = double(s) / steps;
                    const float time = static_cast<float>(before.time + (double{key.time} - before.time) * f);
                    // Keys between times too close for a float to tell
                    // apart are left out: times must increase.
                    if (time > out.times.back() && time < key.time)
                        add(time, before.value + step * f);
                }
            }
        }
        add(key.time, key.value);
    }
    if (cutSteps) {
        // A file's step may be far more turns than an integer holds.
        char turns[32];
        if (mostTurns < 1e15)
            std::snprintf(turns, sizeof turns, "%lld", static_cast<long long>(mostTurns));
        else
            std::snprintf(turns, sizeof turns, "%.3g", mostTurns);
        cut.push_back(std::to_string(cutSteps) + " key step(s) turn more than " + std::to_string(kMaxTurnsPerStep) +
                      " whole turns (up to " + turns + "); each written as " + std::to_string(kMaxTurnsPerStep) +
                      " turns and the rest");
    }
    return out;
}

// The channels one map gives its node.
std::vector<NodeChannel> ChannelsOf(const model::AnimationMap& map, const JointFrame& f, std::vector<std::string>& cut)
{
    const model::AnimationChannel& c = map.channel;
    std::vector<NodeChannel> out;
    auto channel = [&](NodeChannel::Path path, auto value) {
        NodeChannel n;
        n.path = path;
        n.times.reserve(c.KeyCount());
        n.values.reserve(c.KeyCount());
        for (size_t k = 0; k < c.KeyCount(); ++k) {
            const model::AnimationKey key = c.Key(k);
            n.times.push_back(key.time);
            n.values.push_back(value(key));
        }
        out.push_back(std::move(n));
    };
    using Path = NodeChannel::Path;
    // An object map is treated like Loose whatever its joint says, and gives up to two channels,
    // one for each kind of key it holds.
    if (map.objectMap || map.joint == model::ConstructKind::Loose) {
        if (c.HasPosition())
            channel(Path::Translation, [&](const model::AnimationKey& k) { return Moved(f, k.position); });
        if (c.HasRotation())
            channel(Path::Rotation, [&](const model::AnimationKey& k) {
                return scene::QuaternionProduct(f.rotation, FromStored(k.rotation));
            });
    } else if (map.joint == model::ConstructKind::Sphere) {
        channel(Path::Rotation, [&](const model::AnimationKey& k) {
            return scene::QuaternionProduct(f.rotation, FromStored(k.rotation));
        });
    } else if (map.joint == model::ConstructKind::Rev) {
        out.push_back(RevChannel(c, f, cut));
    } else if (map.joint == model::ConstructKind::Pris) {
        // Made unit length so that a key's value is a distance: along {0, 0, 2} a value of 3 moves
        // 3 units, not 6.
        const std::array<float, 3> axis = UnitAxis(f.axis);
        channel(Path::Translation, [&](const model::AnimationKey& k) {
            return std::array<float, 4>{f.origin[0] + axis[0] * k.value, f.origin[1] + axis[1] * k.value,
                                        f.origin[2] + axis[2] * k.value, 0.0f};
        });
    }
    return out;
}

// Rotations as unit quaternions, each on the same side as the one before
// (q and -q are the same rotation; viewers interpolate between the stored
// values).
void SmoothRotations(NodeChannel& c)
{
    if (c.path != NodeChannel::Path::Rotation)
        return;
    for (size_t k = 0; k < c.values.size(); ++k) {
        std::array<float, 4>& q = c.values[k];
        const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // No direction can be taken from such a value, so the key before is repeated, or identity
        // used for the first.
        if (!(length > 0.0f) || !std::isfinite(length)) {
            q = k > 0 ? c.values[k - 1] : std::array<float, 4>{0, 0, 0, 1};
            continue;
        }
        for (float& v : q)
            v /= length;
        // The key before is already normalised and flipped, so the choice of side carries along.
        // Rev keys need it: 3.0 and 3.3 radians are reduced to 3.0 and about -2.983, whose
        // quaternions have a dot product near -0.99, so the second is negated.
        if (k > 0) {
            const std::array<float, 4>& p = c.values[k - 1];
            if (p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3] < 0.0f)
                for (float& v : q)
                    v = -v;
        }
    }
}

// The scene node of part `part`: parts are the scene's first nodes.
int NodeOfPart(const scene::Scene& scene, const model::Compound& compound, int part)
{
    if (part < 0) // the root: the first part without a parent
        for (size_t p = 0; p < compound.parts.size(); ++p)
            if (compound.parts[p].parent < 0) {
                part = static_cast<int>(p);
                break;
            }
    // The name must match too, so that a scene whose nodes are not laid out as the parts gets no
    // motion on the wrong node.
    if (part < 0 || static_cast<size_t>(part) >= scene.nodes.size() ||
        scene.nodes[static_cast<size_t>(part)].name != compound.parts[static_cast<size_t>(part)].objectName)
        return -1;
    return part;
}

} // namespace

void AddAnimations(scene::Scene& scene, const model::Compound& compound, const model::AnimationScripts& scripts,
                   std::vector<std::string>& notes)
{
    notes.insert(notes.end(), scripts.skipped.begin(), scripts.skipped.end());
    for (const model::AnimationScript& script : scripts.scripts) {
        scene::SceneAnimation animation;
        animation.name = script.name;
        // Kept for one script only: two scripts may move the same node, but two maps of one script
        // may not drive the same path of it.
        std::set<std::pair<int, NodeChannel::Path>> driven;
        for (const model::AnimationMap& map : script.maps) {
            const int node = NodeOfPart(scene, compound, map.part);
            const std::string where = "script '" + script.name + "', " + map.folder + ": skipped, ";
            if (node < 0) {
                notes.push_back(where + "its part has no node in the scene");
                continue;
            }
            const JointFrame frame = map.objectMap ? FrameOf(scene.nodes[static_cast<size_t>(node)].transform)
                                                   : FrameOf(compound.constructs[static_cast<size_t>(map.construct)]);
            std::vector<std::string> cut;
            std::vector<NodeChannel> channels = ChannelsOf(map, frame, cut);
            for (const std::string& why : cut)
                notes.push_back("script '" + script.name + "', " + map.folder + ": " + why);
            // Has to come before SmoothRotations, which would put the previous key in place of a
            // non-finite rotation and so hide it.
            bool finite = true;
            for (const NodeChannel& c : channels)
                for (const auto& v : c.values)
                    finite = finite && std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) &&
                        std::isfinite(v[3]);
            if (!finite) {
                notes.push_back(where + "its keys hold a number that is not finite");
                continue;
            }
            // One clash drops the map's other channel as well. The set is filled only after this
            // test, so a skipped map does not block a later one.
            bool twice = false;
            for (const NodeChannel& c : channels)
                twice = twice || driven.count({node, c.path});
            if (twice) {
                notes.push_back(where + "an earlier map of the script already moves " + scene.nodes[node].name);
                continue;
            }
            for (NodeChannel& c : channels) {
                SmoothRotations(c);
                driven.insert({node, c.path});
                c.node = node;
                animation.channels.push_back(std::move(c));
            }
        }
        if (animation.channels.empty())
            notes.push_back("script '" + script.name + "': nothing left to move; not written");
        else
            scene.animations.push_back(std::move(animation));
    }
}

} // namespace corvane::convert
