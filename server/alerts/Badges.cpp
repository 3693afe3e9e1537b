/*
 * Reports the newest system message and hint visible at now, each 0 when there is none yet. The
 * alert id is taken from the caller as given.
 */
#include "Badges.h"

#include "Hints.h"
#include "SystemMessages.h"

namespace zt::server {

nlohmann::json badgesReply(bool member, int64_t newestAlarm, const Market& market, WallTime now) {
    const auto messages = systemMessagesUpTo(toShanghai(now).day, member);
    const auto hints = hintsUpTo(market, now);
    return nlohmann::json{{"result", 0},
                          {"rep",
                           {{"msg", messages.empty() ? 0 : messages.back().id},
                            {"alarm", newestAlarm},
                            {"zuhe", hints.empty() ? 0 : hints.back().id}}}};
}

}  // namespace zt::server
