// One input converted as `corvane convert` converts a model: read as a model
// file with its animation scripts, placed as a tree and flat, and written
// as glb and Collada in memory. Errors the converter reports are expected;
// a crash, a hang, a read outside a buffer, or a file written that its
// readers would refuse is not: every number of the glb finite, every node
// matrix a translation, rotation and scale, animation times increasing
// from 0, normals unit, names valid UTF-8; the Collada text valid UTF-8
// without a character XML cannot hold.
#include "convert/model_conversion.h"
#include "export/scene_writer.h"
#include "scene/transform.h"
#include "util/errors.h"
#include "util/utf8_names.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using corvane::IsUtf8;
using nlohmann::json;

// Aborting makes the fuzzer record the input as a crash. As this never returns, callers can go on
// as if their check had passed.
[[noreturn]] void Invalid(const std::string& what)
{
    std::fprintf(stderr, "written file is invalid: %s\n", what.c_str());
    std::abort();
}

// Copies the bytes because `at` need not be aligned. The caller must make sure that four bytes are
// there; the value is right on a little-endian host.
uint32_t Le32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// The floats of a float accessor, read from the glb's binary chunk.
std::vector<float> AccessorFloats(const json& gltf, const std::string& bin, int index)
{
    const json& accessor = gltf.at("accessors").at(index);
    // Any other component type gives an empty list, so the callers' loops then have nothing to
    // check.
    if (accessor.at("componentType") != 5126)
        return {};
    const json& view = gltf.at("bufferViews").at(accessor.at("bufferView").get<int>());
    static const std::map<std::string, size_t> widths = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4},
                                                         {"MAT4", 16}};
    const size_t width = widths.at(accessor.at("type").get<std::string>());
    // A stride that is absent or 0 means tightly packed elements: 12 bytes for a VEC3.
    const size_t stride = view.value("byteStride", 0) ? view.value("byteStride", 0) : width * 4;
    const size_t start = view.value("byteOffset", size_t{0}) + accessor.value("byteOffset", size_t{0});
    const size_t count = accessor.at("count").get<size_t>();
    std::vector<float> out;
    for (size_t e = 0; e < count; ++e)
        for (size_t c = 0; c < width; ++c) {
            // For a packed VEC3 starting at 100, component 1 of element 2 is at 100 + 2 * 12 + 1 *
            // 4 = 128. A float ending exactly at the buffer's end still passes.
            const size_t at = start + e * stride + c * 4;
            if (at + 4 > bin.size())
                Invalid("accessor " + std::to_string(index) + " reaches past the buffer");
            float f;
            std::memcpy(&f, bin.data() + at, 4);
            out.push_back(f);
        }
    return out;
}

void CheckNumbers(const json& value, const std::string& where)
{
    // The JSON library writes NaN and infinity as null, so a null here is how a bad number shows
    // up after parsing.
    if (value.is_null())
        Invalid(where + " holds null where a number belongs");
    if (value.is_number_float() && !std::isfinite(value.get<double>()))
        Invalid(where + " holds a number that is not finite");
    if (value.is_array())
        for (const json& v : value)
            CheckNumbers(v, where);
}

void CheckGlb(const std::string& glb)
{
    // The size test comes first because the reads at offsets 8 and 12 rely on it. The JSON text
    // starts at 20, after the 12-byte file header and the 8-byte chunk header.
    if (glb.size() < 20 || glb.compare(0, 4, "glTF") != 0 || Le32(glb, 8) != glb.size())
        Invalid("glb header");
    const uint32_t jsonLength = Le32(glb, 12);
    // 20ull makes the sum 64-bit: in 32 bits, a length of 0xFFFFFFF0 would wrap to 4 and pass.
    if (20ull + jsonLength > glb.size())
        Invalid("glb JSON chunk");
    const std::string text = glb.substr(20, jsonLength);
    if (!IsUtf8(text))
        Invalid("glb JSON is not UTF-8");
    std::string bin;
    // The binary chunk is optional, so its header is read only if it fits. substr stops at the
    // file's end; an accessor that needs more bytes than that is caught in AccessorFloats.
    if (20ull + jsonLength + 8 <= glb.size())
        bin = glb.substr(20 + jsonLength + 8, Le32(glb, 20 + jsonLength));
    const json gltf = json::parse(text); // throws on anything JSON cannot hold

    for (const json& accessor : gltf.value("accessors", json::array())) {
        CheckNumbers(accessor.value("min", json::array()), "an accessor's min");
        CheckNumbers(accessor.value("max", json::array()), "an accessor's max");
    }
    for (const json& node : gltf.value("nodes", json::array())) {
        for (const char* key : {"matrix", "translation", "rotation", "scale"})
            if (node.contains(key))
                CheckNumbers(node[key], std::string("a node's ") + key);
        if (node.contains("matrix")) {
            corvane::scene::Transform t;
            // glTF stores matrices by column, so element 13 (c = 3, r = 1) is the y translation
            // and goes to row 1, column 3. The numbers were checked above, so no null reaches
            // get<float>.
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r)
                    t.at(r, c) = node["matrix"][c * 4 + r].get<float>();
            if (!corvane::scene::IsTrs(t))
                Invalid("node " + node.value("name", std::string()) + ": its matrix is no translation, rotation and scale");
        }
    }
    for (const json& mesh : gltf.value("meshes", json::array()))
        for (const json& primitive : mesh.at("primitives"))
            if (primitive.at("attributes").contains("NORMAL")) {
                const std::vector<float> n = AccessorFloats(gltf, bin, primitive["attributes"]["NORMAL"]);
                for (size_t i = 0; i + 2 < n.size(); i += 3)
                    if (std::fabs(n[i] * n[i] + n[i + 1] * n[i + 1] + n[i + 2] * n[i + 2] - 1.0f) > 1e-3f)
                        Invalid("a normal that is not of unit length");
            }
    for (const json& animation : gltf.value("animations", json::array()))
        for (const json& sampler : animation.at("samplers")) {
            const std::vector<float> times = AccessorFloats(gltf, bin, sampler.at("input"));
            // Equal times fail too: 0, 0.5, 0.5 stops at k = 2. The first key may be later than 0
            // but not before it.
            for (size_t k = 0; k < times.size(); ++k)
                if (!std::isfinite(times[k]) || times[k] < 0 || (k > 0 && !(times[k] > times[k - 1])))
                    Invalid("animation key times that do not increase from 0");
            for (const float v : AccessorFloats(gltf, bin, sampler.at("output")))
                if (!std::isfinite(v))
                    Invalid("an animation value that is not finite");
        }
}

void CheckCollada(const std::string& text)
{
    if (!IsUtf8(text))
        Invalid("Collada text is not UTF-8");
    for (size_t i = 0; i < text.size(); ++i) {
        // Must be unsigned: where char is signed, bytes from 0x80 up would be negative and count
        // as control characters.
        const unsigned char c = text[i];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            Invalid("Collada text holds control character " + std::to_string(c));
        // U+FFFE and U+FFFF are valid UTF-8 but not allowed in XML, so the check above lets them
        // through. Near the end of the text, compare sees a shorter piece, which does not match.
        if (c == 0xEF && text.compare(i, 3, "\xEF\xBF\xBE") == 0)
            Invalid("Collada text holds U+FFFE");
        if (c == 0xEF && text.compare(i, 3, "\xEF\xBF\xBF") == 0)
            Invalid("Collada text holds U+FFFF");
    }
}

std::string InputPath()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        // The process id keeps fuzzers running side by side from overwriting each other's input.
        // An empty TMPDIR counts as unset.
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/corvane-fuzz-convert-" + std::to_string(getpid()) + ".cmp";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace corvane;
    const std::string path = InputPath();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // ConvertModel opens the path. Truncating removes what a longer earlier input left.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    for (const convert::Placement placement : {convert::Placement::Tree, convert::Placement::Flat}) {
        convert::ModelSettings settings;
        settings.placement = placement;
        settings.textures = textures::TextureChoice::None;
        convert::ModelConversion model;
        try {
            model = convert::ConvertModel(
                path, settings, [](int, const std::string&) { return std::string(); }, nullptr);
        } catch (const Exception&) {
            // A refused input still gets its try with the other placement, and the loop still ends
            // at the removal of the file.
            continue;
        }
        for (const convert::ConvertedLevel& level : model.levels)
            for (const exporter::ExportFormat format : {exporter::ExportFormat::Glb, exporter::ExportFormat::Dae}) {
                std::vector<std::pair<std::string, std::string>> files;
                try {
                    files = exporter::ExportToMemory(level.scene, format,
                                                     format == exporter::ExportFormat::Glb ? "m.glb" : "m.dae");
                } catch (const Exception& e) {
                    // A writer may refuse a scene (a glb past 4 GiB), never
                    // fail on what it was given to write.
                    Invalid(std::string("the writer failed: ") + e.what());
                }
                // The checks take the last file in the list, so ExportToMemory must put the glb or
                // Collada document there. They run outside the try blocks: an exception from JSON
                // that lacks a required key ends the run as a crash.
                if (format == exporter::ExportFormat::Glb)
                    CheckGlb(files.back().second);
                else
                    CheckCollada(files.back().second);
            }
    }
    std::filesystem::remove(path);
    return 0;
}
