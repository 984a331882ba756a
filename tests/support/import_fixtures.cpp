/*
 * Builds small importer inputs in memory: blocks of loose triangles, material libraries, and the
 * folders that describe a model's parts. The Add functions extend a tree the caller owns, so
 * several can share one tree before Build turns it into bytes. BuildLibrary does both steps for a
 * library alone.
 */
#include "support/import_fixtures.h"

namespace corvane::test {

Bytes TriangleBlock(const std::vector<uint32_t>& materialIds)
{
    BlockSpec spec;
    for (size_t i = 0; i < materialIds.size(); ++i) {
        // Vertex numbers are relative: each mesh claims 0 to 2 although the third mesh's vertices
        // lie at 6 to 8, so a reference to it needs startVertex 6.
        spec.meshes.push_back({materialIds[i], 0, 2, 3});
        spec.triangles.push_back({0, 1, 2});
        const float x = static_cast<float>(i);
        spec.vertices.push_back({x, 0, 0, 0, 0, 1, 0, 0});
        spec.vertices.push_back({x + 1, 0, 0, 0, 0, 1, 1, 0});
        spec.vertices.push_back({x, 1, 0, 0, 0, 1, 0, 1});
    }
    return BuildMeshBlock(spec);
}

void AddMaterialLibrary(UtfWriter& w, const std::vector<LibraryMaterial>& materials,
                        const std::vector<std::string>& textures)
{
    const int library = w.Folder(0, "material library");
    for (const LibraryMaterial& m : materials) {
        const int node = w.Folder(library, m.name);
        w.Text(node, "Type", "DcDt");
        // An unset texture leaves the entry out, while an empty string still writes one.
        if (m.texture)
            w.Text(node, "Dt_name", *m.texture);
    }
    const int textureLibrary = w.Folder(0, "texture library");
    for (const std::string& t : textures)
        w.Folder(textureLibrary, t);
}

Bytes BuildLibrary(const std::vector<LibraryMaterial>& materials, const std::vector<std::string>& textures)
{
    UtfWriter w;
    AddMaterialLibrary(w, materials, textures);
    return w.Build();
}

int AddParts(UtfWriter& w, const std::vector<PartFixture>& parts)
{
    const int cmpnd = w.Folder(0, "Cmpnd");
    for (size_t p = 0; p < parts.size(); ++p) {
        const PartFixture& part = parts[p];
        const int folder = w.Folder(cmpnd, "Part_" + std::to_string(p));
        w.Text(folder, "File name", part.fileName);
        w.Text(folder, "Object name", part.objectName);
        const int root = w.Folder(0, part.fileName);
        // Without levels just the first reference is written; with no reference the root folder
        // stays empty.
        if (!part.levels) {
            if (!part.refs.empty())
                w.Data(w.Folder(root, "VMeshPart"), "VMeshRef", BuildMeshRef(part.refs.front()));
            continue;
        }
        const int levels = w.Folder(root, "MultiLevel");
        for (size_t l = 0; l < part.refs.size(); ++l)
            w.Data(w.Folder(w.Folder(levels, "Level" + std::to_string(l)), "VMeshPart"), "VMeshRef",
                   BuildMeshRef(part.refs[l]));
    }
    return cmpnd;
}

} // namespace corvane::test
