// The names of a scene as a text format can hold them. OBJ and its material
// file take a name as one word up to the end of the line, so blanks, line
// breaks, other control characters and '#' (a comment) become '_'; Collada
// is XML, which cannot hold control characters at all, so those become '_'
// (the XML writer escapes the rest). A changed name that would then equal
// another name of its kind gets "~" and a tag of the original (NameTag,
// util/paths.h), so distinct names stay distinct; every change is noted.
#pragma once

#include "scene/scene.h"

#include <string>
#include <vector>

namespace corvane::exporter {

enum class NameRules {
    Obj, // OBJ and MTL statements
    Xml, // Collada
};

struct SafeNames {
    std::string root;                   // the scene's own name
    std::vector<std::string> materials; // per scene material, UTF-8
    std::vector<std::string> nodes;     // per scene node
    std::vector<std::string> meshes;    // per scene mesh; for OBJ the group name "<part>/<mesh>"
    std::vector<std::string> notes;     // one per name that was changed
};

SafeNames MakeSafeNames(const scene::Scene& scene, NameRules rules);

} // namespace corvane::exporter
