// Small models and material libraries for the importer's tests.
#pragma once

#include "support/mesh_fixtures.h"
#include "support/utf_writer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

// A mesh block with one mesh per material identifier, each one triangle
// over three vertices of its own.
Bytes TriangleBlock(const std::vector<uint32_t>& materialIds);

// One material node of a library: its name and, when set, its "Dt_name".
struct LibraryMaterial {
    std::string name;
    std::optional<std::string> texture;
};

// Adds "material library" (one folder per material) and "texture library"
// (one empty folder per texture name) under the root of `w`.
void AddMaterialLibrary(UtfWriter& w, const std::vector<LibraryMaterial>& materials,
                        const std::vector<std::string>& textures);

Bytes BuildLibrary(const std::vector<LibraryMaterial>& materials, const std::vector<std::string>& textures = {});

// A compound part: "\Cmpnd\<folder>" with its object and file names, and
// its mesh references: under "\<file>\MultiLevel\Level<n>\VMeshPart" when
// `levels` is set, else the first one directly under "\<file>\VMeshPart".
struct PartFixture {
    std::string objectName;
    std::string fileName;
    std::vector<MeshRef> refs;
    bool levels = true;
};

// Adds the parts under a new "Cmpnd" folder and returns its index.
int AddParts(UtfWriter& w, const std::vector<PartFixture>& parts);

} // namespace corvane::test
