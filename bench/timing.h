// Timing for the benchmark programs: the fastest of several runs, the one
// least disturbed by other work on a shared machine.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

inline double FastestSeconds(int runs, const std::function<void()>& work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}
