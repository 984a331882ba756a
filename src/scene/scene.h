// What a conversion writes, independent of any file format: a tree of
// named nodes, each with a transform and the meshes it draws, the meshes
// themselves, and their materials. The writers and the preview renderer
// all take it.
//
// Each mesh has one material. A node that draws with several materials
// lists one mesh per material; writers that can (glTF) write a node's
// meshes as one mesh of several parts (one glTF primitive per scene mesh),
// so an editor shows one object per node.
//
// Texture coordinates are kept as the game stores them: v grows downward
// from the image's top edge.
//
// Material colours are linear, as glTF's factors are; the game's own
// colours (and the host model's) are gamma-encoded (sRGB) and are
// converted on the way in (scene/colour.h). Alpha is never encoded.
#pragma once

#include "scene/animation.h"
#include "scene/transform.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace corvane::textures {
struct EncodedTexture; // textures/store.h
}

namespace corvane::scene {

using textures::EncodedTexture;

enum class AlphaMode { Opaque, Mask, Blend };

// A named value a node or material carries into formats that keep them
// (glTF extras): a flag, a number, a list of numbers, or a text.
using ExtraValue = std::variant<bool, float, std::vector<float>, std::string>;

struct SceneMaterial {
    std::string name;
    std::array<float, 4> ambient{0.2f, 0.2f, 0.2f, 1.0f};
    std::array<float, 4> diffuse{0.6f, 0.6f, 0.6f, 1.0f};
    std::array<float, 4> specular{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> emissive{0.0f, 0.0f, 0.0f, 0.0f};
    float shininess = 0.0f;
    float opacity = 1.0f;
    std::string texture; // image file, relative to the written model file; empty for none
    // The image itself, for formats that embed it (GLB); `texture` then
    // names it only for reference.
    std::shared_ptr<const EncodedTexture> image;
    std::string emissiveTexture; // as `texture`, for the emissive image
    std::shared_ptr<const EncodedTexture> emissiveImage;
    AlphaMode alphaMode = AlphaMode::Opaque;
    float alphaCutoff = 0.5f; // for AlphaMode::Mask
    bool doubleSided = false;
    // Shown in its own colours (diffuse times texture), whatever the light:
    // the game draws starsphere layers and other effects that way.
    bool unlit = false;
    // Named values for formats that keep them: the game's own material
    // fields, so that a scene builds back into the same material.
    std::map<std::string, ExtraValue> extras;
};

struct SceneMesh {
    std::string name;
    int material = -1; // index into Scene::materials, -1 for none
    std::vector<std::array<float, 3>> positions;
    // One per position each; or none at all: normals then follow from each
    // triangle (drawn flat), and nothing is mapped by texture coordinates.
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::array<uint32_t, 3>> triangles;
    // Or a mesh of lines (wireframes): pairs of positions, with no
    // triangles, normals or texture coordinates.
    std::vector<std::array<uint32_t, 2>> lines;
    // One colour per position (red, green, blue linear, and alpha), which
    // multiplies the material's; or none at all.
    std::vector<std::array<float, 4>> colours;
};

struct SceneNode {
    std::string name;
    int parent = -1;     // index into Scene::nodes; -1 hangs the node on the scene's root
    Transform transform; // in its parent
    std::vector<int> meshes;
    // Named values for formats that keep them: a revolute hardpoint's axis
    // and limits, for example.
    std::map<std::string, ExtraValue> extras;
};

struct Scene {
    std::string name;        // the root node's name
    Transform rootTransform; // applied to everything (the scale, when parts keep their own space)
    std::vector<SceneNode> nodes;
    std::vector<SceneMesh> meshes;
    std::vector<SceneMaterial> materials;
    std::vector<SceneAnimation> animations; // see scene/animation.h

    // The transform of a node in model space, the root's included.
    Transform World(int node) const;
    size_t TriangleCount() const;
    size_t VertexCount() const;
};

// Moves every mesh into model space: each node's full transform (its
// chain of parents and the root's) is applied to its vertices and normals,
// and every node then hangs on the root. Nodes with meshes get identity;
// nodes without (hardpoints) keep their place as their whole transform.
void BakeWorldSpace(Scene& scene);

} // namespace corvane::scene
