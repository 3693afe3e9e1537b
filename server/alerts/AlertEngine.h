#pragma once
// The alert engine: evaluates the accounts' alert settings at a market moment and fires what holds.
// A condition fires once per session and threshold: it becomes an alert item (table alarm_item,
// which 7200 lists by the calendar day it fired on) with a higher id and a push to the account's
// alias with the tag "ALARM_ON". A firing counts for the session whose figures met the condition: a
// change, turnover or B/S point read after the close counts for the session that closed, so the
// next session's own figures fire it again; a price, which stands into the next open, counts then
// for the coming session, and one that fired in the session just closed waits for the next.

#include "AlertConditions.h"
#include "market/Market.h"
#include "market/QuoteModel.h"
#include "market/ServerClock.h"
#include "push/PushRegistry.h"
#include "store/StateStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <tuple>
#include <utility>
#include <vector>

namespace zt::server {

class AlertEngine {
public:
    // The settings the store holds, read once when the engine first needs them.
    using StoredSettings = std::function<std::map<int64_t, std::vector<AlertThresholds>>()>;

    AlertEngine(StateStore& store, const Market& market, const QuoteModel& quotes, const ServerClock& clock, PushRegistry& push,
                StoredSettings storedSettings);

    // An account's settings changed (and were stored).
    void setSettings(int64_t user, std::vector<AlertThresholds> settings);

    // Evaluates one account's settings, or every account's, at the market's current moment;
    // returns how many alerts fired.
    int evaluateAccount(int64_t user);
    int evaluateAll();
    // A pass of the minute clock: the long part at background priority, firing at the caller's.
    void evaluateInBackground();
    // Lowers the calling thread to the engine's background priority, for good.
    static void enterBackgroundPriority();

    // The 7200 reply for the account: today's alerts, newest first, at most "size".
    nlohmann::json todaysAlerts(std::optional<int64_t> user, const nlohmann::json& parameters);
    // The id of the account's newest alert (0 for none).
    int64_t newestAlertId(int64_t user);

private:
    using SettingsList = std::shared_ptr<const std::vector<AlertThresholds>>;
    struct Holding {
        int64_t user;
        const Security* security;
        FiredCondition condition;
    };
    // The settings of every account, read once from the store and kept as the writes change them.
    void loadSettings();
    // The settings of one account, or of every account, for a pass that reads them without a lock.
    std::vector<std::pair<int64_t, SettingsList>> settingsOf(std::optional<int64_t> user);
    // The sessions a firing of condition `cond` at a moment is checked against, by their trading
    // day's yyyymmdd: the one it counts for, and for a price counted for the coming session also
    // the one just closed (else 0).
    struct FiringSessions {
        uint32_t counts = 0;
        uint32_t closed = 0;
    };
    static FiringSessions firingSessions(const MarketMoment& now, int cond);
    using FiredKey = std::tuple<int64_t, uint32_t, int, double>;  // user, stock, condition, threshold
    bool firedIn(uint32_t session, const FiredKey& key) const;    // under firedMutex_
    bool firedIn(const FiringSessions& sessions, const FiredKey& key) const;
    // Reads what fired in the sessions `now` is checked against from the store, once each; forgets
    // older sessions. Under firedMutex_, held exclusively.
    void loadFired(const MarketMoment& now);
    // What holds at `now` and has not fired in its sessions, worked out without holding a lock for
    // long: the long part of a pass holds up neither a write of settings nor a firing.
    std::vector<Holding> holdingConditions(const std::vector<std::pair<int64_t, SettingsList>>& accounts,
                                           const MarketMoment& now);
    // Fires what has not fired in its sessions, under firedMutex_; returns how many fired.
    int fire(std::vector<Holding> holding, const MarketMoment& now);

    StateStore& store_;
    const Market& market_;
    const QuoteModel& quotes_;
    const ServerClock& clock_;
    PushRegistry& push_;
    StoredSettings storedSettings_;
    std::mutex settingsMutex_;  // guards the two below
    bool settingsLoaded_ = false;
    std::map<int64_t, SettingsList> settings_;  // replaced, never changed, as a pass may read them
    // Held exclusively to fire, one firing at a time, so that an alert fires once; guards fired_.
    std::shared_mutex firedMutex_;
    // What fired, by session (read from the store once): a new threshold of a condition that fired
    // fires again.
    std::map<uint32_t, std::set<FiredKey>> fired_;
};

}  // namespace zt::server
