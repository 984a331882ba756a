/*
 * Packs a GameModel's geometry into shared mesh blocks, then writes one tree for the model and a
 * second for its materials and textures. PackLevel runs first, once per level, and records in
 * places[level][part] where each part's triangles landed. The part loop and WireData read that
 * table afterwards to refer to a block by the CRC of its name, so the blocks must be packed before
 * any reference is written. The stop flag is polled between levels and between textures; a stop
 * leaves by exception, so the caller gets no half-filled result.
 */
#include "scene_to_model/model_files.h"

#include "model/compound_writer.h"
#include "model/hardpoint_writer.h"
#include "model/mesh_ref_writer.h"
#include "textures/dds_encode.h"
#include "util/crc.h"
#include "util/errors.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

namespace corvane::scene_to_model {
namespace {

// Starts and counts in a reference are cast to uint16_t, so a block's totals must not pass this:
// 65536 would wrap to 0. A level that is larger than this by itself still goes into one block, so
// levels have to arrive within the limit.
constexpr size_t kBlockLimit = 65535;

// Where one part's level lies in its level's blocks.
struct GroupPlace {
    // Stays -1 when the part has no geometry at this level; ref means nothing then, and readers
    // test this first.
    int block = -1;
    model::MeshRef ref;
};

struct Block {
    std::string name;
    vmesh::MeshBlockContent content;
};

// A null pointer means the caller cannot stop the work.
void CheckStop(const std::atomic<bool>* stop)
{
    if (stop && stop->load())
        throw Interrupted();
}

// Packs level `n` of every part into blocks, one run of blocks per vertex
// format (the game splits a level only where its parts' formats differ);
// `places[p]` says where part p's group went.
std::vector<Block> PackLevel(const GameModel& model, size_t n, const std::string& prefix,
                             std::vector<GroupPlace>& places)
{
    std::vector<Block> blocks;
    std::map<uint16_t, size_t> current; // format -> its block being filled
    std::map<uint16_t, size_t> count;   // blocks of each format so far
    // Resets every entry to block -1, so parts skipped below read as having no group.
    places.assign(model.parts.size(), {});
    for (size_t p = 0; p < model.parts.size(); ++p) {
        const GamePart& part = model.parts[p];
        if (part.levels.size() <= n || part.levels[n].meshes.empty())
            continue;
        const PartLevel& level = part.levels[n];
        const uint16_t format = level.Format();
        const auto open = current.find(format);
        // A group is never split across blocks. With 60000 vertices in the open block, a part of
        // 6000 would make 66000 and opens a new one, while a part of 5535 still fits exactly. A
        // block that has been left is not returned to, even if a later small part would fit.
        if (open == current.end() || blocks[open->second].content.vertices.size() + level.VertexCount() > kBlockLimit ||
            blocks[open->second].content.indices.size() + level.IndexCount() > kBlockLimit) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%x", format);
            // The first block of a format gets no number and later ones do: with prefix "data.a",
            // level 0 and format 0x112 the names are "data.a.lod0-112.vms", then
            // "data.a_1.lod0-112.vms".
            const size_t k = count[format]++;
            Block b;
            b.name = prefix + (k ? "_" + std::to_string(k) : "") + ".lod" + std::to_string(n) + "-" + hex + ".vms";
            b.content.format = format;
            current[format] = blocks.size();
            blocks.push_back(std::move(b));
        }
        // Taken only after the push_back above, which may move the blocks in memory.
        Block& b = blocks[current[format]];
        GroupPlace& place = places[p];
        place.block = static_cast<int>(current[format]);
        place.ref.size = model::kMeshRefSize;
        // The reference finds its block by this CRC, so the folder in VMeshLibrary must carry
        // exactly the same name.
        place.ref.blockId = generate_crc(b.name);
        // The three starts are read before anything of this part is appended; the counts further
        // down are the growth since then.
        place.ref.startVertex = static_cast<uint16_t>(b.content.vertices.size());
        place.ref.startIndex = static_cast<uint16_t>(b.content.indices.size());
        place.ref.startMesh = static_cast<uint16_t>(b.content.meshes.size());
        // Vertex ranges in the mesh records count from the group's first vertex, not the block's.
        // Meshes of 100 and 50 vertices get the ranges 0 to 99 and 100 to 149 wherever the group
        // lies in the block.
        uint32_t groupVertex = 0;
        for (const PartMesh& m : level.meshes) {
            // An empty mesh is skipped because its endVertex, start plus size minus one, would
            // fall before its start, or wrap to 65535 for the first mesh.
            if (m.triangles.empty() || m.vertices.empty())
                continue;
            vmesh::BlockMesh record;
            record.materialId = m.materialId;
            record.startVertex = static_cast<uint16_t>(groupVertex);
            record.endVertex = static_cast<uint16_t>(groupVertex + m.vertices.size() - 1);
            record.indexCount = static_cast<uint16_t>(3 * m.triangles.size());
            b.content.meshes.push_back(record);
            // Indices are stored as they are, counted from the mesh's own first vertex; the
            // record's startVertex and the reference's startVertex supply the rest of the offset.
            for (const auto& t : m.triangles)
                for (const uint32_t i : t)
                    b.content.indices.push_back(static_cast<uint16_t>(i));
            b.content.vertices.insert(b.content.vertices.end(), m.vertices.begin(), m.vertices.end());
            groupVertex += static_cast<uint32_t>(m.vertices.size());
        }
        place.ref.vertexCount = static_cast<uint16_t>(groupVertex);
        place.ref.indexCount = static_cast<uint16_t>(b.content.indices.size() - place.ref.startIndex);
        place.ref.meshCount = static_cast<uint16_t>(b.content.meshes.size() - place.ref.startMesh);
    }
    return blocks;
}

std::vector<std::array<float, 3>> Positions(const PartLevel& level)
{
    std::vector<std::array<float, 3>> out;
    for (const PartMesh& m : level.meshes)
        for (const vmesh::BlockVertex& v : m.vertices)
            out.push_back(v.position);
    return out;
}

ByteBuffer Floats(const std::vector<float>& values)
{
    ByteBuffer out;
    for (const float f : values)
        AppendLEFloat(out, f);
    return out;
}

// The wireframe of a part as lines between the vertices of one of its
// levels' groups, found by position: the level whose vertices hold the most
// line ends (the game's wireframes use level 0 or the last level). Lines
// whose ends are no vertex of it are counted in `dropped`.
ByteBuffer WireData(const GamePart& part, size_t partIndex, const std::vector<std::vector<GroupPlace>>& places,
                    size_t& dropped)
{
    std::vector<uint16_t> best;
    const GroupPlace* bestPlace = nullptr;
    for (size_t n = 0; n < part.levels.size() && n < places.size(); ++n) {
        const GroupPlace& place = places[n][partIndex];
        // The part has no group at this level, so there is no block for the wire to refer to.
        if (place.block < 0)
            continue;
        // Positions match by exact float equality without a tolerance, so a line end that differs
        // in its last bit counts as not found.
        std::map<std::array<float, 3>, uint16_t> vertexAt;
        uint16_t index = 0;
        // Vertices sharing a position resolve to the first of them, but the number goes up for
        // each vertex, inserted or not, so it stays the vertex's place in the group.
        for (const PartMesh& m : part.levels[n].meshes)
            for (const vmesh::BlockVertex& v : m.vertices)
                vertexAt.try_emplace(v.position, index++);
        std::vector<uint16_t> indices;
        for (const auto& line : part.wireLines) {
            const auto a = vertexAt.find(line[0]), b = vertexAt.find(line[1]);
            if (a != vertexAt.end() && b != vertexAt.end()) {
                indices.push_back(a->second);
                indices.push_back(b->second);
            }
        }
        // The first level with a group is taken even if it matches no line, and a later one must
        // hold strictly more, so a tie goes to the lower level.
        if (!bestPlace || indices.size() > best.size()) {
            best = std::move(indices);
            bestPlace = &place;
        }
    }
    // Each matched line left two indices: 10 lines with 16 indices in the best level add 2 to the
    // count.
    dropped += part.wireLines.size() - best.size() / 2;
    // An empty result tells the caller to write no VMeshWire folder. The index count below is a
    // 16-bit field, hence the upper limit.
    if (!bestPlace || best.empty() || best.size() > kBlockLimit)
        return {};
    std::map<uint16_t, bool> distinct;
    uint16_t highest = 0;
    for (const uint16_t i : best) {
        distinct[i] = true;
        highest = std::max(highest, i);
    }
    ByteBuffer out;
    AppendLE32(out, 16);
    AppendLE32(out, bestPlace->ref.blockId);
    AppendLE16(out, bestPlace->ref.startVertex);
    AppendLE16(out, static_cast<uint16_t>(distinct.size()));
    AppendLE16(out, static_cast<uint16_t>(best.size()));
    AppendLE16(out, static_cast<uint16_t>(highest + 1));
    for (const uint16_t i : best)
        AppendLE16(out, i);
    return out;
}

ByteBuffer EncodeTexture(const GameTexture& t, bool best, const std::string& sceneName, std::vector<std::string>& notes)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(t.image->bytes.data());
    const std::optional<textures::Pixels> pixels = textures::DecodePngOrJpeg({bytes, t.image->bytes.size()});
    if (!pixels)
        throw Exception(sceneName + ": material '" + t.material + "': its image " + t.image->fileName +
                        " cannot be decoded (PNG and JPEG images can)");
    bool resized = false;
    // The fit is reported through `resized`, so that the user learns of a changed size from a note
    // rather than from the finished texture.
    const textures::Pixels fitted = textures::FitForGame(*pixels, resized);
    if (resized)
        notes.push_back("texture " + t.name + ": " + std::to_string(pixels->width) + "x" +
                        std::to_string(pixels->height) + " scaled to " + std::to_string(fitted.width) + "x" +
                        std::to_string(fitted.height) + ", the nearest sides the game takes (powers of two)");
    const textures::EncodedDds dds =
        textures::EncodeDds(fitted, best ? textures::DdsQuality::Best : textures::DdsQuality::Fast);
    return ByteBuffer(dds.bytes.begin(), dds.bytes.end());
}

} // namespace

std::string BlockPrefixFor(const std::string& relativePath)
{
    // For example "Ships/Elite/Fighter.cmp" loses its extension, gains "data" in front and becomes
    // "data.ships.elite.fighter". Pieces such as "." are passed over, so "./Ships/a.cmp" gives
    // "data.ships.a".
    std::filesystem::path p(relativePath);
    p.replace_extension();
    std::string out = "data";
    for (const auto& piece : p) {
        const std::string s = piece.string();
        if (s.empty() || s == "." || s == "/")
            continue;
        out += "." + s;
    }
    // The cast to unsigned char matters for bytes above 127: tolower is undefined for negative
    // values other than EOF.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

ModelFiles WriteModelFiles(const GameModel& model, const FileOptions& options, const std::string& sceneName,
                           const std::atomic<bool>* stop)
{
    ModelFiles out;
    const bool compound = model.IsCompound();
    out.modelExtension = compound ? ".cmp" : ".3db";
    utf::TreeWriter tree;

    // Mesh blocks, level by level.
    const size_t levels = model.LevelCount();
    // Indexed by level first, then by part, with the same part indices as model.parts.
    std::vector<std::vector<GroupPlace>> places(levels);
    // Without levels there is no library folder; the -1 is never used, since the loop below then
    // does not run.
    const int library = levels > 0 ? tree.Folder(utf::TreeWriter::kRoot, "VMeshLibrary") : -1;
    for (size_t n = 0; n < levels; ++n) {
        for (Block& b : PackLevel(model, n, options.blockPrefix, places[n])) {
            out.triangles += b.content.indices.size() / 3;
            tree.Data(tree.Folder(library, b.name), "VMeshData", vmesh::WriteMeshBlock(b.content));
            ++out.blocks;
        }
        CheckStop(stop);
    }

    // The part tree.
    std::vector<std::string> fileNames;
    if (compound) {
        std::vector<model::PartOut> parts;
        std::vector<model::ConstructOut> joints;
        // parts and fileNames run parallel to model.parts. The root has no parent and so adds no
        // joint, which leaves one joint for each other part.
        for (const GamePart& p : model.parts) {
            parts.push_back({p.name, p.name + ".3db"});
            fileNames.push_back(p.name + ".3db");
            if (p.parent >= 0)
                joints.push_back(p.joint);
        }
        model::AddCompound(tree, parts, joints);
        model::AddAnimationScripts(tree, model.scripts);
    }

    size_t droppedLines = 0;
    for (size_t p = 0; p < model.parts.size(); ++p) {
        const GamePart& part = model.parts[p];
        // In a compound each part has its own folder, named as AddCompound was told; a single part
        // is written straight into the tree's root, and fileNames is empty then.
        const int root = compound ? tree.Folder(utf::TreeWriter::kRoot, fileNames[p]) : utf::TreeWriter::kRoot;
        model::AddHardpoints(tree, root, part.hardpoints);
        // Every level carries the bounds of level 0, as the game's files do.
        const size_t boundsLevel = !part.levels.empty() && !part.levels[0].meshes.empty() ? 0 : part.levels.size() - 1;
        // If level 0 is empty, the last level supplies the bounds. For a part without levels
        // boundsLevel has wrapped around, so the test for empty levels must come before it is
        // used.
        const model::MeshBounds bounds =
            part.levels.empty() ? model::MeshBounds{} : model::BoundsOf(Positions(part.levels[boundsLevel]));
        if (part.levels.size() == 1 && places[0][p].block >= 0) {
            tree.Data(tree.Folder(root, "VMeshPart"), "VMeshRef", model::WriteMeshRef(places[0][p].ref, bounds));
        } else if (part.levels.size() > 1) {
            // The folder of an empty level is still made, without a reference, so that level
            // numbers keep in step with the distances in Switch2.
            const int multi = tree.Folder(root, "MultiLevel");
            for (size_t n = 0; n < part.levels.size(); ++n) {
                const int level = tree.Folder(multi, "Level" + std::to_string(n));
                if (places[n][p].block >= 0)
                    tree.Data(tree.Folder(level, "VMeshPart"), "VMeshRef", model::WriteMeshRef(places[n][p].ref, bounds));
            }
            tree.Data(multi, "Switch2", Floats(part.switchDistances));
        }
        // droppedLines adds up over the parts, which gives one note for the whole model.
        if (!part.wireLines.empty()) {
            const ByteBuffer wire = WireData(part, p, places, droppedLines);
            if (!wire.empty())
                tree.Data(tree.Folder(root, "VMeshWire"), "VWireData", wire);
        }
    }
    if (droppedLines)
        out.notes.push_back(std::to_string(droppedLines) +
                            " wireframe line(s) whose ends are no vertex of one level of their part left out");
    out.model = tree.Build();

    // The material library with its textures.
    std::vector<model::MaterialOut> materials;
    // Materials not marked as written are left out of the library.
    for (const GameMaterial& m : model.materials)
        if (m.written)
            materials.push_back(m.fields);
    std::vector<model::TextureOut> textures;
    for (const GameTexture& t : model.textures) {
        textures.push_back({t.name, EncodeTexture(t, options.bestTextures, sceneName, out.notes)});
        CheckStop(stop);
    }
    out.textures = textures.size();
    // With neither materials nor textures out.materials stays empty, which tells the caller that
    // there is no .mat to write.
    if (!materials.empty() || !textures.empty()) {
        utf::TreeWriter mat;
        model::AddMaterialLibrary(mat, utf::TreeWriter::kRoot, materials);
        model::AddTextureLibrary(mat, utf::TreeWriter::kRoot, textures);
        out.materials = mat.Build();
    }
    return out;
}

} // namespace corvane::scene_to_model
