/*
 * Builds the URI byte by byte from the UTF-8 form of the name.
 */
#include "export/file_uri.h"

#include "util/utf8_names.h"

#include <cctype>

namespace corvane::exporter {

std::string RelativeUri(const std::string& file)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : Utf8Name(file)) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High four bits first, then the low four: a space, 0x20, becomes "%20".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace corvane::exporter
