#pragma once
// Pushes each system message and each community hint once, when it appears: a day's system message
// to the devices of its stream that take messages ("MEMBER" or "GUEST" with "MSG_ON"), a hint when
// its time of day has come to every device that takes hints ("GROUP_ON"; the portfolios are public,
// and guests see the hints as members do). Only today's are pushed: a message or hint of a day the
// server did not run through is not announced later. What was pushed is remembered in the user
// store (table pushed_notice), so a restart does not push it again. Safe from any thread.

#include "market/Market.h"
#include "market/ServerClock.h"
#include "push/PushRegistry.h"
#include "store/StateStore.h"

#include <mutex>

namespace zt::server {

class NoticePushes {
public:
    NoticePushes(StateStore& store, const Market& market, const ServerClock& clock, PushRegistry& push);

    // Pushes what has appeared by the clock's now and was not pushed before; returns how many
    // messages and hints it pushed. A call that finds another at work waits for it to end.
    int pushNew();

private:
    // Whether (kind, id) was unpushed; it is recorded as pushed either way.
    bool claim(const char* kind, int64_t id);

    StateStore& store_;
    const Market& market_;
    const ServerClock& clock_;
    PushRegistry& push_;
    std::mutex mutex_;  // one pass at a time: a pass claims and sends as one step
};

}  // namespace zt::server
