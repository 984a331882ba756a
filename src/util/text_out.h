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

// A double-quoted text: '"' and '\' are escaped with a backslash, and every
// byte outside the printable ASCII range as \xNN.
void AppendQuoted(std::string& out, std::string_view text);

// A name or message as it is shown to a person on a terminal: the text as
// UTF-8 (bytes that are not UTF-8 read as Latin-1, as Utf8Name does) with
// every control character escaped, so a name can neither move the cursor nor
// hide the rest of its line. TAB, LF and CR show as \t, \n and \r; other C0
// controls, DEL and the C1 controls (U+0080 to U+009F) as \xNN; everything
// else, backslashes included, as it is. Every line the command line prints
// about a model, its notes and its names goes through this.
std::string EscapeForDisplay(std::string_view text);

} // namespace corvane
