// Looking at what a conversion wrote: the files in a folder, and nodes of a
// scene that assimp read back.
#pragma once

#include <assimp/scene.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::convert::readback {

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

} // namespace corvane::convert::readback
