/*
 * Each pushNew pass, under mutex_, looks at today's last message of each stream and at every hint
 * due by now. It claims each in pushed_notice and sends only what it claimed. The claim is an
 * insert that ignores duplicates, so one row blocks any later push across passes and restarts.
 */
#include "NoticePushes.h"

#include "AlertPushText.h"
#include "Hints.h"
#include "SystemMessages.h"
#include "services/JsonParameters.h"

namespace zt::server {

NoticePushes::NoticePushes(StateStore& store, const Market& market, const ServerClock& clock, PushRegistry& push)
    : store_(store), market_(market), clock_(clock), push_(push) {
    store_.ensureSchema("CREATE TABLE IF NOT EXISTS pushed_notice (kind TEXT, id INTEGER, PRIMARY KEY (kind, id));");
}

bool NoticePushes::claim(const char* kind, int64_t id) {
    bool fresh = false;
    // Recorded before it is sent: a crash in between loses the push rather than sending it twice.
    store_.transaction([&](StateStore::Connection& db) {
        // The insert adds a row only for a (kind, id) pair not seen before, so an already pushed
        // one counts 0.
        fresh = db.run("INSERT OR IGNORE INTO pushed_notice VALUES (?, ?)", {std::string(kind), id}) > 0;
    });
    return fresh;
}

int NoticePushes::pushNew() {
    std::lock_guard lock(mutex_);
    const WallTime now = clock_.now();
    const Days today = toShanghai(now).day;
    int pushed = 0;
    for (const bool member : {false, true}) {
        const auto messages = systemMessagesUpTo(today, member);
        // Only the stream's latest message is pushed, and only if it is dated today, so a day
        // without trading pushes none.
        if (messages.empty() || messages.back().day != today) continue;
        const SystemMessage& message = messages.back();
        if (!claim("msg", message.id)) continue;
        // Sent to no single account but to devices tagged with the stream and MSG_ON.
        push_.send({std::nullopt, {member ? "MEMBER" : "GUEST", "MSG_ON"}}, jsonText(systemMessagePayload(message)));
        ++pushed;
    }
    for (const auto& hint : hintsUpTo(market_, now)) {
        if (!claim("zuhe", hint.id)) continue;
        push_.send({std::nullopt, {"GROUP_ON"}}, jsonText(hintPayload(hint)));
        ++pushed;
    }
    return pushed;
}

}  // namespace zt::server
