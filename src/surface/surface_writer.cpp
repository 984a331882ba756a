/*
 * Writes parts as a hitbox file of the current layout. For each part HullBlock gathers the points
 * of the hulls, adds a bounding hull if there are several, measures them and builds a tree of
 * boxes. Offsets are then fixed for hulls, points and nodes in that order, and only afterwards is
 * the block written, because its header and links name places further on. The writing has to
 * follow the same order and sizes as the offsets. What the format cannot hold is refused with an
 * exception.
 */
#include "surface/surface_writer.h"

#include "surface/measure.h"
#include "util/byte_writer.h"
#include "util/errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <utility>

namespace corvane::surface {
namespace {

using Bytes = ByteBuffer;

constexpr size_t kBlockHeaderSize = 48, kNodeSize = 28, kHullHeaderSize = 16, kFaceSize = 16, kPointSize = 16;
// Faces name their points with 16-bit numbers.
constexpr size_t kMostPoints = 65535;
constexpr uint8_t kTerminal = 4, kBounding = 5;

void PutU16(Bytes& b, uint16_t v)
{
    AppendLE16(b, v);
}
void PutU32(Bytes& b, uint32_t v)
{
    AppendLE32(b, v);
}
// Negative offsets come out in two's complement: -28 is written as 0xFFFFFFE4.
void PutI32(Bytes& b, int64_t v)
{
    AppendLE32(b, static_cast<uint32_t>(static_cast<int32_t>(v)));
}
void PutF32(Bytes& b, float f)
{
    AppendLEFloat(b, f);
}
void PutTag(Bytes& b, const char (&tag)[5])
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(tag[i]));
}

struct Box {
    // Starts inside out, so the first point added sets both corners. A box that got no point is
    // known by lo being greater than hi.
    Point lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
    void Add(const Point& p)
    {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
    void Add(const Box& b)
    {
        Add(b.lo);
        Add(b.hi);
    }
    Point Centre() const { return {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2}; }
    float HalfDiagonal() const
    {
        return std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]) / 2;
    }
};

// A hull as written: its faces on the block's points.
struct BlockHull {
    uint32_t id = 0;
    bool bounding = false;
    std::vector<Triangle> faces; // indices into the block's points
    size_t at = 0;               // its offset in the block
    size_t distinctPoints = 0;
};

// A node of the tree: a box as the file stores it (centre, radius, three
// size bytes) and what it holds.
struct Node {
    Point centre{};
    float radius = 0;
    std::array<uint8_t, 3> sizes{1, 1, 1};
    int hull = -1; // a terminal hull (leaves), or the bounding hull (the root of several)
    int left = -1, right = -1;
    // Kept apart from the stored form so that a parent can be sized from its children without
    // decoding them.
    Box stored; // the box its parent counts: decoded for a leaf, the union for the others
};

// Sizes are half sides in 250ths of the radius, one step up from the rounded-down value so that
// the box is not stored too small. A cube of side 2 has radius 1.732, and 250 / 1.732 is 144.3, so
// 145 is stored. A half side is at most the radius, which gives 251 and fits a byte.
void Quantise(Node& node, const Box& box)
{
    node.centre = box.Centre();
    node.radius = box.HalfDiagonal();
    for (int k = 0; k < 3; ++k) {
        const float half = (box.hi[k] - box.lo[k]) / 2;
        const double size = node.radius > 0 ? std::floor(250.0 * half / node.radius) + 1 : 1;
        node.sizes[k] = static_cast<uint8_t>(std::clamp(size, 1.0, 255.0));
    }
}

class TreeBuilder {
public:
    // Only a reference is kept, so the boxes must outlive the builder.
    TreeBuilder(const std::vector<Box>& boxes) : boxes_(boxes) { }

    // The subtree over `leaves` (indices of terminal hulls): split in two
    // halves across the longest side of the box of their centres.
    int Build(std::vector<int> leaves)
    {
        // The node takes its place before its children are built, which puts the left child
        // directly behind it, where the file format expects it. `leaves` must not be empty, as
        // halving would not end; HullBlock refuses a part without hulls first.
        const int at = static_cast<int>(nodes_.size());
        nodes_.emplace_back();
        if (leaves.size() == 1) {
            Node& leaf = nodes_[static_cast<size_t>(at)];
            leaf.hull = leaves[0];
            const Box& box = boxes_[static_cast<size_t>(leaves[0])];
            Quantise(leaf, box);
            for (int k = 0; k < 3; ++k) {
                // Undoes Quantise as a reader of the file would. The 145 of the cube above gives
                // 145 / 250 * 1.732 = 1.0046, a little over the true 1, and the parent must
                // enclose this larger box.
                const float reach = leaf.sizes[k] / 250.0f * leaf.radius;
                leaf.stored.lo[k] = leaf.centre[k] - reach;
                leaf.stored.hi[k] = leaf.centre[k] + reach;
            }
            return at;
        }
        Box centres;
        for (int l : leaves)
            centres.Add(boxes_[static_cast<size_t>(l)].Centre());
        int axis = 0;
        // On a tie the earlier axis stays, so equal input gives an equal tree.
        for (int k = 1; k < 3; ++k)
            if (centres.hi[k] - centres.lo[k] > centres.hi[axis] - centres.lo[axis])
                axis = k;
        // Stable, so that hulls with equal centres keep the order they were given in.
        std::stable_sort(leaves.begin(), leaves.end(), [&](int a, int b) {
            return boxes_[static_cast<size_t>(a)].Centre()[axis] < boxes_[static_cast<size_t>(b)].Centre()[axis];
        });
        // Five leaves split into two and three. From two leaves up neither half is empty, so the
        // recursion ends.
        const auto half = leaves.begin() + static_cast<std::ptrdiff_t>(leaves.size() / 2);
        const int left = Build(std::vector<int>(leaves.begin(), half));
        const int right = Build(std::vector<int>(half, leaves.end()));
        // Taken only after both halves are built: they add to nodes_, which may move its elements
        // and leave an earlier reference dangling.
        Node& node = nodes_[static_cast<size_t>(at)];
        node.left = left;
        node.right = right;
        node.stored.Add(nodes_[static_cast<size_t>(left)].stored);
        node.stored.Add(nodes_[static_cast<size_t>(right)].stored);
        Quantise(node, node.stored);
        return at;
    }

    std::vector<Node>& Nodes() { return nodes_; }

private:
    const std::vector<Box>& boxes_;
    std::vector<Node> nodes_; // depth first: a node's left child follows it
};

// Each edge's opposite: the edge running the other way, by face and edge.
std::vector<std::array<std::pair<int, int>, 3>> Opposites(const std::vector<Triangle>& faces, const std::string& what)
{
    std::map<std::pair<uint32_t, uint32_t>, std::pair<int, int>> edges;
    for (size_t f = 0; f < faces.size(); ++f)
        for (int e = 0; e < 3; ++e)
            edges[{faces[f][e], faces[f][(e + 1) % 3]}] = {static_cast<int>(f), e};
    std::vector<std::array<std::pair<int, int>, 3>> out(faces.size());
    for (size_t f = 0; f < faces.size(); ++f)
        for (int e = 0; e < 3; ++e) {
            const auto it = edges.find({faces[f][(e + 1) % 3], faces[f][e]});
            if (it == edges.end())
                throw Exception(what + ": an edge has no opposite; the hull is not closed");
            out[f][e] = it->second;
        }
    return out;
}

// Builds the whole block in memory and also hands back the extents for the part's own chunk: those
// given with the part, or else a box of its points.
Bytes HullBlock(const PartToWrite& part, uint32_t& deviationOut, std::array<float, 6>& extents)
{
    const std::string where = "hitbox part " + part.name;
    if (part.hulls.empty())
        throw Exception(where + ": no hulls to write");
    // The block's points: each hull's own, in the order its faces first
    // use them, tagged with its id.
    std::vector<Point> points;
    std::vector<uint32_t> tags;
    std::vector<BlockHull> hulls;
    std::vector<Box> boxes;
    Box own, all;
    for (const HullToWrite& h : part.hulls) {
        if (h.mesh.triangles.size() > kMostHullFaces)
            throw Exception(where + ": a hull of " + std::to_string(h.mesh.triangles.size()) + " faces, more than " +
                            std::to_string(kMostHullFaces));
        BlockHull hull;
        hull.id = h.id;
        std::map<uint32_t, uint32_t> index;
        Box box;
        for (const Triangle& t : h.mesh.triangles) {
            Triangle face;
            for (int i = 0; i < 3; ++i) {
                // A point is added when a hull first uses it, so points no face names are left
                // out. The map is new for each hull: after a hull of 8 points the next begins at
                // 8, even where the positions are the same.
                const auto [it, added] = index.try_emplace(t[i], static_cast<uint32_t>(points.size()));
                if (added) {
                    points.push_back(h.mesh.points.at(t[i]));
                    tags.push_back(h.id);
                    box.Add(points.back());
                    all.Add(points.back());
                    // Only hulls carrying the part's own id count here, not those of its
                    // hardpoints.
                    if (h.id == part.id)
                        own.Add(points.back());
                }
                face[i] = it->second;
            }
            hull.faces.push_back(face);
        }
        hull.distinctPoints = index.size();
        hulls.push_back(std::move(hull));
        boxes.push_back(box);
    }
    if (points.size() > kMostPoints)
        throw Exception(where + ": its hulls hold " + std::to_string(points.size()) + " points, more than the " +
                        std::to_string(kMostPoints) + " a part may hold");
    // The bounding hull is laid over points already gathered and adds none. It goes last into
    // `hulls` and has no entry in `boxes`, so it does not become a leaf of the tree.
    if (hulls.size() > 1) {
        BlockHull bounding;
        bounding.bounding = true;
        bounding.faces = HullOfPoints(points, where + "'s bounding hull");
        std::vector<bool> used(points.size());
        for (const Triangle& t : bounding.faces)
            for (uint32_t i : t)
                used[i] = true;
        bounding.distinctPoints = static_cast<size_t>(std::count(used.begin(), used.end(), true));
        if (bounding.faces.size() > kMostHullFaces)
            throw Exception(where + ": its bounding hull has " + std::to_string(bounding.faces.size()) +
                            " faces, more than " + std::to_string(kMostHullFaces));
        hulls.push_back(std::move(bounding));
    }

    std::vector<const HullMesh*> meshes;
    for (const HullToWrite& h : part.hulls)
        meshes.push_back(&h.mesh);
    const HullMeasures measures = MeasureHulls(meshes, points);
    // When no hull carries the part's id, its own box is still inside out and the box of all
    // points stands in.
    const Box& exts = own.lo[0] <= own.hi[0] ? own : all;
    extents = part.extents.value_or(std::array<float, 6>{exts.lo[0], exts.lo[1], exts.lo[2], exts.hi[0],
                                                         exts.hi[1], exts.hi[2]});

    // Offsets: header, hulls, points, nodes.
    size_t at = kBlockHeaderSize;
    for (BlockHull& h : hulls) {
        h.at = at;
        at += kHullHeaderSize + kFaceSize * h.faces.size();
    }
    const size_t pointsAt = at;
    // A single cube of 12 faces and 8 points: its hull is at 48 and takes 16 + 192 bytes, the
    // points start at 256, the root node at 384, and with one node of 28 bytes the block ends at
    // 412.
    const size_t rootAt = pointsAt + kPointSize * points.size();
    const size_t terminals = part.hulls.size();
    TreeBuilder tree(boxes);
    std::vector<int> leaves(terminals);
    std::iota(leaves.begin(), leaves.end(), 0);
    tree.Build(leaves);
    std::vector<Node>& nodes = tree.Nodes();
    // The bounding hull follows the terminal hulls, so their count is its index. It belongs to the
    // root, which is node 0.
    if (terminals > 1)
        nodes[0].hull = static_cast<int>(terminals); // the bounding hull
    const size_t size = rootAt + kNodeSize * nodes.size();
    // The size is shifted up by 8 bits below to share a 32-bit word with the deviation byte.
    if (size >= (size_t{1} << 24))
        throw Exception(where + ": its hull block would be " + std::to_string(size) +
                        " bytes, more than a block's 24-bit size holds");
    deviationOut = measures.deviation;

    Bytes b;
    b.reserve(size);
    for (float f : measures.centre)
        PutF32(b, f);
    for (float f : measures.inertia)
        PutF32(b, f);
    PutF32(b, measures.radius);
    PutU32(b, static_cast<uint32_t>(size << 8 | measures.deviation));
    PutU32(b, static_cast<uint32_t>(rootAt));
    for (int i = 0; i < 3; ++i)
        PutU32(b, 0);
    for (const BlockHull& h : hulls) {
        // Counted from the hull and not from the block: 256 - 48 = 208 for the cube.
        PutI32(b, int64_t(pointsAt) - int64_t(h.at));
        // A bounding hull has no owner; its field holds the way from the hull to the root node
        // instead.
        PutU32(b, h.bounding ? static_cast<uint32_t>(rootAt - h.at) : h.id);
        // The upper 24 bits hold the hull's size in units of 16 bytes: header, faces and points.
        // For the cube 1 + 12 + 8 = 21, and 21 << 8 | 4 is 5380.
        PutU32(b, static_cast<uint32_t>((1 + h.faces.size() + h.distinctPoints) << 8 | (h.bounding ? kBounding : kTerminal)));
        PutU16(b, static_cast<uint16_t>(h.faces.size()));
        PutU16(b, 0);
        const auto opposite = Opposites(h.faces, where);
        for (size_t f = 0; f < h.faces.size(); ++f) {
            const uint32_t across = static_cast<uint32_t>(opposite[f][0].first);
            // The face's number sits in the low 12 bits and the face across its first edge above
            // them: face 3 next to face 5 gives 20483. The top bit marks faces of a bounding hull.
            PutU32(b, static_cast<uint32_t>(f) | across << 12 | (h.bounding ? 0x80000000u : 0));
            for (int e = 0; e < 3; ++e) {
                const auto [g, e2] = opposite[f][e];
                // Links count in steps of 4 bytes. A face is four such steps, so from edge 1 of
                // face 2 to edge 0 of face 5 it is 4 * 3 - 1 = 11. The way back, -11, is kept in
                // 15 bits as 0x7FF5.
                const int64_t link = 4 * (int64_t(g) - int64_t(f)) + (e2 - e);
                PutU16(b, static_cast<uint16_t>(h.faces[f][e]));
                PutU16(b, static_cast<uint16_t>((link & 0x7FFF) | (h.bounding ? 0x8000 : 0)));
            }
        }
    }
    for (size_t p = 0; p < points.size(); ++p) {
        for (float f : points[p])
            PutF32(b, f);
        // The fourth word of a point is the id of the hull that brought it in.
        PutU32(b, tags[p]);
    }
    // Depth first: the left child is the next node, the right child lies
    // past the left subtree.
    std::vector<size_t> nodeAt(nodes.size());
    for (size_t n = 0; n < nodes.size(); ++n)
        nodeAt[n] = rootAt + kNodeSize * n;
    for (size_t n = 0; n < nodes.size(); ++n) {
        const Node& node = nodes[n];
        // Zero means no child. With three hulls the root's right child is node 2, so 56 is
        // written.
        PutI32(b, node.right < 0 ? 0 : int64_t(nodeAt[static_cast<size_t>(node.right)]) - int64_t(nodeAt[n]));
        // Negative, since the hulls lie before the nodes: 48 - 384 = -336 for the cube.
        PutI32(b, node.hull < 0 ? 0 : int64_t(hulls[static_cast<size_t>(node.hull)].at) - int64_t(nodeAt[n]));
        for (float f : node.centre)
            PutF32(b, f);
        PutF32(b, node.radius);
        for (uint8_t s : node.sizes)
            b.push_back(s);
        // Fills the three size bytes up to four, which makes the node 28 bytes.
        b.push_back(0);
    }
    return b;
}

} // namespace

// Parts are written in the order given. An exception from HullBlock passes through, so a part that
// cannot be written yields no file bytes at all.
std::vector<uint8_t> WriteSurface(const std::vector<PartToWrite>& parts)
{
    Bytes out;
    PutTag(out, "vers");
    PutF32(out, 2.0f);
    for (const PartToWrite& part : parts) {
        uint32_t deviation = 0;
        std::array<float, 6> extents{};
        // Built before the part's first byte is written, because the extents come out of it and
        // its size goes in front of it.
        const Bytes block = HullBlock(part, deviation, extents);
        PutU32(out, part.id);
        // Readers rely on this count to find the next part, so it must match the chunks written
        // below. Extents and hulls make 2; a moving part with hardpoints has 4.
        PutU32(out, (part.moves ? 1u : 0u) + 2u + (part.hardpoints.empty() ? 0u : 1u));
        if (part.moves)
            PutTag(out, "!fxd");
        PutTag(out, "exts");
        for (float f : extents)
            PutF32(out, f);
        PutTag(out, "surf");
        PutU32(out, static_cast<uint32_t>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
        if (!part.hardpoints.empty()) {
            PutTag(out, "hpid");
            PutU32(out, static_cast<uint32_t>(part.hardpoints.size()));
            for (uint32_t id : part.hardpoints)
                PutU32(out, id);
        }
    }
    return out;
}

} // namespace corvane::surface
