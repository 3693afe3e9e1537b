/*
 * Runs jobs on the caller's thread and up to seven helpers, each taking the next index from a
 * shared counter until the jobs run out or a stop is requested.
 */
#include "SeveralAtOnce.h"

#include "ProcessorTime.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace zt::server {

void runSeveralAtOnce(const std::vector<std::function<void()>>& jobs, std::stop_token stop) {
    static const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; !stop.stop_requested() && (i = next.fetch_add(1)) < jobs.size();) jobs[i]();
    };
    // The helpers' processor time is the caller's: its job costs what they took, failed or not.
    std::atomic<uint64_t> helpersTime{0};
    std::exception_ptr failed;
    {
        std::vector<std::jthread> helpers;
        // No thread is started beyond the job count: two jobs get one helper, one job none.
        for (size_t t = 1; t < std::min(threads, jobs.size()); ++t)
            helpers.emplace_back([&] {
                try {
                    work();
                } catch (...) {
                }
                helpersTime += processorTime();
            });
        try {
            work();
        } catch (...) {
            failed = std::current_exception();
        }
    }
    // Read after the block, whose jthreads join on leaving it, so every helper has added its time.
    addHelpersTime(helpersTime);
    if (failed) std::rethrow_exception(failed);
}

}  // namespace zt::server
