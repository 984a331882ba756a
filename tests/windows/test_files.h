// Small file checks shared by the Windows test programs.
#pragma once

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace corvane::test {

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Whether the bytes start as a JPEG file does.
inline bool IsJpeg(const std::string& bytes)
{
    return bytes.size() > 3 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0;
}

} // namespace corvane::test
