// One level of detail as the import makes it, computed once from the open
// model: its materials (with the texture each names, or the file it was
// extracted to), its groups, and each group's meshes with their vertex
// bases in the parsed block. The plug-in writes it into the host's model
// (import/host_import.h) and the converter makes its scene from it, so the
// two agree by construction. It does not change once computed.
//
// Vertices stay in the block (which the level shares); a vertex is placed
// when it is asked for, by the one rule both writers use: the group's
// offset added, then scaled, in double precision, and stored as float.
#pragma once

#include "image/services.h"
#include "import/session.h"
#include "import/texture_extraction.h"
#include "vmesh/vmesh.h"

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The options of the dialog that OK reads.
struct ImportOptions {
    bool Scale = false;         // "Scale"
    std::string ScaleX = "100"; // the three spin fields' texts, in percent
    std::string ScaleY = "100";
    std::string ScaleZ = "100";
    bool Extract = false;         // "Extract Textures"
    ExtractionOptions Extraction; // folder, format, "Extract DDS too"
    bool GroupOffsets = true;     // add each group's offset to its vertices
};

// A spin field's value: its text as a decimal integer (blanks before it and
// a sign allowed), or 1, the field's minimum, when the text is no integer.
int32_t ReadSpinValue(std::string_view text);

// The services that texture extraction needs; unused when Extract is off.
struct ImportServices {
    FileServices* Files = nullptr;
    ImageServices* Images = nullptr;
};

// A material as the host receives it: the block's material with the
// importer's fixed colours.
struct ImportedMaterial {
    std::string name;
    std::array<float, 4> ambient{0.2f, 0.2f, 0.2f, 1.0f};
    std::array<float, 4> diffuse{0.6f, 0.6f, 0.6f, 1.0f};
    std::array<float, 4> specular{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> emissive{0.0f, 0.0f, 0.0f, 0.0f};
    float shininess = 0.0f;
    float transparency = 1.0f;          // an alpha: 1 is opaque
    std::optional<std::string> texture; // the texture name or the extracted file; none without a texture
};

// One mesh of a group: the block's mesh j, named "Group<j+1>" as the host
// shows it. Its vertices are the block's [firstVertex, firstVertex +
// vertexCount) (its vertex base: the group's mesh reference's StartVertex
// plus the mesh's own, or the block's own rule); its triangles the block's
// [firstTriangle, firstTriangle + triangleCount), numbered from its first
// vertex. Both ranges lie inside the block.
struct ImportedMesh {
    std::string name;
    int32_t material = -1; // into the level's materials; -1 when they hold none of the mesh's identifier
    int64_t firstVertex = 0, vertexCount = 0;
    int64_t firstTriangle = 0, triangleCount = 0;
};

// A group: a part's run of meshes, [firstMesh, firstMesh + meshCount) of
// the level's meshes, and the offset added to its vertices.
struct ImportedGroup {
    std::string name;
    std::array<double, 3> offset{}; // zero when the options leave offsets out
    size_t firstMesh = 0, meshCount = 0;
};

class ImportedLevel {
public:
    const std::vector<ImportedMaterial>& Materials() const { return materials_; }
    const std::vector<ImportedGroup>& Groups() const { return groups_; }
    const std::vector<ImportedMesh>& Meshes() const { return meshes_; }
    // Textures that were not extracted, as "texture name: reason".
    const std::vector<std::string>& TextureProblems() const { return textureProblems_; }

    // Vertex k of `mesh` in `group`: placed (offset, then scale), its texture
    // coordinates and its normal as the block stores them.
    std::array<float, 3> Position(const ImportedGroup& group, const ImportedMesh& mesh, int64_t k) const;
    std::array<float, 2> TexCoords(const ImportedMesh& mesh, int64_t k) const;
    std::array<float, 3> Normal(const ImportedMesh& mesh, int64_t k) const;
    // Whether the block gives its vertices colours, and vertex k's colour
    // as it stores it (blue in the low byte, then green, red, alpha); the
    // host has no place for them, the converter writes them.
    bool HasVertexColours() const;
    uint32_t VertexColour(const ImportedMesh& mesh, int64_t k) const;

    // Triangle t of `mesh`, its corners numbered from the mesh's first
    // vertex; none when a corner is not one of the mesh's vertices (the
    // import leaves such a triangle out).
    std::optional<std::array<uint16_t, 3>> Triangle(const ImportedMesh& mesh, int64_t t) const;
    // How many of the mesh's triangles are not left out.
    int64_t KeptTriangles(const ImportedMesh& mesh) const;

    // The error that stopped the import, or null when it ran to the end.
    // What comes before it is whole: the materials up to and including one
    // whose texture failed, the groups before one whose ranges lie outside
    // the block. Writers write that much and then throw it.
    std::exception_ptr Failure() const { return failure_; }
    void ThrowIfFailed() const;

private:
    friend class LevelImport;
    std::shared_ptr<const TVMesh> block_;
    std::array<float, 3> scale_{1.0f, 1.0f, 1.0f};
    std::vector<ImportedMaterial> materials_;
    std::vector<ImportedGroup> groups_;
    std::vector<ImportedMesh> meshes_;
    std::vector<std::string> textureProblems_;
    std::exception_ptr failure_;
};

// Computes the session's resolved level (resolving made its groups final):
//  - one material per material of the block, in list order, with its
//    texture: the texture name, or with Extract the file extraction wrote
//    (or the bare name when it could not; see TextureExtractor);
//  - for every group, one mesh per mesh of its run; a mesh of a group that
//    came from a mesh reference finds its vertices at the reference's
//    StartVertex plus its own.
// A group whose mesh run, or one of whose meshes' vertex or triangle ranges,
// lies outside its list fails with EListError; an extraction error fails
// too. Either ends the level there (see Failure); nothing is thrown.
//
// The first form shares a copy of the session's block; the second takes
// `block` (the session's block, moved out of a session done with it).
ImportedLevel ImportLevel(const ImportSession& session, const ImportOptions& options,
                          const ImportServices& services = {});
ImportedLevel ImportLevel(const ImportSession& session, std::shared_ptr<const TVMesh> block,
                          const ImportOptions& options, const ImportServices& services = {});

} // namespace corvane
