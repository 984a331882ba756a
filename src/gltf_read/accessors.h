// The values of a glTF accessor as floats or indices, whatever their
// component type (floats, normalised or plain integers, as quantised files
// store them), byte stride and sparse substitutions. Every read is checked
// against its buffer; what does not fit throws std::runtime_error saying
// which accessor and why.
#pragma once

#include <tiny_gltf.h>

#include <cstdint>
#include <vector>

namespace corvane::gltf_read {

// `count` x `components` floats of accessor `index`, its elements one after
// the other. The accessor must have `components` components (VEC2: 2...).
std::vector<float> ReadFloats(const tinygltf::Model& model, int index, int components);

// The unsigned integers of a scalar index accessor.
std::vector<uint32_t> ReadIndices(const tinygltf::Model& model, int index);

} // namespace corvane::gltf_read
