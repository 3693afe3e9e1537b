#pragma once
// The 7300 reply: the newest id of each kind of message, "msg" (the system messages of the
// member's or the guest's stream), "alarm" (the account's alerts, 0 for a guest) and "zuhe"
// (today's hints so far).

#include "market/Market.h"
#include "market/MarketCalendar.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace zt::server {

nlohmann::json badgesReply(bool member, int64_t newestAlarm, const Market& market, WallTime now);

}  // namespace zt::server
