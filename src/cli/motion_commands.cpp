// corvane anims | sur: a model's animation scripts, a hitbox file's parts
// and hulls.
#include "cli/commands.h"

#include "convert/id_names.h"
#include "model/animations.h"
#include "model/parts.h"
#include "surface/surface.h"
#include "utf/utf_file.h"
#include "util/errors.h"
#include "util/json.h"
#include "util/text_out.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace corvane::cli {
namespace {

// Lets a float join a string concatenation, since AppendFloat only writes onto the end of an
// existing string. The JSON branches store the float itself instead.
std::string Number(float value)
{
    std::string out;
    AppendFloat(out, value);
    return out;
}

// A name or note as stored, with bytes that would not show (or would move
// the cursor) escaped as every other message shows them.
std::string Shown(std::string_view name)
{
    return EscapeForDisplay(name);
}

// The whole answer is collected in `out` and printed once at the end, so a reader that throws
// half-way leaves nothing on standard output and main prints the error. A file that does not load
// ends the command early, with `exitCode` handed to LoadForInspection for the result.
void PrintScripts(const std::string& path, bool json, int& exitCode)
{
    TUTFFile file;
    if (!LoadForInspection(file, path, exitCode))
        return;
    // The compound comes first because the script reader takes it along with the file.
    const model::Compound compound = model::ReadCompound(file);
    const model::AnimationScripts scripts = model::ReadAnimationScripts(file, compound);
    std::string out;
    if (json) {
        Json all = Json::object();
        all["model"] = JsonBytes(path);
        // Set before the loop so that a model without scripts still gives an empty list, not a
        // missing key. `maps` and `skipped` are set up the same way.
        all["scripts"] = Json::array();
        for (const model::AnimationScript& script : scripts.scripts) {
            Json entry = Json::object();
            entry["name"] = JsonBytes(script.name);
            entry["duration"] = script.Duration();
            entry["maps"] = Json::array();
            for (const model::AnimationMap& map : script.maps) {
                Json m = Json::object();
                m["map"] = JsonBytes(map.folder);
                m["parent"] = JsonBytes(map.parent);
                m["child"] = JsonBytes(map.child);
                // A map of the whole object has no joint kind to name, so both output forms print
                // "root" for it.
                m["joint"] = map.objectMap ? "root" : model::ConstructKindName(map.joint);
                m["channelType"] = map.channel.type;
                m["keys"] = map.channel.KeyCount();
                m["duration"] = map.channel.Duration();
                entry["maps"].push_back(std::move(m));
            }
            all["scripts"].push_back(std::move(entry));
        }
        all["skipped"] = Json::array();
        for (const std::string& skipped : scripts.skipped)
            all["skipped"].push_back(JsonBytes(skipped));
        out = JsonText(all, 2) + "\n";
    } else {
        if (scripts.scripts.empty())
            out += path + ": no animation scripts\n";
        for (const model::AnimationScript& script : scripts.scripts) {
            out += Shown(script.name) + ": " + std::to_string(script.maps.size()) + " map(s), " +
                Number(script.Duration()) + " s\n";
            // The parentheses around the choice between "root" and the joint's kind are needed:
            // `+` binds tighter than `?:`, so without them the text built so far would become part
            // of the condition.
            for (const model::AnimationMap& map : script.maps)
                out += "  " + Shown(map.parent) + " -> " + Shown(map.child) + "  " +
                    (map.objectMap ? "root" : model::ConstructKindName(map.joint)) + ", " + std::to_string(map.channel.KeyCount()) +
                    " key(s), " + Number(map.channel.Duration()) + " s\n";
        }
        // Skipped entries are listed even when no script was found, so the "no animation scripts"
        // line can be followed by the reasons.
        for (const std::string& skipped : scripts.skipped)
            out += "note: " + Shown(skipped) + "\n";
    }
    std::cout << out;
}

const char* LayoutName(surface::SurfaceFile::Layout layout)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a layout is added. Until it gets a case, such a value prints as "unsupported".
    switch (layout) {
    case surface::SurfaceFile::Layout::Current:
        return "current";
    case surface::SurfaceFile::Layout::Older:
        return "older";
    case surface::SurfaceFile::Layout::Unsupported:
        break;
    }
    return "unsupported";
}

// Hulls and faces per owner, in the order owners first appear.
struct OwnerCount {
    // The id shared by the owner's hulls. The counts start at zero, so an entry can be made from
    // the id alone.
    uint32_t id;
    size_t hulls = 0, faces = 0;
};
// Hulls of one owner need not be adjacent. Hulls with ids 7, 9, 7 and 4, 6, 8 triangles give two
// entries: 7 with 2 hulls and 12 faces, then 9 with 1 hull and 6 faces.
std::vector<OwnerCount> CountByOwner(const surface::Part& part)
{
    std::vector<OwnerCount> owners;
    for (const surface::Hull& hull : part.hulls) {
        auto it = std::find_if(owners.begin(), owners.end(), [&](const OwnerCount& o) { return o.id == hull.id; });
        // An insertion may move the vector's storage, so `it` is taken anew from insert() before
        // the counts are raised through it.
        if (it == owners.end())
            it = owners.insert(owners.end(), OwnerCount{hull.id});
        ++it->hulls;
        it->faces += hull.triangles.size();
    }
    return owners;
}

// The hitbox file is read first, then the model if one is given. A failure in either returns
// before anything is printed, so there is never a partial list.
void PrintSurface(const std::string& path, const std::string& modelPath, bool json, int& exitCode)
{
    surface::SurfaceFile sur;
    try {
        sur = surface::ReadSurfaceFile(path);
    } catch (const Exception& e) {
        std::cerr << path << ": " << e.KindName() << " - " << e.Message() << "\n";
        exitCode = kExitFailed;
        return;
    } catch (const std::bad_alloc&) {
        // Caught here rather than in main so that the message names the file that was too large.
        std::cerr << path << ": not enough memory to read the file\n";
        exitCode = kExitFailed;
        return;
    }
    // Stays empty when no model is given. The lookups below run in either case, so the output code
    // needs no second path.
    convert::IdNames names;
    if (!modelPath.empty()) {
        TUTFFile file;
        // A model that was asked for but does not load ends the command, although the hitbox file
        // itself was read.
        if (!LoadForInspection(file, modelPath, exitCode))
            return;
        names = convert::ModelIdNames(file, model::ReadCompound(file));
    }
    std::string out;
    if (json) {
        Json all = Json::object();
        all["file"] = JsonBytes(path);
        all["layout"] = LayoutName(sur.layout);
        all["parts"] = Json::array();
        for (const surface::Part& part : sur.parts) {
            Json p = Json::object();
            p["id"] = convert::IdHex(part.id);
            p["name"] = JsonBytes(names.Name(part.id));
            p["moves"] = part.moves;
            p["points"] = part.points.size();
            p["nodes"] = part.nodes;
            p["hardpoints"] = Json::array();
            for (uint32_t id : part.hardpoints)
                p["hardpoints"].push_back(JsonBytes(names.Name(id)));
            p["owners"] = Json::array();
            // JSON gives hulls and faces per owner only, so a part's totals are the sums over this
            // list. The text form prints both.
            for (const OwnerCount& owner : CountByOwner(part)) {
                Json o = Json::object();
                o["owner"] = JsonBytes(names.Name(owner.id));
                o["hulls"] = owner.hulls;
                o["faces"] = owner.faces;
                p["owners"].push_back(std::move(o));
            }
            all["parts"].push_back(std::move(p));
        }
        all["notes"] = Json::array();
        for (const std::string& note : sur.notes)
            all["notes"].push_back(JsonBytes(note));
        out = JsonText(all, 2) + "\n";
    } else {
        out = path + ": " + LayoutName(sur.layout) + " layout, " + std::to_string(sur.parts.size()) + " part(s)\n";
        for (const surface::Part& part : sur.parts) {
            // The part's total over all owners: two hulls of 12 and 20 triangles print as "2
            // hull(s), 32 face(s)".
            size_t faces = 0;
            for (const surface::Hull& hull : part.hulls)
                faces += hull.triangles.size();
            out += "part " + Shown(names.Name(part.id)) + " (" + convert::IdHex(part.id) + ")" +
                (part.moves ? ", moves" : "") + ": " + std::to_string(part.hulls.size()) + " hull(s), " +
                std::to_string(faces) + " face(s), " + std::to_string(part.points.size()) + " point(s), " +
                std::to_string(part.nodes) + " node(s)\n";
            // The text form leaves the line out for a part without hardpoints, where JSON keeps an
            // empty list.
            if (!part.hardpoints.empty()) {
                out += "  hardpoints:";
                for (uint32_t id : part.hardpoints)
                    out += " " + Shown(names.Name(id));
                out += "\n";
            }
            for (const OwnerCount& owner : CountByOwner(part))
                out += "  hull " + Shown(names.Name(owner.id)) + ": " + std::to_string(owner.hulls) + " hull(s), " +
                    std::to_string(owner.faces) + " face(s)\n";
        }
        for (const std::string& note : sur.notes)
            out += "note: " + Shown(note) + "\n";
    }
    std::cout << out;
}

} // namespace

// Only registers the commands. The callbacks run later, inside app.parse(), so `exitCode` must
// outlive that call, as main's variable does.
void AddMotionCommands(CLI::App& app, int& exitCode)
{
    struct AnimsArgs {
        std::string model;
        bool json = false;
    };
    // The options write into this object after the function has returned, so it cannot be a local.
    // The callback's copy of the pointer keeps it alive as long as the command exists.
    auto anims = std::make_shared<AnimsArgs>();
    CLI::App* a = app.add_subcommand(
        "anims", "List a model's animation scripts: each map's parent -> child, joint, keys and duration");
    a->add_option("MODEL", anims->model, "a .cmp file")->required();
    a->add_flag("--json", anims->json, "print one JSON object");
    a->callback([anims, &exitCode] { PrintScripts(anims->model, anims->json, exitCode); });

    struct SurArgs {
        std::string file, model;
        bool json = false;
    };
    auto sur = std::make_shared<SurArgs>();
    CLI::App* s = app.add_subcommand("sur", "List a hitbox file's parts and hulls, by name when a model is given");
    s->add_option("FILE", sur->file, "a .sur file")->required();
    // Not required: when it is left out the string stays empty, which PrintSurface takes as "no
    // model".
    s->add_option("--model", sur->model, "the model the file belongs to: names its parts and hardpoints");
    s->add_flag("--json", sur->json, "print one JSON object");
    s->callback([sur, &exitCode] { PrintSurface(sur->file, sur->model, sur->json, exitCode); });
}

} // namespace corvane::cli
