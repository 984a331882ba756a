#include "util/text_out.h"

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
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void AppendJsonFloat(std::string& out, float value)
{
    if (std::isfinite(value))
        AppendFloat(out, value);
    else
        out += "null";
}

void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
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

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte > 0x7E) {
            AppendHexByte(out, "\\u00", byte);
        } else {
            out += c;
        }
    }
    out += '"';
}

} // namespace corvane
