/*
 * Packs joints into the fixed-length records that ReadConstructRecords takes apart, and reads back
 * the joint limits, which that reader leaves out. WriteConstructs builds each record with
 * AppendName and AppendFloats. Readers find fields by offset alone, so the order and width of the
 * appends are the format.
 */
#include "model/construct_writer.h"

#include "util/byte_reader.h"

#include <stdexcept>

namespace corvane::model {
namespace {

constexpr size_t kNameField = 64;

void AppendName(ByteBuffer& out, const std::string& name)
{
    // At least one zero must follow the name, hence >= and not >. A 5-byte name gets 59 zeros.
    if (name.size() >= kNameField)
        throw std::invalid_argument("the part name '" + name + "' is longer than the 63 bytes a construct holds");
    AppendBytes(out, name.data(), name.size());
    out.resize(out.size() + (kNameField - name.size()), 0);
}

template <size_t N> void AppendFloats(ByteBuffer& out, const std::array<float, N>& v)
{
    for (const float f : v)
        AppendLEFloat(out, f);
}

} // namespace

ByteBuffer WriteConstructs(ConstructKind kind, const std::vector<ConstructOut>& records)
{
    ByteBuffer out;
    for (const ConstructOut& r : records) {
        if (r.kind != kind)
            throw std::invalid_argument("a construct node holds records of one kind");
        AppendName(out, r.parent);
        AppendName(out, r.part);
        AppendFloats(out, r.origin);
        // Lengths must agree with ConstructRecordLength: names 128, origin 12 and rotation 36 make
        // 176; offset, axis and two limits bring it to 208, offset and six limits to 212.
        const bool moving = kind == ConstructKind::Rev || kind == ConstructKind::Pris || kind == ConstructKind::Sphere;
        if (moving)
            AppendFloats(out, r.offset);
        AppendFloats(out, r.rotation);
        if (kind == ConstructKind::Rev || kind == ConstructKind::Pris) {
            AppendFloats(out, r.axis);
            AppendLEFloat(out, r.min);
            AppendLEFloat(out, r.max);
        } else if (kind == ConstructKind::Sphere) {
            AppendFloats(out, r.sphereLimits);
        }
    }
    return out;
}

std::vector<float> ReadConstructLimits(std::span<const uint8_t> record)
{
    std::vector<float> limits;
    // The limits follow the axis, which takes 12 bytes from 188.
    if (record.size() == 208)
        for (size_t at : {200u, 204u})
            limits.push_back(ReadLEFloat(record.data() + at));
    if (record.size() == 212)
        for (size_t k = 0; k < 6; ++k)
            limits.push_back(ReadLEFloat(record.data() + 188 + 4 * k));
    return limits;
}

} // namespace corvane::model
