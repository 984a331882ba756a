// A file name as glTF and Collada refer to it: a relative URI.
#pragma once

#include <string>

namespace corvane::exporter {

// The name in UTF-8 with every byte other than an unreserved character or
// '/' percent-escaped.
std::string RelativeUri(const std::string& file);

} // namespace corvane::exporter
