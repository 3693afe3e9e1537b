#pragma once
// What a job costs in processor time, however long other threads kept it from running: the calling
// thread's own, and that of the helper threads it ran to do its work several pieces at once.

#include <cstdint>

namespace zt::server {

// The nanoseconds the calling thread and the helpers it ran have taken so far.
uint64_t processorTime();

// Adds what a helper took to the calling thread's processorTime; its runner calls it once the
// helper is done.
void addHelpersTime(uint64_t nanoseconds);

}  // namespace zt::server
