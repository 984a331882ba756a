/*
 * Turns the scene's animations into scripts of joint maps and appends them to the model. Each
 * channel finds its part through `partOf`, and the kind of that part's joint decides whether the
 * keys become angles, distances or rotations. The parts and their joints must therefore be in the
 * model before AddGameAnimations runs; it reads them and adds only scripts and notes.
 */
#include "scene_to_model/game_animations.h"

#include "scene/animation.h"
#include "scene_to_model/game_names.h"

#include <cmath>
#include <numbers>

namespace corvane::scene_to_model {
namespace {

std::array<float, 4> Conjugate(const std::array<float, 4>& q)
{
    // This is the inverse only for a quaternion of unit length; the scalar part comes last.
    return {-q[0], -q[1], -q[2], q[3]};
}

std::array<float, 3> Unit(const std::array<float, 3>& a)
{
    const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    // A zero axis comes back unchanged, which avoids a division by zero; values measured along it
    // are then 0.
    return length > 0 ? std::array<float, 3>{a[0] / length, a[1] / length, a[2] / length} : a;
}

} // namespace

void AddGameAnimations(const scene::Scene& scene, const std::map<int, int>& partOf, GameModel& model)
{
    for (const scene::SceneAnimation& a : scene.animations) {
        if (a.name == scene::kRestPoseName) // the converter's rest pose, where an editor kept it
            continue;
        std::string why;
        const std::optional<std::string> name = GameName(a.name, why);
        if (!name) {
            model.notes.push_back("animation '" + a.name + "' left out: the name cannot be stored: " + why);
            continue;
        }
        model::ScriptOut script;
        script.name = *name;
        for (const scene::NodeChannel& c : a.channels) {
            const auto found = partOf.find(c.node);
            // Skipped without a note: a node that is no part, and keys that do not pair one value
            // with one time.
            if (found == partOf.end() || c.times.empty() || c.values.size() != c.times.size())
                continue;
            const GamePart& part = model.parts[found->second];
            const model::ConstructOut& j = part.joint;
            const std::string where = "animation '" + a.name + "', part " + part.name + ": ";
            const bool rotation = c.path == scene::NodeChannel::Path::Rotation;
            model::JointMapOut map;
            map.parent = part.parent >= 0 ? model.parts[part.parent].name : "";
            map.child = part.name;
            map.times = c.times;
            const std::array<float, 4> jointRotation = scene::QuaternionFromRows(j.rotation);
            const std::array<float, 3> axis = Unit(j.axis);
            if (part.parent < 0 || j.kind == model::ConstructKind::Fix || j.kind == model::ConstructKind::Loose) {
                model.notes.push_back(where + "left out: only parts on Rev, Pris and Sphere joints are animated");
                continue;
            }
            if (j.kind == model::ConstructKind::Rev && rotation) {
                // The key is the turn about the axis times the joint's own rotation.
                double previous = 0;
                for (size_t k = 0; k < c.values.size(); ++k) {
                    const std::array<float, 4> turn = scene::QuaternionProduct(c.values[k], Conjugate(jointRotation));
                    const double along = double(turn[0]) * axis[0] + double(turn[1]) * axis[1] + double(turn[2]) * axis[2];
                    double angle = 2 * std::atan2(along, double(turn[3]));
                    // Without this the angle would jump: after a key at 170 degrees, one read as
                    // -170 lies 340 below, which rounds to one whole turn, so it becomes 190.
                    if (k > 0) // the turn nearest the key before, so turns add up
                        angle += 2 * std::numbers::pi * std::round((previous - angle) / (2 * std::numbers::pi));
                    previous = angle;
                    map.values.push_back(static_cast<float>(angle));
                }
                map.type = 0x01;
            } else if (j.kind == model::ConstructKind::Pris && !rotation) {
                // Movement across the axis is lost: with the origin at (1, 0, 0) and the axis (0,
                // 0, 1), a key at (1, 2, 3) gives 3.
                for (const auto& v : c.values)
                    map.values.push_back((v[0] - j.origin[0]) * axis[0] + (v[1] - j.origin[1]) * axis[1] +
                                         (v[2] - j.origin[2]) * axis[2]);
                map.type = 0x01;
            } else if (j.kind == model::ConstructKind::Sphere && rotation) {
                for (const auto& v : c.values) {
                    // The factors stand the other way round than for Rev: here the key is the
                    // joint's own rotation times the turn. The map takes the scalar part first.
                    const std::array<float, 4> q = scene::QuaternionProduct(Conjugate(jointRotation), v);
                    map.rotations.push_back({q[3], q[0], q[1], q[2]});
                }
                map.type = 0x04;
            } else {
                model.notes.push_back(where + "a " + (rotation ? "rotation" : "translation") +
                                      " channel that its joint does not take, left out");
                continue;
            }
            script.maps.push_back(std::move(map));
        }
        // When no channel gave a map the script would be empty, so it is not added.
        if (!script.maps.empty())
            model.scripts.push_back(std::move(script));
    }
}

} // namespace corvane::scene_to_model
