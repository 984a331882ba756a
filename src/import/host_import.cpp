#include "import/host_import.h"

#include "import/material_scan.h"
#include "model/level_check.h"
#include "util/errors.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>

namespace corvane {
namespace {

const float kAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
const float kDiffuse[4] = {0.6f, 0.6f, 0.6f, 1.0f};
const float kSpecular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const float kEmissive[4] = {0.0f, 0.0f, 0.0f, 0.0f};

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
std::vector<model::MeshSpan> SpansOfGroup(const TVMesh& vmesh, const TMeshGroup& group)
{
    CheckInList(group.StartMesh, group.MeshCount, vmesh.Meshes.Count());
    std::vector<model::MeshSpan> spans;
    spans.reserve(static_cast<size_t>(std::max(group.MeshCount, 0)));
    for (int32_t j = group.StartMesh; j < group.StartMesh + group.MeshCount; ++j) {
        const TMesh& m = vmesh.Meshes.Items(j);
        const model::MeshSpan s = model::SpanOfMesh(m, group.StartVertex);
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

// Step 3: the meshes of every group; reports which host meshes each made.
void BuildMeshes(host::ModelLibrary& lib, host::Model* model, const TVMesh& vmesh, int32_t base, bool offsets, float sx,
                 float sy, float sz, std::vector<GroupMeshes>& made)
{
    for (const TMeshGroup& group : vmesh.Groups) {
        const std::vector<model::MeshSpan> spans = SpansOfGroup(vmesh, group);
        GroupMeshes& range = made.emplace_back(GroupMeshes{group.Name, 0, 0});
        const double ox = offsets ? group.OffsetX : 0.0, oy = offsets ? group.OffsetY : 0.0,
                     oz = offsets ? group.OffsetZ : 0.0;
        for (int32_t j = group.StartMesh; j < group.StartMesh + group.MeshCount; ++j) {
            const TMesh& m = vmesh.Meshes.Items(j);
            const model::MeshSpan& s = spans[static_cast<size_t>(j - group.StartMesh)];
            const int32_t index = lib.msModel_AddMesh(model);
            if (range.meshCount++ == 0)
                range.firstMesh = index;
            host::Mesh* mesh = lib.msModel_GetMeshAt(model, index);
            lib.msMesh_SetName(mesh, ("Group" + std::to_string(int64_t{j} + 1)).c_str());
            lib.msMesh_SetMaterialIndex(mesh, base + vmesh.Materials.FindById(m.MaterialId));

            for (int64_t k = 0; k < s.vertexCount; ++k) {
                const TVertex& v = vmesh.Vertices.Items(static_cast<int32_t>(s.firstVertex + k));
                host::Vertex* vertex = lib.msMesh_GetVertexAt(mesh, lib.msMesh_AddVertex(mesh));
                const int32_t normal = lib.msMesh_AddVertexNormal(mesh);
                const float position[3] = {static_cast<float>((double{v.X} + ox) * sx),
                                           static_cast<float>((double{v.Y} + oy) * sy),
                                           static_cast<float>((double{v.Z} + oz) * sz)};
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

ImportReport BuildHostModel(const ImportSession& session, const ImportOptions& options, host::ModelLibrary& lib,
                            host::Model* model, const ImportServices& services)
{
    ImportReport report;
    const TVMesh& vmesh = session.VMesh;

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
        lib.msMaterial_SetDiffuseTexture(material, extractor->Extract(m, ScannedLibraryOf(session, m)).c_str());
    }

    if (extractor)
        report.TextureProblems = extractor->Problems();

    const float sx = ScaleFactor(options.Scale, options.ScaleX);
    const float sy = ScaleFactor(options.Scale, options.ScaleY);
    const float sz = ScaleFactor(options.Scale, options.ScaleZ);

    BuildMeshes(lib, model, vmesh, base, options.GroupOffsets, sx, sy, sz, report.Groups);
    return report;
}

} // namespace corvane
