#include "textures/devil_lock.h"

namespace corvane::textures {

std::mutex& DevilLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace corvane::textures
