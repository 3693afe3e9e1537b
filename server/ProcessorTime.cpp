/*
 * Returns the calling thread's CPU time in nanoseconds plus the helper time credited to that same
 * thread.
 */
#include "ProcessorTime.h"

#include <time.h>

namespace zt::server {

namespace {
thread_local uint64_t helpersTime = 0;
}  // namespace

uint64_t processorTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec) + helpersTime;
}

void addHelpersTime(uint64_t nanoseconds) { helpersTime += nanoseconds; }

}  // namespace zt::server
