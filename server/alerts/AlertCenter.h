#pragma once
// The alerts and messages of the local server, kept in the user store. Its parts, one job each:
//   AlertEntries     4800 / 4700, each account's key-value entries (the alert settings among them);
//   AlertEngine      evaluates the settings and fires alerts (7200 lists today's);
//   SystemMessages   7001, one a day in a members' and a guests' stream, and their articles;
//   Hints            7400, today's community hints;
//   Badges           7300, the newest id of each kind;
//   NoticePushes     pushes each new system message and hint once;
//   AlertMinuteClock runs the pushes and the engine's pass whenever the market minute changes.
// This class owns them; registerAlertServices() wires them to the service numbers.

#include "AlertEngine.h"
#include "AlertEntries.h"
#include "AlertMinuteClock.h"
#include "NoticePushes.h"
#include "market/Market.h"
#include "market/QuoteModel.h"
#include "market/ServerClock.h"
#include "push/PushRegistry.h"
#include "store/StateStore.h"
#include "store/UserStore.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zt::server {

class ServiceDispatch;

class AlertCenter {
public:
    AlertCenter(StateStore& store, UserStore& users, const Market& market, const QuoteModel& quotes,
                const ServerClock& clock, PushRegistry& push);
    ~AlertCenter();

    // The service bodies: parameters in, reply object out.
    nlohmann::json readEntry(const nlohmann::json& parameters) { return entries_.readEntry(parameters); }    // 4800
    nlohmann::json writeEntry(const nlohmann::json& parameters) { return entries_.writeEntry(parameters); }  // 4700
    // Whether a login token names a member, whose entries 4700 and 4800 read and write.
    bool member(const std::string& token) const { return users_.userForToken(token).has_value(); }
    nlohmann::json todaysAlerts(const nlohmann::json& parameters);                                          // 7200
    nlohmann::json badges(const nlohmann::json& parameters);                                                // 7300
    nlohmann::json systemMessages(const nlohmann::json& parameters, const std::string& articleBase);        // 7001
    nlohmann::json hints(const nlohmann::json& parameters);                                                 // 7400

    // The article of a system message, or none when there is no such message or it is a members'
    // message and `token` logs no member in.
    std::optional<std::string> messageArticle(int64_t id, const std::string& token) const;

    // Evaluates one account's settings, or every account's, at the market's current moment;
    // returns how many alerts fired.
    int evaluateAccount(int64_t userId) { return engine_.evaluateAccount(userId); }
    int evaluateAll() { return engine_.evaluateAll(); }
    // Pushes the system messages and hints that appeared and were not pushed yet; returns how many.
    int pushNotices() { return notices_.pushNew(); }

    // Whenever the market minute changes, on a thread of its own: pushes what appeared, then
    // evaluates every account at background priority, so that the services' answers go first.
    // What has appeared by the start is pushed before this returns.
    void startMinuteClock();
    void stopMinuteClock() { minuteClock_.stop(); }
    // Lowers the calling thread to the engine's background priority, for good.
    static void enterBackgroundPriority() { AlertEngine::enterBackgroundPriority(); }

private:
    UserStore& users_;
    const Market& market_;
    const ServerClock& clock_;
    AlertEngine engine_;
    AlertEntries entries_;
    NoticePushes notices_;
    AlertMinuteClock minuteClock_;
};

void registerAlertServices(ServiceDispatch& dispatch, AlertCenter& alerts, std::function<std::string()> articleBase);

}  // namespace zt::server
