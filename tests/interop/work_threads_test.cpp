// Work shared out to threads: every part done once whatever the number of
// threads, a failure in one part thrown again to the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "work_threads.h"

namespace {

TEST(EachOnThreads, EveryPartOnce)
{
    for (const unsigned threads : {1u, 2u, 4u, 9u}) {
        for (const size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{1000}}) {
            std::vector<std::atomic<int>> done(count);
            each_on_threads(count, threads, [&](size_t i) { ++done[i]; });
            for (size_t i = 0; i < count; ++i) EXPECT_EQ(done[i], 1) << threads << " threads, part " << i;
        }
    }
}

// The parts take a while, as real ones do: parts of no work could all be
// done by the other threads before the failing one's thread, held up on a
// loaded machine, gets to part 10.
TEST(EachOnThreads, AFailureIsThrownToTheCaller)
{
    for (const unsigned threads : {1u, 4u}) {
        std::atomic<size_t> begun{0};
        EXPECT_THROW(each_on_threads(100000, threads,
                                     [&](size_t i) {
                                         ++begun;
                                         if (i == 10) throw std::runtime_error("part 10");
                                         std::this_thread::sleep_for(std::chrono::microseconds(50));
                                     }),
                     std::runtime_error);
        EXPECT_LT(begun, size_t{100000}) << threads << " threads";   // no more began after it
    }
}

}   // namespace
