#pragma once
// Runs a list of jobs on a thread a core (at most eight), the caller's among them, until all are
// done or a stop is asked for; for pieces of a chart that are made independently of each other.
// What the helper threads took is added to the caller's processorTime (ProcessorTime.h).

#include <functional>
#include <stop_token>
#include <vector>

namespace zt::server {

// A job that throws on a helper thread is dropped (whoever needs its piece makes it later); on the
// caller's thread it ends the run with its exception.
void runSeveralAtOnce(const std::vector<std::function<void()>>& jobs, std::stop_token stop = {});

}  // namespace zt::server
