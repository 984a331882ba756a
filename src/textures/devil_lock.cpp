/*
 * Serialises DevIL behind one process-wide mutex; UseDevil initialises it on first use and returns
 * the lock still held.
 */
#include "textures/devil_lock.h"

#include <IL/il.h>

namespace corvane::textures {

std::mutex& DevilLock()
{
    static std::mutex lock;
    return lock;
}

std::unique_lock<std::mutex> UseDevil()
{
    std::unique_lock lock(DevilLock());
    static bool initialised = false; // guarded by the lock
    if (!initialised) {
        ilInit();
        initialised = true;
    }
    return lock;
}

} // namespace corvane::textures
