// Runs work items on up to `jobs` threads: each thread takes the next
// unclaimed index until none is left or `stop` says so. The calling thread
// is one of the workers, so jobs = 1 runs everything in order on it.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace corvane {

// The number of workers for a --jobs value: 0 means one per processor.
unsigned WorkerCount(unsigned jobs, size_t items);

// Calls work(i) for every i below `count`. An exception that escapes a work
// item (an allocation failure included) stops the workers taking new items;
// once every worker has returned, the first such exception is rethrown on
// the calling thread. Items already under way finish.
void ParallelFor(size_t count, unsigned jobs, const std::function<void(size_t index)>& work,
                 const std::atomic<bool>* stop = nullptr);

} // namespace corvane
