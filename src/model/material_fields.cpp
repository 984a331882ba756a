/*
 * Reads a material's fields from its folder in a UTF tree, and separately works out from a type
 * name how such a material is drawn. ReadMaterialFields looks up each child by name, decodes it by
 * its size, and notes in `problems` a numeric field that is too short. TraitsOfType needs no file:
 * it takes the type string, such as the one left in `fields.type`, apart in pairs of letters.
 */
#include "model/material_fields.h"
#include "util/byte_reader.h"

namespace corvane::model {
namespace {

// Reads `count` little-endian floats from the start of the field's data.
template <size_t N> std::optional<std::array<float, N>> Floats(std::span<const uint8_t> data)
{
    // Only too few bytes fail; bytes after the last float are ignored.
    if (data.size() < N * 4)
        return std::nullopt;
    std::array<float, N> values{};
    for (size_t i = 0; i < N; ++i)
        values[i] = ReadLEFloat(data.data() + i * 4);
    return values;
}

} // namespace

MaterialFields ReadMaterialFields(const TUTFFile& library, int32_t material)
{
    MaterialFields fields;
    if (material < 0 || material >= library.NodeCount())
        return fields;
    const TUTFTreeNode node = library.NodeAt(material);
    auto data = [&](const char* name) -> std::optional<std::span<const uint8_t>> {
        const int32_t child = node.FindChild(name);
        // A missing child and one that is a folder both count as unset, without a problem. An
        // empty leaf still returns a span, so it is reported as holding 0 bytes.
        if (child < 0 || !library.NodeAt(child).IsLeaf())
            return std::nullopt;
        return library.NodeAt(child).Data();
    };
    auto text = [&](const char* name) -> std::string {
        const int32_t child = node.FindChild(name);
        // Missing text comes back empty, so the caller cannot tell it from a field stored empty.
        if (child < 0 || !library.NodeAt(child).IsLeaf())
            return {};
        return std::string(library.NodeAt(child).Text());
    };
    auto unreadable = [&](const char* name, size_t size) {
        fields.problems.push_back(std::string(name) + " holds " + std::to_string(size) + " bytes");
    };

    fields.type = text("Type");
    fields.diffuseTexture = text("Dt_name");
    fields.emissiveTexture = text("Et_name");
    if (const auto dc = data("Dc")) {
        // Four floats are tried first, because a 16-byte field would also pass as three and lose
        // its alpha. 12 bytes give RGB with an alpha of 1, and 8 bytes are reported.
        if (const auto rgba = Floats<4>(*dc))
            fields.diffuse = rgba;
        else if (const auto rgb = Floats<3>(*dc))
            fields.diffuse = std::array<float, 4>{(*rgb)[0], (*rgb)[1], (*rgb)[2], 1.0f};
        else
            unreadable("Dc", dc->size());
    }
    if (const auto ec = data("Ec")) {
        if (const auto rgb = Floats<3>(*ec))
            fields.emissive = rgb;
        else
            unreadable("Ec", ec->size());
    }
    if (const auto oc = data("Oc")) {
        if (const auto value = Floats<1>(*oc))
            fields.opacity = (*value)[0];
        else
            unreadable("Oc", oc->size());
    }
    for (auto [name, target] :
         {std::pair{"Dt_flags", &fields.diffuseFlags}, std::pair{"Et_flags", &fields.emissiveFlags}})
        if (const auto flags = data(name)) {
            if (flags->size() >= 4)
                *target = ReadLE32(flags->data());
            else
                unreadable(name, flags->size());
        }
    return fields;
}

MaterialTypeTraits TraitsOfType(std::string_view type)
{
    MaterialTypeTraits traits;
    std::string_view rest = type;
    // The length must exceed 3, so "Two" alone is not taken as a suffix; it then fails the
    // even-length test and stays unknown.
    if (rest.size() > 3 && rest.substr(rest.size() - 3) == "Two") {
        traits.twoSided = true;
        rest.remove_suffix(3);
    }
    if (rest.empty() || rest.size() % 2 != 0)
        return traits;
    // "DcDtOcOt" splits into four pairs and sets `diffuse` and `translucent`. "Bt" is accepted
    // without setting a trait. A pair outside the list drops what earlier pairs had set and keeps
    // just `twoSided`, so "DcXxTwo" is unknown but two-sided.
    for (size_t i = 0; i < rest.size(); i += 2) {
        const std::string_view part = rest.substr(i, 2);
        if (part == "Dc" || part == "Dt")
            traits.diffuse = true;
        else if (part == "Ec" || part == "Et")
            traits.emissive = true;
        else if (part == "Oc" || part == "Ot")
            traits.translucent = true;
        else if (part != "Bt")
            return MaterialTypeTraits{.twoSided = traits.twoSided};
    }
    traits.known = true;
    return traits;
}

} // namespace corvane::model
