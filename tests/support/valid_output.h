// Checks that written files are valid for their readers: glTF by the
// Khronos validator, Collada by xmllint, and every file a Collada document
// names present beside it.
#pragma once

#include "support/temp_dir.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

namespace corvane::test {

namespace valid_output_detail {

namespace fs = std::filesystem;

// The exit status and output of a shell command.
inline std::string Run(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        status = -1;
        return "could not run " + command;
    }
    for (char buffer[512]; fgets(buffer, sizeof buffer, pipe);)
        output += buffer;
    status = pclose(pipe);
    return output;
}

inline std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string PercentDecoded(const std::string& uri)
{
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
            out += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

} // namespace valid_output_detail

using namespace valid_output_detail;

// What the glTF validator says against the .gltf and .glb files at or
// below `target` (their references resolved); empty when all are valid.
// Needs CORVANE_SOURCE_DIR and CORVANE_BUILD_DIR.
inline std::string GltfProblems(const fs::path& target)
{
    int status = 0;
    const std::string output = Run(std::string(CORVANE_SOURCE_DIR) + "/tests/export/gltf/validate.sh " +
                                       Quoted(CORVANE_BUILD_DIR) + " " + Quoted(target.string()),
                                   status);
    return status == 0 ? std::string() : output;
}

// What is wrong with the Collada file at `path`: xmllint's complaints, a NUL
// byte, an image whose file is not beside it. Empty when nothing is.
inline std::string ColladaProblems(const fs::path& path)
{
    int status = 0;
    std::string problems = Run("xmllint --noout " + Quoted(path.string()), status);
    if (status == 0)
        problems.clear();
    const std::string text = ReadText(path);
    if (text.find('\0') != std::string::npos)
        problems += "a NUL byte at " + std::to_string(text.find('\0')) + "\n";
    // An image's file is the <init_from> of an <image> (a surface's names
    // an image by id).
    static const std::regex initFrom("<image[^>]*>\\s*<init_from>([^<]*)</init_from>");
    for (std::sregex_iterator it(text.begin(), text.end(), initFrom), end; it != end; ++it) {
        const std::string file = PercentDecoded((*it)[1].str());
        if (!fs::exists(path.parent_path() / file))
            problems += "<init_from>" + (*it)[1].str() + "</init_from> names no file (" + file + ")\n";
    }
    return problems;
}

} // namespace corvane::test
