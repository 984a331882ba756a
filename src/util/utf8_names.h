// The game's names are bytes; glTF and Collada want UTF-8. A name that is
// not valid UTF-8 already is read as Latin-1.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

bool IsUtf8(std::string_view text);
std::string Utf8Name(std::string_view name);

} // namespace corvane
