#pragma once
// How much network work is under way. Lets a walk through the screens wait for the replies a
// screen asked for instead of a fixed time.

namespace zt {

// HTTP requests sent, and their completion neither run nor cancelled.
int httpRequestsInFlight();

// TCP sockets connecting, or with a read or write not yet done.
int socketOperationsUnderWay();

}  // namespace zt
