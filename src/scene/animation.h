// Animations of a scene, independent of any file format: each a named set
// of channels, and each channel the keyed values of one node's translation
// or rotation. Values between keys are interpolated linearly (rotations by
// spherical interpolation, the short way round); before the first key a
// channel holds its first value and after the last its last. A channel's
// values replace that part of its node's transform: the node's transform
// must then be a translation times a rotation, which channels of the other
// kind leave as they are.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace corvane::scene {

struct Scene; // scene/scene.h

struct NodeChannel {
    enum class Path { Translation, Rotation };
    int node = -1; // index into Scene::nodes
    Path path = Path::Rotation;
    std::vector<float> times;                 // seconds, increasing
    std::vector<std::array<float, 4>> values; // per time: x, y, z (translation; the fourth unused) or x, y, z, w
};

// The animation that glTF files carry first: one key of every animated
// node's own place, because editors open a model in its first animation's
// pose. "~" is added while a script of the scene has the name; readers of
// such files leave it out (it is no script of the model).
inline constexpr const char* kRestPoseName = "Rest pose";

struct SceneAnimation {
    std::string name;
    std::vector<NodeChannel> channels;

    float Duration() const; // the last key's time over every channel
};

// A unit quaternion (x, y, z, w) for a rotation matrix given by its rows.
std::array<float, 4> QuaternionFromRows(const std::array<float, 9>& rows);
// The product a * b (b applied first), both x, y, z, w.
std::array<float, 4> QuaternionProduct(const std::array<float, 4>& a, const std::array<float, 4>& b);
// The rotation by `angle` radians about `axis` (normalised here; a zero
// axis gives identity).
std::array<float, 4> AxisAngle(const std::array<float, 3>& axis, float angle);
// `v` rotated by the quaternion q.
std::array<float, 3> Rotate(const std::array<float, 4>& q, const std::array<float, 3>& v);

// The value of a channel at time t, as a viewer that follows the
// conventions above shows it.
std::array<float, 4> SampleChannel(const NodeChannel& channel, float t);

// The rotation rows of a unit quaternion (x, y, z, w).
std::array<float, 9> RowsFromQuaternion(const std::array<float, 4>& q);

// Moves the animation's nodes to where they are at `time`: each channel's
// value replaces the translation or rotation of its node's transform.
void PoseScene(Scene& scene, const SceneAnimation& animation, float time);

} // namespace corvane::scene
