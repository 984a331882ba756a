/*
 * Turns the bytes of a hitbox file into parts with points and triangles, and puts what it cannot
 * read into notes. ReadSurface picks the layout from the first bytes, and one loop per layout then
 * takes parts off a Cursor. Both loops hand hull blocks to ReadSurf, which has a HullBlockReader
 * fill a fresh Part and joins that to the part being read. Running out of bytes travels as a
 * CutShort exception from the cursor to the layout loop, which decides what of the part is kept.
 * Faults inside a hull block are noted there and leave the cursor past the block, so the chunks
 * behind it can still be read.
 */
#include "surface/surface.h"

#include "util/byte_reader.h"
#include "util/crc.h"
#include "util/errors.h"
#include "util/file_io.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string_view>

namespace corvane::surface {
namespace {

// The first letter goes into the lowest byte, so the result equals what ReadLE32 gives for the
// same four bytes in a file: "surf" is 0x66727573. The casts to uint8_t keep a char above 0x7F
// from spreading its sign over the higher bytes.
constexpr uint32_t Tag(const char (&t)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) | static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 8 |
        static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 16 |
        static_cast<uint32_t>(static_cast<uint8_t>(t[3])) << 24;
}

constexpr uint32_t kVers = Tag("vers");
constexpr uint32_t kFixed = Tag("!fxd");
constexpr uint32_t kExtents = Tag("exts");
constexpr uint32_t kSurf = Tag("surf");
constexpr uint32_t kHardpoints = Tag("hpid");

// Hull block header.
constexpr uint64_t kCentreAt = 0;
constexpr uint64_t kInertiaAt = 12;
constexpr uint64_t kRadiusAt = 24;
constexpr uint64_t kRootNodeAt = 32;
constexpr uint64_t kBlockHeaderSize = 48;
// Node.
constexpr uint64_t kNodeSize = 28;
constexpr uint64_t kRightChildAt = 0;
constexpr uint64_t kNodeHullAt = 4;
// Hull.
constexpr uint64_t kHullHeaderSize = 16;
constexpr uint64_t kPointsAt = 0;
constexpr uint64_t kHullIdAt = 4;
constexpr uint64_t kHullTypeAt = 8;
constexpr uint64_t kFaceCountAt = 12;
constexpr uint8_t kTerminalHull = 4;
constexpr uint8_t kBoundingHull = 5;
// Face.
constexpr uint64_t kFaceSize = 16;
constexpr uint64_t kFirstEdgeAt = 4;
constexpr uint64_t kEdgeSize = 4;
// Point.
constexpr uint64_t kPointSize = 16;

// Older layout.
constexpr uint64_t kOlderHeaderSize = 24;
constexpr uint32_t kLongestOlderName = 64;

// Called before each part is begun, so the list stops at exactly kMostParts and the note gives the
// offset of the first part left out.
bool TooManyParts(SurfaceFile& out, uint64_t at, const std::string& name)
{
    if (out.parts.size() < kMostParts)
        return false;
    out.notes.push_back(name + ", offset " + std::to_string(at) + ": more than " + std::to_string(kMostParts) +
                        " parts, the most a hitbox file may hold here; the rest of the file is not read");
    return true;
}

std::string Hex(uint32_t id)
{
    // Eight digits and the closing zero.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", id);
    return text;
}

std::string TagText(uint32_t tag)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(tag >> (8 * i));
        // Only printable ASCII goes into the message as it is. Other bytes are spelled out from
        // the last two of Hex's eight digits, so a byte of 1 shows as \x01.
        if (c >= 0x20 && c < 0x7F)
            text += c;
        else
            text += "\\x" + Hex(static_cast<uint8_t>(c)).substr(6);
    }
    return text;
}

// Thrown by the cursor when the bytes end before a field does.
struct CutShort {
    // Where the field that did not fit begins, counted from the start of the cursor's span.
    uint64_t offset;
};

// Reads fields in order from a span, checking each against its end.
class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) { }

    uint64_t Offset() const { return at_; }
    bool AtEnd() const { return at_ >= bytes_.size(); }
    // The subtraction does not wrap, because Take moves the position only after the width was
    // found to fit.
    uint64_t Left() const { return bytes_.size() - at_; }

    // On failure the position stays at the start of the field that did not fit. ReadCurrentLayout
    // counts on this when it works out how far into a part the bytes reached.
    const uint8_t* Take(uint64_t width)
    {
        if (!FitsIn(bytes_, at_, width))
            throw CutShort{at_};
        const uint8_t* p = bytes_.data() + at_;
        at_ += width;
        return p;
    }
    uint32_t U32() { return ReadLE32(Take(4)); }
    float F32() { return ReadLEFloat(Take(4)); }
    template <size_t N> std::array<float, N> Floats()
    {
        std::array<float, N> out;
        for (float& f : out)
            f = F32();
        return out;
    }

private:
    std::span<const uint8_t> bytes_;
    uint64_t at_ = 0;
};

// Reads a hull block: its header, then the node tree from the root node
// down to the terminal hulls. `base` is the block's offset in the file, for
// messages. Whatever is whole is kept in `part`; the first fault ends the
// reading with a note.
//
// Work and memory follow the block's size: each node and each hull is read
// once however many links lead to it (a hull named by many nodes is one
// hull), and the point array is read once, after the walk has found where
// it starts.
class HullBlockReader {
public:
    HullBlockReader(std::span<const uint8_t> block, uint64_t base, Part& part, std::vector<std::string>& notes,
                    std::string where)
        : block_(block), base_(base), part_(part), notes_(notes), where_(std::move(where))
    {
    }

    void Read()
    {
        // Returning here leaves hasHulls false, by which JoinHullBlock knows that the block gave
        // nothing.
        if (block_.size() < kBlockHeaderSize)
            return Note(0, "its hull block holds " + std::to_string(block_.size()) + " bytes, less than its header");
        const uint8_t* b = block_.data();
        for (int i = 0; i < 3; ++i) {
            part_.centre[i] = ReadLEFloat(b + kCentreAt + 4 * i);
            part_.inertia[i] = ReadLEFloat(b + kInertiaAt + 4 * i);
        }
        part_.radius = ReadLEFloat(b + kRadiusAt);
        // Set before the root node is checked, so the header's centre, inertia and radius are kept
        // even when the tree behind them cannot be read.
        part_.hasHulls = true;
        // Read as signed, so that a negative offset fails the comparison below instead of turning
        // into a large positive one.
        const int64_t root = static_cast<int32_t>(ReadLE32(b + kRootNodeAt));
        if (root < static_cast<int64_t>(kBlockHeaderSize) || !FitsIn(block_, static_cast<uint64_t>(root), kNodeSize))
            return Note(kRootNodeAt, "its root node offset " + std::to_string(root) + " lies outside the block");
        // Must be set before the walk, since CheckHull measures each terminal hull's points offset
        // against it.
        pointsEnd_ = static_cast<uint64_t>(root);
        Walk(static_cast<uint64_t>(root));
        ReadHulls();
    }

private:
    // A terminal hull found by the walk, read once the points are known.
    struct Found {
        uint64_t at;
        uint64_t pointsAt;
        int16_t faces;
    };

    // Takes an offset within the block and reports it within the file. Callers return straight
    // after it, which ends the reading of this block.
    void Note(uint64_t at, const std::string& what)
    {
        notes_.push_back(where_ + ", offset " + std::to_string(base_ + at) + ": " + what +
                         "; hulls after it are not read");
    }
    // For oddities that do not stop the reading. The flag lives in the caller, so a block with
    // thousands of shared links adds one line to the notes and not thousands.
    void NoteOnce(bool& noted, uint64_t at, const std::string& what)
    {
        if (!noted)
            notes_.push_back(where_ + ", offset " + std::to_string(base_ + at) + ": " + what);
        noted = true;
    }

    // Depth first, left (the next node) before right, without recursion.
    // Every node is visited once, so links that meet or loop end.
    void Walk(uint64_t root)
    {
        // One flag per byte of the block, because nodes and hulls are not required to start on any
        // boundary.
        std::vector<bool> nodeSeen(block_.size()), hullSeen(block_.size());
        bool revisitNoted = false, sharedNoted = false;
        std::vector<uint64_t> pending{root};
        while (!pending.empty()) {
            // The vector serves as a stack: what was pushed last is read next.
            const uint64_t node = pending.back();
            pending.pop_back();
            // Links are checked when they are taken off the stack, not when pushed. A link to
            // before the block's start has become a huge unsigned number by now, so it is for
            // FitsIn to refuse it.
            if (node < kBlockHeaderSize || !FitsIn(block_, node, kNodeSize))
                return Note(node, "a node lies outside the hull block");
            if (nodeSeen[node]) {
                NoteOnce(revisitNoted, node, "a node link leads to a node already read; it is read once");
                continue;
            }
            nodeSeen[node] = true;
            ++part_.nodes;
            const uint8_t* n = block_.data() + node;
            const int64_t right = static_cast<int32_t>(ReadLE32(n + kRightChildAt));
            const int64_t hull = static_cast<int32_t>(ReadLE32(n + kNodeHullAt));
            // Stays false for a node without a hull and for one with a bounding hull; in both
            // cases the walk goes on to the children.
            bool terminal = false;
            if (hull != 0) {
                // The link counts from the node and may be negative, as it is when the hulls lie
                // before the nodes.
                const int64_t hullAt = static_cast<int64_t>(node) + hull;
                if (hullAt < static_cast<int64_t>(kBlockHeaderSize) ||
                    !FitsIn(block_, static_cast<uint64_t>(hullAt), kHullHeaderSize))
                    return Note(node, "a hull lies outside the hull block");
                const uint64_t at = static_cast<uint64_t>(hullAt);
                // Comes before the test for a hull already seen, because `terminal` has to be
                // known for this node too, even when another node has named the same hull.
                if (!CheckHull(at, terminal))
                    return;
                if (hullSeen[at]) {
                    NoteOnce(sharedNoted, node, "more than one node names the same hull; it is read once");
                } else {
                    hullSeen[at] = true;
                    if (terminal)
                        FoundHull(at);
                    else
                        ++part_.boundingHulls;
                }
            }
            // A leaf has no children, yet its left child would be taken to be the next 28 bytes.
            // Without this stop the walk would run on into whatever follows the leaf.
            if (terminal)
                continue;
            if (right != 0)
                pending.push_back(static_cast<uint64_t>(static_cast<int64_t>(node) + right));
            // Pushed after the right child so that it is popped first, which gives the
            // left-before-right order that the part's hulls keep.
            pending.push_back(node + kNodeSize);
        }
    }

    // The hull's type, and for a terminal hull its faces and points offset;
    // false (with a note) when they cannot be read.
    bool CheckHull(uint64_t at, bool& terminal)
    {
        const uint8_t* h = block_.data() + at;
        // Only the low byte is the type; the three bytes above it hold other data and must not
        // take part in the comparison.
        const uint8_t type = static_cast<uint8_t>(ReadLE32(h + kHullTypeAt));
        if (type == kBoundingHull)
            return true;
        if (type != kTerminalHull) {
            Note(at, "a hull of type " + std::to_string(type) + " (4 terminal or 5 bounding expected)");
            return false;
        }
        terminal = true;
        const int16_t faceCount = static_cast<int16_t>(ReadLE16(h + kFaceCountAt));
        // The sign is tested first, since a negative count would become a huge one in the unsigned
        // product.
        if (faceCount < 0 || !FitsIn(block_, at + kHullHeaderSize, uint64_t(faceCount) * kFaceSize)) {
            Note(at, "a hull's " + std::to_string(faceCount) + " faces do not fit the hull block");
            return false;
        }
        const int64_t pointsAt = static_cast<int64_t>(at) + static_cast<int32_t>(ReadLE32(h + kPointsAt));
        // An offset equal to the root node's is let through: it stands for no points, and a hull
        // with faces there is refused later by ReadFaces.
        if (pointsAt < static_cast<int64_t>(kBlockHeaderSize) || static_cast<uint64_t>(pointsAt) > pointsEnd_) {
            Note(at, "a hull's points offset lies outside the points before the root node");
            return false;
        }
        return true;
    }

    // Reads the fields again without checks, so it may only be called for a hull that CheckHull
    // has accepted as terminal.
    void FoundHull(uint64_t at)
    {
        const uint8_t* h = block_.data() + at;
        const auto pointsAt = static_cast<uint64_t>(static_cast<int64_t>(at) + static_cast<int32_t>(ReadLE32(h)));
        found_.push_back({at, pointsAt, static_cast<int16_t>(ReadLE16(h + kFaceCountAt))});
    }

    // The part's points run from the lowest points offset of its hulls up
    // to the root node; every hull's offset lies on that array's grid. They
    // are read once; then each hull's faces, in the walk's order, up to the
    // first that cannot be.
    void ReadHulls()
    {
        // Without a terminal hull nothing says where the points begin, so the part gets none.
        if (found_.empty())
            return;
        uint64_t start = found_.front().pointsAt;
        for (const Found& f : found_)
            start = std::min(start, f.pointsAt);
        // The difference cannot wrap, because CheckHull let no points offset past pointsEnd_.
        part_.points.reserve(static_cast<size_t>((pointsEnd_ - start) / kPointSize));
        // A rest of fewer than 16 bytes before the root node is not a point and is left out. The
        // last four bytes of each point are skipped.
        for (uint64_t p = start; p + kPointSize <= pointsEnd_; p += kPointSize) {
            const uint8_t* q = block_.data() + p;
            part_.points.push_back({ReadLEFloat(q), ReadLEFloat(q + 4), ReadLEFloat(q + 8)});
        }
        for (const Found& f : found_) {
            // Each hull numbers its points from its own offset. With the array at 100, a hull
            // whose points are at 132 starts at point 2, while one at 140 falls inside a point and
            // ends the reading.
            if ((f.pointsAt - start) % kPointSize != 0)
                return Note(f.at, "a hull's points do not lie on the part's point array");
            if (!ReadFaces(f, (f.pointsAt - start) / kPointSize))
                return;
        }
    }

    // `first` is the place in the part's array of the hull's own point 0. The hull joins the part
    // only after its last face has been read, so a faulty one is not kept in part; those read
    // before it stay.
    bool ReadFaces(const Found& f, uint64_t first)
    {
        const uint8_t* h = block_.data() + f.at;
        Hull hull;
        hull.id = ReadLE32(h + kHullIdAt);
        hull.triangles.reserve(static_cast<size_t>(f.faces));
        for (int i = 0; i < f.faces; ++i) {
            const uint8_t* face = h + kHullHeaderSize + kFaceSize * static_cast<uint64_t>(i);
            std::array<uint32_t, 3> triangle;
            for (int e = 0; e < 3; ++e) {
                // With `first` at 2, an index of 5 in the file means point 7 of the part. The sum
                // is made in 64 bits and tested before it is stored.
                const uint64_t point = first + ReadLE16(face + kFirstEdgeAt + kEdgeSize * e);
                if (point >= part_.points.size()) {
                    Note(f.at,
                         "face " + std::to_string(i) + " of hull " + Hex(hull.id) +
                             " names a point past the part's points");
                    return false;
                }
                triangle[e] = static_cast<uint32_t>(point);
            }
            hull.triangles.push_back(triangle);
        }
        part_.hulls.push_back(std::move(hull));
        return true;
    }

    // A view of the caller's bytes, and below it references to the caller's part and notes: all of
    // them must outlive the reader.
    std::span<const uint8_t> block_;
    uint64_t base_;
    Part& part_;
    std::vector<std::string>& notes_;
    std::string where_;
    // Offset of the root node, where the point array ends.
    uint64_t pointsEnd_ = 0;
    std::vector<Found> found_;
};

// The name appears only for parts that have one; otherwise the id alone tells the part.
std::string PartWhere(const std::string& name, const Part& part)
{
    return name + ": part " + Hex(part.id) + (part.name.empty() ? "" : " (" + part.name + ")");
}

// Adds the hulls of a part's later hull block to what its earlier blocks
// gave: the block's points follow the part's, and its triangles name them
// there. The later block's centre, inertia and radius stand.
void JoinHullBlock(Part& part, Part&& block)
{
    // A block too short for its header must not overwrite the centre, inertia and radius of an
    // earlier one.
    if (!block.hasHulls)
        return;
    // Taken before the block's points are appended. If the part has 8 points already, the block's
    // triangle 0, 1, 2 becomes 8, 9, 10.
    const auto offset = static_cast<uint32_t>(part.points.size());
    for (Hull& hull : block.hulls) {
        for (auto& triangle : hull.triangles)
            for (uint32_t& i : triangle)
                i += offset;
        part.hulls.push_back(std::move(hull));
    }
    part.points.insert(part.points.end(), block.points.begin(), block.points.end());
    part.hasHulls = true;
    part.centre = block.centre;
    part.inertia = block.inertia;
    part.radius = block.radius;
    part.nodes += block.nodes;
    part.boundingHulls += block.boundingHulls;
}

// A "surf" chunk's block: `size` bytes at the cursor. Each block is read
// on its own (its hulls index its own points) and then joined to the part,
// so that a part given two blocks keeps every triangle on a point it has.
void ReadSurf(Cursor& in, std::span<const uint8_t> bytes, Part& part, std::vector<std::string>& notes,
              const std::string& name)
{
    const uint32_t size = in.U32();
    const uint64_t base = in.Offset();
    // Throws when the size runs past the end, so the subspan below is cut only from bytes that are
    // there. It also moves the cursor behind the block, whatever the reader makes of the contents.
    in.Take(size);
    Part block;
    // The cursor runs over the same bytes from their start, so its offset serves both to cut out
    // the block and to give file offsets in notes.
    HullBlockReader(bytes.subspan(base, size), base, block, notes, PartWhere(name, part)).Read();
    JoinHullBlock(part, std::move(block));
}

// Reads parts until the bytes end. An unknown tag or a cut inside the chunks ends the loop but
// keeps the part with the chunks read so far; a cut inside the id or chunk count leaves no part.
void ReadCurrentLayout(std::span<const uint8_t> bytes, const std::string& name, SurfaceFile& out)
{
    Cursor in(bytes);
    in.Take(4); // "vers"
    try {
        out.version = in.F32();
    } catch (const CutShort&) {
        out.notes.push_back(name + ": the file ends inside its version");
        return;
    }
    while (!in.AtEnd()) {
        const uint64_t partAt = in.Offset();
        if (TooManyParts(out, partAt, name))
            return;
        Part part;
        // Declared outside the try so that the handler can say how many of the declared chunks
        // were read.
        uint32_t declared = 0, read = 0;
        try {
            part.id = in.U32();
            declared = in.U32();
            // The count goes up only when a chunk is complete, so a chunk cut short is not
            // counted.
            for (; read < declared; ++read) {
                const uint64_t tagAt = in.Offset();
                const uint32_t tag = in.U32();
                if (tag == kFixed) {
                    part.moves = true;
                } else if (tag == kExtents) {
                    // If the six numbers are cut short, the exception comes before the assignment
                    // and the extents stay unset.
                    part.extents = in.Floats<6>();
                } else if (tag == kHardpoints) {
                    const uint32_t count = in.U32();
                    // Tests the whole list before an id is stored, so a cut list adds none. In 32
                    // bits a count of 0x40000000 times 4 would wrap to 0 and pass, hence the wider
                    // type.
                    if (uint64_t{count} * 4 > in.Left())
                        throw CutShort{in.Offset()};
                    for (uint32_t i = 0; i < count; ++i)
                        part.hardpoints.push_back(in.U32());
                } else if (tag == kSurf) {
                    ReadSurf(in, bytes, part, out.notes, name);
                } else {
                    out.notes.push_back(PartWhere(name, part) + ", offset " + std::to_string(tagAt) +
                                        ": unknown chunk '" + TagText(tag) + "'; the rest of the file is not read");
                    out.parts.push_back(std::move(part));
                    return;
                }
            }
        } catch (const CutShort& cut) {
            // The id and the chunk count take 8 bytes, and a failed read does not move the cursor.
            // With 5 bytes left the id is read, the count fails, and the offset stands at 4: there
            // is no part to keep.
            if (in.Offset() - partAt < 8) {
                out.notes.push_back(name + ", offset " + std::to_string(partAt) + ": " +
                                    std::to_string(bytes.size() - partAt) +
                                    " bytes after the last part, too few "
                                    "for another");
                return;
            }
            out.notes.push_back(PartWhere(name, part) + " declares " + std::to_string(declared) +
                                " chunks, but the file ends (offset " + std::to_string(cut.offset) + ") after " +
                                std::to_string(read) + "; the whole chunks are kept");
            out.parts.push_back(std::move(part));
            return;
        }
        out.parts.push_back(std::move(part));
    }
}

// Tells whether a part of the older layout can start with this name. It serves both to recognise
// the layout from its first part and to check each later part. The 12 bytes after the name are
// "surf", the number 1 and the block size, so the reads below stay inside the bytes once the first
// test has passed.
bool PlausibleOlderName(std::span<const uint8_t> bytes, uint64_t at, uint32_t length)
{
    if (length == 0 || length > kLongestOlderName || !FitsIn(bytes, at, uint64_t{length} + 12))
        return false;
    for (uint32_t i = 0; i < length; ++i)
        if (bytes[at + i] < 0x20 || bytes[at + i] >= 0x7F)
            return false;
    return ReadLE32(bytes.data() + at + length) == kSurf && ReadLE32(bytes.data() + at + length + 4) == 1;
}

void ReadOlderLayout(std::span<const uint8_t> bytes, const std::string& name, SurfaceFile& out)
{
    Cursor in(bytes);
    // Outside the try below, which holds because ReadSurface comes here only with at least 28
    // bytes, more than the six numbers take.
    out.extents = in.Floats<6>();
    while (!in.AtEnd()) {
        const uint64_t partAt = in.Offset();
        if (TooManyParts(out, partAt, name))
            break;
        Part part;
        try {
            const uint32_t length = in.U32();
            // Checked before the name is taken, as Take would accept any length that fits the
            // file.
            if (!PlausibleOlderName(bytes, in.Offset(), length)) {
                out.notes.push_back(name + ", offset " + std::to_string(partAt) +
                                    ": no part of the older layout starts here (a name, \"surf\" and 1 expected); "
                                    "the rest of the file is not read");
                return;
            }
            const uint8_t* text = in.Take(length);
            part.name.assign(reinterpret_cast<const char*>(text), length);
            // This layout stores no part id, so it is computed from the name.
            part.id = generate_crc(part.name);
            in.Take(8); // "surf", 1
            ReadSurf(in, bytes, part, out.notes, name);
        } catch (const CutShort& cut) {
            out.notes.push_back(PartWhere(name, part) + ": the file ends (offset " + std::to_string(cut.offset) +
                                ") inside its hull block; the part is not read");
            break;
        }
        // The place in this list counts: in the loop below, a hull with id 2 gets the id of the
        // second part kept. Ids outside the list's range stay as they are.
        out.parts.push_back(std::move(part));
    }
    // Hulls here carry the number of their part, from 1, not a name id.
    for (Part& part : out.parts)
        for (Hull& hull : part.hulls)
            if (hull.id >= 1 && hull.id <= out.parts.size())
                hull.id = out.parts[hull.id - 1].id;
}

} // namespace

// The size tests come before the reads they guard. For the older layout the first name length lies
// at 24, behind the extents, and the name itself at 28. When neither layout is recognised,
// `layout` keeps its default of Unsupported and a note is the only content.
SurfaceFile ReadSurface(std::span<const uint8_t> bytes, const std::string& name)
{
    SurfaceFile out;
    if (bytes.size() >= 4 && ReadLE32(bytes.data()) == kVers) {
        out.layout = SurfaceFile::Layout::Current;
        ReadCurrentLayout(bytes, name, out);
    } else if (bytes.size() >= kOlderHeaderSize + 4 &&
               PlausibleOlderName(bytes, kOlderHeaderSize + 4, ReadLE32(bytes.data() + kOlderHeaderSize))) {
        out.layout = SurfaceFile::Layout::Older;
        ReadOlderLayout(bytes, name, out);
    } else {
        out.notes.push_back(name +
                            ": neither a \"vers\" header nor an older layout this reader knows; the layout "
                            "is not supported");
    }
    return out;
}

SurfaceFile ReadSurfaceFile(const std::string& path)
{
    FileBytes bytes;
    const FileReadResult read = ReadWholeFile(path, bytes);
    // Failing to open and failing to read are thrown as different types, so that a caller can tell
    // them apart.
    if (read.status == FileReadStatus::OpenFailed)
        throw EFOpenError("Cannot open file " + path + ": " + ErrorText(read.error));
    if (read.status == FileReadStatus::ReadFailed)
        throw EReadError("Cannot read file " + path + ": " + ErrorText(read.error));
    // The span only looks into `bytes`, which ends with this function; the result holds its own
    // vectors and strings.
    return ReadSurface(std::span<const uint8_t>(bytes.data.get(), bytes.size), path);
}

} // namespace corvane::surface
