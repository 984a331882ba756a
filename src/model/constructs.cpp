/*
 * Decodes the joint records of a compound model. ReadConstructs goes through the child nodes and
 * hands the data of each to ReadConstructRecords, which takes the kind from the node's name and
 * the length from ConstructRecordLength, then copies fields from fixed offsets. The length, not
 * the kind, decides the layout, so nodes with unknown names are decoded too. Each record keeps its
 * node and place so that Where can name it.
 */
#include "model/constructs.h"

#include "utf/child_chain.h"
#include "utf/names.h"
#include "util/byte_reader.h"

namespace corvane::model {
namespace {

constexpr size_t kNameField = 64;
constexpr size_t kParentAt = 0;
constexpr size_t kPartAt = 64;
constexpr size_t kPositionAt = 128;
constexpr size_t kFixedRotationAt = 140;
constexpr size_t kJointOffsetAt = 140;
constexpr size_t kJointRotationAt = 152;
constexpr size_t kAxisAt = 188;

// A zero-terminated name field; one that fills its 64 bytes ends there.
std::string NameField(const uint8_t* field)
{
    // The length is tested first, so a field without a zero does not run on into the next one.
    size_t length = 0;
    while (length < kNameField && field[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(field), length);
}

template <size_t N> std::array<float, N> Floats(const uint8_t* at)
{
    std::array<float, N> out;
    for (size_t i = 0; i < N; ++i)
        out[i] = ReadLEFloat(at + 4 * i);
    return out;
}

} // namespace

ConstructKind ConstructKindOf(std::string_view nodeName)
{
    struct Named {
        const char* name;
        ConstructKind kind;
    };
    static constexpr Named kinds[] = {{"Fix", ConstructKind::Fix},
                                      {"Loose", ConstructKind::Loose},
                                      {"Rev", ConstructKind::Rev},
                                      {"Pris", ConstructKind::Pris},
                                      {"Sphere", ConstructKind::Sphere}};
    for (const Named& k : kinds)
        if (SameName(nodeName, k.name))
            return k.kind;
    return ConstructKind::Unnamed;
}

uint32_t ConstructRecordLength(std::string_view nodeName, uint64_t usedSize)
{
    switch (ConstructKindOf(nodeName)) {
    case ConstructKind::Fix:
    case ConstructKind::Loose:
        return 176;
    case ConstructKind::Rev:
    case ConstructKind::Pris:
        return 208;
    case ConstructKind::Sphere:
        return 212;
    case ConstructKind::Unnamed:
        break;
    }
    // Only unknown names get here, and the first divisor wins: 352 gives 176, 416 gives 208, and
    // 424 divides by neither and gives 212. Size 0 gives 176 and then no records.
    if (usedSize % 176 == 0)
        return 176;
    if (usedSize % 208 == 0)
        return 208;
    return 212;
}

std::string ConstructRecord::Where(const TUTFFile& file) const
{
    // A record read without a node number keeps -1 and shows as "?".
    const std::string name = node >= 0 && node < file.NodeCount() ? std::string(file.NodeAt(node).Name()) : "?";
    return "Cons\\" + name + " record " + std::to_string(index);
}

std::vector<ConstructRecord> ReadConstructRecords(std::string_view nodeName, std::span<const uint8_t> data,
                                                  int32_t node)
{
    const ConstructKind kind = ConstructKindOf(nodeName);
    const uint64_t length = ConstructRecordLength(nodeName, data.size());
    std::vector<ConstructRecord> records;
    // Stops at the first record that is not whole: 400 bytes of Fix give records at 0 and 176, and
    // the last 48 bytes are left.
    for (uint64_t at = 0; FitsIn(data, at, length); at += length) {
        const uint8_t* r = data.data() + at;
        ConstructRecord record;
        record.kind = kind;
        record.node = node;
        record.index = records.size();
        record.parent = NameField(r + kParentAt);
        record.part = NameField(r + kPartAt);
        record.position = Floats<3>(r + kPositionAt);
        // `offset` and `axis` stay unset where the layout has none, which tells a missing vector
        // from a zero one.
        if (length == 176) {
            record.rotation = Floats<9>(r + kFixedRotationAt);
        } else {
            record.offset = Floats<3>(r + kJointOffsetAt);
            record.rotation = Floats<9>(r + kJointRotationAt);
            if (length == 208)
                record.axis = Floats<3>(r + kAxisAt);
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<ConstructRecord> ReadConstructs(const TUTFFile& file, int32_t cons)
{
    std::vector<ConstructRecord> all;
    for (const int32_t n : ChildChain(file, cons)) {
        const TUTFTreeNode node = file.NodeAt(n);
        std::vector<ConstructRecord> records = ReadConstructRecords(node.Name(), node.Data(), n);
        all.insert(all.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
    }
    return all;
}

// These names must match the table in ConstructKindOf: AddCompound names its nodes with them, and
// reading derives the kind and the record length from that name.
const char* ConstructKindName(ConstructKind kind)
{
    switch (kind) {
    case ConstructKind::Fix:
        return "Fix";
    case ConstructKind::Loose:
        return "Loose";
    case ConstructKind::Rev:
        return "Rev";
    case ConstructKind::Pris:
        return "Pris";
    case ConstructKind::Sphere:
        return "Sphere";
    case ConstructKind::Unnamed:
        break;
    }
    return "unnamed";
}

} // namespace corvane::model
