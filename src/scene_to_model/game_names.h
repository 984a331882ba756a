// Names on the way back into the game's files. glTF names are UTF-8; the
// game's are bytes of its code page, plain ASCII in every file it ships.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::scene_to_model {

// The longest name a construct record holds; parts, hardpoints and
// materials are kept to it.
inline constexpr size_t kMaxGameName = 63;

// `utf8` as the game's bytes (each character up to U+00FF one byte, as the
// converter wrote them), or nothing with `why` set when it holds another
// character, a control character, is empty or longer than kMaxGameName.
std::optional<std::string> GameName(std::string_view utf8, std::string& why);

// `name` without the ".001" an editor adds to tell copies apart (a dot and
// three digits at the end).
std::string WithoutCopySuffix(std::string_view name);

// The id of a name written as its 8 hexadecimal digits (how the converter
// names a material or part whose name the source did not know), or nothing.
std::optional<uint32_t> IdOfHexName(std::string_view name);

// Whether `name` ends in `suffix` (ASCII letter case ignored).
bool EndsWithNoCase(std::string_view name, std::string_view suffix);
bool StartsWithNoCase(std::string_view name, std::string_view prefix);

} // namespace corvane::scene_to_model
