#include "import/host_import.h"

#include "host/memory_model.h"
#include "import/part_groups.h"

#include "util/crc.h"
#include "util/errors.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>

namespace corvane {
namespace {

// The "Root" group made without a mesh reference carries this StartVertex:
// its meshes find their vertices by the block's own rule (TMesh::FirstVertex).
constexpr int32_t kNoReferenceBase = -1;

const float kAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
const float kDiffuse[4] = {0.6f, 0.6f, 0.6f, 1.0f};
const float kSpecular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const float kEmissive[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// The file's root mesh reference "\VMeshPart\VMeshRef" when it is a whole,
// well-signed record that names the chosen level's block.
std::optional<MeshRef> RootReferenceOfChosenBlock(const ImportSession& session)
{
    if (session.SelectedLevel < 0 || static_cast<size_t>(session.SelectedLevel) >= session.Levels.size())
        return std::nullopt;
    const int32_t at = session.UTFFile.FindNode("\\VMeshPart\\VMeshRef");
    if (at == -1)
        return std::nullopt;
    const std::optional<MeshRef> ref = ReadMeshRef(session.UTFFile.NodeAt(at));
    if (!ref || ref->size != kMeshRefSize ||
        ref->blockId != generate_crc(session.Levels[static_cast<size_t>(session.SelectedLevel)].text))
        return std::nullopt;
    return ref;
}

void AddRootGroup(ImportSession& session)
{
    TVMesh& mesh = session.VMesh;
    if (const std::optional<MeshRef> ref = RootReferenceOfChosenBlock(session))
        mesh.Groups.Add("Root", ref->startMesh, ref->meshCount, ref->startVertex, ref->vertexCount,
                        ref->startIndex, ref->indexCount, 0.0f, 0.0f, 0.0f);
    else
        mesh.Groups.Add("Root", 0, mesh.Meshes.Count(), kNoReferenceBase, 0, 0, 0, 0.0f, 0.0f, 0.0f);
}

// Where one host mesh takes its vertices and triangles from.
struct MeshSpan {
    int64_t firstVertex = 0, vertexCount = 0;
    int64_t firstTriangle = 0, triangleCount = 0;
};

// Raises the list index error for the first index of [first, first + count)
// outside a list of `size` items.
void CheckInList(int64_t first, int64_t count, int32_t size)
{
    if (count <= 0)
        return;
    if (first < 0 || first >= size)
        ThrowListIndexError(first);
    if (count > size - first)
        ThrowListIndexError(size);
}

// The spans of a group's meshes, each checked against its list.
std::vector<MeshSpan> SpansOfGroup(const TVMesh& vmesh, const TMeshGroup& group)
{
    CheckInList(group.StartMesh, group.MeshCount, vmesh.Meshes.Count());
    std::vector<MeshSpan> spans;
    spans.reserve(static_cast<size_t>(std::max(group.MeshCount, 0)));
    for (int32_t j = group.StartMesh; j < group.StartMesh + group.MeshCount; ++j) {
        const TMesh& m = vmesh.Meshes.Items(j);
        MeshSpan s;
        s.firstVertex = group.StartVertex == kNoReferenceBase ? m.FirstVertex()
                                                               : int64_t{group.StartVertex} + m.StartVertex;
        s.vertexCount = std::max<int64_t>(int64_t{m.EndVertex} - m.StartVertex + 1, 0);
        s.firstTriangle = m.FirstTriangle();
        s.triangleCount = std::max(m.TriangleCount(), 0);
        CheckInList(s.firstVertex, s.vertexCount, vmesh.Vertices.Count());
        CheckInList(s.firstTriangle, s.triangleCount, vmesh.Triangles.Count());
        spans.push_back(s);
    }
    return spans;
}

// A scale factor: the spin value in percent, as a 32-bit float.
float ScaleFactor(bool scale, const std::string& text)
{
    return scale ? static_cast<float>(ReadSpinValue(text) * 0.01) : 1.0f;
}

// Step 4: the meshes of every group, through `lib` (a template so that the
// in-memory model's operations are compiled in place).
template <typename Library>
void BuildMeshes(Library& lib, host::Model* model, const TVMesh& vmesh, int32_t base, float sx, float sy, float sz)
{
    for (const TMeshGroup& group : vmesh.Groups) {
        const std::vector<MeshSpan> spans = SpansOfGroup(vmesh, group);
        for (int32_t j = group.StartMesh; j < group.StartMesh + group.MeshCount; ++j) {
            const TMesh& m = vmesh.Meshes.Items(j);
            const MeshSpan& s = spans[static_cast<size_t>(j - group.StartMesh)];
            host::Mesh* mesh = lib.msModel_GetMeshAt(model, lib.msModel_AddMesh(model));
            lib.msMesh_SetName(mesh, ("Group" + std::to_string(int64_t{j} + 1)).c_str());
            lib.msMesh_SetMaterialIndex(mesh, base + vmesh.Materials.FindById(m.MaterialId));

            for (int64_t k = 0; k < s.vertexCount; ++k) {
                const TVertex& v = vmesh.Vertices.Items(static_cast<int32_t>(s.firstVertex + k));
                host::Vertex* vertex = lib.msMesh_GetVertexAt(mesh, lib.msMesh_AddVertex(mesh));
                const int32_t normal = lib.msMesh_AddVertexNormal(mesh);
                const float position[3] = {static_cast<float>((double{v.X} + group.OffsetX) * sx),
                                           static_cast<float>((double{v.Y} + group.OffsetY) * sy),
                                           static_cast<float>((double{v.Z} + group.OffsetZ) * sz)};
                const float texCoords[2] = {v.U, v.V};
                const float normalXyz[3] = {v.NormalX, v.NormalY, v.NormalZ};
                lib.msVertex_SetFlags(vertex, 0);
                lib.msVertex_SetVertex(vertex, position);
                lib.msVertex_SetTexCoords(vertex, texCoords);
                lib.msVertex_SetBoneIndex(vertex, -1);
                lib.msMesh_SetVertexNormalAt(mesh, normal, normalXyz);
            }

            for (int64_t t = 0; t < s.triangleCount; ++t) {
                const TTriangle& r = vmesh.Triangles.Items(static_cast<int32_t>(s.firstTriangle + t));
                if (std::max({r.Index1, r.Index2, r.Index3}) >= s.vertexCount ||
                    std::min({r.Index1, r.Index2, r.Index3}) < 0)
                    continue; // it would name a vertex the host mesh does not have
                const uint16_t indices[3] = {static_cast<uint16_t>(r.Index1), static_cast<uint16_t>(r.Index2),
                                             static_cast<uint16_t>(r.Index3)};
                host::Triangle* triangle = lib.msMesh_GetTriangleAt(mesh, lib.msMesh_AddTriangle(mesh));
                lib.msTriangle_SetFlags(triangle, 0);
                lib.msTriangle_SetVertexIndices(triangle, indices);
                lib.msTriangle_SetNormalIndices(triangle, indices);
                lib.msTriangle_SetSmoothingGroup(triangle, 1);
            }
        }
    }
}

} // namespace

int32_t ReadSpinValue(std::string_view text)
{
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string_view::npos)
        return 1;
    text.remove_prefix(at);
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return 1;
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return 1;
    return value;
}

ImportReport BuildHostModel(ImportSession& session, const ImportOptions& options, host::ModelLibrary& lib,
                            host::Model* model, const ImportServices& services)
{
    ImportReport report;
    TVMesh& vmesh = session.VMesh;

    lib.msModel_SetTotalFrames(model, 30);
    lib.msModel_SetFrame(model, 1);

    int32_t base = 0;
    std::unique_ptr<TextureExtractor> extractor;

    for (int32_t i = 0; i < vmesh.Materials.Count(); ++i) {
        const TMaterial& m = vmesh.Materials.Items(i);
        const int32_t index = lib.msModel_AddMaterial(model);
        host::Material* material = lib.msModel_GetMaterialAt(model, index);
        if (i == 0)
            base = index;
        lib.msMaterial_SetName(material, m.Name.c_str());
        lib.msMaterial_SetAmbient(material, kAmbient);
        lib.msMaterial_SetDiffuse(material, kDiffuse);
        lib.msMaterial_SetSpecular(material, kSpecular);
        lib.msMaterial_SetEmissive(material, kEmissive);
        lib.msMaterial_SetShininess(material, 0.0f);
        lib.msMaterial_SetTransparency(material, 1.0f);
        if (m.TextureName.empty())
            continue;
        if (!options.Extract) {
            lib.msMaterial_SetDiffuseTexture(material, m.TextureName.c_str());
            continue;
        }
        if (!extractor) {
            if (!services.Files || !services.Images)
                throw Exception("Texture extraction needs file and image services");
            extractor = std::make_unique<TextureExtractor>(options.Extraction, *services.Files, *services.Images);
        }
        lib.msMaterial_SetDiffuseTexture(material, extractor->Extract(m).c_str());
    }

    if (extractor)
        report.TextureProblems = extractor->Problems();

    if (!vmesh.Meshes.Empty() && vmesh.Groups.Empty())
        AddRootGroup(session);

    const float sx = ScaleFactor(options.Scale, options.ScaleX);
    const float sy = ScaleFactor(options.Scale, options.ScaleY);
    const float sz = ScaleFactor(options.Scale, options.ScaleZ);

    if (auto* memory = dynamic_cast<host::MemoryModelLibrary*>(&lib))
        BuildMeshes(*memory, model, vmesh, base, sx, sy, sz); // its calls compile in place
    else
        BuildMeshes(lib, model, vmesh, base, sx, sy, sz);
    return report;
}

} // namespace corvane
