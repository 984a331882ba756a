// JSON as the project writes it (`corvane info --json`, the in-memory
// model's dump): one writer, nlohmann-json, and one set of rules.
// - Objects keep their keys in the order they are set.
// - Floats stay 32-bit floats and are written in the shortest form that
//   reads back to the same value ("0.2", "1.0", "1e+20").
// - JSON has no non-finite numbers: NaN and the infinities are written as
//   null, wherever they occur.
// - Texts from the files are bytes in an ANSI code page: JsonBytes takes
//   each byte as the Latin-1 character of its code, and JsonText writes
//   ASCII only, every other character escaped ("\u00e9"), so the output
//   does not depend on the locale.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

using Json =
    nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

// A text of bytes as a JSON string, each byte one character.
inline Json JsonBytes(std::string_view bytes)
{
    std::string utf8;
    utf8.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

// The value as text: on one line, or `indent` blanks deeper per level.
inline std::string JsonText(const Json& value, int indent = -1)
{
    return value.dump(indent, ' ', true);
}

} // namespace corvane
