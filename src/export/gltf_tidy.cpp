/*
 * Makes a glTF document's extension declarations match its content: a recursive walk gathers the
 * names under every "extensions" object, and both declaration lists are then filtered against that
 * set.
 */
#include "export/gltf_tidy.h"

#include <nlohmann/json.hpp>

#include <set>

namespace corvane::exporter {
namespace {

using nlohmann::json;

// Names of the extensions used by any object below `node`.
void CollectUsed(const json& node, std::set<std::string>& used)
{
    if (node.is_object()) {
        for (const auto& [key, value] : node.items()) {
            if (key == "extensions" && value.is_object())
                for (const auto& [name, body] : value.items())
                    used.insert(name);
            // Descends into "extensions" too, so an extension used only inside another's body
            // still counts.
            if (key != "extensionsUsed" && key != "extensionsRequired")
                CollectUsed(value, used);
        }
    } else if (node.is_array()) {
        for (const json& item : node)
            CollectUsed(item, used);
    }
}

void Tidy(json& document)
{
    std::set<std::string> used;
    CollectUsed(document, used);
    for (const char* list : {"extensionsUsed", "extensionsRequired"}) {
        if (!document.contains(list) || !document[list].is_array())
            continue;
        json kept = json::array();
        // With only A used, [A, B] becomes [A]; entries that are not strings are dropped.
        for (const json& name : document[list])
            if (name.is_string() && used.count(name.get<std::string>()))
                kept.push_back(name);
        // glTF requires these arrays, when present, to have at least one entry.
        if (kept.empty())
            document.erase(list);
        else
            document[list] = kept;
    }
}

} // namespace

std::string TidyGltfJson(const std::string& text, bool indented)
{
    // Without exceptions, malformed input gives a discarded value, and the text goes back
    // unchanged.
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return text;
    Tidy(document);
    // nlohmann::json sorts object keys, so their input order is lost.
    return indented ? document.dump(2) : document.dump();
}

} // namespace corvane::exporter
