/*
 * Edits glTF JSON as plain text, without building a tree, so that bytes outside an edit stay as
 * they were. GlbJson takes the JSON out of a binary container, WithNodeExtras inserts members into
 * it, and WithGlbJson puts it back and corrects the stored lengths. WithGlbJson checks nothing
 * itself, so its container should be one that GlbJson accepted.
 */
#include "export/gltf_json.h"

#include <cstdint>
#include <cstring>

namespace corvane::exporter {
namespace {

constexpr uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr uint32_t kJsonChunk = 0x4E4F534A; // "JSON"
constexpr size_t kGlbHeader = 12, kChunkHeader = 8;

// Copies the bytes in the machine's own order, whatever their alignment; the caller makes sure
// four bytes exist at `at`.
uint32_t U32At(const std::string& s, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

void PutU32At(std::string& s, size_t at, uint32_t v)
{
    std::memcpy(s.data() + at, &v, 4);
}

// The end of the string that starts at the quote `at` (one past its
// closing quote).
size_t StringEnd(const std::string& json, size_t at)
{
    for (size_t i = at + 1; i < json.size(); ++i) {
        // Skips the escaped character, so \" does not end the string.
        if (json[i] == '\\')
            ++i;
        else if (json[i] == '"')
            return i + 1;
    }
    return json.size();
}

// Where the objects of the top-level array `key` open, in order.
std::vector<size_t> ObjectsOfTopLevelArray(const std::string& json, const std::string& key)
{
    std::vector<size_t> objects;
    const std::string quoted = "\"" + key + "\"";
    int depth = 0;
    // In {"nodes":[{ the key is seen at depth 1, "[" sets this to 2, and the next "{" is met at
    // depth 2 and recorded. Objects nested inside a node lie deeper and are passed over.
    int arrayDepth = -1; // depth inside the wanted array, once found
    bool keyJustSeen = false;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            const size_t end = StringEnd(json, i);
            keyJustSeen = depth == 1 && json.compare(i, end - i, quoted) == 0;
            i = end - 1;
        } else if (c == '{' || c == '[') {
            if (c == '[' && keyJustSeen && arrayDepth < 0)
                arrayDepth = depth + 1;
            else if (c == '{' && depth == arrayDepth)
                objects.push_back(i);
            keyJustSeen = false;
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
            if (arrayDepth >= 0 && depth < arrayDepth)
                return objects;
        } else if (c != ':' && c != ' ' && c != '\n' && c != '\r' && c != '\t') {
            // A comma lands here, so a string value that equals the key is not taken for it.
            keyJustSeen = false;
        }
    }
    return objects;
}

} // namespace

std::optional<std::string> GlbJson(const std::string& glb)
{
    // The size test comes first because both reads need those bytes.
    if (glb.size() < kGlbHeader + kChunkHeader || U32At(glb, 0) != kGlbMagic ||
        U32At(glb, kGlbHeader + 4) != kJsonChunk)
        return std::nullopt;
    // Held in 64 bits so that the sum below cannot wrap.
    const uint64_t length = U32At(glb, kGlbHeader);
    if (kGlbHeader + kChunkHeader + length > glb.size())
        return std::nullopt;
    return glb.substr(kGlbHeader + kChunkHeader, length);
}

std::string WithGlbJson(const std::string& glb, const std::string& json)
{
    const size_t oldLength = U32At(glb, kGlbHeader);
    std::string padded = json;
    // Chunks must end on a four-byte boundary: 5 bytes get 3 spaces, 8 get none.
    padded.append((4 - padded.size() % 4) % 4, ' ');
    std::string out =
        glb.substr(0, kGlbHeader + kChunkHeader) + padded + glb.substr(kGlbHeader + kChunkHeader + oldLength);
    PutU32At(out, kGlbHeader, static_cast<uint32_t>(padded.size()));
    // The file's total length, header included.
    PutU32At(out, 8, static_cast<uint32_t>(out.size()));
    return out;
}

std::string WithNodeExtras(const std::string& json, const std::vector<std::string>& extras)
{
    const std::vector<size_t> nodes = ObjectsOfTopLevelArray(json, "nodes");
    // Extras are matched to nodes by position, so differing counts leave the text unchanged.
    if (nodes.size() != extras.size())
        return json;
    std::string out;
    out.reserve(json.size() + 64 * extras.size());
    size_t copied = 0;
    for (size_t n = 0; n < nodes.size(); ++n) {
        if (extras[n].empty())
            continue;
        out.append(json, copied, nodes[n] + 1 - copied);
        out += "\"extras\":" + extras[n];
        // Another member follows unless the object is empty.
        size_t next = nodes[n] + 1;
        while (next < json.size() &&
               (json[next] == ' ' || json[next] == '\n' || json[next] == '\t' || json[next] == '\r'))
            ++next;
        // {"mesh":0} needs a comma after the inserted member, {} must not get one.
        if (next < json.size() && json[next] != '}')
            out += ',';
        copied = nodes[n] + 1;
    }
    out.append(json, copied, std::string::npos);
    return out;
}

} // namespace corvane::exporter
