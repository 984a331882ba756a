/*
 * Writes a folder per part and then the joints, sorted into one node per kind. Part indices follow
 * the order of the list, while joints refer to parts by name only.
 */
#include "model/compound_writer.h"

#include <algorithm>

namespace corvane::model {

void AddCompound(utf::TreeWriter& tree, const std::vector<PartOut>& parts, const std::vector<ConstructOut>& joints)
{
    const int cmpnd = tree.Folder(utf::TreeWriter::kRoot, "Cmpnd");
    for (size_t p = 0; p < parts.size(); ++p) {
        const int folder = tree.Folder(cmpnd, p == 0 ? "Root" : "Part_" + parts[p].objectName);
        tree.Text(folder, "Object name", parts[p].objectName);
        tree.Text(folder, "File name", parts[p].fileName);
        ByteBuffer index;
        AppendLE32(index, static_cast<uint32_t>(p));
        tree.Data(folder, "Index", index);
    }
    if (joints.empty())
        return;
    const int cons = tree.Folder(cmpnd, "Cons");
    std::vector<ConstructKind> kinds;
    for (const ConstructOut& j : joints)
        if (std::find(kinds.begin(), kinds.end(), j.kind) == kinds.end())
            kinds.push_back(j.kind);
    // WriteConstructs throws on mixed kinds, so each pass hands it a single kind, in list order.
    // Joints Rev, Fix, Rev give a node Rev with two records, then Fix with one.
    for (const ConstructKind kind : kinds) {
        std::vector<ConstructOut> ofKind;
        for (const ConstructOut& j : joints)
            if (j.kind == kind)
                ofKind.push_back(j);
        tree.Data(cons, ConstructKindName(kind), WriteConstructs(kind, ofKind));
    }
}

} // namespace corvane::model
