/*
 * Takes paths apart and turns arbitrary names into file names that can be used and told apart.
 * UniqueFileNames::BaseFor ties the naming half together: SafeFileName replaces unusable
 * characters, the extension is dropped, and DistinctName adds a NameTag when another name already
 * holds the result. Case is folded for ASCII letters only, whatever the locale.
 */
#include "util/paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace corvane {
namespace {

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lowered(std::string_view text)
{
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), Lower);
    return lowered;
}

bool IsReservedDeviceName(std::string_view name)
{
    // Windows reserves these names whatever follows a dot, and ignores
    // blanks before the dot.
    std::string base(name.substr(0, name.find('.')));
    // "aux .txt" is cut to "aux ", then to "aux", and matches as AUX.
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    std::transform(base.begin(), base.end(), base.begin(), Upper);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '0' && base[3] <= '9';
}

} // namespace

bool IsPathBreak(char c)
{
#ifdef _WIN32
    return c == '\\' || c == '/' || c == ':';
#else
    return c == '/';
#endif
}

// Stops at the last path break, so "dir.v2/file" has no extension, while "a.tar.gz" gives ".gz".
// The result is a view into the path and must not outlive it.
std::string_view ExtensionOf(std::string_view path)
{
    for (size_t i = path.size(); i-- > 0;) {
        if (path[i] == '.')
            return path.substr(i);
        if (IsPathBreak(path[i]))
            break;
    }
    return {};
}

std::string ReplaceExtension(std::string_view path, std::string_view extension)
{
    std::string out(path.substr(0, path.size() - ExtensionOf(path).size()));
    out += extension;
    return out;
}

// A break at the very start is kept, so "/x" gives "/" and not an empty folder.
std::string FolderOf(std::string_view path)
{
    for (size_t i = path.size(); i-- > 0;)
        if (IsPathBreak(path[i]))
            return std::string(i == 0 ? path.substr(0, 1) : path.substr(0, i));
    return ".";
}

std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string out(folder);
    out += kPathSeparator;
    out += name;
    return out;
}

std::string SafeFileName(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || std::strchr("<>:\"/\\|?*", c))
            c = '_';
    // Leading dots are replaced up to the first other character: "..a" becomes "__a".
    for (char& c : out) {
        if (c != '.')
            break;
        c = '_';
    }
    // Tested last, on the final spelling; "con.txt" becomes "_con.txt".
    if (IsReservedDeviceName(out))
        out.insert(out.begin(), '_');
    return out;
}

// A 32-bit FNV-1a hash of the lowered name as eight hex digits, so names that differ only in ASCII
// case share a tag.
std::string NameTag(std::string_view name)
{
    uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<uint8_t>(Lower(c));
        hash *= 16777619u;
    }
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(hash));
    return digits;
}

// The same name, in whatever ASCII case, gets the same base again. "wall.bmp" and "wall.tga" both
// reduce to "wall", so the one asked for second gets "wall~" and its tag. Results therefore depend
// on the order of calls.
std::string UniqueFileNames::BaseFor(std::string_view name)
{
    const std::string folded = Lowered(name);
    if (const auto it = given_.find(folded); it != given_.end())
        return it->second;

    const std::string safe = SafeFileName(name);
    const std::string base =
        DistinctName(safe.substr(0, safe.size() - ExtensionOf(safe).size()), name, [&](const std::string& candidate) {
            // Compared in lower case, so two bases never differ only by ASCII case, which some
            // file systems ignore.
            const auto it = holders_.find(Lowered(candidate));
            return it != holders_.end() && it->second != folded;
        });
    // Both maps change together: holders_ says which name owns a base, given_ which base a name
    // received.
    holders_[Lowered(base)] = folded;
    given_[folded] = base;
    return base;
}

// Tries the base, then base~TAG, then base~TAG-2, -3 and so on. The loop ends only when
// heldByOther returns false for a candidate.
std::string DistinctName(const std::string& base, std::string_view original,
                         const std::function<bool(const std::string& candidate)>& heldByOther)
{
    if (!heldByOther(base))
        return base;
    const std::string tagged = base + "~" + NameTag(original);
    // Two names whose tags agree as well: count on until one is free.
    std::string name = tagged;
    for (int n = 2; heldByOther(name); ++n)
        name = tagged + "-" + std::to_string(n);
    return name;
}

} // namespace corvane
