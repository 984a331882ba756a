// DevIL keeps one current image and its settings in global state, so every
// use of it in a run with several threads goes through this one lock.
#pragma once

#include <mutex>

namespace corvane::textures {

std::mutex& DevilLock();

// Takes DevilLock() and initialises DevIL the first time: every use of
// DevIL starts with this and holds the lock it returns.
std::unique_lock<std::mutex> UseDevil();

} // namespace corvane::textures
