/*
 * Turns a model's level of detail into parsed mesh blocks with one group per object drawn.
 * ReadGameObjects gathers the references, then ResolveGameLevel walks them for one level, finding
 * each block id through LocateMeshBlock and reading it through ParseMeshBlock. Blocks outside the
 * model come through BlockFiles, which keeps the files it loads, so the file pointers handed out
 * depend on it staying alive. Most trouble becomes a notice and the object is left out, but
 * passing the byte budget throws.
 */
#include "convert/game_level.h"

#include "util/errors.h"
#include "vmesh/buffer_stream.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace corvane::convert {
namespace {

std::string IdText(uint32_t id)
{
    // Ten characters and the terminator fit: 0x1A2B becomes "0x00001A2B".
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", id);
    return text;
}

} // namespace

int GameObjects::LevelCount() const
{
    int count = 0;
    for (const Object& o : objects)
        count = std::max(count, o.levels.LevelCount());
    return count;
}

GameObjects ReadGameObjects(const TUTFFile& file, const model::Compound& compound)
{
    GameObjects out;
    auto add = [&](int part, std::string name, model::ObjectLevels levels) {
        // The problems are copied out before the next line moves `levels` away.
        out.problems.insert(out.problems.end(), levels.problems.begin(), levels.problems.end());
        out.objects.push_back({part, std::move(name), std::move(levels)});
    };
    if (compound.parts.empty())
        add(-1, "Root", model::ReadObjectLevels(file, ""));
    // A part without a file name still gets an object, with empty levels, so an object's position
    // here equals its part's index.
    for (size_t p = 0; p < compound.parts.size(); ++p) {
        const model::Part& part = compound.parts[p];
        add(static_cast<int>(p), part.objectName,
            part.fileName ? model::GameLevelsOf(part.refs, *part.fileName) : model::ObjectLevels{});
    }
    return out;
}

const TUTFFile* BlockFiles::Load(const std::string& path, std::string& problem)
{
    // The lookup creates an empty slot for a new path. A file that failed to load keeps its filled
    // slot, so later calls report the same problem without reading it again.
    SharedLibraryFile& slot = files_[path];
    if (!slot) {
        // Judged by the file's size before it is read: what is read is held.
        std::error_code ec;
        const uint64_t size = std::filesystem::file_size(path, ec);
        // When the size cannot be had, this check is skipped and the read itself reports what is
        // wrong. With 500 MiB held and a budget of 512, a file of 20 MiB throws, while one of 12
        // still fits.
        if (!ec && held_ + size > budget_) {
            // Takes back the empty slot the lookup made.
            files_.erase(path);
            throw Exception("the model draws mesh blocks from files of more than " + std::to_string(budget_ >> 20) +
                            " MiB together, the most one model may (" + path + " would bring them to " +
                            std::to_string((held_ + size) >> 20) + " MiB)");
        }
        slot = ReadLibraryThrough(shared_, path);
        // What counts from here on is the loaded tree's own byte count, not the size on disk; a
        // file that gave no tree adds nothing.
        held_ += slot->tree ? slot->tree->ByteCount() : 0;
    }
    switch (slot->status) {
    case model::LibraryFile::Status::Read:
        return slot->tree.get();
    case model::LibraryFile::Status::NotContainer:
        problem = path + " is not a UTF container: " + slot->problem;
        break;
    case model::LibraryFile::Status::Failed:
        problem = path + ": " + slot->errorMessage;
        break;
    }
    return nullptr;
}

LocatedBlock LocateMeshBlock(const TUTFFile& modelFile, const std::string& modelPath,
                             const std::vector<model::MeshBlock>& ownBlocks, const model::MeshBlockIndex* index,
                             BlockFiles& files, uint32_t id)
{
    LocatedBlock out;
    // The model's own block wins, so the index is not asked and no other file is loaded for an id
    // the model already has.
    if (const model::MeshBlock* own = model::FindMeshBlock(ownBlocks, id)) {
        out.named = true;
        out.file = &modelFile;
        out.fileName = modelPath;
        out.block = *own;
    } else if (const model::MeshBlockIndex::Location* found = index ? index->Find(id) : nullptr) {
        out.named = true;
        out.fileName = found->file;
        out.indexName = found->blockName;
        out.file = files.Load(found->file, out.problem);
        // The index only says where the block should be; the file's own list decides. The block is
        // copied into `out` because this list ends with the branch.
        const std::vector<model::MeshBlock> theirs =
            out.file ? model::ListMeshBlocks(*out.file) : std::vector<model::MeshBlock>();
        if (const model::MeshBlock* b = model::FindMeshBlock(theirs, id))
            out.block = *b;
    }
    return out;
}

bool ParseMeshBlock(const TUTFFile& file, const model::MeshBlock& block, TVMesh& mesh, std::string& why)
{
    TBufferStream stream = StreamOverNodeData(file.NodeAt(block.node));
    try {
        if (mesh.LoadFromStream(stream, false))
            return true;
        // Loading can also fail without throwing, so `why` is set on both paths.
        why = "holds no triangle list";
    } catch (const Exception& e) {
        why = e.Message();
    }
    return false;
}

std::vector<LevelBlock> ResolveGameLevel(const TUTFFile& modelFile, const std::string& modelPath,
                                         const GameObjects& objects, int level, const model::MeshBlockIndex* index,
                                         BlockFiles& files, std::vector<Notice>& notices)
{
    const std::vector<model::MeshBlock> ownBlocks = model::ListMeshBlocks(modelFile);
    const std::string where = "level " + std::to_string(level);
    std::vector<LevelBlock> blocks;
    // The entry stays -1 until the block has been parsed with geometry, so a bad block is tried
    // and reported once, however many objects name it.
    std::map<uint32_t, int> blockOf;          // id -> index into `blocks`, -1 when unusable
    std::map<uint32_t, std::string> notFound; // id -> the objects that name it
    for (const GameObjects::Object& object : objects.objects) {
        const std::optional<model::MeshRef> ref = object.levels.AtLevel(level);
        if (!ref) {
            // An object with other levels gets a note; one with no levels at all has nothing to
            // draw and is passed over silently.
            if (object.levels.LevelCount() > 0)
                notices.push_back({Severity::Note, where, "part " + object.name + " has no such level", "left out"});
            continue;
        }
        auto [it, fresh] = blockOf.try_emplace(ref->blockId, -1);
        if (fresh) {
            const LocatedBlock located = LocateMeshBlock(modelFile, modelPath, ownBlocks, index, files, ref->blockId);
            if (!located.problem.empty())
                notices.push_back({Severity::Note, where, "mesh block " + located.indexName + ": " + located.problem, {}});
            // Makes an empty entry, to which this object and later ones add their names below. A
            // block the index knows but whose file cannot be read is not entered, as its problem
            // has already been noted.
            if (!located.named)
                notFound[ref->blockId];
            if (located.file && located.block.node >= 0) {
                LevelBlock parsed;
                parsed.name = located.block.name;
                parsed.file = located.fileName;
                // This text stands when parsing succeeds but the mesh has no geometry, since
                // ParseMeshBlock changes it only on failure.
                std::string why = "holds no triangle list";
                if (ParseMeshBlock(*located.file, located.block, parsed.mesh, why) && parsed.mesh.HasGeometry()) {
                    // The index is taken before the push, so it is the new block's own.
                    it->second = static_cast<int>(blocks.size());
                    blocks.push_back(std::move(parsed));
                } else {
                    notices.push_back({Severity::Note, where,
                                       "mesh block " + located.block.name + " of " + located.fileName + ": " + why +
                                           "; the parts drawn from it are left out",
                                       {}});
                }
            }
        }
        if (it->second < 0) {
            // Runs for the first object too: if "hull" and "wing" both name a missing id, the
            // entry ends as "hull, wing".
            if (auto miss = notFound.find(ref->blockId); miss != notFound.end())
                miss->second += (miss->second.empty() ? "" : ", ") + object.name;
            continue;
        }
        // The reference holds for this pass only, because a later push into `blocks` may move the
        // elements.
        LevelBlock& block = blocks[static_cast<size_t>(it->second)];
        block.mesh.Groups.Add(object.name, ref->startMesh, ref->meshCount, ref->startVertex, ref->vertexCount,
                              ref->startIndex, ref->indexCount, 0.0f, 0.0f, 0.0f);
        // Pushed together with the group above, which keeps `parts` in step with the groups.
        block.parts.push_back(object.part);
    }
    // Reported after the loop, once the names are complete, in ascending order of id.
    for (const auto& [id, names] : notFound)
        notices.push_back({Severity::Note, where,
                           "mesh block " + IdText(id) + " (drawn by " + names + ") is not in the model file" +
                               (index ? " nor in any file under the game folder"
                                      : "; --game-dir DIR finds mesh blocks in the other files of a game folder"),
                           "left out"});
    return blocks;
}

} // namespace corvane::convert
