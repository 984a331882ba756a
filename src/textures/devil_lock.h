// DevIL keeps one current image and its settings in global state, so every
// use of it in a run with several threads goes through this one lock.
#pragma once

#include <mutex>

namespace corvane::textures {

std::mutex& DevilLock();

} // namespace corvane::textures
