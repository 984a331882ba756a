/*
 * Writes hardpoints as folders of little-endian floats, going over the list once for the fixed and
 * once for the revolute ones, which keeps the given order within each kind.
 */
#include "model/hardpoint_writer.h"

namespace corvane::model {
namespace {

// Packs the values without padding, so three floats make 12 bytes and nine make 36.
template <size_t N> ByteBuffer Floats(const std::array<float, N>& v)
{
    ByteBuffer out;
    for (const float f : v)
        AppendLEFloat(out, f);
    return out;
}

ByteBuffer Float(float v)
{
    ByteBuffer out;
    AppendLEFloat(out, v);
    return out;
}

} // namespace

void AddHardpoints(utf::TreeWriter& tree, int objectRoot, const std::vector<Hardpoint>& points)
{
    if (points.empty())
        return;
    const int folder = tree.FolderOf(objectRoot, "Hardpoints");
    // Fixed before revolute, as the game's files list them.
    for (const bool revolute : {false, true})
        for (const Hardpoint& hp : points) {
            if (hp.revolute != revolute)
                continue;
            // Asked for inside the loop, once a point of this kind has turned up, so a kind
            // without points gets no empty folder.
            const int kind = tree.FolderOf(folder, revolute ? "Revolute" : "Fixed");
            const int node = tree.Folder(kind, hp.name);
            if (revolute) {
                tree.Data(node, "Axis", Floats(hp.axis));
                tree.Data(node, "Max", Float(hp.max));
                tree.Data(node, "Min", Float(hp.min));
            }
            tree.Data(node, "Orientation", Floats(hp.orientation));
            tree.Data(node, "Position", Floats(hp.position));
        }
}

} // namespace corvane::model
