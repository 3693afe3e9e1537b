/*
 * Raises the process's soft file limit to the hard one and splits a limit between connections and
 * held answers.
 */
#include "OpenFileLimit.h"

#include <sys/resource.h>

#include <algorithm>
#include <limits>

namespace zt::server {

size_t raiseOpenFileLimit() {
    rlimit limit{};
    // On failure this returns 0; fileSharesWithin(0, n) still gives one connection and one held
    // answer.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY) return std::numeric_limits<size_t>::max();
    return static_cast<size_t>(limit.rlim_cur);
}

FileShares fileSharesWithin(size_t openFiles, size_t askedConnections) {
    const size_t rest = openFiles > kFilesBesideConnections ? openFiles - kFilesBesideConnections : 0;
    const size_t held = std::clamp<size_t>(rest / 9, 1, kMostHeldAnswers);
    // For 4,096 open files, rest is 3,840 and held is 426, so connections is min(3,414,
    // askedConnections).
    return {std::clamp<size_t>(rest > held ? rest - held : 0, 1, std::max<size_t>(askedConnections, 1)), held};
}

}  // namespace zt::server
