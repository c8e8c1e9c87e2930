// The drawing converters' longer steps on a few threads: independent parts
// of the work, each done whole by one thread into a place of its own, put
// together afterwards in their order, so that the output is the same
// whatever the number of threads.
#pragma once

#include <cstddef>
#include <functional>

// The threads to use: the processors this process may run on, at most 4
// (beyond that the steps gain little); 1 runs everything on this thread.
unsigned work_threads();

// work(i) for every i below `count`, on up to `threads` threads (this one
// among them), each taking the next i when done with one; with 1, in order
// here. The first exception a call throws is thrown again here, once the
// calls begun are done (no more begin after it).
//
// The work keeps no thread_local objects that own memory: in the MinGW-w64
// build (run under Wine) they now and then corrupted the heap as these
// threads ended.
void each_on_threads(size_t count, unsigned threads, const std::function<void(size_t)>& work);
