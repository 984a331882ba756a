/*
 * Computes a level in one pass: materials first, then the scale, then the groups with their
 * meshes. Ranges are checked against the block's lists while groups are added, which lets the
 * accessors index the block later without checking again. An exception on the way is stored in the
 * level instead of leaving the import, and ThrowIfFailed raises it when the writer is ready.
 * Vertices and triangles are not copied; the accessors read them from the shared block on each
 * call.
 */
#include "import/imported_level.h"

#include "import/material_scan.h"
#include "model/level_check.h"
#include "util/errors.h"

#include <algorithm>
#include <charconv>

namespace corvane {
namespace {

// Raises the list index error for the first index of [first, first + count)
// outside a list of `size` items.
void CheckInList(int64_t first, int64_t count, int32_t size)
{
    // An empty or negative count passes whatever its start is, as it touches no item.
    if (count <= 0)
        return;
    if (first < 0 || first >= size)
        ThrowListIndexError(first);
    // With 10 items, a start of 8 and a count of 3, 3 exceeds the 2 left and index 10, the first
    // one outside, is reported. Subtracting avoids the overflow that adding start and count could
    // cause.
    if (count > size - first)
        ThrowListIndexError(size);
}

// A scale factor: the spin value in percent, as a 32-bit float.
float ScaleFactor(bool scale, const std::string& text)
{
    // The text "150" gives 1.5, and text that is no integer reads as 1 and so gives 0.01. With
    // scaling off the text is not read at all.
    return scale ? static_cast<float>(ReadSpinValue(text) * 0.01) : 1.0f;
}

} // namespace

int32_t ReadSpinValue(std::string_view text)
{
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string_view::npos)
        return 1;
    text.remove_prefix(at);
    // std::from_chars takes a minus sign but no plus, so a plus is removed here. "+-5" has to be
    // refused by hand, since what is left would otherwise read as -5.
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return 1;
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // The whole rest must be digits: "12a", "100" with a blank after it, a lone sign and a value
    // too large for 32 bits all give 1.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return 1;
    return value;
}

// The steps of ImportLevel, each filling one part of the level.
class LevelImport {
public:
    LevelImport(const ImportSession& session, std::shared_ptr<const TVMesh> block, const ImportOptions& options,
                const ImportServices& services)
        : session_(session), options_(options), services_(services)
    {
        level_.block_ = std::move(block);
    }

    ImportedLevel Run()
    {
        // Whatever is thrown in here ends the import but not the call; the parts finished before
        // it stay in the level.
        try {
            AddMaterials();
            level_.scale_ = {ScaleFactor(options_.Scale, options_.ScaleX), ScaleFactor(options_.Scale, options_.ScaleY),
                             ScaleFactor(options_.Scale, options_.ScaleZ)};
            for (const TMeshGroup& group : level_.block_->Groups)
                AddGroup(group);
        } catch (...) {
            level_.failure_ = std::current_exception();
        }
        // The level is moved out, so an instance is good for one run.
        return std::move(level_);
    }

private:
    void AddMaterials()
    {
        for (const TMaterial& m : level_.block_->Materials) {
            // The material joins the list before its texture is worked out, so one whose
            // extraction throws is still there, with its name and no texture.
            ImportedMaterial& material = level_.materials_.emplace_back();
            material.name = m.Name;
            if (!m.TextureName.empty())
                material.texture = Texture(m);
        }
        if (extractor_)
            level_.textureProblems_ = extractor_->Problems();
    }

    // What a material's texture becomes: its name, or the extracted file.
    std::string Texture(const TMaterial& m)
    {
        if (!options_.Extract)
            return m.TextureName;
        // Made at the first textured material and shared by the later ones, so absent services are
        // an error only when there is a texture to extract.
        if (!extractor_) {
            if (!services_.Files || !services_.Images)
                throw Exception("Texture extraction needs file and image services");
            extractor_ = std::make_unique<TextureExtractor>(options_.Extraction, *services_.Files, *services_.Images);
        }
        return extractor_->Extract(m, ScannedLibraryOf(session_, m));
    }

    // A group and its meshes; every range is checked before any is added.
    void AddGroup(const TMeshGroup& group)
    {
        const TVMesh& block = *level_.block_;
        CheckInList(group.StartMesh, group.MeshCount, block.Meshes.Count());
        const size_t first = level_.meshes_.size();
        // Collected apart from the level, so a bad range in a later mesh throws before the level
        // has gained any mesh of this group.
        std::vector<ImportedMesh> meshes;
        meshes.reserve(static_cast<size_t>(std::max(group.MeshCount, 0)));
        for (int32_t j = group.StartMesh; j < group.StartMesh + group.MeshCount; ++j) {
            const TMesh& m = block.Meshes.Items(j);
            const model::MeshSpan s = model::SpanOfMesh(m, group.StartVertex);
            CheckInList(s.firstVertex, s.vertexCount, block.Vertices.Count());
            CheckInList(s.firstTriangle, s.triangleCount, block.Triangles.Count());
            // The number comes from the mesh's place in the block, not in the group: a run
            // starting at mesh 4 begins with "Group5".
            meshes.push_back({"Group" + std::to_string(int64_t{j} + 1), block.Materials.FindById(m.MaterialId),
                              s.firstVertex, s.vertexCount, s.firstTriangle, s.triangleCount});
        }
        level_.meshes_.insert(level_.meshes_.end(), std::make_move_iterator(meshes.begin()),
                              std::make_move_iterator(meshes.end()));
        ImportedGroup& added = level_.groups_.emplace_back();
        added.name = group.Name;
        if (options_.GroupOffsets)
            added.offset = {group.OffsetX, group.OffsetY, group.OffsetZ};
        added.firstMesh = first;
        // Moving the elements out leaves the vector's length as it was, so the size is still the
        // group's mesh count.
        added.meshCount = meshes.size();
    }

    // Held by reference, so the session, options and services must outlive the run; the finished
    // level refers to none of them.
    const ImportSession& session_;
    const ImportOptions& options_;
    const ImportServices& services_;
    std::unique_ptr<TextureExtractor> extractor_;
    ImportedLevel level_;
};

std::array<float, 3> ImportedLevel::Position(const ImportedGroup& group, const ImportedMesh& mesh, int64_t k) const
{
    const TVertex& v = block_->Vertices.Items(static_cast<int32_t>(mesh.firstVertex + k));
    // The offset is added before scaling, so it is scaled too: X 1.5 with offset 2 and scale 0.5
    // gives 1.75.
    return {static_cast<float>((double{v.X} + group.offset[0]) * scale_[0]),
            static_cast<float>((double{v.Y} + group.offset[1]) * scale_[1]),
            static_cast<float>((double{v.Z} + group.offset[2]) * scale_[2])};
}

std::array<float, 2> ImportedLevel::TexCoords(const ImportedMesh& mesh, int64_t k) const
{
    const TVertex& v = block_->Vertices.Items(static_cast<int32_t>(mesh.firstVertex + k));
    return {v.U, v.V};
}

std::array<float, 3> ImportedLevel::Normal(const ImportedMesh& mesh, int64_t k) const
{
    const TVertex& v = block_->Vertices.Items(static_cast<int32_t>(mesh.firstVertex + k));
    return {v.NormalX, v.NormalY, v.NormalZ};
}

bool ImportedLevel::HasVertexColours() const
{
    // Colours count only when there is exactly one per vertex, as they are looked up by vertex
    // index.
    return block_ && !block_->VertexColours.empty() &&
        block_->VertexColours.size() == static_cast<size_t>(block_->Vertices.Count());
}

uint32_t ImportedLevel::VertexColour(const ImportedMesh& mesh, int64_t k) const
{
    return block_->VertexColours.at(static_cast<size_t>(mesh.firstVertex + k));
}

std::optional<std::array<uint16_t, 3>> ImportedLevel::Triangle(const ImportedMesh& mesh, int64_t t) const
{
    const TTriangle& r = block_->Triangles.Items(static_cast<int32_t>(mesh.firstTriangle + t));
    // Corners count from the mesh's first vertex, so a mesh of 4 vertices accepts 0 to 3 and a
    // corner of 4 drops the triangle.
    if (std::max({r.Index1, r.Index2, r.Index3}) >= mesh.vertexCount || std::min({r.Index1, r.Index2, r.Index3}) < 0)
        return std::nullopt; // it would name a vertex the mesh does not have
    return std::array<uint16_t, 3>{static_cast<uint16_t>(r.Index1), static_cast<uint16_t>(r.Index2),
                                   static_cast<uint16_t>(r.Index3)};
}

int64_t ImportedLevel::KeptTriangles(const ImportedMesh& mesh) const
{
    int64_t kept = 0;
    for (int64_t t = 0; t < mesh.triangleCount; ++t)
        kept += Triangle(mesh, t) ? 1 : 0;
    return kept;
}

void ImportedLevel::ThrowIfFailed() const
{
    if (failure_)
        std::rethrow_exception(failure_);
}

ImportedLevel ImportLevel(const ImportSession& session, const ImportOptions& options, const ImportServices& services)
{
    return ImportLevel(session, std::make_shared<const TVMesh>(session.Block()), options, services);
}

ImportedLevel ImportLevel(const ImportSession& session, std::shared_ptr<const TVMesh> block,
                          const ImportOptions& options, const ImportServices& services)
{
    return LevelImport(session, std::move(block), options, services).Run();
}

} // namespace corvane
