/*
 * Builds a small compound model as bytes in memory, with optional animation scripts.
 * BuildAnimatedModel first fills one vertex, triangle and mesh pool shared by the parts, then
 * writes that pool, the part list, the joints, the part nodes and the scripts into a single
 * UtfWriter, whose Build gives the result. The pieces find each other by value: joints by object
 * name, part entries by the ".3db" folder name, mesh references by the CRC of the block's name.
 * Changing one of these means changing its counterpart too.
 */
#include "support/animated_model.h"

#include "support/mesh_fixtures.h"
#include "util/crc.h"

#include <cstring>

namespace corvane::test {

// Folder and parent keep their defaults, so two maps made here share the folder name "Joint map 0"
// until the caller renames one. keyCount is stored as given and is not compared with the number of
// frames.
FixtureMap JointMap(const std::string& child, uint32_t keyCount, float interval, uint32_t type,
                    std::vector<float> frames)
{
    FixtureMap m;
    m.child = child;
    m.keyCount = keyCount;
    m.interval = interval;
    m.type = type;
    m.frames = std::move(frames);
    return m;
}

Bytes BuildJoint(const std::string& kind, const std::string& parent, const std::string& part,
                 std::array<float, 3> origin, std::array<float, 3> axis, const Rows& rotation)
{
    // The length also selects the layout below. A kind not named here, even a misspelt one, gets
    // the 176-byte form.
    const size_t size = kind == "Rev" || kind == "Pris" ? 208 : kind == "Sphere" ? 212 : 176;
    Bytes out = BuildConstruct(parent, part, origin, size);
    // The nine floats take 36 bytes: from 140 they end at 176, the end of the short record; from
    // 152 they end at 188, where a Rev or Pris axis begins. A Sphere ignores the axis argument.
    const size_t rotationAt = size == 176 ? 140 : 152;
    std::memcpy(out.data() + rotationAt, rotation.data(), sizeof rotation);
    if (size == 208)
        for (int i = 0; i < 3; ++i)
            std::memcpy(out.data() + 188 + 4 * i, &axis[i], 4);
    return out;
}

void AddScripts(UtfWriter& w, const std::vector<FixtureScript>& scripts)
{
    // Without scripts the model has no "Animation" node at all, rather than an empty one.
    if (scripts.empty())
        return;
    const int folder = w.Folder(w.Folder(0, "Animation"), "Script");
    for (const FixtureScript& script : scripts) {
        const int s = w.Folder(folder, script.name);
        for (const FixtureMap& map : script.maps) {
            const int m = w.Folder(s, map.folder);
            w.Text(m, "Parent name", map.parent);
            if (map.child)
                w.Text(m, "Child name", *map.child);
            const int channel = w.Folder(m, "Channel");
            Bytes header;
            PutU32(header, map.keyCount);
            PutF32(header, map.interval);
            PutU32(header, map.type);
            w.Data(channel, "Header", header);
            Bytes frames;
            for (float f : map.frames)
                PutF32(frames, f);
            w.Data(channel, "Frames", frames);
        }
    }
}

Bytes BuildAnimatedModel(const std::vector<FixtureScript>& scripts, const Rows& jointRotation)
{
    const char* blockName = "animated.vms";
    const uint32_t blockId = generate_crc(blockName);
    const char* names[] = {"Root", "Door", "Slide", "Ball", "Free", "Still"};
    constexpr int kParts = 6;

    BlockSpec block;
    std::vector<MeshRef> refs;
    for (int p = 0; p < kParts; ++p) {
        MeshRef ref;
        ref.blockId = blockId;
        // The starts must be taken before this part's data is appended. For "Slide" (p = 2) they
        // are vertex 16, index 72 and mesh 2.
        ref.startVertex = static_cast<uint16_t>(block.vertices.size());
        ref.startIndex = static_cast<uint16_t>(block.triangles.size() * 3);
        ref.startMesh = static_cast<uint16_t>(block.meshes.size());
        // Bits 0, 1 and 2 of i choose the signs of x, y and z, so corner 5 is (0.5, -0.5, 0.5).
        // The triangles and the wireframe rely on this numbering.
        for (int i = 0; i < 8; ++i)
            block.vertices.push_back(
                {(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f, 0, 0, 0, 0, 0});
        const std::array<uint16_t, 3> box[12] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                                 {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
        block.triangles.insert(block.triangles.end(), std::begin(box), std::end(box));
        // The corners are numbered 0 to 7 within each part, and 12 triangles give 36 indices.
        block.meshes.push_back({0, 0, 7, 36});
        ref.vertexCount = 8;
        ref.indexCount = 36;
        ref.meshCount = 1;
        refs.push_back(ref);
    }

    UtfWriter w;
    w.Data(w.Folder(w.Folder(0, "VMeshLibrary"), blockName), "VMeshData", BuildMeshBlock(block));
    const int cmpnd = w.Folder(0, "Cmpnd");
    for (int p = 0; p < kParts; ++p) {
        const int part = w.Folder(cmpnd, p == 0 ? std::string("Root") : "Part_" + std::string(names[p]));
        w.Text(part, "File name", std::string(names[p]) + ".3db");
        w.Text(part, "Object name", names[p]);
    }
    const int cons = w.Folder(cmpnd, "Cons");
    w.Data(cons, "Rev", BuildJoint("Rev", "Root", "Door", {1, 0, 0}, {0, 1, 0}, jointRotation));
    w.Data(cons, "Pris", BuildJoint("Pris", "Root", "Slide", {0, 0, 2}, {0, 0, 1}, jointRotation));
    w.Data(cons, "Sphere", BuildJoint("Sphere", "Root", "Ball", {-1, 0, 0}));
    w.Data(cons, "Loose", BuildJoint("Loose", "Root", "Free", {0, 3, 0}));
    w.Data(cons, "Fix", BuildJoint("Fix", "Root", "Still", {0, -3, 0}));

    for (int p = 0; p < kParts; ++p) {
        const int root = w.Folder(0, std::string(names[p]) + ".3db");
        w.Data(w.Folder(root, "VMeshPart"), "VMeshRef", BuildMeshRef(refs[static_cast<size_t>(p)]));
        if (p == 0) {
            Bytes wire;
            // The two 32-bit and four 16-bit values written before the indices take 16 bytes.
            PutU32(wire, 16);
            PutU32(wire, blockId);
            PutU16(wire, 0); // first vertex
            PutU16(wire, 4);
            PutU16(wire, 8);
            PutU16(wire, 4);
            // The pairs 0-1, 1-3, 3-2 and 2-0 outline the box face at z = -0.5. Counted from first
            // vertex 0, they fall on Root's corners because Root is the first part in the block.
            for (uint16_t i : {0, 1, 1, 3, 3, 2, 2, 0})
                PutU16(wire, i);
            w.Data(w.Folder(root, "VMeshWire"), "VWireData", wire);
            const int fixed = w.Folder(w.Folder(root, "Hardpoints"), "Fixed");
            const int gun = w.Folder(fixed, "HpGun");
            Bytes position, orientation;
            for (float f : {0.0f, 0.5f, 0.0f})
                PutF32(position, f);
            for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
                PutF32(orientation, f);
            w.Data(gun, "Position", position);
            w.Data(gun, "Orientation", orientation);
        }
    }
    AddScripts(w, scripts);
    return w.Build();
}

} // namespace corvane::test
