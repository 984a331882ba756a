#include "export/gltf_writer.h"

#include "export/file_uri.h"
#include "export/staged_output.h"
#include "textures/store.h"
#include "util/utf8_names.h"

#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace corvane::exporter {
namespace {

namespace fs = std::filesystem;

void CheckStop(const std::atomic<bool>* stop)
{
    if (stop && stop->load())
        throw Interrupted();
}

// Builds the tinygltf model section by section. Every array of bytes goes
// into the one buffer: images each in a view of their own, accessor data in
// a few views shared by kind (SharedView below).
class GltfBuilder {
public:
    GltfBuilder(const scene::Scene& scene, bool embedImages, const std::atomic<bool>* stop)
        : scene_(scene), embedImages_(embedImages), stop_(stop)
    {
        model_.asset.version = "2.0";
        model_.asset.generator = "corvane";
        model_.buffers.emplace_back();
    }

    tinygltf::Model Build()
    {
        AddMaterials();
        CheckStop(stop_);
        AddMeshes();
        CheckStop(stop_);
        AddNodes();
        AddAnimations();
        AddSharedViews();
        AddScene();
        return std::move(model_);
    }

private:
    // Accessor data is gathered by kind and each kind becomes one buffer
    // view after the images, so that a model has a handful of views rather
    // than one per accessor (each a JSON object to write and read). Vertex
    // attributes share views by element size, with that size as the stride
    // (required where accessors share a vertex view); indices share one
    // view; animation keys another.
    struct SharedView {
        int target = 0;
        int stride = 0;
        std::vector<unsigned char> bytes;
        std::vector<int> accessors; // accessors whose data lies here
    };

    // Appends `size` bytes, 4-byte aligned, to the shared view of this
    // target and stride, and returns the offset where they start.
    size_t AddToSharedView(const void* data, size_t size, int target, int stride, int accessor)
    {
        SharedView& view = sharedViews_[{target, stride}];
        view.target = target;
        view.stride = stride;
        view.bytes.resize((view.bytes.size() + 3) / 4 * 4, 0);
        const size_t offset = view.bytes.size();
        const auto* begin = static_cast<const unsigned char*>(data);
        view.bytes.insert(view.bytes.end(), begin, begin + size);
        view.accessors.push_back(accessor);
        return offset;
    }

    void AddSharedViews()
    {
        size_t total = model_.buffers[0].data.size();
        for (const auto& [key, shared] : sharedViews_)
            total += shared.bytes.size() + 3;
        model_.buffers[0].data.reserve(total); // grown once: the buffer can be most of the model
        for (auto& [key, shared] : sharedViews_) {
            const int view = AddBufferView(shared.bytes.data(), shared.bytes.size(), shared.target);
            model_.bufferViews[view].byteStride = shared.stride;
            for (const int accessor : shared.accessors)
                model_.accessors[accessor].bufferView = view;
            std::vector<unsigned char>().swap(shared.bytes);
        }
    }

    // Appends `size` bytes, 4-byte aligned, as a new buffer view.
    int AddBufferView(const void* data, size_t size, int target)
    {
        std::vector<unsigned char>& bytes = model_.buffers[0].data;
        bytes.resize((bytes.size() + 3) / 4 * 4, 0);
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = bytes.size();
        view.byteLength = size;
        view.target = target;
        const auto* begin = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), begin, begin + size);
        model_.bufferViews.push_back(std::move(view));
        return static_cast<int>(model_.bufferViews.size() - 1);
    }

    // An accessor of float vectors with their bounds (glTF requires them
    // for positions; they are written for every attribute alike).
    // Animation keys belong to no vertex buffer: `target` 0.
    template <size_t N>
    int AddFloatAccessor(const std::vector<std::array<float, N>>& values, int type,
                         int target = TINYGLTF_TARGET_ARRAY_BUFFER)
    {
        return AddFloatAccessor(values.empty() ? nullptr : values[0].data(), values.size(), N, type, target);
    }

    // `count` elements of `n` floats each, back to back at `data`.
    int AddFloatAccessor(const float* data, size_t count, size_t n, int type, int target)
    {
        tinygltf::Accessor accessor;
        const int index = static_cast<int>(model_.accessors.size());
        // Only vertex attributes have a stride.
        const int stride = target == TINYGLTF_TARGET_ARRAY_BUFFER ? static_cast<int>(n * sizeof(float)) : 0;
        accessor.byteOffset = AddToSharedView(data, count * n * sizeof(float), target, stride, index);
        accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        accessor.type = type;
        accessor.count = count;
        accessor.minValues.assign(n, std::numeric_limits<double>::infinity());
        accessor.maxValues.assign(n, -std::numeric_limits<double>::infinity());
        for (size_t i = 0; i < count; ++i)
            for (size_t c = 0; c < n; ++c) {
                accessor.minValues[c] = std::min<double>(accessor.minValues[c], data[i * n + c]);
                accessor.maxValues[c] = std::max<double>(accessor.maxValues[c], data[i * n + c]);
            }
        model_.accessors.push_back(std::move(accessor));
        return static_cast<int>(model_.accessors.size() - 1);
    }

    // Triangle corners, in 16 bits where every index fits.
    int AddIndexAccessor(const std::vector<std::array<uint32_t, 3>>& triangles, size_t vertexCount)
    {
        tinygltf::Accessor accessor;
        const int index = static_cast<int>(model_.accessors.size());
        accessor.type = TINYGLTF_TYPE_SCALAR;
        accessor.count = triangles.size() * 3;
        if (vertexCount <= 0xFFFF) {
            std::vector<uint16_t> narrow;
            narrow.reserve(accessor.count);
            for (const auto& t : triangles)
                for (uint32_t i : t)
                    narrow.push_back(static_cast<uint16_t>(i));
            accessor.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
            accessor.byteOffset =
                AddToSharedView(narrow.data(), narrow.size() * 2, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER, 0, index);
        } else {
            accessor.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
            accessor.byteOffset = AddToSharedView(triangles.data(), triangles.size() * 12,
                                                  TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER, 0, index);
        }
        model_.accessors.push_back(std::move(accessor));
        return static_cast<int>(model_.accessors.size() - 1);
    }

    // The glTF texture showing `image` (inside the file) or the file
    // `file` (beside it); each image is written once.
    int TextureOf(const std::string& file, const std::shared_ptr<const textures::EncodedTexture>& image)
    {
        const std::string key = embedImages_ && image ? "\x01" + image->fileName : file;
        if (const auto it = textures_.find(key); it != textures_.end())
            return it->second;
        tinygltf::Image out;
        if (embedImages_ && image) {
            out.name = Utf8Name(image->fileName);
            out.mimeType = image->mimeType;
            out.bufferView = AddBufferView(image->bytes.data(), image->bytes.size(), 0);
        } else {
            out.uri = RelativeUri(file);
        }
        model_.images.push_back(std::move(out));
        tinygltf::Texture texture;
        texture.source = static_cast<int>(model_.images.size() - 1);
        model_.textures.push_back(texture);
        const int index = static_cast<int>(model_.textures.size() - 1);
        textures_.emplace(key, index);
        return index;
    }

    void AddMaterials()
    {
        for (const scene::SceneMaterial& s : scene_.materials) {
            tinygltf::Material m;
            m.name = Utf8Name(s.name);
            m.pbrMetallicRoughness.baseColorFactor = {s.diffuse[0], s.diffuse[1], s.diffuse[2], s.opacity};
            m.pbrMetallicRoughness.metallicFactor = 0.0; // the game's surfaces are not metals
            if (!s.texture.empty())
                m.pbrMetallicRoughness.baseColorTexture.index = TextureOf(s.texture, s.image);
            m.emissiveFactor = {s.emissive[0], s.emissive[1], s.emissive[2]};
            if (!s.emissiveTexture.empty())
                m.emissiveTexture.index = TextureOf(s.emissiveTexture, s.emissiveImage);
            m.alphaMode = s.alphaMode == scene::AlphaMode::Blend ? "BLEND"
                : s.alphaMode == scene::AlphaMode::Mask          ? "MASK"
                                                                 : "OPAQUE";
            if (s.alphaMode == scene::AlphaMode::Mask)
                m.alphaCutoff = s.alphaCutoff;
            m.doubleSided = s.doubleSided;
            if (!s.extras.empty())
                m.extras = Extras(s.extras);
            if (s.unlit) {
                m.extensions["KHR_materials_unlit"] = tinygltf::Value(tinygltf::Value::Object());
                UseExtension("KHR_materials_unlit");
            }
            model_.materials.push_back(std::move(m));
        }
    }

    void UseExtension(const std::string& name)
    {
        if (std::find(model_.extensionsUsed.begin(), model_.extensionsUsed.end(), name) == model_.extensionsUsed.end())
            model_.extensionsUsed.push_back(name);
    }

    tinygltf::Primitive TrianglePrimitive(const scene::SceneMesh& mesh)
    {
        tinygltf::Primitive primitive;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        primitive.attributes["POSITION"] = AddFloatAccessor(mesh.positions, TINYGLTF_TYPE_VEC3);
        if (!mesh.normals.empty()) // without, viewers draw each triangle flat
            primitive.attributes["NORMAL"] = AddFloatAccessor(mesh.normals, TINYGLTF_TYPE_VEC3);
        if (!mesh.uvs.empty())
            primitive.attributes["TEXCOORD_0"] = AddFloatAccessor(mesh.uvs, TINYGLTF_TYPE_VEC2);
        if (!mesh.colours.empty() && mesh.colours.size() == mesh.positions.size())
            primitive.attributes["COLOR_0"] = AddFloatAccessor(mesh.colours, TINYGLTF_TYPE_VEC4);
        primitive.indices = AddIndexAccessor(mesh.triangles, mesh.positions.size());
        if (mesh.material >= 0 && static_cast<size_t>(mesh.material) < scene_.materials.size())
            primitive.material = mesh.material;
        return primitive;
    }

    // Lines between positions (a wireframe): no normals or texture
    // coordinates.
    tinygltf::Primitive LinePrimitive(const scene::SceneMesh& mesh)
    {
        tinygltf::Primitive primitive;
        primitive.mode = TINYGLTF_MODE_LINE;
        primitive.attributes["POSITION"] = AddFloatAccessor(mesh.positions, TINYGLTF_TYPE_VEC3);
        tinygltf::Accessor accessor;
        accessor.type = TINYGLTF_TYPE_SCALAR;
        accessor.count = mesh.lines.size() * 2;
        accessor.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
        accessor.byteOffset =
            AddToSharedView(mesh.lines.data(), mesh.lines.size() * 8, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER, 0,
                            static_cast<int>(model_.accessors.size()));
        model_.accessors.push_back(std::move(accessor));
        primitive.indices = static_cast<int>(model_.accessors.size() - 1);
        if (mesh.material >= 0 && static_cast<size_t>(mesh.material) < scene_.materials.size())
            primitive.material = mesh.material;
        return primitive;
    }

    // One glTF mesh per node that draws any, named like the node.
    void AddMeshes()
    {
        meshOfNode_.assign(scene_.nodes.size(), -1);
        for (size_t n = 0; n < scene_.nodes.size(); ++n) {
            const scene::SceneNode& node = scene_.nodes[n];
            if (node.meshes.empty())
                continue;
            tinygltf::Mesh mesh;
            mesh.name = Utf8Name(node.name);
            for (int m : node.meshes) {
                const scene::SceneMesh& drawn = scene_.meshes[m];
                mesh.primitives.push_back(drawn.triangles.empty() && !drawn.lines.empty() ? LinePrimitive(drawn)
                                                                                          : TrianglePrimitive(drawn));
                CheckStop(stop_);
            }
            model_.meshes.push_back(std::move(mesh));
            meshOfNode_[n] = static_cast<int>(model_.meshes.size() - 1);
        }
    }

    static std::vector<double> Matrix(const scene::Transform& t)
    {
        if (t.IsIdentity())
            return {};
        std::vector<double> columnMajor(16);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                columnMajor[c * 4 + r] = t.at(r, c);
        return columnMajor;
    }

    static tinygltf::Value Extras(const std::map<std::string, scene::ExtraValue>& extras)
    {
        tinygltf::Value::Object object;
        for (const auto& [key, value] : extras) {
            if (const bool* flag = std::get_if<bool>(&value)) {
                object[key] = tinygltf::Value(*flag);
            } else if (const float* number = std::get_if<float>(&value)) {
                object[key] = tinygltf::Value(static_cast<double>(*number));
            } else if (const auto* numbers = std::get_if<std::vector<float>>(&value)) {
                tinygltf::Value::Array array;
                for (float f : *numbers)
                    array.emplace_back(static_cast<double>(f));
                object[key] = tinygltf::Value(std::move(array));
            } else {
                object[key] = tinygltf::Value(Utf8Name(std::get<std::string>(value)));
            }
        }
        return tinygltf::Value(std::move(object));
    }

    // An animated node's transform as translation and rotation: glTF
    // animations target those, never a matrix.
    static void SetTranslationRotation(tinygltf::Node& node, const scene::Transform& t)
    {
        node.translation = {t.at(0, 3), t.at(1, 3), t.at(2, 3)};
        std::array<float, 9> rows;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                rows[r * 3 + c] = t.at(r, c);
        const std::array<float, 4> q = scene::QuaternionFromRows(rows);
        node.rotation = {q[0], q[1], q[2], q[3]};
    }

    // One glTF animation per scene animation: each channel a sampler of
    // its key times and values, linear. Editors open a model in the pose
    // of its first animation (Blender makes it the active action), so the
    // first is the rest pose, which holds every animated node where the
    // model places it.
    void AddAnimations()
    {
        const scene::SceneAnimation rest = RestPose();
        if (!rest.channels.empty())
            AddAnimation(rest);
        for (const scene::SceneAnimation& a : scene_.animations) {
            AddAnimation(a);
            CheckStop(stop_);
        }
    }

    // One key at time 0 of each animated node's own translation and
    // rotation, under a name no animation of the scene has.
    scene::SceneAnimation RestPose() const
    {
        scene::SceneAnimation rest;
        rest.name = scene::kRestPoseName;
        std::set<std::string> names;
        for (const scene::SceneAnimation& a : scene_.animations)
            names.insert(a.name);
        while (names.count(rest.name))
            rest.name += "~";
        for (const int node : AnimatedNodes()) {
            const tinygltf::Node& placed = model_.nodes[static_cast<size_t>(node) + 1];
            scene::NodeChannel move{node, scene::NodeChannel::Path::Translation, {0.0f}, {}};
            move.values.push_back({static_cast<float>(placed.translation[0]), static_cast<float>(placed.translation[1]),
                                   static_cast<float>(placed.translation[2]), 0.0f});
            scene::NodeChannel turn{node, scene::NodeChannel::Path::Rotation, {0.0f}, {}};
            turn.values.push_back({static_cast<float>(placed.rotation[0]), static_cast<float>(placed.rotation[1]),
                                   static_cast<float>(placed.rotation[2]), static_cast<float>(placed.rotation[3])});
            rest.channels.push_back(std::move(move));
            rest.channels.push_back(std::move(turn));
        }
        return rest;
    }

    // The scene nodes that an animation moves, each once.
    std::set<int> AnimatedNodes() const
    {
        std::set<int> animated;
        for (const scene::SceneAnimation& a : scene_.animations)
            for (const scene::NodeChannel& c : a.channels)
                if (IsWritten(c))
                    animated.insert(c.node);
        return animated;
    }

    bool IsWritten(const scene::NodeChannel& c) const
    {
        return c.node >= 0 && static_cast<size_t>(c.node) < scene_.nodes.size() && !c.times.empty() &&
            c.values.size() == c.times.size();
    }

    void AddAnimation(const scene::SceneAnimation& a)
    {
        tinygltf::Animation animation;
        animation.name = Utf8Name(a.name);
        for (const scene::NodeChannel& c : a.channels) {
            if (!IsWritten(c))
                continue;
            tinygltf::AnimationSampler sampler;
            sampler.input = AddFloatAccessor(c.times.data(), c.times.size(), 1, TINYGLTF_TYPE_SCALAR, 0);
            sampler.interpolation = "LINEAR";
            tinygltf::AnimationChannel channel;
            if (c.path == scene::NodeChannel::Path::Translation) {
                std::vector<std::array<float, 3>> values;
                for (const auto& v : c.values)
                    values.push_back({v[0], v[1], v[2]});
                sampler.output = AddFloatAccessor(values, TINYGLTF_TYPE_VEC3, 0);
                channel.target_path = "translation";
            } else {
                sampler.output = AddFloatAccessor(c.values, TINYGLTF_TYPE_VEC4, 0);
                channel.target_path = "rotation";
            }
            animation.samplers.push_back(std::move(sampler));
            channel.sampler = static_cast<int>(animation.samplers.size() - 1);
            channel.target_node = c.node + 1;
            animation.channels.push_back(std::move(channel));
        }
        if (!animation.channels.empty())
            model_.animations.push_back(std::move(animation));
    }

    // Node 0 is the root; scene node i follows as node i + 1.
    void AddNodes()
    {
        const std::set<int> animated = AnimatedNodes();
        tinygltf::Node root;
        root.name = Utf8Name(scene_.name);
        root.matrix = Matrix(scene_.rootTransform);
        model_.nodes.push_back(std::move(root));
        for (size_t n = 0; n < scene_.nodes.size(); ++n) {
            const scene::SceneNode& s = scene_.nodes[n];
            tinygltf::Node node;
            node.name = Utf8Name(s.name);
            if (animated.count(static_cast<int>(n)))
                SetTranslationRotation(node, s.transform);
            else
                node.matrix = Matrix(s.transform);
            node.mesh = meshOfNode_[n];
            if (!s.extras.empty())
                node.extras = Extras(s.extras);
            model_.nodes.push_back(std::move(node));
        }
        for (size_t n = 0; n < scene_.nodes.size(); ++n) {
            const int parent = scene_.nodes[n].parent;
            const bool valid = parent >= 0 && static_cast<size_t>(parent) < scene_.nodes.size();
            model_.nodes[valid ? parent + 1 : 0].children.push_back(static_cast<int>(n + 1));
        }
    }

    void AddScene()
    {
        tinygltf::Scene scene;
        scene.nodes = {0};
        model_.scenes.push_back(std::move(scene));
        model_.defaultScene = 0;
        if (model_.buffers[0].data.empty())
            model_.buffers.clear();
    }

    const scene::Scene& scene_;
    bool embedImages_;
    const std::atomic<bool>* stop_;
    tinygltf::Model model_;
    std::map<std::pair<int, int>, SharedView> sharedViews_; // by target and stride
    std::map<std::string, int> textures_;                   // image key -> texture index
    std::vector<int> meshOfNode_;
};

std::string GltfJson(tinygltf::Model& model, const std::string& binUri, const std::string& fileName, int indent);

// A text glTF's JSON, its buffer kept in the file `binUri` names. tinygltf
// writes such a buffer only to a file of its own, so the model is written
// without it, in memory, and the buffer's entry is added to what it wrote,
// laid out as tinygltf lays out the rest (keys in order, two blanks a level).
std::string GltfJsonText(tinygltf::Model& model, const std::string& binUri, const std::string& fileName)
{
    return GltfJson(model, binUri, fileName, 2) + "\n";
}

// A glb file: its JSON, then the buffer as the binary chunk, put together
// here rather than by tinygltf, which would hold a copy of the buffer (the
// largest part of a model) while it writes.
std::string GlbBytes(tinygltf::Model& model, const std::string& fileName)
{
    std::string json = GltfJson(model, "", fileName, -1);
    json.resize((json.size() + 3) / 4 * 4, ' ');
    const std::vector<unsigned char> none;
    const std::vector<unsigned char>& bin = model.buffers.empty() ? none : model.buffers[0].data;
    const size_t binPadded = (bin.size() + 3) / 4 * 4;
    const uint64_t total = 12 + 8 + json.size() + (bin.empty() ? 0 : 8 + binPadded);
    if (total > 0xFFFFFFFFu)
        throw EFCreateError(fileName + ": a glb file holds at most 4 GiB; this model needs " +
                            std::to_string(total) + " bytes (write it as .gltf)");
    std::string out;
    out.reserve(total);
    auto put32 = [&](uint64_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    out += "glTF";
    put32(2);
    put32(total);
    put32(json.size());
    put32(0x4E4F534A); // "JSON"
    out += json;
    if (!bin.empty()) {
        put32(binPadded);
        put32(0x004E4942); // "BIN"
        out.append(reinterpret_cast<const char*>(bin.data()), bin.size());
        out.resize(total, '\0');
    }
    return out;
}

// The model's JSON as tinygltf writes it (`indent` -1: on one line), its one
// buffer named by `binUri` (none: a glb's own).
std::string GltfJson(tinygltf::Model& model, const std::string& binUri, const std::string& fileName, int indent)
{
    std::vector<tinygltf::Buffer> buffers = std::move(model.buffers);
    model.buffers.clear();
    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    writer.SetImageWriter(nullptr, nullptr); // images are written by the texture store
    const bool written = writer.WriteGltfSceneToStream(&model, out, true, false);
    model.buffers = std::move(buffers);
    if (!written)
        throw EFCreateError("glTF writer failed for " + fileName);
    nlohmann::json json = nlohmann::json::parse(std::move(out).str());
    if (!model.buffers.empty()) {
        nlohmann::json buffer = {{"byteLength", model.buffers[0].data.size()}};
        if (!binUri.empty())
            buffer["uri"] = binUri;
        json["buffers"] = nlohmann::json::array({buffer});
    }
    return json.dump(indent);
}

} // namespace

std::vector<std::pair<std::string, std::string>> GltfToMemory(const scene::Scene& scene, bool binary,
                                                              const std::string& path, const std::atomic<bool>* stop)
{
    tinygltf::Model model = GltfBuilder(scene, binary, stop).Build();
    CheckStop(stop);
    std::vector<std::pair<std::string, std::string>> files;
    if (binary) {
        files.emplace_back(path, GlbBytes(model, path));
        return files;
    }
    const fs::path file(path);
    // The buffer's name must be one a URI can say: in UTF-8 even when the
    // model's file name is not.
    const std::string binName = Utf8Name(file.stem().string()) + ".bin";
    if (!model.buffers.empty()) {
        const auto& data = model.buffers[0].data;
        files.emplace_back((file.parent_path() / binName).string(), std::string(data.begin(), data.end()));
    }
    files.emplace_back(path, GltfJsonText(model, RelativeUri(binName), path));
    return files;
}

} // namespace corvane::exporter
