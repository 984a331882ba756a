/*
 * Loads a glTF or glb scene through tinygltf and rebuilds it as the program's own scene. Each
 * entry point sets the file callbacks that decide what the loader may open, then gives Load a
 * function that does the parsing; Load turns a failure to parse into an Exception and hands the
 * model to a Reader. The Reader works in a fixed order, materials, then the node tree with its
 * meshes, then animations, because meshes look up materials and animation channels look up scene
 * nodes. Accessor errors are caught on the way and get the primitive or animation they belong to.
 */
#include "gltf_read/gltf_scene_reader.h"

#include "gltf_read/accessors.h"
#include "textures/store.h"
#include "util/errors.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

namespace corvane::gltf_read {
namespace {

namespace fs = std::filesystem;

// Images are kept as their file's bytes: the build decodes them itself.
bool KeepImageBytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                    const unsigned char* bytes, int size, void*)
{
    // No image format is checked here; Image later refuses a used image that has no bytes.
    image->image.assign(bytes, bytes + size);
    image->as_is = true;
    return true;
}

// Files beside the scene only: a relative path without a way up, and no
// link, so that a scene cannot make the reader open anything elsewhere.
struct Folder {
    // The scene's folder as an absolute path; the file callbacks receive this struct as their user
    // pointer.
    fs::path base;
};

// Sets `resolved` to the absolute path and compares it with the base as text: for base /m,
// /m/tex/a.png gives tex/a.png and passes this step, while /m/../x.bin gives ../x.bin and is
// refused.
bool InsideFolder(const Folder& folder, const std::string& path, fs::path& resolved)
{
    resolved = fs::absolute(fs::path(path));
    const fs::path relative = resolved.lexically_normal().lexically_relative(folder.base.lexically_normal());
    // An empty result means that no relative path exists, as between two Windows drives.
    if (relative.empty() || *relative.begin() == "..")
        return false;
    std::error_code ec;
    // With `ec`, an entry that cannot be examined counts as no regular file instead of throwing.
    return !fs::is_symlink(resolved, ec) && fs::is_regular_file(resolved, ec);
}

bool ReadWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user)
{
    fs::path resolved;
    if (!InsideFolder(*static_cast<Folder*>(user), path, resolved)) {
        if (err)
            *err += "the file " + path + " is not a file inside the scene's folder\n";
        return false;
    }
    FILE* f = std::fopen(resolved.string().c_str(), "rb");
    if (!f)
        return false;
    out->clear();
    unsigned char chunk[65536];
    size_t n;
    // Reads until fread gives nothing more, so the size need not be known beforehand.
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out->insert(out->end(), chunk, chunk + n);
    // fread returns 0 both at the end and on an error; ferror tells a complete read from a broken
    // one.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Applies the same test as ReadWholeFile, so a file outside the folder counts as absent.
bool FileExists(const std::string& path, void* user)
{
    fs::path resolved;
    return InsideFolder(*static_cast<Folder*>(user), path, resolved);
}

// Paths stay as written: neither '~' nor environment variables are expanded.
std::string ExpandPath(const std::string& path, void*)
{
    return path;
}

bool NoWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*)
{
    return false;
}

// Together with NoRead this serves scenes held in memory, which have no folder: every outside file
// counts as absent.
bool NoFiles(const std::string&, void*)
{
    return false;
}

bool NoRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*)
{
    if (err)
        *err += "the file " + path + " is not inside the scene\n";
    return false;
}

// The node's placement relative to its parent. A full matrix takes precedence over the separate
// translation, rotation and scale.
scene::Transform NodeTransform(const tinygltf::Node& n)
{
    scene::Transform t;
    if (n.matrix.size() == 16) {
        // glTF stores matrices column by column while at() takes row and column: element 12, the x
        // translation, lands in row 0, column 3.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                t.at(r, c) = static_cast<float>(n.matrix[c * 4 + r]);
        return t;
    }
    // Multiplied as translation * rotation * scale, so a point is scaled first, then turned, then
    // moved, as glTF defines it. Swapping factors would, for one, scale the translation.
    if (n.translation.size() == 3)
        t = scene::Transform::Translation(float(n.translation[0]), float(n.translation[1]), float(n.translation[2]));
    if (n.rotation.size() == 4) {
        std::array<float, 4> q{float(n.rotation[0]), float(n.rotation[1]), float(n.rotation[2]), float(n.rotation[3])};
        const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // The quaternion is brought to unit length before it becomes a matrix; a length that is
        // zero or not finite is not used as a divisor.
        if (len > 0 && std::isfinite(len))
            for (float& v : q)
                v /= len;
        t = t * scene::Transform::FromRows(scene::RowsFromQuaternion(q));
    }
    if (n.scale.size() == 3)
        t = t * scene::Transform::Scale(float(n.scale[0]), float(n.scale[1]), float(n.scale[2]));
    return t;
}

// Copies booleans, numbers, strings and arrays of numbers; values of other kinds, such as nested
// objects, are left out. An entry already in `out` under the same key is replaced.
void AddExtras(const tinygltf::Value& extras, std::map<std::string, scene::ExtraValue>& out)
{
    if (!extras.IsObject())
        return;
    for (const std::string& key : extras.Keys()) {
        const tinygltf::Value& v = extras.Get(key);
        if (v.IsBool()) {
            out[key] = v.Get<bool>();
        } else if (v.IsNumber()) {
            // Whole numbers become floats as well, exact up to 16777216.
            out[key] = static_cast<float>(v.GetNumberAsDouble());
        } else if (v.IsString()) {
            out[key] = v.Get<std::string>();
        } else if (v.IsArray()) {
            std::vector<float> numbers;
            for (size_t i = 0; i < v.ArrayLen(); ++i)
                if (v.Get(int(i)).IsNumber())
                    numbers.push_back(static_cast<float>(v.Get(int(i)).GetNumberAsDouble()));
            // An array with anything but numbers in it is dropped whole: [1, "a", 3] would
            // otherwise come out as [1, 3], its elements shifted.
            if (numbers.size() == v.ArrayLen())
                out[key] = std::move(numbers);
        }
    }
}

// Converts one model, once: Read moves the result out at the end. The model is held by reference
// and must outlive the Reader.
class Reader {
public:
    Reader(const tinygltf::Model& model, std::string name) : model_(model), name_(std::move(name)) { }

    ReadScene Read()
    {
        ReadMaterials();
        std::vector<int> roots;
        // A negative defaultScene means the file names none; the first scene is then used.
        const int chosen = model_.defaultScene >= 0 ? model_.defaultScene : 0;
        if (static_cast<size_t>(chosen) < model_.scenes.size()) {
            roots = model_.scenes[chosen].nodes;
        } else {
            // No scene: every node that is nobody's child.
            std::set<int> children;
            for (const tinygltf::Node& n : model_.nodes)
                children.insert(n.children.begin(), n.children.end());
            for (size_t i = 0; i < model_.nodes.size(); ++i)
                if (!children.count(int(i)))
                    roots.push_back(int(i));
        }
        // The fallback name: ships/li_elite.glb gives li_elite. A single root that is folded in
        // below replaces it with its own name, if it has one.
        out_.scene.name = fs::path(name_).stem().string();
        // A single root without a mesh is folded into the scene: its transform becomes the scene's
        // and its children become top-level nodes with parent -1. A root with a mesh stays a node,
        // since its mesh has to hang on one.
        if (roots.size() == 1 && ValidNode(roots[0]) && model_.nodes[roots[0]].mesh < 0) {
            const tinygltf::Node& root = model_.nodes[roots[0]];
            // This root bypasses AddNode, so it is marked here; a child list that leads back to it
            // then fails instead of adding it as a node.
            visited_.insert(roots[0]);
            if (!root.name.empty())
                out_.scene.name = root.name;
            out_.scene.rootTransform = NodeTransform(root);
            for (const int child : root.children)
                AddNode(child, -1);
        } else {
            for (const int r : roots)
                AddNode(r, -1);
        }
        if (model_.animations.size())
            ReadAnimations();
        return std::move(out_);
    }

private:
    bool ValidNode(int index) const { return index >= 0 && static_cast<size_t>(index) < model_.nodes.size(); }

    [[noreturn]] void Fail(const std::string& where, const std::string& why) const
    {
        throw Exception(name_ + ": " + where + ": " + why);
    }

    // Adds a node and then its subtree, depth first, so a parent's scene index is always lower
    // than its children's.
    void AddNode(int index, int parent)
    {
        if (!ValidNode(index))
            Fail("node " + std::to_string(index), "there is no such node");
        // This also stops cycles: a node listed among its own descendants would otherwise recurse
        // without end.
        if (!visited_.insert(index).second)
            Fail("node " + std::to_string(index), "it is reached twice (a node may have one parent only)");
        const tinygltf::Node& n = model_.nodes[index];
        // Kept as an index because the recursion below grows the vector, which can invalidate a
        // reference into it.
        const int at = static_cast<int>(out_.scene.nodes.size());
        nodeOf_[index] = at;
        {
            scene::SceneNode node;
            node.name = n.name.empty() ? "node" + std::to_string(index) : n.name;
            node.parent = parent;
            node.transform = NodeTransform(n);
            AddExtras(n.extras, node.extras);
            out_.scene.nodes.push_back(std::move(node));
        }
        if (n.mesh >= 0)
            AddMesh(at, n.mesh);
        for (const int child : n.children)
            AddNode(child, at);
    }

    // Each primitive becomes a scene mesh of its own, as the material belongs to the primitive;
    // all of them carry the glTF mesh's name. A mesh used by two nodes is converted once for each.
    void AddMesh(int node, int meshIndex)
    {
        const std::string where = "node '" + out_.scene.nodes[node].name + "'";
        if (static_cast<size_t>(meshIndex) >= model_.meshes.size())
            Fail(where, "its mesh " + std::to_string(meshIndex) + " does not exist");
        const tinygltf::Mesh& m = model_.meshes[meshIndex];
        for (size_t p = 0; p < m.primitives.size(); ++p) {
            const tinygltf::Primitive& prim = m.primitives[p];
            const std::string primWhere = where + ", primitive " + std::to_string(p);
            // Mode -1 is let through and handled as triangles below.
            if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != TINYGLTF_MODE_LINE && prim.mode != -1)
                Fail(primWhere, "primitives of mode " + std::to_string(prim.mode) +
                         " cannot be built; only triangles (and lines for wireframes) can");
            const auto position = prim.attributes.find("POSITION");
            if (position == prim.attributes.end())
                Fail(primWhere, "it has no positions");
            scene::SceneMesh mesh;
            mesh.name = m.name;
            // A material number that names nothing becomes -1, no material, and does not fail the
            // scene.
            mesh.material = prim.material >= 0 && static_cast<size_t>(prim.material) < out_.scene.materials.size()
                ? prim.material
                : -1;
            // The accessor readers throw std::runtime_error that names only the accessor; the
            // catch below adds the node and primitive.
            try {
                Copy(ReadFloats(model_, position->second, 3), mesh.positions);
                if (const auto it = prim.attributes.find("NORMAL"); it != prim.attributes.end())
                    Copy(ReadFloats(model_, it->second, 3), mesh.normals);
                if (const auto it = prim.attributes.find("TEXCOORD_0"); it != prim.attributes.end())
                    Copy(ReadFloats(model_, it->second, 2), mesh.uvs);
                if (const auto it = prim.attributes.find("COLOR_0"); it != prim.attributes.end()) {
                    // RGB or RGBA; RGB is opaque.
                    const bool rgb = static_cast<size_t>(it->second) < model_.accessors.size() &&
                        model_.accessors[it->second].type == TINYGLTF_TYPE_VEC3;
                    // An accessor number out of range arrives here as RGBA, and ReadFloats reports
                    // it.
                    const std::vector<float> c = ReadFloats(model_, it->second, rgb ? 3 : 4);
                    const size_t n = rgb ? 3 : 4;
                    for (size_t v = 0; v + n <= c.size(); v += n)
                        mesh.colours.push_back({c[v], c[v + 1], c[v + 2], rgb ? 1.0f : c[v + 3]});
                }
                std::vector<uint32_t> indices;
                if (prim.indices >= 0) {
                    indices = ReadIndices(model_, prim.indices);
                } else {
                    // Without an index accessor the vertices are taken in order: 6 positions give
                    // indices 0 to 5, so two triangles.
                    indices.resize(mesh.positions.size());
                    for (size_t i = 0; i < indices.size(); ++i)
                        indices[i] = static_cast<uint32_t>(i);
                }
                // The accessor readers check where the indices are stored, not what they point to,
                // so their values are checked here.
                for (const uint32_t i : indices)
                    if (i >= mesh.positions.size())
                        Fail(primWhere, "an index points past its " + std::to_string(mesh.positions.size()) +
                                 " vertices");
                if (prim.mode == TINYGLTF_MODE_LINE) {
                    // Indices go in pairs, and an odd one left over is ignored.
                    for (size_t i = 0; i + 1 < indices.size(); i += 2)
                        mesh.lines.push_back({indices[i], indices[i + 1]});
                    // A line mesh keeps positions only. Emptying the other sets here also means
                    // that the size checks after the try cannot fail it over data it does not use.
                    mesh.normals.clear();
                    mesh.uvs.clear();
                    mesh.colours.clear();
                } else {
                    // One or two indices left over are ignored: 7 indices give 2 triangles.
                    for (size_t i = 0; i + 2 < indices.size(); i += 3)
                        mesh.triangles.push_back({indices[i], indices[i + 1], indices[i + 2]});
                }
            } catch (const std::runtime_error& e) {
                Fail(primWhere, e.what());
            }
            // Normals and texture coordinates of the wrong length fail the scene, unlike colours,
            // which are dropped.
            if (!mesh.normals.empty() && mesh.normals.size() != mesh.positions.size())
                Fail(primWhere, "it has " + std::to_string(mesh.normals.size()) + " normals for " +
                         std::to_string(mesh.positions.size()) + " positions");
            if (!mesh.uvs.empty() && mesh.uvs.size() != mesh.positions.size())
                Fail(primWhere, "it has " + std::to_string(mesh.uvs.size()) + " texture coordinates for " +
                         std::to_string(mesh.positions.size()) + " positions");
            // Optional sets that do not match the positions are left out.
            if (mesh.colours.size() != mesh.positions.size())
                mesh.colours.clear();
            // Recorded before the push, while size() is still the index the mesh is about to get.
            out_.scene.nodes[node].meshes.push_back(static_cast<int>(out_.scene.meshes.size()));
            out_.scene.meshes.push_back(std::move(mesh));
        }
    }

    // Groups a flat list into arrays of N: with N = 3, flat[5] goes to out[1][2].
    template <size_t N> static void Copy(const std::vector<float>& flat, std::vector<std::array<float, N>>& out)
    {
        out.resize(flat.size() / N);
        for (size_t i = 0; i < out.size(); ++i)
            for (size_t c = 0; c < N; ++c)
                out[i][c] = flat[i * N + c];
    }

    // The encoded image of texture `index`, or null.
    std::shared_ptr<const textures::EncodedTexture> Image(int textureIndex, const std::string& material)
    {
        // A negative number means the material names no texture, which is no error; a number that
        // leads nowhere is one.
        if (textureIndex < 0)
            return nullptr;
        if (static_cast<size_t>(textureIndex) >= model_.textures.size())
            Fail("material '" + material + "'", "its texture " + std::to_string(textureIndex) + " does not exist");
        const int source = model_.textures[textureIndex].source;
        if (source < 0 || static_cast<size_t>(source) >= model_.images.size())
            Fail("material '" + material + "'", "its texture has no image");
        const tinygltf::Image& image = model_.images[source];
        // The bytes are copied, so the result does not depend on the model's lifetime. Each call
        // makes its own copy, even when two materials use one texture.
        auto encoded = std::make_shared<textures::EncodedTexture>();
        encoded->bytes.assign(image.image.begin(), image.image.end());
        encoded->byteCount = encoded->bytes.size();
        encoded->mimeType = image.mimeType;
        // The name the image had: its own, or its file's without the folder.
        encoded->fileName = !image.name.empty() ? image.name
            : !image.uri.empty() && image.uri.rfind("data:", 0) != 0 ? fs::path(image.uri).filename().string()
                                                                    : "image" + std::to_string(source);
        // Checked only after the file name is set, as the message gives it.
        if (encoded->bytes.empty())
            Fail("material '" + material + "'", "its image " + encoded->fileName + " holds no data");
        return encoded;
    }

    // Adds exactly one scene material per glTF material, in order, so AddMesh can use a
    // primitive's material number unchanged.
    void ReadMaterials()
    {
        for (size_t i = 0; i < model_.materials.size(); ++i) {
            const tinygltf::Material& g = model_.materials[i];
            scene::SceneMaterial m;
            m.name = g.name.empty() ? "material" + std::to_string(i) : g.name;
            // The factor's alpha goes to the opacity, not the colour: (1, 0.5, 0, 0.25) gives
            // diffuse (1, 0.5, 0, 1) and opacity 0.25.
            const auto& base = g.pbrMetallicRoughness.baseColorFactor;
            if (base.size() == 4) {
                m.diffuse = {float(base[0]), float(base[1]), float(base[2]), 1.0f};
                m.opacity = float(base[3]);
            }
            if (g.emissiveFactor.size() == 3)
                m.emissive = {float(g.emissiveFactor[0]), float(g.emissiveFactor[1]), float(g.emissiveFactor[2]), 1.0f};
            m.image = Image(g.pbrMetallicRoughness.baseColorTexture.index, m.name);
            if (m.image)
                m.texture = m.image->fileName;
            m.emissiveImage = Image(g.emissiveTexture.index, m.name);
            if (m.emissiveImage)
                m.emissiveTexture = m.emissiveImage->fileName;
            // Anything but these two exact spellings counts as opaque, glTF's default.
            m.alphaMode = g.alphaMode == "BLEND" ? scene::AlphaMode::Blend
                : g.alphaMode == "MASK"          ? scene::AlphaMode::Mask
                                                 : scene::AlphaMode::Opaque;
            m.alphaCutoff = float(g.alphaCutoff);
            m.doubleSided = g.doubleSided;
            AddExtras(g.extras, m.extras);
            out_.scene.materials.push_back(std::move(m));
        }
    }

    // The rest pose the converter writes first (scene::kRestPoseName, with
    // any "~" it added): keys at time 0 alone. It is no script of the model.
    bool IsRestPose(const tinygltf::Animation& a) const
    {
        const std::string_view name(a.name);
        const size_t base = std::string_view(scene::kRestPoseName).size();
        // After the fixed name only '~' may follow; any other character makes it an ordinary
        // animation.
        if (!name.starts_with(scene::kRestPoseName) || name.find_first_not_of('~', base) != std::string_view::npos)
            return false;
        // The name alone is not enough: an animation with more than one key in some sampler is
        // kept as a real one.
        for (const tinygltf::AnimationSampler& s : a.samplers)
            if (s.input < 0 || static_cast<size_t>(s.input) >= model_.accessors.size() ||
                model_.accessors[static_cast<size_t>(s.input)].count != 1)
                return false;
        return true;
    }

    void ReadAnimations()
    {
        for (const tinygltf::Animation& a : model_.animations) {
            // Only the first animation can be the rest pose; a later one with that name is read
            // like the others.
            if (&a == &model_.animations.front() && IsRestPose(a))
                continue;
            scene::SceneAnimation animation;
            animation.name = a.name;
            for (const tinygltf::AnimationChannel& c : a.channels) {
                // Nodes outside the chosen scene and a root folded into it have no entry in
                // nodeOf_, so their channels are skipped, as are scale and weights.
                const auto node = nodeOf_.find(c.target_node);
                if (node == nodeOf_.end() || c.sampler < 0 || static_cast<size_t>(c.sampler) >= a.samplers.size() ||
                    (c.target_path != "translation" && c.target_path != "rotation"))
                    continue;
                const tinygltf::AnimationSampler& s = a.samplers[c.sampler];
                scene::NodeChannel channel;
                channel.node = node->second;
                const bool rotation = c.target_path == "rotation";
                channel.path = rotation ? scene::NodeChannel::Path::Rotation : scene::NodeChannel::Path::Translation;
                try {
                    channel.times = ReadFloats(model_, s.input, 1);
                    const int n = rotation ? 4 : 3;
                    const std::vector<float> values = ReadFloats(model_, s.output, n);
                    // Cubic splines keep in-tangent, value, out-tangent per key.
                    const size_t per = s.interpolation == "CUBICSPLINE" ? 3 : 1;
                    // A spline's tangents are dropped and its middle value is kept. For key 1 of a
                    // spline rotation the first float is (1 * 3 + 1) * 4 = 16, so floats 16 to 19
                    // are taken.
                    const size_t offset = per == 3 ? 1 : 0;
                    // The number of values must match the keys: 10 rotation keys need 40 floats,
                    // or 120 as a spline. A channel that does not match is skipped without failing
                    // the scene.
                    if (values.size() / n != channel.times.size() * per)
                        continue;
                    for (size_t k = 0; k < channel.times.size(); ++k) {
                        // A translation fills three of these, and the fourth stays 0.
                        std::array<float, 4> v{0, 0, 0, 0};
                        for (int j = 0; j < n; ++j)
                            v[j] = values[(k * per + offset) * n + j];
                        channel.values.push_back(v);
                    }
                } catch (const std::runtime_error& e) {
                    Fail("animation '" + a.name + "'", e.what());
                }
                if (!channel.times.empty())
                    animation.channels.push_back(std::move(channel));
            }
            // An animation left without channels is not added, so positions in the scene's list
            // can differ from those in the file.
            if (!animation.channels.empty())
                out_.scene.animations.push_back(std::move(animation));
        }
    }

    const tinygltf::Model& model_;
    std::string name_;
    ReadScene out_;
    // The glTF nodes already placed, by which AddNode notices a second visit.
    std::set<int> visited_;
    std::map<int, int> nodeOf_; // glTF node -> scene node
};

// The part both entry points share. `load` does the parsing with the callbacks already set on
// `loader`; its warnings are dropped.
ReadScene Load(tinygltf::TinyGLTF& loader, const std::string& name,
               const std::function<bool(tinygltf::Model&, std::string&, std::string&)>& load)
{
    loader.SetImageLoader(KeepImageBytes, nullptr);
    loader.SetPreserveImageChannels(true);
    tinygltf::Model model;
    std::string err, warn;
    bool ok = false;
    // An exception thrown while parsing is treated like a returned false, so callers see one kind
    // of error for a scene that does not parse.
    try {
        ok = load(model, err, warn);
    } catch (const std::exception& e) {
        err = e.what();
    }
    if (!ok) {
        // Trims line breaks at the end of the message, such as those the file callbacks above
        // append.
        while (!err.empty() && (err.back() == '\n' || err.back() == '\r'))
            err.pop_back();
        throw Exception(name + ": not a glTF scene that can be read" + (err.empty() ? "" : ": " + err));
    }
    return Reader(model, name).Read();
}

} // namespace

ReadScene ReadGltfFile(const std::string& path)
{
    tinygltf::TinyGLTF loader;
    // The callbacks get this object's address, so it has to live until Load returns, as it does
    // here.
    Folder folder{fs::absolute(fs::path(path)).parent_path()};
    tinygltf::FsCallbacks fs{FileExists, ExpandPath, ReadWholeFile, NoWrite, &folder};
    loader.SetFsCallbacks(fs);
    std::error_code ec;
    // Asked first so that a missing file gives EFOpenError and not Load's message about an
    // unreadable scene. `fs::` still means the namespace, as a name before `::` is looked up
    // without regard to variables.
    if (!fs::is_regular_file(path, ec))
        throw EFOpenError("no scene file at " + path);
    // Here the extension decides between binary and text; ReadGltfBytes goes by the content.
    const bool binary = fs::path(path).extension() == ".glb" || fs::path(path).extension() == ".GLB";
    return Load(loader, path, [&](tinygltf::Model& model, std::string& err, std::string& warn) {
        return binary ? loader.LoadBinaryFromFile(&model, &err, &warn, path)
                      : loader.LoadASCIIFromFile(&model, &err, &warn, path);
    });
}

ReadScene ReadGltfBytes(std::span<const uint8_t> bytes, const std::string& name)
{
    tinygltf::TinyGLTF loader;
    // With these callbacks no file is opened, so a scene given as bytes has to carry its data
    // within itself.
    tinygltf::FsCallbacks fs{NoFiles, ExpandPath, NoRead, NoWrite, nullptr};
    loader.SetFsCallbacks(fs);
    // A glb begins with these four bytes, and anything else is tried as JSON text. The size is
    // tested first so that shorter input is not read past its end.
    const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    return Load(loader, name, [&](tinygltf::Model& model, std::string& err, std::string& warn) {
        if (binary)
            return loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()));
        const std::string text(bytes.begin(), bytes.end());
        return loader.LoadASCIIFromString(&model, &err, &warn, text.data(), static_cast<unsigned>(text.size()), "");
    });
}

} // namespace corvane::gltf_read
