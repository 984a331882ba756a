/*
 * Keeps a model in ordinary memory behind the same calls the host library offers, and writes it
 * out as text or JSON. Handles are recast pointers to the in-memory records, and Of turns a handle
 * back into its record. The setters shown here do nothing when Of yields null, so a bad handle of
 * that kind goes unreported. Both dumps only read the model, and they walk materials and meshes in
 * index order, so the numbers printed match the indices used to fetch the objects.
 */
#include "host/memory_model.h"

#include "util/json.h"
#include "util/text_out.h"

#include <algorithm>

namespace corvane::host {
namespace {

using namespace memory_detail;

// Building a std::string from a null pointer is undefined behaviour, so null is turned into an
// empty string first. The result is a copy, and the caller's buffer need not outlive the call.
std::string Text(const char* text)
{
    return text ? text : "";
}

// Text dump helpers: a label, then values separated by blanks.
void Floats(std::string& out, const float* values, size_t n)
{
    // The blank goes before each value, so labels are written without a trailing one: "uv"
    // followed by two values gives "uv", blank, first, blank, second.
    for (size_t i = 0; i < n; ++i) {
        out += ' ';
        AppendFloat(out, values[i]);
    }
}

} // namespace

void MemoryModelLibrary::msModel_SetTotalFrames(Model* model, int32_t count)
{
    if (Of(model))
        Of(model)->totalFrames = count;
}

void MemoryModelLibrary::msModel_SetFrame(Model* model, int32_t frame)
{
    if (Of(model))
        Of(model)->frame = frame;
}

int32_t MemoryModelLibrary::msModel_AddMaterial(Model* model)
{
    // The test keeps the member access off a null record; AddTo is then given a null list instead
    // of an address worked out from null.
    return AddTo(Of(model) ? &Of(model)->materials : nullptr);
}

Material* MemoryModelLibrary::msModel_GetMaterialAt(Model* model, int32_t index)
{
    // At works on the record list and its result is recast into the opaque handle, which Of
    // reverses in the setters. The index is handed on unchecked.
    return reinterpret_cast<Material*>(At(Of(model) ? &Of(model)->materials : nullptr, index));
}

int32_t MemoryModelLibrary::msModel_AddMesh(Model* model)
{
    return AddTo(Of(model) ? &Of(model)->meshes : nullptr);
}

Mesh* MemoryModelLibrary::msModel_GetMeshAt(Model* model, int32_t index)
{
    return reinterpret_cast<Mesh*>(At(Of(model) ? &Of(model)->meshes : nullptr, index));
}

void MemoryModelLibrary::msMaterial_SetName(Material* material, const char* name)
{
    if (Of(material))
        Of(material)->name = Text(name);
}

void MemoryModelLibrary::msMaterial_SetAmbient(Material* material, const float colour[4])
{
    if (Of(material))
        CopyInto(Of(material)->ambient, colour);
}

void MemoryModelLibrary::msMaterial_SetDiffuse(Material* material, const float colour[4])
{
    if (Of(material))
        CopyInto(Of(material)->diffuse, colour);
}

void MemoryModelLibrary::msMaterial_SetSpecular(Material* material, const float colour[4])
{
    if (Of(material))
        CopyInto(Of(material)->specular, colour);
}

void MemoryModelLibrary::msMaterial_SetEmissive(Material* material, const float colour[4])
{
    if (Of(material))
        CopyInto(Of(material)->emissive, colour);
}

void MemoryModelLibrary::msMaterial_SetShininess(Material* material, float shininess)
{
    if (Of(material))
        Of(material)->shininess = shininess;
}

void MemoryModelLibrary::msMaterial_SetTransparency(Material* material, float transparency)
{
    if (Of(material))
        Of(material)->transparency = transparency;
}

void MemoryModelLibrary::msMaterial_SetDiffuseTexture(Material* material, const char* texture)
{
    // After this call diffuseTexture holds a value even when the argument was null, so the dumps
    // show an empty name and not a missing texture.
    if (Of(material))
        Of(material)->diffuseTexture = Text(texture);
}

void MemoryModelLibrary::msMesh_SetName(Mesh* mesh, const char* name)
{
    if (Of(mesh))
        Of(mesh)->name = Text(name);
}

// Builds the text in one string: objects start at the left margin, their fields are indented by
// two blanks and list rows by four. With 30 frames and frame 1 current, the first line is "frames
// total 30 current 1".
std::string MemoryModel::Dump() const
{
    std::string out;
    out += "frames total " + std::to_string(totalFrames) + " current " + std::to_string(frame) + "\n";
    for (size_t i = 0; i < materials.size(); ++i) {
        const MemoryMaterial& m = materials[i];
        out += "material " + std::to_string(i) + ' ';
        AppendQuoted(out, m.name);
        // The table refers to the material's arrays without copying them, which holds because it
        // is used up within the same pass of the loop. Its order is the order of the lines
        // printed.
        const struct {
            const char* label;
            const std::array<float, 4>& colour;
        } colours[] = {
            {"ambient", m.ambient}, {"diffuse", m.diffuse}, {"specular", m.specular}, {"emissive", m.emissive}};
        for (const auto& c : colours) {
            // Material fields begin with the line break, as the name line above is left open; the
            // break after the texture closes the last one.
            out += "\n  ";
            out += c.label;
            Floats(out, c.colour.data(), 4);
        }
        out += "\n  shininess";
        Floats(out, &m.shininess, 1);
        out += "\n  transparency";
        Floats(out, &m.transparency, 1);
        out += "\n  texture ";
        if (m.diffuseTexture)
            AppendQuoted(out, *m.diffuseTexture);
        else
            out += "none";
        out += '\n';
    }
    for (size_t i = 0; i < meshes.size(); ++i) {
        const MemoryMesh& m = meshes[i];
        out += "mesh " + std::to_string(i) + ' ';
        AppendQuoted(out, m.name);
        // Printed without a check against the material count, so an index that matches no material
        // still shows in the dump.
        out += "\n  material " + std::to_string(m.materialIndex);
        out += "\n  vertices " + std::to_string(m.vertices.size()) + '\n';
        // The row number k is the index that triangles use: "vertices 0 1 2" in a triangle row
        // means rows 0, 1 and 2 of this list.
        for (size_t k = 0; k < m.vertices.size(); ++k) {
            const MemoryVertex& v = m.vertices[k];
            out += "    " + std::to_string(k) + " flags " + std::to_string(v.flags) + " position";
            Floats(out, v.position.data(), 3);
            out += " uv";
            Floats(out, v.texCoords.data(), 2);
            out += " bone " + std::to_string(v.bone) + '\n';
        }
        out += "  normals " + std::to_string(m.normals.size()) + '\n';
        for (size_t k = 0; k < m.normals.size(); ++k) {
            out += "    " + std::to_string(k);
            Floats(out, m.normals[k].data(), 3);
            out += '\n';
        }
        out += "  triangles " + std::to_string(m.triangles.size()) + '\n';
        for (size_t k = 0; k < m.triangles.size(); ++k) {
            const MemoryTriangle& t = m.triangles[k];
            out += "    " + std::to_string(k) + " flags " + std::to_string(t.flags) + " vertices " +
                std::to_string(t.vertices[0]) + ' ' + std::to_string(t.vertices[1]) + ' ' +
                std::to_string(t.vertices[2]) + " normals " + std::to_string(t.normals[0]) + ' ' +
                std::to_string(t.normals[1]) + ' ' + std::to_string(t.normals[2]) + " smoothing " +
                std::to_string(t.smoothingGroup) + '\n';
        }
    }
    return out;
}

// Gives the same data as Dump, but with vertices and triangles as plain number rows whose meaning
// lies in their position. A reader of the JSON depends on that order, so adding or moving a value
// breaks it.
std::string MemoryModel::DumpJson() const
{
    // Started as an array so that a model without materials gives an empty list; a default Json
    // would come out as null.
    Json materialList = Json::array();
    for (const MemoryMaterial& m : materials) {
        Json material;
        material["name"] = JsonBytes(m.name);
        material["ambient"] = m.ambient;
        material["diffuse"] = m.diffuse;
        material["specular"] = m.specular;
        material["emissive"] = m.emissive;
        material["shininess"] = m.shininess;
        material["transparency"] = m.transparency;
        // Null marks a texture that was not set, which keeps it distinct from one set to an empty
        // name.
        material["texture"] = m.diffuseTexture ? JsonBytes(*m.diffuseTexture) : Json(nullptr);
        materialList.push_back(std::move(material));
    }
    Json meshList = Json::array();
    for (const MemoryMesh& m : meshes) {
        Json vertices = Json::array(), normals = Json::array(), triangles = Json::array();
        for (size_t k = 0; k < m.vertices.size(); ++k) {
            const MemoryVertex& v = m.vertices[k];
            // Seven values per vertex: position at 0 to 2, texture coordinates at 3 and 4, flags
            // at 5, bone at 6. The text dump puts flags first instead.
            vertices.push_back({v.position[0], v.position[1], v.position[2], v.texCoords[0], v.texCoords[1], v.flags,
                                v.bone});
        }
        for (size_t k = 0; k < m.normals.size(); ++k)
            normals.push_back(m.normals[k]);
        for (size_t k = 0; k < m.triangles.size(); ++k) {
            const MemoryTriangle& t = m.triangles[k];
            // Eight values per triangle: vertex indices at 0 to 2, normal indices at 3 to 5, then
            // flags and smoothing group.
            triangles.push_back({t.vertices[0], t.vertices[1], t.vertices[2], t.normals[0], t.normals[1], t.normals[2],
                                 t.flags, t.smoothingGroup});
        }
        Json mesh;
        mesh["name"] = JsonBytes(m.name);
        mesh["material"] = m.materialIndex;
        mesh["vertices"] = std::move(vertices);
        mesh["normals"] = std::move(normals);
        mesh["triangles"] = std::move(triangles);
        meshList.push_back(std::move(mesh));
    }
    Json dump;
    // A braced list made up of pairs that each start with a string becomes an object, so this
    // gives named members and not nested arrays.
    dump["frames"] = {{"total", totalFrames}, {"current", frame}};
    dump["materials"] = std::move(materialList);
    dump["meshes"] = std::move(meshList);
    return JsonText(dump) + "\n";
}

} // namespace corvane::host
