#include "export/safe_names.h"

#include "util/paths.h"
#include "util/text_out.h"
#include "util/utf8_names.h"

#include <map>

namespace corvane::exporter {
namespace {

bool Replaced(unsigned char c, NameRules rules)
{
    if (c < 0x20 || c == 0x7F)
        return true;
    return rules == NameRules::Obj && (c == ' ' || c == '#');
}

// One kind of name (materials, nodes, meshes): each original gets one safe
// name, and no two originals share one.
class NameSpace {
public:
    NameSpace(NameRules rules, const char* kind, std::vector<std::string>& notes)
        : rules_(rules), kind_(kind), notes_(notes)
    {
    }

    // Names that are kept as they are, reserved first so that a changed
    // name never takes one of them.
    void Reserve(const std::string& original)
    {
        const std::string utf8 = Utf8Name(original);
        if (Safe(utf8) == utf8)
            owners_.emplace(utf8, original);
    }

    std::string For(const std::string& original)
    {
        if (const auto it = given_.find(original); it != given_.end())
            return it->second;
        const std::string utf8 = Utf8Name(original);
        const std::string safe = DistinctName(Safe(utf8), original, [&](const std::string& name) {
            const auto it = owners_.find(name);
            return it != owners_.end() && it->second != original;
        });
        if (safe != utf8) {
            std::string note = std::string(kind_) + " name ";
            AppendQuoted(note, original);
            note += " is written as ";
            AppendQuoted(note, safe);
            note += rules_ == NameRules::Obj ? ": OBJ names cannot hold blanks, '#' or control characters"
                                             : ": Collada (XML) cannot hold control characters, U+FFFE or U+FFFF";
            notes_.push_back(std::move(note));
        }
        owners_.emplace(safe, original);
        given_.emplace(original, safe);
        return safe;
    }

private:
    std::string Safe(const std::string& utf8) const
    {
        std::string out = utf8.empty() && rules_ == NameRules::Obj ? "_" : utf8;
        for (char& c : out)
            if (Replaced(static_cast<unsigned char>(c), rules_))
                c = '_';
        // U+FFFE and U+FFFF are no characters of XML either.
        if (rules_ != NameRules::Xml)
            return out;
        std::string kept;
        for (size_t i = 0; i < out.size(); ++i) {
            if (out.compare(i, 3, "\xEF\xBF\xBE") == 0 || out.compare(i, 3, "\xEF\xBF\xBF") == 0) {
                kept += '_';
                i += 2;
            } else {
                kept += out[i];
            }
        }
        return kept;
    }

    NameRules rules_;
    const char* kind_;
    std::vector<std::string>& notes_;
    std::map<std::string, std::string> owners_; // safe name -> the original it stands for
    std::map<std::string, std::string> given_;  // original -> safe name
};

template <typename Items, typename NameOf>
std::vector<std::string> SafeNamesOf(const Items& items, NameSpace& names, NameOf nameOf)
{
    for (const auto& item : items)
        names.Reserve(nameOf(item));
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(names.For(nameOf(item)));
    return out;
}

} // namespace

SafeNames MakeSafeNames(const scene::Scene& scene, NameRules rules)
{
    SafeNames out;
    // OBJ writes no part names of its own (they go into the group names).
    std::vector<std::string> unwritten;
    NameSpace materials(rules, "material", out.notes), meshes(rules, "mesh", out.notes),
        nodes(rules, "part", rules == NameRules::Obj ? unwritten : out.notes);
    out.materials = SafeNamesOf(scene.materials, materials, [](const scene::SceneMaterial& m) { return m.name; });
    out.nodes = SafeNamesOf(scene.nodes, nodes, [](const scene::SceneNode& n) { return n.name; });
    out.root = NameSpace(rules, "model", unwritten).For(scene.name);
    std::vector<std::string> meshNames;
    for (const scene::SceneMesh& mesh : scene.meshes)
        meshNames.push_back(mesh.name);
    // OBJ groups carry the part's name in front, so editors can split the
    // model by part.
    if (rules == NameRules::Obj)
        for (size_t n = 0; n < scene.nodes.size(); ++n)
            for (int m : scene.nodes[n].meshes)
                meshNames[m] = scene.nodes[n].name + "/" + scene.meshes[m].name;
    out.meshes = SafeNamesOf(meshNames, meshes, [](const std::string& name) { return name; });
    return out;
}

} // namespace corvane::exporter
