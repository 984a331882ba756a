/*
 * Checks and converts the names that pass from the scene to the game's files, and recognises the
 * special forms they can take: an editor's copy suffix, an id written as digits, a given beginning
 * or end. The functions share no state. GameName gives a reason through `why` when it refuses a
 * name and leaves `why` alone otherwise.
 */
#include "scene_to_model/game_names.h"

#include <cctype>

namespace corvane::scene_to_model {

std::optional<std::string> GameName(std::string_view utf8, std::string& why)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        uint32_t code = c;
        size_t length = 1;
        if (c >= 0x80) {
            // Two-byte sequences reach U+07FF; only those up to U+00FF fit a byte.
            if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
                // Five bits of the first byte and six of the second: C3 A9 gives 0xC0 | 0x29 =
                // 0xE9, stored as one byte.
                code = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
                length = 2;
            } else {
                code = 0x100; // longer sequences, or bytes that are not UTF-8
            }
        }
        // The second test refuses overlong forms: C1 81 would decode to 0x41, a plain "A" that
        // UTF-8 must write as one byte.
        if (code > 0xFF || (code < 0x80 && length == 2)) {
            why = "it holds a character the game's files cannot store (only Latin-1 letters can be)";
            return std::nullopt;
        }
        if (code < 0x20 || code == 0x7F) {
            why = "it holds a control character";
            return std::nullopt;
        }
        out.push_back(static_cast<char>(code));
        i += length;
    }
    if (out.empty()) {
        why = "it is empty";
        return std::nullopt;
    }
    // Stored bytes count, not UTF-8 ones: forty accented Latin-1 letters are 80 bytes in the scene
    // but 40 here, and fit.
    if (out.size() > kMaxGameName) {
        why = "it is " + std::to_string(out.size()) + " bytes long; the game's files hold " +
            std::to_string(kMaxGameName) + " at most";
        return std::nullopt;
    }
    return out;
}

std::string WithoutCopySuffix(std::string_view name)
{
    const size_t n = name.size();
    // Something must stand before the dot, so ".001" stays as it is. One suffix is removed per
    // call: "a.001.002" gives "a.001".
    if (n > 4 && name[n - 4] == '.' && std::isdigit(static_cast<unsigned char>(name[n - 3])) &&
        std::isdigit(static_cast<unsigned char>(name[n - 2])) && std::isdigit(static_cast<unsigned char>(name[n - 1])))
        return std::string(name.substr(0, n - 4));
    return std::string(name);
}

std::optional<uint32_t> IdOfHexName(std::string_view name)
{
    if (name.size() != 8)
        return std::nullopt;
    uint32_t id = 0;
    for (const char c : name) {
        // Only capital letters count as digits, so "deadbeef" remains an ordinary name while
        // "0000001F" is the id 31.
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            return std::nullopt;
        id = id << 4 | static_cast<uint32_t>(digit);
    }
    return id;
}

bool EndsWithNoCase(std::string_view name, std::string_view suffix)
{
    if (name.size() < suffix.size())
        return false;
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 0x7F can be.
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - suffix.size() + i])) !=
            std::tolower(static_cast<unsigned char>(suffix[i])))
            return false;
    return true;
}

bool StartsWithNoCase(std::string_view name, std::string_view prefix)
{
    if (name.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

} // namespace corvane::scene_to_model
