/*
 * Gives every caller the same process-wide mutex, made on first use.
 */
#include "convert/devil_lock.h"

namespace corvane::convert {

std::mutex& DevilLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace corvane::convert
