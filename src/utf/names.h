// Node names are compared with only the ASCII letters a-z folded to A-Z; no
// other byte is folded and no locale takes part.
#pragma once

#include <cstddef>
#include <string_view>

namespace corvane {

inline char FoldAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

inline bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAsciiLetter(a[i]) != FoldAsciiLetter(b[i]))
            return false;
    return true;
}

} // namespace corvane
