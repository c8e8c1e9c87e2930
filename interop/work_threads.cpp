#include "work_threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform.h"

unsigned work_threads()
{
    return std::clamp(usable_processors(), 1u, 4u);
}

void each_on_threads(size_t count, unsigned threads, const std::function<void(size_t)>& work)
{
    if (threads <= 1 || count <= 1) {
        for (size_t i = 0; i < count; ++i) work(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::mutex failure_lock;
    std::exception_ptr failure;
    const auto run = [&] {
        for (size_t i; (i = next.fetch_add(1)) < count;) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(failure_lock);
                if (!failure) failure = std::current_exception();
                next.store(count);
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(threads);
        for (unsigned t = 1; t < threads && t < count; ++t) helpers.emplace_back(run);
    } catch (...) {
        // No more threads (or room for them) to be had: those there are
        // do the work.
    }
    run();
    for (std::thread& h : helpers) h.join();
    if (failure) std::rethrow_exception(failure);
}
