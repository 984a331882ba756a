// Writing values as text that reads back exactly: floats in their shortest
// form that parses to the same 32-bit value, and names (bytes in the files'
// ANSI code page) quoted so that every byte survives.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// The shortest decimal text that reads back as the same float: "0.2", "-0",
// "1e+20", "nan", "inf".
void AppendFloat(std::string& out, float value);

// The same for JSON, which has no non-finite numbers: those become null.
void AppendJsonFloat(std::string& out, float value);

// A double-quoted text: '"' and '\' are escaped with a backslash, and every
// byte outside the printable ASCII range as \xNN.
void AppendQuoted(std::string& out, std::string_view text);

// A JSON string. Each byte is one character: bytes above 0x7E are written as
// \u00NN, the Latin-1 character of the same code, so the output is ASCII and
// does not depend on the locale.
void AppendJsonString(std::string& out, std::string_view text);

} // namespace corvane
