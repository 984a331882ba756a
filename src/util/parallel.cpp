#include "util/parallel.h"

#include <algorithm>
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
    auto worker = [&] {
        for (;;) {
            if (stop && stop->load())
                return;
            const size_t index = next.fetch_add(1);
            if (index >= count)
                return;
            work(index);
        }
    };
    std::vector<std::jthread> helpers;
    for (unsigned i = 1; i < WorkerCount(jobs, count); ++i)
        helpers.emplace_back(worker);
    worker();
}

} // namespace corvane
