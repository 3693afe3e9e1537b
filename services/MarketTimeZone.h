#pragma once
// The market's zone: the server's times are Shanghai wall times, so the application compares and
// shows them in that zone whatever zone the machine is set to.

namespace zt {

inline constexpr const char* kMarketTimeZone = "Asia/Shanghai";

}  // namespace zt
