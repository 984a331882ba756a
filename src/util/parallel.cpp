#include "util/parallel.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane {

unsigned WorkerCount(unsigned jobs, size_t items)
{
    if (jobs == 0)
        jobs = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(jobs, items)));
}

void ParallelFor(size_t count, unsigned jobs, const std::function<void(size_t)>& work, const std::atomic<bool>* stop)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex failureLock;
    std::exception_ptr failure;
    // An exception must not leave a thread's function: that ends the
    // process. It is kept for the caller instead.
    auto worker = [&]() noexcept {
        try {
            for (;;) {
                if (failed.load() || (stop && stop->load()))
                    return;
                const size_t index = next.fetch_add(1);
                if (index >= count)
                    return;
                work(index);
            }
        } catch (...) {
            std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
    };
    {
        std::vector<std::jthread> helpers;
        try {
            for (unsigned i = 1; i < WorkerCount(jobs, count); ++i)
                helpers.emplace_back(worker);
        } catch (const std::exception&) {
            // A thread the system refuses: the workers there are do the rest.
        }
        worker();
    } // joins the helpers
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace corvane
