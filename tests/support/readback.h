// Looking at what a conversion wrote: the files in a folder, and nodes of a
// scene that assimp read back.
#pragma once

#include <assimp/scene.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::readback {

// Every file below `folder`, relative to it with '/' separators, sorted.
inline std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    if (!std::filesystem::exists(folder))
        return names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            names.push_back(e.path().lexically_relative(folder).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// A texture file name without the content hash the converter adds
// ("hull_0123abcd.PNG" -> "hull.PNG"), for comparing names.
inline std::string WithoutHash(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot < 9 || name[dot - 9] != '_' ||
        !std::all_of(name.begin() + dot - 8, name.begin() + dot,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return name;
    return name.substr(0, dot - 9) + name.substr(dot);
}

inline std::vector<std::string> WithoutHash(std::vector<std::string> names)
{
    for (std::string& name : names)
        name = WithoutHash(name);
    std::sort(names.begin(), names.end());
    return names;
}

inline const aiNode* FindNode(const aiNode* node, const std::string& name)
{
    if (name == node->mName.C_Str())
        return node;
    for (unsigned c = 0; c < node->mNumChildren; ++c)
        if (const aiNode* found = FindNode(node->mChildren[c], name))
            return found;
    return nullptr;
}

// The node's transform in model space.
inline aiMatrix4x4 WorldOf(const aiNode* node)
{
    aiMatrix4x4 m;
    for (; node; node = node->mParent)
        m = node->mTransformation * m;
    return m;
}

} // namespace corvane::readback
