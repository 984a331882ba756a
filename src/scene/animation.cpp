/*
 * Samples keyed node animations and does the quaternion arithmetic they need. PoseScene goes
 * through an animation's channels, has SampleChannel interpolate each value at the asked time, and
 * writes it into the node's transform: a translation into the fourth column, a rotation into the
 * 3x3 block by way of RowsFromQuaternion. Quaternions are stored x, y, z, w, and matrices act on
 * column vectors. Nothing is kept between calls, so a scene can be posed at times in any order.
 */
#include "scene/animation.h"

#include "scene/scene.h"

#include <algorithm>
#include <cmath>

namespace corvane::scene {
namespace {

std::array<float, 4> Normalised(std::array<float, 4> q)
{
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // The negated test also catches NaN, which fails every comparison; a zero quaternion gives
    // identity too instead of a division by zero.
    if (!(length > 0.0f) || !std::isfinite(length))
        return {0, 0, 0, 1};
    for (float& c : q)
        c /= length;
    return q;
}

} // namespace

// Relies on each channel's times increasing, so that its last is its largest. Without keys the
// result is 0.
float SceneAnimation::Duration() const
{
    float longest = 0.0f;
    for (const NodeChannel& c : channels)
        if (!c.times.empty())
            longest = std::max(longest, c.times.back());
    return longest;
}

std::array<float, 4> QuaternionFromRows(const std::array<float, 9>& m)
{
    // m[r * 3 + c]; acting on column vectors.
    const float trace = m[0] + m[4] + m[8];
    std::array<float, 4> q;
    // Each branch divides by a component that is well away from zero. Here s is four times w and
    // above 2: identity has trace 3, so s = 4 and w = 1.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m[7] - m[5]) / s, (m[2] - m[6]) / s, (m[3] - m[1]) / s, 0.25f * s};
    } else if (m[0] > m[4] && m[0] > m[8]) {
        // A half turn about X has the diagonal 1, -1, -1 and trace -1, so w is 0 and cannot be the
        // divisor; here s = 4 and x = 1.
        const float s = std::sqrt(1.0f + m[0] - m[4] - m[8]) * 2.0f;
        q = {0.25f * s, (m[1] + m[3]) / s, (m[2] + m[6]) / s, (m[7] - m[5]) / s};
    } else if (m[4] > m[8]) {
        const float s = std::sqrt(1.0f + m[4] - m[0] - m[8]) * 2.0f;
        q = {(m[1] + m[3]) / s, 0.25f * s, (m[5] + m[7]) / s, (m[2] - m[6]) / s};
    } else {
        const float s = std::sqrt(1.0f + m[8] - m[0] - m[4]) * 2.0f;
        q = {(m[2] + m[6]) / s, (m[5] + m[7]) / s, 0.25f * s, (m[3] - m[1]) / s};
    }
    return Normalised(q);
}

std::array<float, 4> QuaternionProduct(const std::array<float, 4>& a, const std::array<float, 4>& b)
{
    return {
        a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
        a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

std::array<float, 4> AxisAngle(const std::array<float, 3>& axis, float angle)
{
    const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (!(length > 0.0f) || !std::isfinite(length))
        return {0, 0, 0, 1};
    // Dividing by the length here normalises the axis in the same step: a quarter turn about (0,
    // 0, 2) has s = 0.354 and z = 0.707.
    const float s = std::sin(angle * 0.5f) / length;
    return {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle * 0.5f)};
}

std::array<float, 3> Rotate(const std::array<float, 4>& q, const std::array<float, 3>& v)
{
    const std::array<float, 4> p{v[0], v[1], v[2], 0.0f};
    // The conjugate is the inverse only for a unit q; any other length would also scale v.
    const std::array<float, 4> r = QuaternionProduct(QuaternionProduct(q, p), {-q[0], -q[1], -q[2], q[3]});
    return {r[0], r[1], r[2]};
}

std::array<float, 4> SampleChannel(const NodeChannel& channel, float t)
{
    const auto& times = channel.times;
    // Read as a translation, this fallback is zero movement.
    if (times.empty() || channel.values.size() != times.size())
        return {0, 0, 0, 1};
    if (t <= times.front())
        return channel.values.front();
    if (t >= times.back())
        return channel.values.back();
    // For a numeric t the tests above leave only times between the first and last key, so k - 1
    // and k both exist and the divisor is above zero. With times 0, 1, 3 and t = 2, k is 2 and f
    // is 0.5.
    const size_t k = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    const float f = (t - times[k - 1]) / (times[k] - times[k - 1]);
    const std::array<float, 4>& a = channel.values[k - 1];
    std::array<float, 4> b = channel.values[k];
    if (channel.path == NodeChannel::Path::Translation)
        return {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f, 0.0f};
    float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    if (dot < 0.0f) { // the short way round
        for (float& c : b)
            c = -c;
        dot = -dot;
    }
    // For nearly equal rotations sin(theta) comes close to zero, so a linear blend, made unit
    // again, replaces the division by it.
    if (dot > 0.9995f) {
        std::array<float, 4> q;
        for (int i = 0; i < 4; ++i)
            q[i] = a[i] + (b[i] - a[i]) * f;
        return Normalised(q);
    }
    const float theta = std::acos(std::min(dot, 1.0f));
    const float wa = std::sin((1.0f - f) * theta) / std::sin(theta);
    const float wb = std::sin(f * theta) / std::sin(theta);
    return Normalised({a[0] * wa + b[0] * wb, a[1] * wa + b[1] * wb, a[2] * wa + b[2] * wb, a[3] * wa + b[3] * wb});
}

std::array<float, 9> RowsFromQuaternion(const std::array<float, 4>& q)
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    return {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
            2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
            2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y)};
}

void PoseScene(Scene& scene, const SceneAnimation& animation, float time)
{
    for (const NodeChannel& channel : animation.channels) {
        if (channel.node < 0 || static_cast<size_t>(channel.node) >= scene.nodes.size())
            continue;
        Transform& t = scene.nodes[static_cast<size_t>(channel.node)].transform;
        const std::array<float, 4> value = SampleChannel(channel, time);
        if (channel.path == NodeChannel::Path::Translation) {
            for (int i = 0; i < 3; ++i)
                t.at(i, 3) = value[i];
        } else {
            // The whole 3x3 block is replaced, so a scale held there would be lost; the
            // translation column stays.
            const std::array<float, 9> rows = RowsFromQuaternion(value);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    t.at(r, c) = rows[r * 3 + c];
        }
    }
}

} // namespace corvane::scene
