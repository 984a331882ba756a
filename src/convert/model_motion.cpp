/*
 * Gathers a model's scripts and hitboxes into a ModelMotion, then passes them on to the functions
 * that put them into a scene. ReadModelMotion runs first, and AddModelMotion goes mostly by what
 * it left in the result: an empty script list or an unset hitboxes adds nothing. Wireframes have
 * no reading step, so their choice is made from the settings in both. Placement rules what can be
 * added: scripts need Tree, while hitboxes and wireframes need anything but Plugin.
 */
#include "convert/model_motion.h"

#include "convert/scene_animations.h"
#include "convert/scene_hitboxes.h"
#include "convert/scene_wireframes.h"
#include "util/errors.h"

namespace corvane::convert {

ModelMotion ReadModelMotion(const TUTFFile& file, const std::string& modelPath, const model::Compound& compound,
                            const ModelSettings& settings, std::vector<std::string>& notes)
{
    ModelMotion motion;
    if (settings.animations) {
        model::AnimationScripts scripts = model::ReadAnimationScripts(file, compound);
        if (!scripts.scripts.empty() && settings.placement != Placement::Tree)
            notes.push_back(std::to_string(scripts.scripts.size()) +
                            " animation script(s) left out: they move part nodes, which only the tree placement "
                            "has");
        else
            motion.scripts = std::move(scripts);
    }
    if (settings.hitboxes) {
        const std::string path = HitboxFileFor(modelPath, settings.hitboxFile);
        if (settings.placement == Placement::Plugin) {
            notes.push_back("hitboxes left out: the plug-in's placement has no part nodes to hang them on");
        } else if (path.empty()) {
            notes.push_back("no hitbox file (.sur) beside the model; no hitboxes");
        } else {
            // If ReadSurfaceFile throws an Exception, the assignment never happens: hitboxes stays
            // unset, a note tells why, and the scripts already read are kept.
            try {
                motion.hitboxes = surface::ReadSurfaceFile(path);
                notes.insert(notes.end(), motion.hitboxes->notes.begin(), motion.hitboxes->notes.end());
                motion.names = ModelIdNames(file, compound);
            } catch (const Exception& e) {
                notes.push_back("hitbox file " + path + ": " + e.Message());
            }
        }
    }
    if (settings.wireframes && settings.placement == Placement::Plugin)
        notes.push_back("wireframes left out: the plug-in's placement has no part nodes to hang them on");
    return motion;
}

void AddModelMotion(scene::Scene& scene, ModelMotion& motion, const TUTFFile& file, const model::Compound& compound,
                    const ModelSettings& settings, std::vector<std::string>* notes)
{
    std::vector<std::string> ignored;
    // The adding functions take a reference, so without a caller's list the notes go to a local
    // one that is dropped on return.
    std::vector<std::string>& out = notes ? *notes : ignored;
    if (!motion.scripts.scripts.empty())
        AddAnimations(scene, compound, motion.scripts, out);
    if (motion.hitboxes)
        AddHitboxes(scene, compound, *motion.hitboxes, motion.names, out);
    if (settings.wireframes && settings.placement != Placement::Plugin)
        AddWireframes(scene, file, compound, settings.blocks, motion.files, out);
}

} // namespace corvane::convert
