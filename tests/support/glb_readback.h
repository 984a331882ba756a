// A scene written as a glb in memory and read back by tinygltf, for tests
// that check what the file itself holds (animations, attributes), beyond
// what assimp shows. Header-only: the test programs link tinygltf through
// the export layer.
#pragma once

#include "export/gltf_writer.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <string>

namespace corvane::test {

inline tinygltf::Model WrittenGlb(const scene::Scene& scene)
{
    const auto files = exporter::GltfToMemory(scene, true, "model.glb");
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string error, warning;
    const std::string& glb = files.back().second;
    EXPECT_TRUE(loader.LoadBinaryFromMemory(&model, &error, &warning, reinterpret_cast<const unsigned char*>(glb.data()),
                                            static_cast<unsigned>(glb.size())))
        << error;
    return model;
}

} // namespace corvane::test
