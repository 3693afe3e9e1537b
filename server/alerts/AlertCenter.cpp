/*
 * Ties the alert parts into one object and exposes them as numbered JSON services and article
 * pages. The constructor gives the entries two things: a lookup of a stock's current price, used
 * to stamp reference prices, and a callback that hands an account's new settings to the engine and
 * evaluates that account at once. The minute clock's callback pushes new notices and then runs the
 * engine's background pass. registerAlertServices binds the member functions to service numbers
 * and puts a membership check in front of the entry services.
 */
#include "AlertCenter.h"

#include "Badges.h"
#include "Hints.h"
#include "RequestAccount.h"
#include "ServiceDispatch.h"
#include "SystemMessages.h"
#include "services/JsonParameters.h"
#include "services/JsonService.h"

#include <cstdlib>
#include <exception>

namespace zt::server {

using nlohmann::json;

// engine_ is built before entries_, so its settings lambda must not run during construction; the
// engine calls it only on its first settings lookup.
AlertCenter::AlertCenter(StateStore& store, UserStore& users, const Market& market, const QuoteModel& quotes,
                         const ServerClock& clock, PushRegistry& push)
    : users_(users),
      market_(market),
      clock_(clock),
      engine_(store, market, quotes, clock, push, [this] { return entries_.storedAlarmSettings(); }),
      entries_(store, users,
               [this, &quotes](uint32_t goodsId) -> std::optional<double> {
                   // Only a stock yields a price. Quote prices are in thousandths of a yuan, so
                   // 10500 gives 10.5.
                   const Security* security = market_.find(goodsId);
                   if (!security || !security->isStock()) return std::nullopt;
                   const MarketMoment now = clock_.moment();
                   const DayQuote day = quotes.dayQuote(*security, now.ordinal, now.points);
                   // Before the first trade of the day, the previous close stands in for the
                   // price. If both are 0 there is no reference.
                   const uint32_t price = day.price ? day.price : day.prevClose;
                   if (price == 0) return std::nullopt;
                   return price / 1000.0;
               },
               [this](int64_t user, std::vector<AlertThresholds> settings) {
                   // The engine's copy is replaced first, so that the evaluation right after it
                   // reads the settings just stored. A saved alert that already holds then fires
                   // now rather than at the next minute.
                   engine_.setSettings(user, std::move(settings));
                   engine_.evaluateAccount(user);
               }),
      notices_(store, market, clock, push),
      minuteClock_(clock, [this] {
          // Notices go out before the pass, which can take long.
          notices_.pushNew();
          engine_.evaluateInBackground();
      }) {}

// The clock's callback uses notices_ and engine_, so it is stopped before those members are
// destroyed.
AlertCenter::~AlertCenter() { stopMinuteClock(); }

void AlertCenter::startMinuteClock() {
    try {
        // Pushing once here means what has already appeared is not held back until the first
        // minute change.
        notices_.pushNew();
    } catch (const std::exception&) {
        // The store could not be used: the clock's first pass tries again.
    }
    minuteClock_.start();
}

json AlertCenter::todaysAlerts(const json& parameters) { return engine_.todaysAlerts(requestAccount(users_, parameters), parameters); }

json AlertCenter::badges(const json& parameters) {
    auto user = requestAccount(users_, parameters);
    // A guest gets 0 as the newest alert id.
    return badgesReply(user.has_value(), user ? engine_.newestAlertId(*user) : 0, market_, clock_.now());
}

json AlertCenter::systemMessages(const json& parameters, const std::string& articleBase) {
    // The day's message is chosen by the calendar day in Shanghai.
    return systemMessagesReply(parameters, toShanghai(clock_.now()).day, articleBase, requestAccount(users_, parameters).has_value());
}

json AlertCenter::hints(const json&) { return hintsReply(market_, clock_.now()); }

std::optional<std::string> AlertCenter::messageArticle(int64_t id, const std::string& token) const {
    auto message = systemMessageOf(id, toShanghai(clock_.now()).day);
    // A members' message needs a token that resolves to a user. A guests' message needs no token.
    if (!message || (message->member && !users_.userForToken(token))) return std::nullopt;
    return systemMessageArticle(*message);
}

void registerAlertServices(ServiceDispatch& dispatch, AlertCenter& alerts, std::function<std::string()> articleBase) {
    // Wraps a member function as a JSON service and ignores the service's string out-parameter.
    auto plain = [&alerts](json (AlertCenter::*body)(const json&)) {
        return jsonService([&alerts, body](const json& parameters, std::string&) { return (alerts.*body)(parameters); });
    };
    // The entries are a member's: a stranger's body is refused before it is parsed.
    auto entry = [&alerts](json (AlertCenter::*body)(const json&)) {
        // Same wrapping as plain, plus a gate: a token that names no member gets the prepared
        // refusal reply.
        return jsonService([&alerts, body](const json& parameters, std::string&) { return (alerts.*body)(parameters); },
                           {[&alerts](const std::string& token) { return alerts.member(token); },
                            jsonText(json{{"result", 1}, {"message", "请先登录"}})});
    };
    dispatch.add(4800, entry(&AlertCenter::readEntry));
    // An entry's value is text inside the request's JSON, where each byte may take a few to escape.
    dispatch.add(4700, entry(&AlertCenter::writeEntry), 8 * kMaxEntryBytes);
    dispatch.add(7200, plain(&AlertCenter::todaysAlerts));
    dispatch.add(7300, plain(&AlertCenter::badges));
    dispatch.add(7400, plain(&AlertCenter::hints));
    // articleBase is called on every request, so each reply uses its current value.
    dispatch.add(7001, jsonService([&alerts, articleBase](const json& parameters, std::string&) {
                     return alerts.systemMessages(parameters, articleBase());
                 }));
    // The articles of the system messages: "/messages/<id>.html", a members' one for the login
    // token the application sends as "Authorization" (as with every request to this server).
    dispatch.addPages("/messages/", 7002, PageRequestHandler([&alerts](const HttpRequest& request) {
        PageAnswer answer;
        // For "/messages/15.html" the name is "15.html", and strtoll stops at the dot and gives
        // 15. A name without ".html" gives id 0.
        std::string name = request.path.substr(std::string("/messages/").size());
        int64_t id = name.ends_with(".html") ? std::strtoll(name.c_str(), nullptr, 10) : 0;
        auto page = alerts.messageArticle(id, std::string(request.header("Authorization")));
        if (!page) {
            answer.status = 404;
            return answer;
        }
        // The article goes back as the "content" of the single element of "data".
        answer.body = json{{"data", json::array({json{{"content", *page}}})}}.dump();
        return answer;
    }));
}

}  // namespace zt::server
