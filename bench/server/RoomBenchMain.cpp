// The room lines of server_bench alone (RoomBench.h), for a run that looks at connections only.

#include "RoomBench.h"

int main() {
    zt::server::bench::printOwnerBesideStrangerCrowds(zt::server::bench::ownerBesideStrangerCrowds());
    return 0;
}
