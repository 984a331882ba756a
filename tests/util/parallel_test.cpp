// Work items on several threads: every item once, and an exception in any
// worker carried to the caller instead of ending the process.
#include "util/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <vector>

namespace corvane {
namespace {

TEST(ParallelFor, RunsEveryItemOnce)
{
    for (unsigned jobs : {0u, 1u, 4u}) {
        SCOPED_TRACE(jobs);
        // Atomic because a wrongly repeated item could run on two threads at once, and a plain int
        // might lose one of the increments. A final 0 means a skipped item, 2 a repeated one.
        std::vector<std::atomic<int>> runs(100);
        ParallelFor(runs.size(), jobs, [&](size_t i) { ++runs[i]; });
        for (const std::atomic<int>& r : runs)
            EXPECT_EQ(r.load(), 1);
    }
}

TEST(ParallelFor, AWorkersExceptionReachesTheCaller)
{
    struct Case {
        const char* what;
        bool outOfMemory;
    };
    for (const Case c : {Case{"an error", false}, Case{"an allocation failure", true}})
        for (unsigned jobs : {1u, 4u}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(jobs);
            std::atomic<size_t> ran{0};
            const auto work = [&](size_t i) {
                ++ran;
                if (i == 3) {
                    // Two unrelated types, so the caller must receive the exception with its own
                    // type, not a general replacement.
                    if (c.outOfMemory)
                        throw std::bad_alloc();
                    throw std::runtime_error("item 3 failed");
                }
            };
            if (c.outOfMemory) {
                EXPECT_THROW(ParallelFor(1000, jobs, work), std::bad_alloc);
            } else {
                try {
                    ParallelFor(1000, jobs, work);
                    // Unlike FAIL(), this does not return from the test, so the remaining cases
                    // still run.
                    ADD_FAILURE() << "expected the worker's error";
                } catch (const std::runtime_error& e) {
                    EXPECT_STREQ(e.what(), "item 3 failed");
                }
            }
            if (jobs == 1) {
                // Items 0, 1, 2 and 3 count themselves before item 3 throws, hence 4. With four
                // jobs other items may already be running, so no exact count is expected there.
                EXPECT_EQ(ran.load(), 4u); // no item starts after the failure
            }
        }
}

} // namespace
} // namespace corvane
