/*
 * Turns glTF accessors into flat arrays of floats or 32-bit indices. ReadAny checks the accessor,
 * gets a checked start and stride from ViewBytes, decodes every component through Component and
 * then lays the sparse substitutions over the result. ReadFloats is that path alone; ReadIndices
 * takes it for narrower types but reads plain 32-bit indices itself. Problems leave through Fail
 * as std::runtime_error, which the scene reader catches to add where in the scene they arose.
 */
#include "gltf_read/accessors.h"

#include "util/byte_reader.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace corvane::gltf_read {
namespace {

[[noreturn]] void Fail(int index, const std::string& why)
{
    throw std::runtime_error("accessor " + std::to_string(index) + ": " + why);
}

// Bytes per component, or 0 for an unknown type, which ReadAny takes as a refusal.
int ComponentSize(int type)
{
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return 4;
    default:
        return 0;
    }
}

// One component at `p` as a float; normalised integers map to -1..1 or 0..1.
float Component(const uint8_t* p, int type, bool normalized)
{
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return ReadLEFloat(p);
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        const auto v = static_cast<int8_t>(p[0]);
        // Signed types reach one step further below zero than above: -128 / 127 is about -1.008,
        // so the result is clamped to -1.
        return normalized ? std::max(v / 127.0f, -1.0f) : float(v);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return normalized ? p[0] / 255.0f : float(p[0]);
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        const auto v = static_cast<int16_t>(ReadLE16(p));
        return normalized ? std::max(v / 32767.0f, -1.0f) : float(v);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return normalized ? ReadLE16(p) / 65535.0f : float(ReadLE16(p));
    // Only unsigned int is left here, since ReadAny refuses unknown types first. The division is
    // done in double because a float cannot hold 4294967295 exactly.
    default:
        return normalized ? float(ReadLE32(p) / 4294967295.0) : float(ReadLE32(p));
    }
}

// The bytes of buffer view `viewIndex` from `offset`, checked to hold
// `count` elements of `elementSize` bytes at `stride`.
const uint8_t* ViewBytes(const tinygltf::Model& model, int accessor, int viewIndex, uint64_t offset, uint64_t count,
                         uint64_t elementSize, uint64_t& stride)
{
    if (viewIndex < 0 || static_cast<size_t>(viewIndex) >= model.bufferViews.size())
        Fail(accessor, "no buffer view " + std::to_string(viewIndex));
    const tinygltf::BufferView& view = model.bufferViews[viewIndex];
    if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= model.buffers.size())
        Fail(accessor, "its view names no buffer");
    const std::vector<unsigned char>& data = model.buffers[view.buffer].data;
    // A byteStride of 0 means packed elements. The result goes back through `stride`, and the
    // caller must step by it, not by the element size.
    stride = view.byteStride ? view.byteStride : elementSize;
    if (stride < elementSize)
        Fail(accessor, "its stride is smaller than an element");
    // The last element needs only its own bytes, not a full stride: 3 elements of 12 bytes at
    // stride 16 need 2 * 16 + 12 = 44. A count of 0 is handled apart because count - 1 would wrap
    // round.
    const uint64_t needed = count == 0 ? 0 : (count - 1) * stride + elementSize;
    // `offset` is compared before it is subtracted; otherwise the unsigned difference could wrap
    // to a huge number and the last test would pass.
    if (!FitsIn({data.data(), data.size()}, view.byteOffset, view.byteLength) || offset > view.byteLength ||
        needed > view.byteLength - offset)
        Fail(accessor, "its data lies outside its buffer");
    return data.data() + view.byteOffset + offset;
}

bool IsUnsigned(int type)
{
    return type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE || type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
        type == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
}

// Matrix types give 0, which equals none of the counts the readers ask for, so ReadAny refuses
// them.
int ComponentCount(int type)
{
    switch (type) {
    case TINYGLTF_TYPE_SCALAR:
        return 1;
    case TINYGLTF_TYPE_VEC2:
        return 2;
    case TINYGLTF_TYPE_VEC3:
        return 3;
    case TINYGLTF_TYPE_VEC4:
        return 4;
    default:
        return 0;
    }
}

// Reads the accessor's elements as floats, sparse values put in place.
std::vector<float> ReadAny(const tinygltf::Model& model, int index, int components)
{
    if (index < 0 || static_cast<size_t>(index) >= model.accessors.size())
        Fail(index, "there is no such accessor");
    const tinygltf::Accessor& a = model.accessors[index];
    if (ComponentCount(a.type) != components)
        Fail(index, "it has " + std::to_string(ComponentCount(a.type)) + " components where " +
                 std::to_string(components) + " are expected");
    const int size = ComponentSize(a.componentType);
    if (size == 0)
        Fail(index, "its component type is unknown");
    // More elements than the largest buffer could hold are refused before
    // anything is allocated.
    if (a.count > (uint64_t{1} << 28))
        Fail(index, "it claims too many elements");
    // The zeros remain where the accessor has no buffer view; sparse values then replace some of
    // them.
    std::vector<float> out(a.count * components, 0.0f);
    const uint64_t elementSize = uint64_t(size) * components;
    if (a.bufferView >= 0) {
        uint64_t stride = 0;
        const uint8_t* p = ViewBytes(model, index, a.bufferView, a.byteOffset, a.count, elementSize, stride);
        // Steps by the view's stride between elements and by the component size within one, so
        // interleaved vertex data is read without the bytes of its neighbours.
        for (size_t e = 0; e < a.count; ++e)
            for (int c = 0; c < components; ++c)
                out[e * components + c] = Component(p + e * stride + c * size, a.componentType, a.normalized);
    }
    // Has to follow the base values, since it overwrites single elements of them.
    if (a.sparse.isSparse) {
        const auto& s = a.sparse;
        if (s.count < 0 || static_cast<size_t>(s.count) > a.count)
            Fail(index, "its sparse count exceeds its count");
        const int indexSize = ComponentSize(s.indices.componentType);
        // Signed and float types have a size too, so the size alone would not rule them out as
        // indices.
        if (!IsUnsigned(s.indices.componentType))
            Fail(index, "its sparse indices have an unknown type");
        uint64_t indexStride = 0, valueStride = 0;
        const uint8_t* ip =
            ViewBytes(model, index, s.indices.bufferView, s.indices.byteOffset, s.count, indexSize, indexStride);
        // Replacement values have the accessor's own component type and count, hence its element
        // size.
        const uint8_t* vp = ViewBytes(model, index, s.values.bufferView, s.values.byteOffset, s.count, elementSize,
                                      valueStride);
        for (int k = 0; k < s.count; ++k) {
            const auto at = static_cast<uint64_t>(Component(ip + k * indexStride, s.indices.componentType, false));
            // The index comes from the file and addresses `out` directly, so each one is checked.
            // If an index occurs twice, the later value wins.
            if (at >= a.count)
                Fail(index, "a sparse index points past its elements");
            for (int c = 0; c < components; ++c)
                out[at * components + c] = Component(vp + k * valueStride + c * size, a.componentType, a.normalized);
        }
    }
    return out;
}

} // namespace

std::vector<float> ReadFloats(const tinygltf::Model& model, int index, int components)
{
    return ReadAny(model, index, components);
}

std::vector<uint32_t> ReadIndices(const tinygltf::Model& model, int index)
{
    // An accessor number out of range falls through to ReadAny, which reports it.
    if (index >= 0 && static_cast<size_t>(index) < model.accessors.size()) {
        const tinygltf::Accessor& a = model.accessors[index];
        if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT && a.bufferView >= 0 && !a.sparse.isSparse) {
            // Read directly: a float cannot hold every 32-bit index.
            uint64_t stride = 0;
            const uint8_t* p = ViewBytes(model, index, a.bufferView, a.byteOffset, a.count, 4, stride);
            if (a.type != TINYGLTF_TYPE_SCALAR)
                Fail(index, "indices must be scalars");
            std::vector<uint32_t> out(a.count);
            for (size_t e = 0; e < a.count; ++e)
                out[e] = ReadLE32(p + e * stride);
            return out;
        }
        // Normalised values would come back as fractions (65535 as 1.0) and be cut down to 0 or 1.
        if (!IsUnsigned(a.componentType) || a.normalized)
            Fail(index, "indices must be unsigned integers");
    }
    // 8-bit and 16-bit indices pass through float unchanged, as a float holds every whole number
    // up to 16777216.
    const std::vector<float> values = ReadAny(model, index, 1);
    std::vector<uint32_t> out(values.size());
    std::transform(values.begin(), values.end(), out.begin(), [](float v) { return static_cast<uint32_t>(v); });
    return out;
}

} // namespace corvane::gltf_read
