// The room lines of server_bench alone (RoomBench.h), for a run that looks at connections only.

#include "RoomBench.h"

#include <string>

int main(int argc, char** argv) {
    // "unread": the lines of strangers asking for the largest page and never reading, alone.
    const bool unreadOnly = argc > 1 && std::string(argv[1]) == "unread";
    zt::server::bench::printOwnerBesideUnreadLargestPages(zt::server::bench::ownerBesideUnreadLargestPages());
    if (unreadOnly) return 0;
    zt::server::bench::printOwnerBesideStrangerCrowds(zt::server::bench::ownerBesideStrangerCrowds());
    return 0;
}
