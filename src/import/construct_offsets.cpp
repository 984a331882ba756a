/*
 * Cuts the data of each node under `cons` into records of one length per node and copies each
 * record's position to the mesh group that bears its part name. The node's name, or failing that
 * its used size, settles the length.
 */
#include "import/construct_offsets.h"

#include "utf/child_chain.h"
#include "util/byte_reader.h"
#include "utf/names.h"

#include <cstring>

namespace corvane {
namespace {

// The name takes bytes 64 to 127 and the three floats bytes 128 to 139, inside even the shortest
// record of 176.
constexpr size_t kPartNameAt = 64;
constexpr size_t kPartNameSpace = 64;
constexpr size_t kPositionAt = 128;

// The zero-terminated part name; one that fills its 64 bytes ends there.
std::string_view PartName(const uint8_t* record)
{
    const char* name = reinterpret_cast<const char*>(record + kPartNameAt);
    const void* zero = std::memchr(name, 0, kPartNameSpace);
    return {name, zero ? static_cast<size_t>(static_cast<const char*>(zero) - name) : kPartNameSpace};
}

} // namespace

uint32_t ConstructRecordLength(std::string_view name, uint32_t usedSize)
{
    struct Kind {
        const char* name;
        uint32_t length;
    };
    static constexpr Kind kinds[] = {{"Fix", 176}, {"Loose", 176}, {"Rev", 208}, {"Pris", 208}, {"Sphere", 212}};
    for (const Kind& kind : kinds)
        if (SameName(name, kind.name))
            return kind.length;
    // The order matters for sizes both divide: under an unknown name 2288 is read as 13 records of
    // 176, not 11 of 208, while 416 gives 208.
    if (usedSize % 176 == 0)
        return 176;
    if (usedSize % 208 == 0)
        return 208;
    return 212;
}

void ApplyConstructOffsets(const TUTFFile& tree, int32_t cons, TMeshGroups& groups)
{
    for (const int32_t n : ChildChain(tree, cons)) {
        const TUTFTreeNode node = tree.NodeAt(n);
        const auto data = node.Data();
        const size_t length = ConstructRecordLength(node.Name(), node.UsedSize());
        // A tail shorter than a record is skipped: 500 bytes at length 176 give records at 0 and
        // 176 only.
        for (size_t at = 0; at + length <= data.size(); at += length) {
            const uint8_t* record = data.data() + at;
            const int32_t g = groups.FindByName(PartName(record));
            if (g < 0)
                continue;
            TMeshGroup& group = groups.Items(g);
            group.OffsetX = ReadLEFloat(record + kPositionAt);
            group.OffsetY = ReadLEFloat(record + kPositionAt + 4);
            group.OffsetZ = ReadLEFloat(record + kPositionAt + 8);
        }
    }
}

} // namespace corvane
