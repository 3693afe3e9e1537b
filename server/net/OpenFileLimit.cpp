#include "OpenFileLimit.h"

#include <sys/resource.h>

#include <algorithm>
#include <limits>

namespace zt::server {

size_t raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY) return std::numeric_limits<size_t>::max();
    return static_cast<size_t>(limit.rlim_cur);
}

size_t connectionsWithin(size_t openFiles) {
    return openFiles > kFilesBesideConnections + 1 ? openFiles - kFilesBesideConnections : 1;
}

}  // namespace zt::server
