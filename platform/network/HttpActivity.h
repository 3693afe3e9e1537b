#pragma once
// How many HTTP requests are under way: sent, and their completion neither run nor cancelled. Lets
// a walk through the screens wait for the replies a screen asked for instead of a fixed time.

namespace zt {

int httpRequestsInFlight();

}  // namespace zt
