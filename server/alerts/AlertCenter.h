#pragma once
// The alerts and messages of the local server, kept in the user store:
//   4800 / 4700  each account's key-value entries ("key_alarms_setting": {"ver", "data": [...]});
//   7200         today's alerts of the account, newest first;
//   7300         the newest id of each kind of message ("msg", "alarm", "zuhe");
//   7001         system messages, one stream for members and one for guests, one a day;
//   7400         today's community hints (a few fixed position changes on market stocks).
// The alert engine evaluates an account's settings when they are stored and every market minute.
// A condition fires once per market day and threshold: it becomes an alert item with a higher id
// and a push to the account's alias with the tag "ALARM_ON".

#include "market/Market.h"
#include "market/QuoteModel.h"
#include "market/ServerClock.h"
#include "push/PushRegistry.h"
#include "store/StateStore.h"
#include "store/UserStore.h"

#include <nlohmann/json.hpp>

#include "AlertConditions.h"

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

namespace zt::server {

class ServiceDispatch;

inline constexpr const char* kAlarmsSettingKey = "key_alarms_setting";
inline constexpr size_t kMaxEntryBytes = 64 * 1024;
inline constexpr size_t kMaxEntryKeyBytes = 64;
inline constexpr size_t kMaxEntriesPerUser = 32;

class AlertCenter {
public:
    AlertCenter(StateStore& store, UserStore& users, const Market& market, const QuoteModel& quotes,
                const ServerClock& clock, PushRegistry& push);
    ~AlertCenter();

    // The service bodies: parameters in, reply object out.
    nlohmann::json readEntry(const nlohmann::json& parameters);     // 4800
    nlohmann::json writeEntry(const nlohmann::json& parameters);    // 4700
    nlohmann::json todaysAlerts(const nlohmann::json& parameters);  // 7200
    nlohmann::json badges(const nlohmann::json& parameters);        // 7300
    nlohmann::json systemMessages(const nlohmann::json& parameters, const std::string& articleBase);  // 7001
    nlohmann::json hints(const nlohmann::json& parameters);         // 7400

    // The page of a system message's article, or none.
    std::optional<std::string> messageArticle(int64_t id) const;

    // Evaluates one account's settings, or every account's, at the market's current moment;
    // returns how many alerts fired.
    int evaluateAccount(int64_t userId);
    int evaluateAll();

    // Evaluates every account whenever the market minute changes, on a thread of its own; the
    // evaluation runs at background priority so that the services' answers go first.
    void startMinuteClock();
    // Lowers the calling thread to the engine's background priority, for good.
    static void enterBackgroundPriority();
    void stopMinuteClock();

private:
    std::optional<int64_t> userOf(const nlohmann::json& parameters);
    void pushAlert(int64_t userId, const nlohmann::json& item, int badge);
    using SettingsList = std::shared_ptr<const std::vector<AlertThresholds>>;
    // The settings of every account, read once from the store and kept as the writes change them.
    void loadSettings();
    // The settings of one account, or of every account, for a pass that reads them without a lock.
    std::vector<std::pair<int64_t, SettingsList>> settingsOf(std::optional<int64_t> user);
    struct Holding {
        int64_t user;
        const Security* security;
        FiredCondition condition;
    };
    // What holds at `now` and has not fired today, worked out without holding a lock for long:
    // the long part of a pass holds up neither a write of settings nor a firing.
    std::vector<Holding> holdingConditions(const std::vector<std::pair<int64_t, SettingsList>>& accounts,
                                           const MarketMoment& now);
    // Fires what has not fired today, under firedMutex_; returns how many fired.
    int fire(std::vector<Holding> holding, const MarketMoment& now);
    // A pass of the minute clock: the long part at background priority, firing at the caller's.
    void evaluateInBackground();

    StateStore& store_;
    UserStore& users_;
    const Market& market_;
    const QuoteModel& quotes_;
    const ServerClock& clock_;
    PushRegistry& push_;
    std::mutex settingsMutex_;  // guards the two below
    bool settingsLoaded_ = false;
    std::map<int64_t, SettingsList> settings_;  // replaced, never changed, as a pass may read them
    // Held exclusively to fire, one firing at a time, so that an alert fires once; guards the two below.
    std::shared_mutex firedMutex_;
    uint32_t firedDay_ = 0;
    // user, stock, condition, threshold: a new threshold of a condition that fired fires again.
    std::set<std::tuple<int64_t, uint32_t, int, double>> firedToday_;

    std::thread minuteThread_;
    std::mutex minuteMutex_;
    std::condition_variable minuteWake_;
    bool minuteStopping_ = false;
};

void registerAlertServices(ServiceDispatch& dispatch, AlertCenter& alerts, std::function<std::string()> articleBase);

}  // namespace zt::server
