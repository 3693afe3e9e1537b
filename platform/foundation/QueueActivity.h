#pragma once
// How much work the queues hold. Lets a walk through the screens wait until the work a screen set
// off has run (alongside the HTTP requests in flight) instead of for a fixed time.

#include <cstddef>

namespace zt {

// Tasks handed to background queues and not yet finished.
std::size_t backgroundTasksUnfinished();
// Tasks waiting on the main queue.
std::size_t mainTasksQueued();

}  // namespace zt
