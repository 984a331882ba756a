// The game's names are bytes; glTF and Collada want UTF-8. A name that is
// not valid UTF-8 already is read as Latin-1.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Well-formed UTF-8 as Unicode defines it: shortest forms only, no
// surrogates (U+D800..U+DFFF), nothing past U+10FFFF.
bool IsUtf8(std::string_view text);
std::string Utf8Name(std::string_view name);

// The longest start of `text` of at most `maxBytes` bytes that does not
// end inside a UTF-8 sequence.
std::string_view Utf8Prefix(std::string_view text, size_t maxBytes);

} // namespace corvane
