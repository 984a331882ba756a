/*
 * Reads an object's hardpoints out of the UTF tree, the fixed kind and then the revolute kind,
 * into one list. ReadKind walks the sibling chain under a kind's folder and ReadFloats fills the
 * fields of each point. Damaged fields do not stop the reading: they are noted in `problems` and
 * the point is kept.
 */
#include "model/hardpoints.h"

#include "model/object_refs.h"

#include <cstring>
#include <span>

namespace corvane::model {
namespace {

// Reads `out.size()` floats from the child `name` of `folder`; false, with
// `out` unchanged, when the child is missing or too short.
template <size_t N>
bool ReadFloats(const TUTFFile& file, int32_t folder, std::string_view name, std::array<float, N>& out)
{
    const int32_t child = file.NodeAt(folder).FindChild(name);
    if (child < 0)
        return false;
    const std::span<const uint8_t> data = file.NodeAt(child).Data();
    // A longer field is accepted and its extra bytes are ignored. The test comes before the copy,
    // so a short field cannot overwrite part of a default.
    if (data.size() < N * sizeof(float))
        return false;
    std::memcpy(out.data(), data.data(), N * sizeof(float)); // little-endian, as every target
    return true;
}

void ReadKind(const TUTFFile& file, const std::string& path, bool revolute, Hardpoints& out)
{
    const int32_t folder = file.FindNode(path);
    if (folder < 0 || file.NodeAt(folder).IsLeaf())
        return;
    int32_t child = file.NodeAt(folder).FirstChild();
    // The step limit ends a sibling chain that loops back on itself, since no sound chain is
    // longer than the file's node count. A next index of 0 or less ends the list.
    for (int32_t steps = 0; child > 0 && child < file.NodeCount() && steps < file.NodeCount(); ++steps) {
        const TUTFTreeNode node = file.NodeAt(child);
        const int32_t at = child;
        // Moved on before the leaf test, because the `continue` below would otherwise stay on the
        // same node.
        child = node.NextSibling();
        if (node.IsLeaf())
            continue;
        Hardpoint hp;
        hp.name = std::string(node.Name());
        hp.revolute = revolute;
        const std::string where = path + "\\" + hp.name;
        auto need = [&](bool ok, const char* field) {
            if (!ok)
                out.problems.push_back(where + ": no usable " + field);
        };
        need(ReadFloats(file, at, "Position", hp.position), "Position");
        need(ReadFloats(file, at, "Orientation", hp.orientation), "Orientation");
        if (revolute) {
            // These start at zero, so a missing "Min" or "Max" leaves 0 in the point, the same as
            // the default in Hardpoint.
            std::array<float, 1> min{}, max{};
            need(ReadFloats(file, at, "Axis", hp.axis), "Axis");
            need(ReadFloats(file, at, "Min", min), "Min");
            need(ReadFloats(file, at, "Max", max), "Max");
            hp.min = min[0];
            hp.max = max[0];
        }
        out.points.push_back(std::move(hp));
    }
}

} // namespace

Hardpoints ReadHardpoints(const TUTFFile& file, std::string_view rootFolder)
{
    Hardpoints out;
    const std::string base = ObjectRootPath(rootFolder) + "\\Hardpoints";
    ReadKind(file, base + "\\Fixed", false, out);
    ReadKind(file, base + "\\Revolute", true, out);
    return out;
}

} // namespace corvane::model
