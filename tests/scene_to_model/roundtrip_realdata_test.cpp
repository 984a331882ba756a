// Every real model converted to glb with all its levels (convert
// --all-levels-in-one) and built back (build), compared with the original
// through the project's readers: parts and joints, hardpoints, levels and
// switch distances, per part and level the same triangles over the same
// positions, normals and texture coordinates, the wireframes' lines, the
// animation scripts' keys, the
// materials' names, types
// and colours, and the textures' pixels within the block compressor's error.
#include "convert/material_index.h"
#include "model/construct_writer.h"
#include "model/game_levels.h"
#include "model/animations.h"
#include "model/hardpoints.h"
#include "model/material_fields.h"
#include "model/material_library.h"
#include "model/mesh_blocks.h"
#include "model/parts.h"
#include "model/texture_image.h"
#include "model/wireframes.h"
#include "support/corvane_process.h"
#include "support/real_data.h"
#include "support/temp_dir.h"
#include "textures/codec.h"
#include "utf/names.h"
#include "util/byte_reader.h"
#include "vmesh/vertex_format.h"
#include "vmesh/vmesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

namespace corvane {
namespace {

namespace fs = std::filesystem;
constexpr float kTolerance = 1e-5f;

// The whole folder converted and built once for every test of the suite;
// or, when CORVANE_BUILT names a folder, the files built there by another
// way round (scripts/blender_roundtrip.sh: through Blender).
struct RoundTrip {
    // Holds the glb and game folders of the run, so it has to live as long as tests read from
    // `built`.
    test::TempDir dir;
    // Either a folder inside `dir` or the one CORVANE_BUILT names; the built files lie directly in
    // it.
    std::string built;
    // Output of both runs, printed when a built file is missing. It stays empty when CORVANE_BUILT
    // is used, as nothing is run then.
    std::string log;
    std::unique_ptr<convert::MaterialIndex> materials;
    // Covers the folder of originals, for references whose block lies in another file than the
    // model itself.
    std::unique_ptr<model::MeshBlockIndex> blocks;
};

RoundTrip& Shared()
{
    // The lambda runs on the first call only, and later calls return the same object. The object
    // is never deleted, so the reference stays valid for every test in the process.
    static RoundTrip* trip = [] {
        auto* t = new RoundTrip;
        const std::string real = test::RealDataFolder().string();
        // Both indices are built before CORVANE_BUILT is looked at, because the comparison needs
        // the originals' materials and blocks whichever way the files were made.
        t->materials = std::make_unique<convert::MaterialIndex>(convert::MaterialIndex::Build(real, 1));
        t->blocks = std::make_unique<model::MeshBlockIndex>(model::MeshBlockIndex::Build(real, 1));
        // A variable that is set but empty counts as not set.
        if (const char* built = std::getenv("CORVANE_BUILT"); built && *built) {
            t->built = built;
            return t;
        }
        const std::string glb = t->dir.File("glb");
        t->built = t->dir.File("game");
        // The conversion has to finish before the build starts, since the build reads the glb
        // folder it fills. A run that fails shows up later, as a missing built file with the log
        // beside it.
        const test::CorvaneRun convert = test::RunCorvane(
            {"convert", real, "--game-dir", real, "--all-levels-in-one", "--wireframes", "-o", glb, "--jobs", "2"}, t->dir.Path().string());
        const test::CorvaneRun build =
            test::RunCorvane({"build", glb, "-o", t->built, "--jobs", "2"}, t->dir.Path().string());
        t->log = convert.output + build.output;
        return t;
    }();
    return *trip;
}

// A missing file and one that cannot be parsed both give nullptr, so callers need one check only.
std::unique_ptr<TUTFFile> Load(const fs::path& path)
{
    auto file = std::make_unique<TUTFFile>();
    if (!fs::exists(path) || !file->LoadFromFile(path.string()))
        return nullptr;
    return file;
}

// The tolerance is relative for values above 1 in size and absolute below that. At 1000 a
// difference of up to 0.01 passes, while near 0 the limit is 0.00001. A NaN on either side is
// never near.
bool Near(float a, float b, float tolerance = kTolerance)
{
    return std::abs(a - b) <= tolerance * std::max(1.0f, std::max(std::abs(a), std::abs(b)));
}

// Normals compared to 1e-5, or as CORVANE_NORMAL_TOLERANCE says for files
// that went through an editor keeping them at less precision (Blender
// stores custom normals in 16 bits).
float NormalTolerance()
{
    // Text that is not a number parses as 0, which asks for exact equality.
    const char* given = std::getenv("CORVANE_NORMAL_TOLERANCE");
    return given && *given ? std::strtof(given, nullptr) : kTolerance;
}

template <size_t N> bool Near(const std::array<float, N>& a, const std::array<float, N>& b)
{
    for (size_t i = 0; i < N; ++i)
        if (!Near(a[i], b[i]))
            return false;
    return true;
}

// A triangle's corners (position, normal, uv: 8 floats each) starting at
// its smallest corner, winding kept, and its material.
struct Triangle {
    uint32_t material = 0;
    // The colour is split in two because a float holds whole numbers exactly only up to 24 bits,
    // so a 32-bit colour in one float would lose its low bits. A vertex without colour has -1 in
    // the upper half, a value no real half can take.
    std::array<std::array<float, 10>, 3> corners{}; // x y z, normal, u v, colour's upper and lower 16 bits
    bool operator<(const Triangle& o) const
    {
        if (material != o.material)
            return material < o.material;
        // Entries 3 to 5 (the normal) and 8 and 9 (the colour) are left out of the order, so a
        // difference there does not shuffle the lists and is reported on the right triangle. On
        // the grid 0.25001 and 0.25002 both become 250 and count as equal.
        for (int c = 0; c < 3; ++c)
            for (int k : {0, 1, 2, 6, 7}) {
                // Ordered by position and texture coordinates on a coarse
                // grid, so that values within the tolerance sort alike.
                const double a = std::round(corners[c][k] * 1e3), b = std::round(o.corners[c][k] * 1e3);
                if (a != b)
                    return a < b;
            }
        // Triangles equal on the whole grid are not less than each other, which std::sort requires
        // of its comparison.
        return false;
    }
};

// The block that reference `ref` names: in `file`, or through the folder's index.
struct BlockSource {
    // Keeps the file loaded while its node is read; the node index means nothing without it.
    std::shared_ptr<TUTFFile> owner;
    // -1 says that the block was not found.
    int32_t node = -1;
};

// The model's own blocks come first, and the folder's index is asked only when none of them has
// the id. Both ways give the file together with the node, so callers need not know where the block
// was.
BlockSource FindBlock(const std::shared_ptr<TUTFFile>& file, uint32_t id)
{
    const std::vector<model::MeshBlock> blocks = model::ListMeshBlocks(*file);
    if (const model::MeshBlock* b = model::FindMeshBlock(blocks, id))
        return {file, b->node};
    if (const auto* located = Shared().blocks->Find(id)) {
        std::shared_ptr<TUTFFile> other = Load(located->file);
        if (!other)
            return {};
        // The index is used only for the file's path; the node is looked up again in the copy just
        // loaded.
        for (const model::MeshBlock& b : model::ListMeshBlocks(*other))
            if (b.id == id)
                return {std::move(other), b.node};
    }
    return {};
}

// The triangles a reference draws, and whether its block has normals.
std::vector<Triangle> TrianglesOf(const std::shared_ptr<TUTFFile>& file, const model::MeshRef& ref, bool& normals)
{
    // A block that is missing or cannot be read gives an empty list and leaves `normals` as the
    // caller set it. Otherwise the list holds the triangles in a normal form, each starting at its
    // smallest corner and all sorted, so that two files storing them in different orders can be
    // compared index by index.
    const BlockSource source = FindBlock(file, ref.blockId);
    if (source.node < 0)
        return {};
    const TUTFTreeNode node = source.owner->NodeAt(source.node);
    const auto data = node.Data();
    TBufferStream stream(data.data(), static_cast<int64_t>(data.size()));
    TVMesh mesh;
    if (!mesh.LoadFromStream(stream, true))
        return {};
    // The vertex format is the 16-bit word at bytes 12 and 13, hence the need for at least 14
    // bytes before it is read.
    normals = data.size() >= 14 && (ReadLE16(data.data() + 12) & kFvfNormal);
    std::vector<Triangle> out;
    // The range is cut at the number of meshes the block has, so a reference reaching past the end
    // yields fewer triangles and no bad access.
    for (int32_t m = ref.startMesh; m < ref.startMesh + ref.meshCount && m < mesh.Meshes.Count(); ++m) {
        const TMesh& record = mesh.Meshes.Items(m);
        // A corner's vertex is the sum of three offsets: with a reference starting at 100, a mesh
        // starting at 20 and a triangle index of 5 it is vertex 125. The sum is kept in 64 bits
        // and checked against the vertex count before use.
        const int64_t base = ref.startVertex + record.StartVertex;
        // LastTriangle() is inclusive, hence the <=.
        for (int64_t t = record.FirstTriangle(); t <= record.LastTriangle() && t < mesh.Triangles.Count(); ++t) {
            const TTriangle& tri = mesh.Triangles.Items(static_cast<int32_t>(t));
            const int64_t idx[3] = {base + tri.Index1, base + tri.Index2, base + tri.Index3};
            // A triangle with any corner outside the vertices is dropped whole, in the original as
            // in the built file.
            if (std::any_of(idx, idx + 3, [&](int64_t i) { return i < 0 || i >= mesh.Vertices.Count(); }))
                continue;
            Triangle out1;
            out1.material = record.MaterialId;
            for (int c = 0; c < 3; ++c) {
                const TVertex& v = mesh.Vertices.Items(static_cast<int32_t>(idx[c]));
                const size_t vi = static_cast<size_t>(idx[c]);
                const bool coloured = vi < mesh.VertexColours.size();
                const uint32_t colour = coloured ? mesh.VertexColours[vi] : 0;
                out1.corners[c] = {v.X, v.Y, v.Z, v.NormalX, v.NormalY, v.NormalZ, v.U, v.V,
                                   coloured ? float(colour >> 16) : -1.0f, float(colour & 0xFFFF)};
                // Without normals in the format those fields are set to 0, so that whatever the
                // reader left there plays no part.
                if (!normals)
                    out1.corners[c][3] = out1.corners[c][4] = out1.corners[c][5] = 0;
            }
            const auto corner = [](const std::array<float, 10>& x, const std::array<float, 10>& y) {
                return std::tie(x[0], x[1], x[2], x[6], x[7]) < std::tie(y[0], y[1], y[2], y[6], y[7]);
            };
            // Rotating keeps the cyclic order and so the winding: corners (B, C, A) with A the
            // smallest become (A, B, C), never (A, C, B). Sorting the corners would lose which way
            // the triangle faces.
            const int first =
                int(std::min_element(out1.corners.begin(), out1.corners.end(), corner) - out1.corners.begin());
            std::rotate(out1.corners.begin(), out1.corners.begin() + first, out1.corners.end());
            out.push_back(out1);
        }
    }
    // The caller pairs the two files' triangles by index, which works only on sorted lists.
    std::sort(out.begin(), out.end());
    return out;
}

// Whether `tris` holds `t` wound the other way (its corners by position).
bool HasReverse(const std::vector<Triangle>& tris, const Triangle& t)
{
    // Positions are compared exactly, which is fine as both triangles come from the same file. For
    // corners 0, 1, 2 of `t` the loop looks for 0, 2, 1 from each of the three possible starts.
    auto at = [](const Triangle& x, int c) { return std::array<float, 3>{x.corners[c][0], x.corners[c][1], x.corners[c][2]}; };
    for (const Triangle& o : tris)
        for (int r = 0; r < 3; ++r)
            if (at(o, r) == at(t, 0) && at(o, (r + 1) % 3) == at(t, 2) && at(o, (r + 2) % 3) == at(t, 1))
                return true;
    return false;
}

// A wireframe's lines as pairs of positions, each pair ordered, sorted.
using Line = std::array<std::array<float, 3>, 2>;
// No wireframe, no block and an unreadable block all give an empty list. The reader's problems are
// not reported, so a wireframe lost on one side only shows as a different count of lines.
std::vector<Line> WireLines(const std::shared_ptr<TUTFFile>& file, const std::string& root)
{
    std::vector<std::string> problems;
    const std::optional<model::Wireframe> wire = model::ReadObjectWireframe(*file, root, problems);
    std::vector<Line> out;
    if (!wire)
        return out;
    const BlockSource source = FindBlock(file, wire->meshBlock);
    if (source.node < 0)
        return out;
    const auto data = source.owner->NodeAt(source.node).Data();
    TBufferStream stream(data.data(), static_cast<int64_t>(data.size()));
    TVMesh mesh;
    if (!mesh.LoadFromStream(stream, true))
        return out;
    for (const auto& l : wire->lines) {
        if (l[0] >= uint32_t(mesh.Vertices.Count()) || l[1] >= uint32_t(mesh.Vertices.Count()))
            continue;
        const TVertex& a = mesh.Vertices.Items(int32_t(l[0]));
        const TVertex& b = mesh.Vertices.Items(int32_t(l[1]));
        Line line{{{a.X, a.Y, a.Z}, {b.X, b.Y, b.Z}}};
        // A line has no direction, so its smaller end goes first: (1, 0, 0) to (0, 0, 0) is stored
        // as (0, 0, 0) to (1, 0, 0). Without this the same line drawn the other way would not
        // match.
        if (line[1] < line[0])
            std::swap(line[0], line[1]);
        out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<float> Switch2(const TUTFFile& file, const std::string& root)
{
    // With root "x" the path is \x\MultiLevel\Switch2; an empty root, as for a model without
    // parts, gives \MultiLevel\Switch2.
    const int32_t n = file.FindNode((root.empty() ? "" : "\\" + root) + "\\MultiLevel\\Switch2");
    std::vector<float> out;
    if (n < 0)
        return out;
    const auto d = file.NodeAt(n).Data();
    // Reads whole floats only; up to three bytes left at the end are ignored.
    for (size_t at = 0; at + 4 <= d.size(); at += 4)
        out.push_back(ReadLEFloat(d.data() + at));
    return out;
}

// Both images must have the same size, as `b` is read at every index of `a`; the caller asserts
// width and height first. All four channels count, alpha included.
double Psnr(const textures::Pixels& a, const textures::Pixels& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        sum += (double(a.rgba[i]) - b.rgba[i]) * (double(a.rgba[i]) - b.rgba[i]);
    const double mse = sum / a.rgba.size();
    // Identical images would divide by zero, so they get 99. Every value off by 1 gives about 48
    // dB, and the limit of 30 dB used below is a mean squared error of about 65, or roughly 8
    // steps of 255.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

class BuildRoundTripRealData : public ::testing::TestWithParam<std::string> { };

// Runs once per model file. It goes from structure to content: counts and names are asserted
// first, since the later loops index both files side by side and would run past the shorter one
// otherwise.
TEST_P(BuildRoundTripRealData, BuildsBackWhatWentOut)
{
    REQUIRE_REAL_DATA();
    const fs::path original = test::RealFile(GetParam());
    RoundTrip& trip = Shared();
    std::shared_ptr<TUTFFile> before = Load(original);
    ASSERT_TRUE(before) << original;
    // The path without extension serves twice: a model "ship.cmp" is looked for as ship.cmp here
    // and as ship.mat further down. The extension is replaced on a copy each time, so `stem` stays
    // as it is.
    const fs::path stem = fs::path(trip.built) / original.stem();
    std::shared_ptr<TUTFFile> after = Load(fs::path(stem).replace_extension(original.extension()));
    ASSERT_TRUE(after) << "no " << original.extension() << " built for " << original << "\n" << trip.log;

    // Parts, joints and hardpoints.
    const model::Compound a = model::ReadCompound(*before), b = model::ReadCompound(*after);
    ASSERT_EQ(a.parts.size(), b.parts.size());
    std::vector<std::string> roots; // each object's root folder in both files
    // A model without parts still has one object, so the loop runs at least once; both roots then
    // stay empty and the readers look at the top of the file.
    for (size_t p = 0; p < std::max<size_t>(1, a.parts.size()); ++p) {
        std::string rootA, rootB;
        if (!a.parts.empty()) {
            const model::Part& pa = a.parts[p];
            // Parts are paired by object name and not by index, so the built file may list them in
            // another order.
            const int q = b.Find(pa.objectName);
            ASSERT_GE(q, 0) << "part " << pa.objectName;
            const model::Part& pb = b.parts[q];
            // Parent indices may differ between the files for the same reason, so the parents'
            // names are compared, with an empty name for a part that has no parent.
            EXPECT_EQ(pa.parent < 0 ? "" : a.parts[pa.parent].objectName,
                      pb.parent < 0 ? "" : b.parts[pb.parent].objectName);
            // A negative placement means that the part has no joint record, so there is nothing to
            // compare.
            if (pa.placement >= 0) {
                ASSERT_GE(pb.placement, 0) << pa.objectName;
                const model::ConstructRecord& ra = a.constructs[pa.placement];
                const model::ConstructRecord& rb = b.constructs[pb.placement];
                EXPECT_EQ(ra.kind, rb.kind) << pa.objectName;
                EXPECT_TRUE(Near(ra.position, rb.position)) << pa.objectName;
                EXPECT_TRUE(Near(ra.rotation, rb.rotation)) << pa.objectName;
                if (ra.axis && rb.axis) {
                    EXPECT_TRUE(Near(*ra.axis, *rb.axis)) << pa.objectName;
                }
                // The records of one kind lie end to end in a node, so record `index` starts at
                // len * index: the third one, index 2, starts after two whole records. The limits
                // are read from that slice alone.
                auto limits = [](const TUTFFile& f, const model::ConstructRecord& r) {
                    const TUTFTreeNode n = f.NodeAt(r.node);
                    const uint32_t len = model::ConstructRecordLength(n.Name(), n.UsedSize());
                    return model::ReadConstructLimits(n.Data().subspan(len * r.index, len));
                };
                const std::vector<float> la = limits(*before, ra), lb = limits(*after, rb);
                ASSERT_EQ(la.size(), lb.size()) << pa.objectName;
                for (size_t k = 0; k < la.size(); ++k)
                    EXPECT_TRUE(Near(la[k], lb[k])) << pa.objectName << " limit " << k;
            }
            rootA = pa.fileName.value_or("");
            rootB = pb.fileName.value_or("");
        }
        const model::Hardpoints ha = model::ReadHardpoints(*before, rootA), hb = model::ReadHardpoints(*after, rootB);
        ASSERT_EQ(ha.points.size(), hb.points.size()) << "hardpoints of " << rootA;
        // The counts are already equal, and each point is then looked up by name, so their order
        // in the file does not matter.
        for (const model::Hardpoint& h : ha.points) {
            const auto it = std::find_if(hb.points.begin(), hb.points.end(),
                                         [&](const model::Hardpoint& x) { return x.name == h.name; });
            ASSERT_NE(it, hb.points.end()) << h.name;
            EXPECT_EQ(h.revolute, it->revolute) << h.name;
            EXPECT_TRUE(Near(h.position, it->position)) << h.name;
            EXPECT_TRUE(Near(h.orientation, it->orientation)) << h.name;
            // A fixed hardpoint has no turning to compare, so the axis and the limits are checked
            // for revolute ones only.
            if (h.revolute) {
                EXPECT_TRUE(Near(h.axis, it->axis)) << h.name;
                EXPECT_TRUE(Near(h.min, it->min) && Near(h.max, it->max)) << h.name;
            }
        }

        // The wireframe: the same lines by position (unless CORVANE_NO_WIREFRAMES
        // says the files went through an editor that drops them).
        const char* noWires = std::getenv("CORVANE_NO_WIREFRAMES");
        const bool wires = !(noWires && *noWires);
        const std::vector<Line> wa = wires ? WireLines(before, rootA) : std::vector<Line>{};
        const std::vector<Line> wb = wires ? WireLines(after, rootB) : std::vector<Line>{};
        // Equal counts are asserted before the loop below indexes both lists. With wireframes
        // switched off both are empty and this passes.
        ASSERT_EQ(wa.size(), wb.size()) << "wireframe of " << rootA;
        for (size_t k = 0; k < wa.size(); ++k)
            ASSERT_TRUE(Near(wa[k][0], wb[k][0]) && Near(wa[k][1], wb[k][1])) << "wireframe of " << rootA << " line " << k;

        // Levels, switch distances and triangles.
        const model::ObjectLevels la = model::ReadObjectLevels(*before, rootA);
        const model::ObjectLevels lb = model::ReadObjectLevels(*after, rootB);
        const int count = la.LevelCount();
        // An original without references is drawn from its first block; the
        // built file refers to it.
        if (count > 0) {
            EXPECT_EQ(count, lb.LevelCount()) << "levels of " << rootA;
        }
        if (count > 1) {
            // Distances are compared exactly, without a tolerance, and only where there is more
            // than one level to switch between.
            EXPECT_EQ(Switch2(*before, rootA), Switch2(*after, rootB)) << rootA;
        }
        for (int n = 0; n < count; ++n) {
            const auto ra = la.AtLevel(n), rb = lb.AtLevel(n);
            if (!ra)
                continue;
            ASSERT_TRUE(rb) << rootA << " level " << n;
            // Both start as true and are overwritten once a block has been read, so they hold what
            // the vertex format says.
            bool normalsA = true, normalsB = true;
            std::vector<Triangle> ta = TrianglesOf(before, *ra, normalsA);
            std::vector<Triangle> tb = TrianglesOf(after, *rb, normalsB);
            ASSERT_EQ(ta.size(), tb.size()) << rootA << " level " << n;
            for (size_t t = 0; t < ta.size(); ++t) {
                EXPECT_EQ(ta[t].material, tb[t].material);
                // The converter gives the back face of a thin panel (two
                // triangles over the same corners, facing both ways) normals
                // of their own side, which the built file keeps.
                const bool flipped = normalsA && HasReverse(ta, ta[t]);
                // The corners line up because each triangle was rotated to start at its smallest
                // corner in both files.
                for (int c = 0; c < 3; ++c) {
                    // Vertex colours, where the original has them, byte for byte.
                    if (ta[t].corners[c][8] >= 0) {
                        ASSERT_EQ(ta[t].corners[c][8], tb[t].corners[c][8]) << rootA << " level " << n << " colour";
                        ASSERT_EQ(ta[t].corners[c][9], tb[t].corners[c][9]) << rootA << " level " << n << " colour";
                    }
                    for (int k = 0; k < 8; ++k) {
                        const bool normal = k >= 3 && k < 6;
                        if (normal && (!normalsA || flipped))
                            continue; // the original has none to keep, or it was turned to its side
                        // Normals have their own tolerance, while positions and texture
                        // coordinates keep the strict one. The assertion is fatal, so one wrong
                        // vertex does not print thousands of lines.
                        ASSERT_TRUE(Near(ta[t].corners[c][k], tb[t].corners[c][k], normal ? NormalTolerance() : kTolerance))
                            << rootA << " level " << n << " triangle " << t << " corner " << c << " value " << k << ": "
                            << ta[t].corners[c][k] << " became " << tb[t].corners[c][k];
                    }
                }
            }
        }
    }

    // Animation scripts: each map's keys, the built channel sampled at the
    // original's key times (the converter may add keys between).
    const model::AnimationScripts sa = model::ReadAnimationScripts(*before, a);
    // Each file's scripts are read with its own compound, since the part order may differ between
    // the two.
    const model::AnimationScripts sb = model::ReadAnimationScripts(*after, b);
    // A script none of whose maps can be followed has nothing to carry.
    const auto moving = [](const model::AnimationScripts& s) {
        return std::count_if(s.scripts.begin(), s.scripts.end(), [](const auto& x) { return !x.maps.empty(); });
    };
    // Only scripts with at least one map are counted, to match the loop below, which skips the
    // others.
    ASSERT_EQ(moving(sa), moving(sb));
    for (const model::AnimationScript& script : sa.scripts) {
        if (script.maps.empty())
            continue;
        const auto other = std::find_if(sb.scripts.begin(), sb.scripts.end(),
                                        [&](const model::AnimationScript& x) { return x.name == script.name; });
        ASSERT_NE(other, sb.scripts.end()) << "script " << script.name;
        ASSERT_EQ(script.maps.size(), other->maps.size()) << "script " << script.name;
        for (const model::AnimationMap& map : script.maps) {
            // Maps are paired by the child they move, so the two files may list them in different
            // orders.
            const auto built = std::find_if(other->maps.begin(), other->maps.end(), [&](const model::AnimationMap& x) {
                return SameName(x.child, map.child);
            });
            ASSERT_NE(built, other->maps.end()) << script.name << ": " << map.child;
            EXPECT_EQ(map.joint, built->joint);
            const model::AnimationChannel& ca = map.channel;
            const model::AnimationChannel& cb = built->channel;
            for (size_t k = 0; k < ca.KeyCount(); ++k) {
                const float t = ca.Time(k);
                size_t at = 0;
                // Stops at the last built key whose time is not after t; when several keys share
                // that time, the last of them is taken.
                while (at + 1 < cb.KeyCount() && cb.Time(at + 1) <= t)
                    ++at;
                if (ca.HasValue()) {
                    float v = cb.values[at];
                    // Interpolates between the keys around t: with values 0 at time 0 and 2 at
                    // time 1, a key at 0.25 is expected to hold 0.5. Past the last key its value
                    // is kept, and the time check keeps the divisor above zero.
                    if (at + 1 < cb.KeyCount() && cb.Time(at + 1) > cb.Time(at))
                        v += (cb.values[at + 1] - v) * (t - cb.Time(at)) / (cb.Time(at + 1) - cb.Time(at));
                    EXPECT_NEAR(ca.values[k], v, 1e-4) << script.name << ": " << map.child << " key " << k;
                }
                // Rotations are taken from the key found above without interpolation, so the built
                // channel needs a key at each of the original's times or an unchanged rotation
                // there.
                if (ca.HasRotation() && map.joint == model::ConstructKind::Sphere && cb.HasRotation()) {
                    const auto& qa = ca.rotations[k];
                    const auto& qb = cb.rotations[at];
                    const float dot = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
                    // A quaternion and its negative are the same rotation, so a dot product of -1
                    // counts as a match just like +1.
                    EXPECT_NEAR(std::abs(dot), 1.0f, 1e-4) << script.name << ": " << map.child << " key " << k;
                }
            }
        }
    }

    // Materials (those the original's meshes find) and their textures.
    std::shared_ptr<TUTFFile> mat = Load(fs::path(stem).replace_extension(".mat"));
    std::vector<model::MaterialEntry> own = model::ReadMaterialLibrary(*before);
    std::vector<double> psnr;
    // Without a .mat file this whole section is passed over.
    if (mat) {
        for (const model::MaterialEntry& built : model::ReadMaterialLibrary(*mat)) {
            // These two entries are not looked up among the originals, where the check for made-up
            // materials would otherwise demand a match.
            if (built.name == "Material count" || built.name == "default")
                continue;
            const TUTFFile* library = before.get();
            int32_t node = -1;
            // The first entry with the id wins; once `node` is set, later duplicates are ignored.
            // The model's own library goes before the folder's index.
            for (const model::MaterialEntry& e : own)
                if (e.id == built.id && node < 0)
                    node = e.node;
            std::shared_ptr<TUTFFile> other;
            if (node < 0)
                if (const convert::IndexedMaterial* found = trip.materials->Find(built.id)) {
                    // `library` is a bare pointer into this file, so `other` is declared outside
                    // the if and keeps the file loaded until the fields and the texture have been
                    // read.
                    other = Load(found->library);
                    library = other.get();
                    node = found->node;
                }
            // An id that neither the model nor the folder knows means that the build invented the
            // material.
            ASSERT_GE(node, 0) << "material " << built.name << " was made up";
            const model::MaterialFields fa = model::ReadMaterialFields(*library, node);
            const model::MaterialFields fb = model::ReadMaterialFields(*mat, built.node);
            EXPECT_EQ(fa.type, fb.type) << built.name;
            EXPECT_EQ(fa.diffuse.has_value(), fb.diffuse.has_value()) << built.name;
            if (fa.diffuse && fb.diffuse) {
                // Only the first three values are compared here; opacity has its own check below,
                // which is exact.
                EXPECT_TRUE(Near(std::array<float, 3>{(*fa.diffuse)[0], (*fa.diffuse)[1], (*fa.diffuse)[2]},
                                 std::array<float, 3>{(*fb.diffuse)[0], (*fb.diffuse)[1], (*fb.diffuse)[2]}))
                    << built.name;
            }
            if (fa.emissive && fb.emissive) {
                EXPECT_TRUE(Near(*fa.emissive, *fb.emissive)) << built.name;
            }
            EXPECT_EQ(fa.opacity, fb.opacity) << built.name;
            EXPECT_EQ(fa.diffuseTexture, fb.diffuseTexture) << built.name;
            if (fa.diffuseTexture.empty())
                continue;
            const auto ia = model::FindTextureImage(*library, fa.diffuseTexture);
            const auto ib = model::FindTextureImage(*mat, fb.diffuseTexture);
            if (!ia)
                continue; // the texture lives in a library the folder lacks
            ASSERT_TRUE(ib) << "texture " << fa.diffuseTexture;
            std::string problem;
            // The original image may be DDS or Targa, but the built one is always decoded as DDS,
            // so a build that wrote another format fails here.
            const auto pa = textures::DecodeLibraryImage(
                ia->kind == model::TextureImageKind::Dds ? textures::ImageKind::Dds : textures::ImageKind::Targa,
                ia->bytes, problem);
            const auto pb = textures::DecodeLibraryImage(textures::ImageKind::Dds, ib->bytes, problem);
            ASSERT_TRUE(pa && pb) << fa.diffuseTexture << ": " << problem;
            // Equal sizes are asserted before Psnr, which relies on them.
            ASSERT_EQ(pa->width, pb->width);
            ASSERT_EQ(pa->height, pb->height);
            psnr.push_back(Psnr(*pa, *pb));
            EXPECT_GT(psnr.back(), 30.0) << "texture " << fa.diffuseTexture;
        }
    }
    // min_element on an empty list gives no element to read, so nothing is recorded for a model
    // without compared textures. The property puts the worst texture into the test report even
    // when all pass.
    if (!psnr.empty())
        RecordProperty("lowest_texture_psnr_db", std::to_string(*std::min_element(psnr.begin(), psnr.end())));
}

// Only file names are kept, as they become the test parameters; the test turns each back into a
// path with RealFile.
std::vector<std::string> RealModels()
{
    std::vector<std::string> names;
    for (const fs::path& p : test::RealFiles({".cmp", ".3db"}))
        names.push_back(p.filename().string());
    return names;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info)
{
    // gtest accepts only letters, digits and underscores here, so "a-b.cmp" becomes "a_b_cmp". The
    // extension stays in the name, which keeps a.cmp and a.3db apart. The cast matters because
    // isalnum is undefined for negative values, which a plain char may hold.
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Models, BuildRoundTripRealData, ::testing::ValuesIn(RealModels()), TestName);
// With no model files the list is empty and the suite has no tests, which gtest would otherwise
// report as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BuildRoundTripRealData);

} // namespace
} // namespace corvane
