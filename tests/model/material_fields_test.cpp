/*
 * Checks how a material's node is turned into fields and how its type name is turned into traits.
 * Materials are written into a library in memory, loaded, and read by node index. A field that is
 * absent is simply left unset, while one of the wrong size is left unset and also named as a
 * problem.
 */
#include "model/material_fields.h"
#include "support/load.h"
#include "support/utf_writer.h"

#include <gtest/gtest.h>

namespace corvane::model {
namespace {

using test::Bytes;

Bytes Floats(std::initializer_list<float> values)
{
    Bytes out;
    for (float v : values)
        test::PutF32(out, v);
    return out;
}

TEST(MaterialFields, FieldsAreReadAndFieldsOfTheWrongSizeNamed)
{
    // "glow" is complete except for Et_flags, "rgba" has a four-part colour, and in "broken" each
    // field has a size that cannot be right.
    test::UtfWriter w;
    const int library = w.Folder(0, "material library");
    const int full = w.Folder(library, "glow");
    w.Text(full, "Type", "DcDtEcEt");
    w.Data(full, "Dc", Floats({0.5f, 0.25f, 1.0f}));
    w.Data(full, "Ec", Floats({1.0f, 0.5f, 0.0f}));
    w.Data(full, "Oc", Floats({0.75f}));
    w.Text(full, "Dt_name", "hull.tga");
    w.Text(full, "Et_name", "lights.tga");
    Bytes flags;
    test::PutU32(flags, 64);
    w.Data(full, "Dt_flags", flags);
    const int rgba = w.Folder(library, "rgba");
    w.Data(rgba, "Dc", Floats({0.1f, 0.2f, 0.3f, 0.4f}));
    const int broken = w.Folder(library, "broken");
    w.Data(broken, "Dc", Bytes{1, 2});
    w.Data(broken, "Oc", Bytes{});
    w.Data(broken, "Et_flags", Bytes{1});
    TUTFFile file;
    ASSERT_TRUE(test::LoadBytes(file, w.Build()));

    const MaterialFields glow = ReadMaterialFields(file, file.FindNode("\\material library\\glow"));
    EXPECT_EQ(glow.type, "DcDtEcEt");
    // Three stored floats get 1.0 as the fourth; the "rgba" material below stores four, and its
    // own 0.4 is kept.
    EXPECT_EQ(glow.diffuse, (std::array<float, 4>{0.5f, 0.25f, 1.0f, 1.0f}));
    EXPECT_EQ(glow.emissive, (std::array<float, 3>{1.0f, 0.5f, 0.0f}));
    EXPECT_EQ(glow.opacity, 0.75f);
    EXPECT_EQ(glow.diffuseTexture, "hull.tga");
    EXPECT_EQ(glow.emissiveTexture, "lights.tga");
    EXPECT_EQ(glow.diffuseFlags, 64u);
    // Et_flags was never written, so it has no value, and the empty problem list shows that
    // absence is no fault.
    EXPECT_FALSE(glow.emissiveFlags);
    EXPECT_TRUE(glow.problems.empty());

    EXPECT_EQ(ReadMaterialFields(file, file.FindNode("\\material library\\rgba")).diffuse,
              (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));

    // An empty node counts as a wrong size, not as absent: "Oc" with 0 bytes is reported like the
    // others.
    const MaterialFields bad = ReadMaterialFields(file, file.FindNode("\\material library\\broken"));
    EXPECT_FALSE(bad.diffuse);
    EXPECT_FALSE(bad.opacity);
    EXPECT_FALSE(bad.emissiveFlags);
    EXPECT_EQ(bad.problems,
              (std::vector<std::string>{"Dc holds 2 bytes", "Oc holds 0 bytes", "Et_flags holds 1 bytes"}));

    // -1 and NodeCount() lie just outside the valid node indices on either side; both give empty
    // fields instead of reading a node.
    EXPECT_TRUE(ReadMaterialFields(file, -1).type.empty());
    EXPECT_TRUE(ReadMaterialFields(file, file.NodeCount()).type.empty());
}

TEST(MaterialFields, TypesAreReadFromTheirParts)
{
    // Traits come from parts of the name: Dc or Ec parts give diffuse and emissive, Oc parts
    // translucent, and a closing "Two" two-sided. That ending counts even on an unknown name such
    // as "NebulaTwo", but "Two" alone has nothing to modify. "DcD" breaks off inside a part, so
    // the whole type is unknown.
    const struct {
        const char* type;
        bool known, diffuse, emissive, translucent, twoSided;
    } cases[] = {
        {"DcDt", true, true, false, false, false},
        {"DcDtTwo", true, true, false, false, true},
        {"DcDtOcOt", true, true, false, true, false},
        {"DcDtBtOcOtTwo", true, true, false, true, true},
        {"EcEtOcOt", true, false, true, true, false},
        {"DcDtEc", true, true, true, false, false},
        {"NomadMaterial", false, false, false, false, false},
        {"NebulaTwo", false, false, false, false, true},
        {"Two", false, false, false, false, false},
        {"DcD", false, false, false, false, false},
        {"", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const MaterialTypeTraits t = TraitsOfType(c.type);
        EXPECT_EQ(t.known, c.known);
        EXPECT_EQ(t.diffuse, c.diffuse);
        EXPECT_EQ(t.emissive, c.emissive);
        EXPECT_EQ(t.translucent, c.translucent);
        EXPECT_EQ(t.twoSided, c.twoSided);
    }
}

} // namespace
} // namespace corvane::model
