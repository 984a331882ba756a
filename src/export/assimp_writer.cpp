#include "export/assimp_writer.h"

#include "export/safe_names.h"
#include "util/errors.h"
#include "util/paths.h"
#include "util/utf8_names.h"

#include <assimp/ColladaMetaData.h>
#include <assimp/Exporter.hpp>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>

namespace corvane::exporter {
namespace {

// An output stream into a string that the collecting IO system keeps.
class StringStream final : public Assimp::IOStream {
public:
    explicit StringStream(std::string& bytes) : bytes_(bytes) { }
    size_t Read(void*, size_t, size_t) override { return 0; }
    size_t Write(const void* buffer, size_t size, size_t count) override
    {
        const size_t n = size * count;
        if (position_ + n > bytes_.size())
            bytes_.resize(position_ + n);
        std::memcpy(bytes_.data() + position_, buffer, n);
        position_ += n;
        return count;
    }
    aiReturn Seek(size_t offset, aiOrigin origin) override
    {
        // As with a file, the position may pass the end; a write there
        // fills the gap with zeros.
        const size_t base = origin == aiOrigin_SET ? 0 : origin == aiOrigin_CUR ? position_ : bytes_.size();
        position_ = base + offset;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return position_; }
    size_t FileSize() const override { return bytes_.size(); }
    void Flush() override { }

private:
    std::string& bytes_;
    size_t position_ = 0;
};

// Collects every file an exporter writes; reads nothing from disk.
class CollectingIOSystem final : public Assimp::IOSystem {
public:
    explicit CollectingIOSystem(std::shared_ptr<std::deque<std::pair<std::string, std::string>>> files)
        : files_(std::move(files))
    {
    }
    bool Exists(const char* path) const override
    {
        return std::any_of(files_->begin(), files_->end(), [&](const auto& f) { return f.first == path; });
    }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* path, const char* mode) override
    {
        if (!std::strchr(mode, 'w'))
            return nullptr;
        for (auto& f : *files_)
            if (f.first == path) {
                f.second.clear();
                return new StringStream(f.second);
            }
        files_->emplace_back(path, std::string());
        return new StringStream(files_->back().second);
    }
    void Close(Assimp::IOStream* stream) override { delete stream; }

private:
    // A deque keeps the strings of open streams in place as files are added.
    std::shared_ptr<std::deque<std::pair<std::string, std::string>>> files_;
};

const char* FormatId(AssimpFormat format)
{
    return format == AssimpFormat::Obj ? "obj" : "collada";
}

aiMatrix4x4 ToAssimp(const scene::Transform& t)
{
    aiMatrix4x4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = t.at(r, c);
    return m;
}

void AddColour(aiMaterial& m, const std::array<float, 4>& c, const char* key, unsigned type, unsigned index)
{
    const aiColor4D colour(c[0], c[1], c[2], c[3]);
    m.AddProperty(&colour, 1, key, type, index);
}

// Texture files are named as they are: assimp's Collada writer makes the
// name a URI itself (escaping it again would name another file).
aiString TexturePath(const std::string& file)
{
    return aiString(Utf8Name(file));
}

aiMaterial* ToAssimp(const scene::SceneMaterial& s, const std::string& safeName)
{
    auto m = std::make_unique<aiMaterial>();
    const aiString name(safeName);
    m->AddProperty(&name, AI_MATKEY_NAME);
    AddColour(*m, s.ambient, AI_MATKEY_COLOR_AMBIENT);
    AddColour(*m, s.diffuse, AI_MATKEY_COLOR_DIFFUSE);
    // A black specular colour adds nothing.
    if (s.specular[0] != 0.0f || s.specular[1] != 0.0f || s.specular[2] != 0.0f)
        AddColour(*m, s.specular, AI_MATKEY_COLOR_SPECULAR);
    AddColour(*m, s.emissive, AI_MATKEY_COLOR_EMISSIVE);
    m->AddProperty(&s.shininess, 1, AI_MATKEY_SHININESS);
    m->AddProperty(&s.opacity, 1, AI_MATKEY_OPACITY);
    const int twoSided = s.doubleSided ? 1 : 0;
    m->AddProperty(&twoSided, 1, AI_MATKEY_TWOSIDED);
    if (!s.texture.empty()) {
        const aiString texture = TexturePath(s.texture);
        m->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));
    }
    if (!s.emissiveTexture.empty()) {
        const aiString texture = TexturePath(s.emissiveTexture);
        m->AddProperty(&texture, AI_MATKEY_TEXTURE_EMISSIVE(0));
    }
    return m.release();
}

aiMesh* ToAssimp(const scene::SceneMesh& s, const std::string& name)
{
    auto m = std::make_unique<aiMesh>();
    m->mName = aiString(name);
    m->mMaterialIndex = static_cast<unsigned>(std::max(0, s.material));
    // A mesh of lines (a wireframe) has positions only.
    const bool lines = s.triangles.empty() && !s.lines.empty();
    m->mPrimitiveTypes = lines ? aiPrimitiveType_LINE : aiPrimitiveType_TRIANGLE;
    const unsigned n = static_cast<unsigned>(s.positions.size());
    m->mNumVertices = n;
    m->mVertices = new aiVector3D[n];
    for (unsigned i = 0; i < n; ++i)
        m->mVertices[i] = aiVector3D(s.positions[i][0], s.positions[i][1], s.positions[i][2]);
    if (!lines && !s.normals.empty()) {
        m->mNormals = new aiVector3D[n];
        for (unsigned i = 0; i < n; ++i)
            m->mNormals[i] = aiVector3D(s.normals[i][0], s.normals[i][1], s.normals[i][2]);
    }
    if (!lines && !s.uvs.empty()) {
        m->mTextureCoords[0] = new aiVector3D[n];
        m->mNumUVComponents[0] = 2;
        for (unsigned i = 0; i < n; ++i)
            m->mTextureCoords[0][i] = aiVector3D(s.uvs[i][0], 1.0f - s.uvs[i][1], 0.0f); // assimp's v grows upward
    }
    const unsigned corners = lines ? 2 : 3;
    m->mNumFaces = static_cast<unsigned>(lines ? s.lines.size() : s.triangles.size());
    m->mFaces = new aiFace[m->mNumFaces];
    for (unsigned f = 0; f < m->mNumFaces; ++f) {
        m->mFaces[f].mNumIndices = corners;
        m->mFaces[f].mIndices = new unsigned[corners];
        for (unsigned k = 0; k < corners; ++k)
            m->mFaces[f].mIndices[k] = lines ? s.lines[f][k] : s.triangles[f][k];
    }
    return m.release();
}

// The node's extras; for Collada also the id assimp gives the node.
aiMetadata* ToAssimp(const std::map<std::string, scene::ExtraValue>& values, const std::optional<std::string>& colladaId)
{
    if (values.empty() && !colladaId)
        return nullptr;
    aiMetadata* metadata = aiMetadata::Alloc(static_cast<unsigned>(values.size() + (colladaId ? 1 : 0)));
    unsigned i = 0;
    if (colladaId)
        metadata->Set(i++, AI_METADATA_COLLADA_ID, aiString(*colladaId));
    for (const auto& [key, value] : values) {
        if (const bool* flag = std::get_if<bool>(&value)) {
            metadata->Set(i++, key, *flag);
        } else if (const float* number = std::get_if<float>(&value)) {
            metadata->Set(i++, key, *number);
        } else if (const auto* floats = std::get_if<std::vector<float>>(&value)) {
            aiVector3D v;
            for (size_t c = 0; c < 3 && c < floats->size(); ++c)
                v[static_cast<unsigned>(c)] = (*floats)[c];
            metadata->Set(i++, key, v);
        } else {
            metadata->Set(i++, key, aiString(std::get<std::string>(value)));
        }
    }
    return metadata;
}

// assimp's Collada writer makes each element's id from its name, and reads
// memory outside its table for every byte past ASCII (a NUL byte can end up
// in an id). So ids are made of ASCII only: a node is given its id (each
// other character '_'), and a mesh or material whose name is not ASCII is
// handed to assimp under an ASCII stand-in, whose name attributes are given
// the real name once written.
class ColladaIds {
public:
    explicit ColladaIds(const SafeNames& names)
    {
        taken_.insert(names.root);
        for (const auto* kind : {&names.materials, &names.nodes, &names.meshes})
            taken_.insert(kind->begin(), kind->end());
    }

    static std::string IdOf(std::string_view name)
    {
        std::string id;
        for (size_t i = 0; i < name.size(); ++i) {
            const unsigned char c = name[i];
            if (c < 0x80)
                id += static_cast<char>(c);
            else if ((c & 0xC0) != 0x80) // one '_' per character
                id += '_';
        }
        return id;
    }

    // The name assimp is given for a mesh or material named `name`: the
    // name itself when it is ASCII, else a stand-in of letters, digits and
    // "_-.~" (which XML writes as they are) that no other name has.
    std::string Given(const std::string& name)
    {
        if (IdOf(name) == name)
            return name;
        std::string plain;
        for (const char c : IdOf(name))
            plain += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' ? c : '_';
        std::string standIn = plain + "~" + NameTag(name);
        for (int n = 2; taken_.count(standIn); ++n)
            standIn = plain + "~" + NameTag(name) + "-" + std::to_string(n);
        taken_.insert(standIn);
        standIns_.emplace(standIn, name);
        return standIn;
    }

    // The written file with each stand-in's name attributes holding the
    // real name, in one pass.
    std::string Restored(const std::string& text) const
    {
        if (standIns_.empty())
            return text;
        static constexpr std::string_view kAttribute = "name=\"";
        std::string out;
        out.reserve(text.size());
        size_t from = 0;
        for (size_t at = 0; (at = text.find(kAttribute, at)) != std::string::npos;) {
            const size_t start = at + kAttribute.size();
            const size_t end = text.find('"', start);
            if (end == std::string::npos)
                break;
            if (const auto it = standIns_.find(text.substr(start, end - start)); it != standIns_.end()) {
                out.append(text, from, start - from);
                out += XmlEscaped(it->second);
                from = end;
            }
            at = end + 1;
        }
        out.append(text, from, std::string::npos);
        return out;
    }

private:
    static std::string XmlEscaped(std::string_view text)
    {
        std::string out;
        for (const char c : text) {
            switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
            }
        }
        return out;
    }

    std::set<std::string> taken_;
    std::map<std::string, std::string> standIns_; // stand-in -> real name
};

// The scene as assimp holds it; for Collada, `ids` receives the stand-ins
// its names were given.
std::unique_ptr<aiScene> ToAssimp(const scene::Scene& scene, AssimpFormat format, std::optional<ColladaIds>& ids)
{
    auto out = std::make_unique<aiScene>();
    // Names as the format can hold them (safe_names.h).
    const SafeNames names = MakeSafeNames(scene, format == AssimpFormat::Obj ? NameRules::Obj : NameRules::Xml);
    if (format == AssimpFormat::Dae)
        ids.emplace(names);
    auto given = [&](const std::string& name) { return ids ? ids->Given(name) : name; };
    // A node's id, for Collada.
    auto idOf = [&](const std::string& name) {
        return ids ? std::optional<std::string>(ColladaIds::IdOf(name)) : std::nullopt;
    };
    // Every exporter wants at least one material.
    std::vector<scene::SceneMaterial> materials = scene.materials;
    std::vector<std::string> materialNames;
    for (const std::string& name : names.materials)
        materialNames.push_back(given(name));
    if (materials.empty()) {
        materials.emplace_back().name = "default";
        materialNames.push_back("default");
    }
    out->mNumMaterials = static_cast<unsigned>(materials.size());
    out->mMaterials = new aiMaterial*[out->mNumMaterials];
    for (unsigned i = 0; i < out->mNumMaterials; ++i)
        out->mMaterials[i] = ToAssimp(materials[i], materialNames[i]);
    const std::vector<std::string>& meshNames = names.meshes;
    out->mNumMeshes = static_cast<unsigned>(scene.meshes.size());
    out->mMeshes = new aiMesh*[out->mNumMeshes];
    for (unsigned i = 0; i < out->mNumMeshes; ++i)
        out->mMeshes[i] = ToAssimp(scene.meshes[i], given(meshNames[i]));

    out->mRootNode = new aiNode(names.root);
    out->mRootNode->mTransformation = ToAssimp(scene.rootTransform);
    out->mRootNode->mMetaData = ToAssimp({}, idOf(names.root));
    // Each mesh gets a node of its own under its part's node, named like the
    // mesh, so that a part's meshes keep their names.
    std::vector<aiNode*> nodes;
    std::vector<std::vector<aiNode*>> children(scene.nodes.size() + 1); // last: the root's
    for (const scene::SceneNode& s : scene.nodes) {
        auto* node = new aiNode(names.nodes[nodes.size()]);
        node->mTransformation = ToAssimp(s.transform);
        node->mMetaData = ToAssimp(s.extras, idOf(node->mName.C_Str()));
        nodes.push_back(node);
        for (int m : s.meshes) {
            auto* holder = new aiNode(meshNames[m]);
            holder->mMetaData = ToAssimp({}, idOf(meshNames[m]));
            holder->mNumMeshes = 1;
            holder->mMeshes = new unsigned[1]{static_cast<unsigned>(m)};
            children[nodes.size() - 1].push_back(holder);
        }
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        const int parent = scene.nodes[i].parent;
        children[parent >= 0 ? parent : nodes.size()].push_back(nodes[i]);
    }
    for (size_t i = 0; i <= nodes.size(); ++i) {
        aiNode* parent = i < nodes.size() ? nodes[i] : out->mRootNode;
        if (children[i].empty())
            continue;
        parent->mNumChildren = static_cast<unsigned>(children[i].size());
        parent->mChildren = new aiNode*[parent->mNumChildren];
        for (size_t c = 0; c < children[i].size(); ++c) {
            children[i][c]->mParent = parent;
            parent->mChildren[c] = children[i][c];
        }
    }
    return out;
}

// Starts an object ("o") at every group ("g"), of the same name: editors
// make one object per "o", most ignore groups by default.
std::string WithObjectLines(const std::string& obj)
{
    std::string out;
    out.reserve(obj.size() + obj.size() / 8);
    size_t at = 0;
    while (at < obj.size()) {
        size_t end = obj.find('\n', at);
        end = end == std::string::npos ? obj.size() : end + 1;
        if (obj.compare(at, 2, "g ") == 0)
            out.append("o ").append(obj, at + 2, end - at - 2);
        out.append(obj, at, end - at);
        at = end;
    }
    return out;
}

// assimp stamps a Collada file with the time it was written; one fixed
// time instead makes the same scene give the same bytes on every run.
std::string WithFixedColladaDates(std::string text)
{
    for (const std::string tag : {"created", "modified"}) {
        const std::string open = "<" + tag + ">", close = "</" + tag + ">";
        const size_t start = text.find(open);
        const size_t end = start == std::string::npos ? start : text.find(close, start);
        if (end != std::string::npos)
            text.replace(start + open.size(), end - start - open.size(), "1970-01-01T00:00:00");
    }
    return text;
}

// The part of `path` after its last separator, as assimp names the
// material file inside the OBJ file ('/' or '\\' on every system).
std::string_view LastComponent(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// OBJ's "mtllib" takes file names separated by blanks, up to the end of the
// line, and assimp names the material file after the model file, whatever
// that holds. A material file whose name holds a blank, '#', a backslash or
// a control character is written under a name without them, tagged with the
// original so that two models of one folder never share one ("my ship.obj"
// refers to "my_ship~<tag>.mtl"), and the "mtllib" line says that name.
void GiveMaterialFileASafeName(std::deque<std::pair<std::string, std::string>>& files, const std::string& path)
{
    auto obj = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first == path; });
    auto mtl = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.first != path; });
    if (obj == files.end() || mtl == files.end())
        return;
    const std::string_view full = mtl->first;
    size_t start = full.size(); // of the file name: after the last folder break of this system
    while (start > 0 && !IsPathBreak(full[start - 1]))
        --start;
    const std::string_view file = full.substr(start);
    const std::string_view written = LastComponent(file); // what assimp put after "mtllib "
    const std::string_view stem = file.substr(0, file.size() - std::min<size_t>(file.size(), 4)); // no ".mtl"
    std::string safe(stem);
    for (char& c : safe)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ' ' || c == '#' || c == '\\')
            c = '_';
    if (safe == stem && written == file)
        return;
    safe += "~" + NameTag(stem) + ".mtl";
    const std::string line = "mtllib " + std::string(written) + "\n";
    const size_t at = obj->second.find(line);
    if (at == std::string::npos)
        throw EFCreateError("assimp wrote no material file line into " + path);
    obj->second.replace(at, line.size(), "mtllib " + safe + "\n");
    mtl->first.replace(mtl->first.size() - file.size(), file.size(), safe);
}

} // namespace

std::vector<std::string> NameNotes(const scene::Scene& scene, AssimpFormat format)
{
    return MakeSafeNames(scene, format == AssimpFormat::Obj ? NameRules::Obj : NameRules::Xml).notes;
}

std::vector<std::pair<std::string, std::string>> AssimpToMemory(const scene::Scene& scene, AssimpFormat format,
                                                                const std::string& path)
{
    std::optional<ColladaIds> ids;
    const std::unique_ptr<aiScene> assimpScene = ToAssimp(scene, format, ids);
    auto files = std::make_shared<std::deque<std::pair<std::string, std::string>>>();
    Assimp::Exporter exporter;
    exporter.SetIOHandler(new CollectingIOSystem(files)); // the exporter owns it
    if (exporter.Export(assimpScene.get(), FormatId(format), path) != aiReturn_SUCCESS)
        throw EFCreateError(std::string("assimp could not write ") + path + ": " + exporter.GetErrorString());
    if (format == AssimpFormat::Obj)
        GiveMaterialFileASafeName(*files, path);
    for (auto& [file, bytes] : *files) {
        if (file != path)
            continue;
        if (format == AssimpFormat::Obj)
            bytes = WithObjectLines(bytes);
        else if (format == AssimpFormat::Dae)
            bytes = ids->Restored(WithFixedColladaDates(std::move(bytes)));
    }
    // The file asked for goes last, so it appears only after what it refers to.
    std::stable_partition(files->begin(), files->end(), [&](const auto& f) { return f.first != path; });
    return {std::make_move_iterator(files->begin()), std::make_move_iterator(files->end())};
}

} // namespace corvane::exporter
