#include "SeveralAtOnce.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace zt::server {

void runSeveralAtOnce(const std::vector<std::function<void()>>& jobs, std::stop_token stop) {
    static const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; !stop.stop_requested() && (i = next.fetch_add(1)) < jobs.size();) jobs[i]();
    };
    std::vector<std::jthread> helpers;
    for (size_t t = 1; t < std::min(threads, jobs.size()); ++t)
        helpers.emplace_back([&] {
            try {
                work();
            } catch (...) {
            }
        });
    work();
}

}  // namespace zt::server
