/*
 * Turns floats and names into text, either appended to the caller's string or returned as a new
 * one. AppendQuoted escapes raw bytes and backslashes so that they can be read back;
 * EscapeForDisplay converts to UTF-8 first and leaves backslashes alone, so its output is only for
 * reading.
 */
#include "util/text_out.h"

#include "util/utf8_names.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace corvane {
namespace {

void AppendHexByte(std::string& out, const char* prefix, unsigned char byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "%s%02X", prefix, byte);
    out += text;
}

} // namespace

void AppendFloat(std::string& out, float value)
{
    char text[32];
    // to_chars ignores the locale and writes no terminating zero, hence the append up to
    // `result.ptr`.
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        // Where char is signed, 0xE9 would be negative and compare wrongly.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte > 0x7E) {
            AppendHexByte(out, "\\x", byte);
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string EscapeForDisplay(std::string_view text)
{
    const std::string utf8 = Utf8Name(text);
    std::string out;
    out.reserve(utf8.size());
    // Indexed because a C1 control takes two bytes: C2 85 becomes \x85, while C2 A9 is copied
    // unchanged.
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendHexByte(out, "\\x", byte);
        } else if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            // U+0080 to U+009F, encoded C2 80 to C2 9F.
            AppendHexByte(out, "\\x", static_cast<unsigned char>(utf8[++i]));
        } else {
            out += utf8[i];
        }
    }
    return out;
}

} // namespace corvane
