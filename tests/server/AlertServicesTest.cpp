// The alerts of the local server: each account's key-value entry (4800/4700), the engine firing a
// condition once for the session whose figures met it into today's alerts (7200) and a push to the
// account's alias with "ALARM_ON", a price alert waiting for the price to reach its value from the side it was set on,
// the unread ids (7300), system messages paged without gaps (7001) and today's hints (7400);
// entries, alerts and queues survive a restart on the same state folder.

#include "PriceMoves.h"
#include "ServerTestSupport.h"
#include "market/QuoteFields.h"

#include "DynaValueDataReply.pb.h"
#include "GlobalMessage.pb.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zt::server::test {
namespace {

using nlohmann::json;

std::filesystem::path stateFolder() {
    const char* tmp = std::getenv("ZT_TEST_TMPDIR");
    auto dir = std::filesystem::path(tmp ? tmp : "/tmp") / "alert-services-state";
    return dir;
}

class AlertServicesTest : public ServerTest {
protected:
    static ServerOptions optionsWithState() {
        auto options = defaultOptions();
        options.stateDir = stateFolder();
        return options;
    }
    AlertServicesTest() : ServerTest((std::filesystem::remove_all(stateFolder()), optionsWithState())) {
        server.users().addMember("13800138000", "abc123");
        memberId = server.users().findByName("13800138000")->id;
        token = server.users().issueToken(memberId);
    }
    json callJson(int32_t service, const json& parameters) {
        zt_pb::MessageCommon request;
        request.set_msgdata(parameters.dump());
        auto reply = call<zt_pb::MessageCommon>(service, request);
        return json::parse(reply.msgdata(), nullptr, false);
    }
    json writeSet(const json& items, const std::string& withToken) {
        return callJson(4700, {{"token", withToken}, {"key", "key_alarms_setting"}, {"op", 3},
                               {"value", json{{"ver", 3}, {"data", items}}.dump()}});
    }
    void device(const std::string& id, std::set<std::string> tags, const std::string& alias) {
        server.push().registerDevice(id, "k", "c");
        server.push().setTags(id, std::move(tags), alias);
    }
    struct Member {
        int64_t id = 0;
        std::string token;
    };
    // A member logged in, with a device of its own named `name` that takes its alerts.
    Member memberWithDevice(const std::string& name) {
        server.users().addMember(name, "abc123");
        const int64_t id = server.users().findByName(name)->id;
        device(name, {"MEMBER", "ALARM_ON"}, std::to_string(id));
        return {id, server.users().issueToken(id)};
    }

    int64_t memberId = 0;
    std::string token;
};

TEST_F(AlertServicesTest, WritesNeedAMemberOperationThreeAndASetOfData) {
    const std::string valid = json{{"ver", 3}, {"data", json::array()}}.dump();
    struct Case {
        const char* what;
        json parameters;
    } refused[] = {
        {"guest", {{"token", "LMVJP_CHMIE"}, {"key", "key_alarms_setting"}, {"op", 3}, {"value", valid}}},
        {"op 2", {{"token", token}, {"key", "key_alarms_setting"}, {"op", 2}, {"value", valid}}},
        {"no JSON", {{"token", token}, {"key", "key_alarms_setting"}, {"op", 3}, {"value", "{"}}},
        {"no data", {{"token", token}, {"key", "key_alarms_setting"}, {"op", 3}, {"value", "{\"ver\":3}"}}},
        {"too large", {{"token", token}, {"key", "key_alarms_setting"}, {"op", 3}, {"value", std::string(70000, ' ') + valid}}},
    };
    for (const auto& each : refused) EXPECT_NE(callJson(4700, each.parameters)["result"], 0) << each.what;
    // Keys are short names, and an account keeps a bounded number of them; a request far larger than
    // any entry's is refused before it is read.
    EXPECT_NE(callJson(4700, {{"token", token}, {"key", std::string(100000, 'k')}, {"op", 3}, {"value", "v"}})["result"], 0);
    zt_pb::MessageCommon huge;
    huge.set_msgdata(json{{"token", token}, {"key", std::string(1 << 20, 'k')}, {"op", 3}, {"value", "v"}}.dump());
    EXPECT_EQ(client.post(server.serviceUrl(4700), huge.SerializeAsString()).status, 413);
    int stored = 0;
    while (stored < 1000 &&
           callJson(4700, {{"token", token}, {"key", "k" + std::to_string(stored)}, {"op", 3}, {"value", "v"}})["result"] == 0)
        ++stored;
    EXPECT_EQ(stored, 32) << "an account's keys";
    EXPECT_EQ(callJson(4700, {{"token", token}, {"key", "k0"}, {"op", 3}, {"value", "w"}})["result"], 0) << "a kept key changes";
    EXPECT_NE(callJson(4800, {{"token", "LMVJP_CHMIE"}, {"key", "key_alarms_setting"}})["result"], 0);
    auto empty = callJson(4800, {{"token", token}, {"key", "key_alarms_setting"}});
    EXPECT_EQ(empty["result"], 0);
    EXPECT_EQ(json::parse(empty["value"].get<std::string>())["data"], json::array());
}

TEST_F(AlertServicesTest, APriceFiresOnceWhenTheLatestReachesItAndPushesToTheMembersAlias) {
    device("member-on", {"MEMBER", "ALARM_ON"}, std::to_string(memberId));
    device("member-off", {"MEMBER", "ALARM_OFF"}, std::to_string(memberId));
    device("guest", {"GUEST", "ALARM_ON"}, "");
    // A stop-loss: a price below the latest, which the price falls to a few minutes later.
    const auto move = firstMove(server, false);
    ASSERT_TRUE(move);
    const uint32_t stock = move->stock->id;
    const std::string below = PriceMove::text(move->after);
    json item{{"id", std::to_string(stock)}, {"fp", below}, {"bp", "1"}, {"zf", "0.9000"}, {"bzf", "1"}, {"refp", ""}};
    ASSERT_EQ(writeSet(json::array({item}), token)["result"], 0);

    auto stored = callJson(4800, {{"token", token}, {"key", "key_alarms_setting"}});
    EXPECT_EQ(json::parse(stored["value"].get<std::string>())["data"][0]["fp"], below);
    EXPECT_EQ(json::parse(stored["value"].get<std::string>())["data"][0]["refp"], PriceMove::text(move->before));
    EXPECT_TRUE(callJson(7200, {{"token", token}, {"size", 10}})["data"].empty()) << "the price has not fallen to it yet";
    EXPECT_TRUE(server.push().poll("member-on", 0)->empty());

    stepTo(server, *move);
    EXPECT_EQ(server.alerts().evaluateAll(), 1);
    auto today = callJson(7200, {{"token", token}, {"size", 10}})["data"];
    ASSERT_EQ(today.size(), 1u) << today.dump();
    EXPECT_EQ(today[0]["stock"], stock);
    EXPECT_EQ(today[0]["cond"], 32);
    EXPECT_EQ(today[0]["name"], "最新价达到");
    EXPECT_EQ(today[0]["param"], below) << "a price as the text of a price";
    EXPECT_EQ(today[0]["date"], server.clock().moment().sysDate);
    EXPECT_EQ(today[0]["time"], server.clock().moment().sysTime);

    auto pushed = server.push().poll("member-on", 0);
    ASSERT_TRUE(pushed);
    ASSERT_EQ(pushed->size(), 1u);
    auto payload = json::parse((*pushed)[0].payload);
    EXPECT_NE(payload["aps"]["alert"].get<std::string>().find("最新价达到 " + below), std::string::npos);
    EXPECT_EQ(payload["aps"]["badge"], 1);
    EXPECT_TRUE(server.push().poll("member-off", 0)->empty()) << "ALARM_OFF: no push, though 7200 lists it";
    EXPECT_TRUE(server.push().poll("guest", 0)->empty());

    // The same day: nothing fires twice, also when the set is written again.
    EXPECT_EQ(server.alerts().evaluateAll(), 0);
    ASSERT_EQ(writeSet(json::array({item}), token)["result"], 0);
    EXPECT_EQ(callJson(7200, {{"token", token}})["data"].size(), 1u);
    auto badges = callJson(7300, {{"token", token}, {"types", {"msg", "alarm", "zuhe"}}})["rep"];
    EXPECT_EQ(badges["alarm"], today[0]["id"]);
    EXPECT_GT(badges["msg"].get<int64_t>(), 0);
    // Once a day per condition and threshold: a new threshold fires again when the price reaches it.
    auto next = nextMove(server, *move->stock);
    ASSERT_TRUE(next);
    json changed = item;
    changed["fp"] = PriceMove::text(next->after);
    ASSERT_EQ(writeSet(json::array({changed}), token)["result"], 0);
    EXPECT_EQ(callJson(7200, {{"token", token}})["data"].size(), 1u);
    stepTo(server, *next);
    EXPECT_EQ(server.alerts().evaluateAll(), 1);
    EXPECT_EQ(callJson(7200, {{"token", token}})["data"].size(), 2u);
}

// "Reaches" is getting to the value from the side the price stood on when the alert was set: an
// alert set below the latest waits for the price to fall to it, one set above for the price to
// rise to it, and a price moving away from the value fires neither.
TEST_F(AlertServicesTest, APriceAlertWaitsForThePriceToComeToItFromEitherSide) {
    const auto rising = firstMove(server, true);
    ASSERT_TRUE(rising);
    const auto falling = firstMove(server, false, {rising->stock->id});
    ASSERT_TRUE(falling);
    struct Case {
        const char* what;
        const PriceMove& move;
        uint32_t fp;  // thousandths
        bool firesAtTheMove;
    } cases[] = {
        {"set above, the price rises to it", *rising, rising->after, true},
        {"set below, the price falls to it", *falling, falling->after, true},
        {"set below, the price rises away", *rising, rising->before - 10, false},
        {"set above, the price falls away", *falling, falling->before + 10, false},
    };
    // A member of its own for each case, each set stored at the same moment.
    std::vector<std::string> members;
    for (const auto& c : cases) {
        const std::string name = "1390000000" + std::to_string(members.size());
        server.users().addMember(name, "abc123");
        members.push_back(server.users().issueToken(server.users().findByName(name)->id));
        const json item{{"id", std::to_string(c.move.stock->id)}, {"fp", PriceMove::text(c.fp)}, {"bp", "1"}};
        ASSERT_EQ(writeSet(json::array({item}), members.back())["result"], 0) << c.what;
        EXPECT_TRUE(callJson(7200, {{"token", members.back()}})["data"].empty()) << c.what << ": nothing at the save";
    }
    // The moves come in their order; each alert fires at its stock's move or not at all.
    std::vector<const PriceMove*> moves{&*rising, &*falling};
    std::sort(moves.begin(), moves.end(), [](const auto* a, const auto* b) { return a->at < b->at; });
    for (const auto* move : moves) {
        stepTo(server, *move);
        server.alerts().evaluateAll();
    }
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(callJson(7200, {{"token", members[i]}})["data"].size(), cases[i].firesAtTheMove ? 1u : 0u) << cases[i].what;
}

// "refp" is the server's: the price when the alert's value was set, kept while the value stays
// (whatever the client writes back) and taken again when the value or its switch changes.
TEST_F(AlertServicesTest, TheReferencePriceIsTakenWhenTheValueIsSetAndKeptWhileItStays) {
    const auto move = firstMove(server, true);
    ASSERT_TRUE(move);
    const std::string id = std::to_string(move->stock->id);
    auto storedRefp = [&] {
        auto reply = callJson(4800, {{"token", token}, {"key", "key_alarms_setting"}});
        auto items = json::parse(reply["value"].get<std::string>())["data"];
        return items.empty() ? std::string("none") : items[0].value("refp", std::string("none"));
    };
    const std::string then = PriceMove::text(move->before), later = PriceMove::text(move->after);
    ASSERT_EQ(writeSet(json::array({json{{"id", id}, {"fp", "1.00"}, {"bp", "1"}, {"refp", "999.00"}}}), token)["result"], 0);
    EXPECT_EQ(storedRefp(), then) << "the client's text is not taken";
    stepTo(server, *move);
    struct Case {
        const char* what;
        json item;
        std::string refp;
    } cases[] = {
        {"the value again, refp written back", {{"id", id}, {"fp", "1.00"}, {"bp", "1"}, {"refp", then}}, then},
        {"the value again, refp empty", {{"id", id}, {"fp", "1"}, {"bp", "1"}, {"refp", ""}}, then},
        {"the value again, another refp", {{"id", id}, {"fp", "1.0"}, {"bp", "1"}, {"refp", "0.01"}}, then},
        {"another value", {{"id", id}, {"fp", "2.00"}, {"bp", "1"}, {"refp", then}}, later},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(writeSet(json::array({c.item}), token)["result"], 0) << c.what;
        EXPECT_EQ(storedRefp(), c.refp) << c.what;
    }
    // Later, the switch goes off and on again with the same value: set anew, at the price then.
    const auto next = nextMove(server, *move->stock);
    ASSERT_TRUE(next);
    stepTo(server, *next);
    ASSERT_EQ(writeSet(json::array({json{{"id", id}, {"fp", "0.00"}, {"bp", "0"}}}), token)["result"], 0);
    EXPECT_EQ(storedRefp(), "none");
    ASSERT_EQ(writeSet(json::array({json{{"id", id}, {"fp", "2.00"}, {"bp", "1"}, {"refp", later}}}), token)["result"], 0);
    EXPECT_EQ(storedRefp(), PriceMove::text(next->after));
}

// A rise or fall alert compares the change as the quote services send it and every screen shows
// it, rounded to a hundredth of a percent: "涨幅达到 0.54%" fires while the screens show +0.54 %,
// though the change is 0.5376 %, and one the screens do not show reached yet waits.
TEST_F(AlertServicesTest, ARiseOrFallFiresWhenTheChangeTheScreensShowReachesIt) {
    server.alerts().stopMinuteClock();  // the test fires at the moments it chooses
    const MarketMoment now = server.clock().moment();
    struct Found {
        const Security* stock = nullptr;
        int64_t shown = 0;  // hundredths of a percent
    };
    // The first stock whose exact change rounds away from it in the direction asked for.
    auto findStock = [&](bool rising, bool roundsUp) {
        for (const auto& security : server.market().securities()) {
            if (!security.isStock()) continue;
            const DayQuote day = server.quotes().dayQuote(security, now.ordinal, now.points);
            if (day.prevClose == 0 || day.price == 0) continue;
            const double exact = (static_cast<double>(day.price) - day.prevClose) * 10000.0 / day.prevClose;
            const int64_t shown = std::llround(exact);
            if (rising ? exact <= 20 : exact >= -20) continue;
            const double away = std::fabs(static_cast<double>(shown)) - std::fabs(exact);
            if (roundsUp ? away > 1e-6 : away < -1e-6) return Found{&security, shown};
        }
        return Found{};
    };
    auto fraction = [](int64_t hundredthsOfPercent) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", static_cast<double>(hundredthsOfPercent) / 10000.0);
        return std::string(text);
    };
    struct Case {
        const char* what;
        bool rising, roundsUp;
        int64_t aboveShown;  // the threshold against the change shown, in hundredths of a percent
        bool fires;
    } cases[] = {
        {"a rise shown at the threshold, less than it exactly", true, true, 0, true},
        {"a fall shown at the threshold, less than it exactly", false, true, 0, true},
        {"a rise shown a hundredth under the threshold, nearer it exactly", true, false, 1, false},
        {"a fall shown a hundredth under the threshold, nearer it exactly", false, false, 1, false},
    };
    int member = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Found found = findStock(c.rising, c.roundsUp);
        ASSERT_TRUE(found.stock);
        // The change the quote service sends for it, which the watchlist and the header show.
        auto shown = call<zt_pb::DynaValueData_Reply>(20200, quoteRequest(found.stock->id, {-140}));
        ASSERT_EQ(shown.quotavalue_size(), 1);
        EXPECT_EQ(shown.quotavalue(0).repfieldvalue(0), std::to_string(found.shown));

        const std::string name = "1370000000" + std::to_string(member++);
        server.users().addMember(name, "abc123");
        const std::string memberToken = server.users().issueToken(server.users().findByName(name)->id);
        const std::string threshold = fraction(std::llabs(found.shown) + c.aboveShown);
        json item{{"id", std::to_string(found.stock->id)}};
        if (c.rising) item.update({{"bzf", "1"}, {"zf", threshold}});
        else item.update({{"bdf", "1"}, {"df", threshold}});
        ASSERT_EQ(writeSet(json::array({item}), memberToken)["result"], 0);
        server.alerts().evaluateAll();
        auto today = callJson(7200, {{"token", memberToken}})["data"];
        ASSERT_EQ(today.size(), c.fires ? 1u : 0u) << today.dump();
        if (c.fires) {
            EXPECT_EQ(today[0]["cond"], c.rising ? 1 : 2);
            EXPECT_EQ(today[0]["param"], std::stod(threshold));
        }
    }
}

// An alert fires once for the session whose figures met it. A turnover ("换手大于 0", which holds
// whenever the stock has traded) read after a close or before the next open counts for the session
// that closed, and the next session's own figures fire it again at its open; what fired in a session
// does not fire again after its close, over a weekend or before the next open. Today's alerts (7200)
// are those of the calendar day. Each member sets its alert at its own moment: in a Friday's
// session, before Monday's open (on Friday's figures) and after Monday's close.
TEST_F(AlertServicesTest, AnAlertFiresOnceForTheSessionWhoseFiguresItReadAndTodaysAreThoseOfTheCalendarDay) {
    server.alerts().stopMinuteClock();
    // A stock that has traded by each moment the alerts are read at.
    uint32_t stock = 0;
    for (const auto& security : server.market().securities()) {
        bool traded = security.isStock();
        for (const char* at : {"2026-02-27T14:00:00", "2026-02-27T16:00:00", "2026-03-02T09:30:00", "2026-03-03T09:30:00"}) {
            const MarketMoment moment = marketMomentAt(*parseShanghaiTime(at));
            traded = traded && shownTurnoverRate(security, server.quotes().dayQuote(security, moment.ordinal, moment.points)) > 0;
        }
        if (traded) {
            stock = security.id;
            break;
        }
    }
    ASSERT_NE(stock, 0u);
    std::map<std::string, std::string> tokens;
    for (const char* who : {"before-open", "friday", "after-close"}) {
        const std::string name = "1360000000" + std::to_string(tokens.size());
        server.users().addMember(name, "abc123");
        const int64_t id = server.users().findByName(name)->id;
        tokens[who] = server.users().issueToken(id);
        device(who, {"MEMBER", "ALARM_ON"}, std::to_string(id));
    }
    const json alert = json::array({json{{"id", std::to_string(stock)}, {"bhsl", "1"}, {"hsl", "0.0000"}}});
    struct Step {
        const char* at;
        const char* sets;  // the member that sets its alert now, or none
        int fired;         // what the pass at that moment fires
        std::map<std::string, size_t> today;  // 7200's alerts of each member
    } steps[] = {
        {"2026-02-27T14:00:00", "friday", 0, {{"friday", 1}}},
        {"2026-02-27T16:00:00", nullptr, 0, {{"friday", 1}}},
        {"2026-02-28T10:00:00", nullptr, 0, {{"friday", 0}}},
        {"2026-03-02T09:00:00", nullptr, 0, {{"friday", 0}}},
        {"2026-03-02T09:27:50", "before-open", 0, {{"before-open", 1}, {"friday", 0}}},
        {"2026-03-02T09:30:00", nullptr, 2, {{"before-open", 2}, {"friday", 1}}},
        {"2026-03-02T11:45:00", nullptr, 0, {{"before-open", 2}, {"friday", 1}}},
        {"2026-03-02T13:05:00", nullptr, 0, {{"before-open", 2}, {"friday", 1}}},
        {"2026-03-02T15:30:00", nullptr, 0, {{"before-open", 2}, {"friday", 1}}},
        {"2026-03-02T16:00:00", "after-close", 0, {{"before-open", 2}, {"friday", 1}, {"after-close", 1}}},
        {"2026-03-03T09:00:00", nullptr, 0, {{"before-open", 0}, {"friday", 0}, {"after-close", 0}}},
        {"2026-03-03T09:30:00", nullptr, 3, {{"before-open", 1}, {"friday", 1}, {"after-close", 1}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        server.clock().freeze(*parseShanghaiTime(step.at));
        // The write evaluates the member's settings at once.
        if (step.sets) {
            ASSERT_EQ(writeSet(alert, tokens[step.sets])["result"], 0);
        }
        EXPECT_EQ(server.alerts().evaluateAll(), step.fired);
        for (const auto& [who, count] : step.today) {
            auto today = callJson(7200, {{"token", tokens[who]}})["data"];
            EXPECT_EQ(today.size(), count) << who;
            for (const auto& item : today) EXPECT_EQ(item["date"], server.clock().moment().sysDate) << who;
        }
    }
    // One push for one threshold of a session: the one set before Monday's open for Friday's,
    // Monday's and Tuesday's sessions, the Friday one for each of its three, the one set after
    // Monday's close for Monday's and Tuesday's.
    for (const auto& [who, expected] : std::map<std::string, size_t>{{"before-open", 3}, {"friday", 3}, {"after-close", 2}})
        EXPECT_EQ(server.push().poll(who, 0)->size(), expected) << who;
}

namespace {

enum class Figure { Rise, Fall, Turnover };

// A figure of `stock` as the quote services show it at `at`, in hundredths of a percent: the change
// (a fall counted upwards) or the turnover rate; 0 without a price.
int64_t shownFigure(QuoteServer& server, Figure figure, const Security& stock, const char* at) {
    const MarketMoment moment = marketMomentAt(*parseShanghaiTime(at));
    const DayQuote day = server.quotes().dayQuote(stock, moment.ordinal, moment.points);
    if (day.price == 0) return 0;
    if (figure == Figure::Turnover) return shownTurnoverRate(stock, day);
    return figure == Figure::Rise ? shownChangePercent(day) : -shownChangePercent(day);
}

// The first stock whose figure is at least 0.20 % at each of `moments`, with the threshold they
// all meet: the smallest (one under it for the turnover, which fires above its threshold).
std::pair<const Security*, int64_t> stockMeetingAt(QuoteServer& server, Figure figure, const std::vector<const char*>& moments) {
    for (const auto& security : server.market().securities()) {
        if (!security.isStock()) continue;
        int64_t least = INT64_MAX;
        for (const char* at : moments) least = std::min(least, shownFigure(server, figure, security, at));
        if (least >= 20) return {&security, figure == Figure::Turnover ? least - 1 : least};
    }
    return {nullptr, 0};
}

// An item of the set alerting on `figure` of `stock` at `threshold` (hundredths of a percent), a
// fraction with four decimals as the alert editor writes it.
json figureAlert(Figure figure, uint32_t stock, int64_t threshold) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", static_cast<double>(threshold) / 10000.0);
    json item{{"id", std::to_string(stock)}};
    if (figure == Figure::Rise) item.update({{"bzf", "1"}, {"zf", text}});
    if (figure == Figure::Fall) item.update({{"bdf", "1"}, {"df", text}});
    if (figure == Figure::Turnover) item.update({{"bhsl", "1"}, {"hsl", text}});
    return item;
}

}  // namespace

// A rise, fall or turnover alert set after a close that the closed session's figures meet fires at
// once for that session; not again that evening, over a weekend, across a restart or before the
// open; and again once the next session's own figures meet it, here at 11:00: "涨幅达到 0.45%" set
// on a Wednesday at 15:00:10 fires on Thursday's figures, one set on a Friday at 15:30 on Monday's.
TEST_F(AlertServicesTest, AnAlertMetByAClosedSessionFiresAgainWhenTheNextSessionMeetsIt) {
    server.alerts().stopMinuteClock();
    struct Case {
        const char* what;
        Figure figure;
        const char* setAt;
        std::vector<const char*> quiet;  // moments at which nothing fires
        bool restart;                    // the server restarts before the last of them
        const char* meets;               // the next session's figures meet the threshold
    } cases[] = {
        {"a rise set on Wednesday after the close", Figure::Rise, "2026-03-04T15:00:10",
         {"2026-03-04T20:00:00", "2026-03-05T09:00:00", "2026-03-05T09:29:59"}, false, "2026-03-05T11:00:00"},
        {"a fall set on Wednesday after the close", Figure::Fall, "2026-03-04T15:00:10",
         {"2026-03-04T20:00:00", "2026-03-05T09:29:59"}, false, "2026-03-05T11:00:00"},
        {"a turnover set on Wednesday after the close", Figure::Turnover, "2026-03-04T15:00:10",
         {"2026-03-04T20:00:00", "2026-03-05T09:29:59"}, false, "2026-03-05T11:00:00"},
        {"a rise set on Friday at 15:30, the server restarted on Sunday", Figure::Rise, "2026-03-06T15:30:00",
         {"2026-03-07T10:00:00", "2026-03-08T22:00:00", "2026-03-09T09:29:00"}, true, "2026-03-09T11:00:00"},
    };
    int member = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [stock, threshold] = stockMeetingAt(server, c.figure, {c.setAt, c.meets});
        ASSERT_TRUE(stock);
        const std::string name = "1350000000" + std::to_string(member++);
        const auto [id, memberToken] = memberWithDevice(name);

        server.clock().freeze(*parseShanghaiTime(c.setAt));
        ASSERT_EQ(writeSet(json::array({figureAlert(c.figure, stock->id, threshold)}), memberToken)["result"], 0);
        EXPECT_EQ(callJson(7200, {{"token", memberToken}})["data"].size(), 1u) << "fired at once on the closed session";
        std::optional<QuoteServer> restarted;
        QuoteServer* running = &server;
        for (size_t k = 0; k < c.quiet.size(); ++k) {
            SCOPED_TRACE(c.quiet[k]);
            if (c.restart && k + 1 == c.quiet.size()) {
                auto options = optionsWithState();
                options.frozenAt = parseShanghaiTime(c.quiet[k]);
                restarted.emplace(options);
                running = &*restarted;
            }
            running->clock().freeze(*parseShanghaiTime(c.quiet[k]));
            EXPECT_EQ(running->alerts().evaluateAccount(id), 0);
        }
        // The quote service shows the threshold met, as the member's screens do.
        server.clock().freeze(*parseShanghaiTime(c.meets));
        running->clock().freeze(*parseShanghaiTime(c.meets));
        auto shown = call<zt_pb::DynaValueData_Reply>(20200, quoteRequest(stock->id, {c.figure == Figure::Turnover ? -162 : -140}));
        ASSERT_EQ(shown.quotavalue_size(), 1);
        const int64_t value = std::stoll(shown.quotavalue(0).repfieldvalue(0));
        EXPECT_TRUE(c.figure == Figure::Turnover ? value > threshold : std::llabs(value) >= threshold) << value;
        EXPECT_EQ(running->alerts().evaluateAccount(id), 1) << "the next session's own figures";
        EXPECT_EQ(running->alerts().evaluateAccount(id), 0) << "once";
        auto today = running->alerts().todaysAlerts({{"token", memberToken}})["data"];
        ASSERT_EQ(today.size(), 1u) << today.dump();
        EXPECT_EQ(today[0]["date"], running->clock().moment().sysDate);
        EXPECT_EQ(running->push().poll(name, 0)->size(), 2u);
    }
}

// A store kept while an alert that fired outside trading hours counted for the coming session: a
// rise that fired on a Wednesday evening and one that fired on Thursday before the open, both on
// Wednesday's figures, fire neither again before Thursday's open nor stay silent through Thursday's
// session once the server has restarted on it.
TEST_F(AlertServicesTest, AStoreOfFiringsCountedForTheComingSessionFiresOnTheNextSessionsFigures) {
    server.alerts().stopMinuteClock();
    const auto [stock, threshold] = stockMeetingAt(server, Figure::Rise, {"2026-03-04T15:00:00", "2026-03-05T11:00:00"});
    ASSERT_TRUE(stock);
    const json item = figureAlert(Figure::Rise, stock->id, threshold);
    struct Fired {
        const char* name;
        int64_t date, time;
        int64_t id = 0;
    } fired[] = {{"13200000000", 20260304, 200000}, {"13200000001", 20260305, 91000}};
    for (auto& each : fired) {
        server.users().addMember(each.name, "abc123");
        each.id = server.users().findByName(each.name)->id;
        // Stored on Monday: the write fires what Monday's figures meet, for Monday.
        ASSERT_EQ(writeSet(json::array({item}), server.users().issueToken(each.id))["result"], 0);
        server.stateStore().transaction([&](StateStore::Connection& db) {
            db.run("INSERT INTO alarm_item (user_id, stock, stock_name, market_day, date, time, cond, name, param)"
                   " VALUES (?, ?, ?, 20260305, ?, ?, 1, '涨幅达到', ?)",
                   {each.id, int64_t{stock->id}, stock->name, each.date, each.time, std::stod(item["zf"].get<std::string>())});
        });
    }
    auto options = optionsWithState();
    options.frozenAt = parseShanghaiTime("2026-03-05T09:20:00");
    QuoteServer restarted(options);
    for (const auto& each : fired) EXPECT_EQ(restarted.alerts().evaluateAccount(each.id), 0) << each.name << " before the open";
    restarted.clock().freeze(*parseShanghaiTime("2026-03-05T11:00:00"));
    for (const auto& each : fired) EXPECT_EQ(restarted.alerts().evaluateAccount(each.id), 1) << each.name << " on Thursday's figures";
}

// A price carries into the next open: a price alert set after a close that the closing price meets
// fires at once for the coming session, and not again at its open while the price still meets it,
// before or after a weekend; the session after fires it again.
TEST_F(AlertServicesTest, APriceAlertSetAfterTheCloseFiresOnceAcrossTheOpen) {
    server.alerts().stopMinuteClock();
    struct Case {
        const char* what;
        const char* setAt;
        std::vector<const char*> quiet;  // the price meets the value at the last of them, the open
        const char* fires;               // the open of the session after
    } cases[] = {
        {"set on Monday evening", "2026-03-02T15:30:00", {"2026-03-02T20:00:00", "2026-03-03T09:00:00", "2026-03-03T09:30:00"},
         "2026-03-04T09:30:00"},
        {"set on Friday evening", "2026-03-06T15:30:00", {"2026-03-07T10:00:00", "2026-03-09T09:30:00"}, "2026-03-10T09:30:00"},
    };
    auto priceAt = [&](const Security& stock, const char* at) {
        const MarketMoment moment = marketMomentAt(*parseShanghaiTime(at));
        return server.quotes().dayQuote(stock, moment.ordinal, moment.points).price;
    };
    int member = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A stock whose close lies on a whole fen and that opens at or above it the next two sessions:
        // a price alert at its close, set at the close, waits for the price to rise to it.
        const Security* stock = nullptr;
        for (const auto& security : server.market().securities()) {
            const uint32_t close = priceAt(security, c.setAt);
            if (!security.isStock() || close == 0 || close % 10 != 0) continue;
            if (priceAt(security, c.quiet.back()) >= close && priceAt(security, c.fires) >= close) {
                stock = &security;
                break;
            }
        }
        ASSERT_TRUE(stock);
        const std::string name = "1340000000" + std::to_string(member++);
        const auto [id, memberToken] = memberWithDevice(name);
        server.clock().freeze(*parseShanghaiTime(c.setAt));
        const std::string value = PriceMove::text(priceAt(*stock, c.setAt));
        ASSERT_EQ(writeSet(json::array({json{{"id", std::to_string(stock->id)}, {"fp", value}, {"bp", "1"}}}), memberToken)["result"], 0);
        EXPECT_EQ(callJson(7200, {{"token", memberToken}})["data"].size(), 1u) << "the close meets it";
        for (const char* at : c.quiet) {
            server.clock().freeze(*parseShanghaiTime(at));
            EXPECT_EQ(server.alerts().evaluateAccount(id), 0) << at;
        }
        server.clock().freeze(*parseShanghaiTime(c.fires));
        EXPECT_EQ(server.alerts().evaluateAccount(id), 1) << c.fires;
        EXPECT_EQ(server.push().poll(name, 0)->size(), 2u);
    }
}

// "换手大于" compares the turnover rate as the quote services send it and every screen shows it, in
// hundredths of a percent: an alert at the value shown is not yet above it, though the turnover is
// a little more exactly; one a hundredth under it fires.
TEST_F(AlertServicesTest, ATurnoverAlertComparesTheTurnoverTheScreensShow) {
    server.alerts().stopMinuteClock();
    const MarketMoment now = server.clock().moment();
    const Security* stock = nullptr;
    int64_t shownRate = 0;
    for (const auto& security : server.market().securities()) {
        if (!security.isStock() || security.floatShares == 0) continue;
        const DayQuote day = server.quotes().dayQuote(security, now.ordinal, now.points);
        const double exact = static_cast<double>(day.volume) * 10000.0 / static_cast<double>(security.floatShares);
        shownRate = shownTurnoverRate(security, day);
        if (shownRate >= 2 && exact - static_cast<double>(shownRate) > 0.2) {
            stock = &security;
            break;
        }
    }
    ASSERT_TRUE(stock);
    auto shown = call<zt_pb::DynaValueData_Reply>(20200, quoteRequest(stock->id, {-162}));
    ASSERT_EQ(shown.quotavalue_size(), 1);
    EXPECT_EQ(shown.quotavalue(0).repfieldvalue(0), std::to_string(shownRate));
    struct Case {
        const char* what;
        int64_t threshold;
        bool fires;
    } cases[] = {
        {"at the value shown", shownRate, false},
        {"a hundredth under it", shownRate - 1, true},
    };
    int member = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "1330000000" + std::to_string(member++);
        server.users().addMember(name, "abc123");
        const std::string memberToken = server.users().issueToken(server.users().findByName(name)->id);
        ASSERT_EQ(writeSet(json::array({figureAlert(Figure::Turnover, stock->id, c.threshold)}), memberToken)["result"], 0);
        auto today = callJson(7200, {{"token", memberToken}})["data"];
        ASSERT_EQ(today.size(), c.fires ? 1u : 0u) << today.dump();
        if (c.fires) { EXPECT_EQ(today[0]["cond"], 3); }
    }
}

TEST_F(AlertServicesTest, SystemMessagesComeWithoutGaps) {
    auto newest = callJson(7001, {{"type", true}, {"from", 0}, {"size", 25}, {"token", token}});
    ASSERT_EQ(newest.size(), 25u);
    const int64_t top = newest[0][0];
    EXPECT_GT(top, newest[24][0].get<int64_t>()) << "newest first";
    for (const auto& message : newest) {
        EXPECT_EQ(message.size(), 6u);
        EXPECT_EQ(message[0].get<int64_t>() % 2, 0) << "the member stream";
    }
    // A client far behind asks from just after what it holds and gets the next ones, not the newest.
    auto next = callJson(7001, {{"type", true}, {"from", 2}, {"size", 25}, {"token", token}});
    ASSERT_EQ(next.size(), 25u);
    EXPECT_EQ(next[24][0], 2);
    EXPECT_EQ(next[0][0], 50);
    EXPECT_TRUE(callJson(7001, {{"type", false}, {"from", top + 1}, {"size", 25}}).empty());
    auto guest = callJson(7001, {{"type", false}, {"from", 0}, {"size", 3}});
    ASSERT_EQ(guest.size(), 3u);
    EXPECT_EQ(guest[0][0].get<int64_t>() % 2, 1);
    auto page = client.get(guest[0][5].get<std::string>());
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find(guest[0][1].get<std::string>()), std::string::npos);
}

// A notice tells of a trading day ("今日盘前要点", "今日市场概览"): each stream has one on every
// trading day and none on a day without trading, so that on a Sunday the newest is Friday's.
TEST_F(AlertServicesTest, NoticesAreDatedOnTradingDaysAlone) {
    for (const char* now : {"2026-03-01T20:00:00", "2026-03-02T08:00:00"}) {
        server.clock().freeze(*parseShanghaiTime(now));
        for (const bool member : {true, false}) {
            SCOPED_TRACE(std::string(now) + (member ? " members" : " guests"));
            auto newest = callJson(7001, {{"type", member}, {"from", 0}, {"size", 25}, {"token", token}});
            ASSERT_EQ(newest.size(), 25u);
            std::optional<int64_t> later;
            for (const auto& message : newest) {
                const std::string date = message[2].get<std::string>().substr(0, 10);
                const auto day = parseShanghaiTime(date);
                ASSERT_TRUE(day) << message.dump();
                const Days calendarDay = toShanghai(*day).day;
                EXPECT_TRUE(isTradingDay(calendarDay)) << message.dump();
                EXPECT_NE(message[1].get<std::string>().find(date), std::string::npos) << "the title names its day";
                if (later) { EXPECT_EQ(tradingOrdinal(calendarDay), *later - 1) << "one each trading day"; }
                later = tradingOrdinal(calendarDay);
            }
            EXPECT_EQ(newest[0][2].get<std::string>().substr(0, 10), std::string(now).substr(0, 10) == "2026-03-01" ? "2026-02-27" : "2026-03-02");
            auto badges = callJson(7300, {{"token", member ? token : ""}, {"types", {"msg", "alarm", "zuhe"}}})["rep"];
            EXPECT_EQ(badges["msg"], newest[0][0]);
        }
    }
}

// The members' stream and its articles go to a request with a member's valid login token; the
// guests' to anyone.
TEST_F(AlertServicesTest, MembersMessagesGoToMembersAlone) {
    auto newest = callJson(7001, {{"type", true}, {"from", 0}, {"size", 1}, {"token", token}});
    ASSERT_EQ(newest.size(), 1u);
    const std::string memberArticle = newest[0][5];
    const std::string guestArticle = callJson(7001, {{"type", false}, {"from", 0}, {"size", 1}})[0][5];
    // A token of another device, revoked by a password change on this one.
    const std::string revoked = server.users().issueToken(memberId);
    ASSERT_TRUE(server.users().changePassword("13800138000", "abc124", token));
    struct Case {
        const char* what;
        std::optional<std::string> withToken;
        bool member;
    } cases[] = {
        {"no token", std::nullopt, false},
        {"the guest token", "LMVJP_CHMIE", false},
        {"a token nobody was given", "no-such-login", false},
        {"a token of the member's that was revoked", revoked, false},
        {"the member's token", token, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json parameters{{"type", true}, {"from", 0}, {"size", 25}};
        if (c.withToken) parameters["token"] = *c.withToken;
        auto list = callJson(7001, parameters);
        ASSERT_TRUE(list.is_array());
        EXPECT_EQ(list.size(), c.member ? 25u : 0u);
        std::vector<std::string> headers;
        if (c.withToken) headers.push_back("Authorization: " + *c.withToken);
        auto page = client.get(memberArticle, headers);
        EXPECT_EQ(page.status, c.member ? 200 : 404);
        EXPECT_EQ(page.body.find("会员通知") != std::string::npos, c.member);
        // The article in the form the viewer reads.
        auto guestPage = client.get(guestArticle, headers);
        ASSERT_EQ(guestPage.status, 200);
        auto body = json::parse(guestPage.body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << guestPage.body;
        EXPECT_NE(body["data"][0]["content"].get<std::string>().find("系统公告"), std::string::npos);
    }
}

TEST_F(AlertServicesTest, SetsAlertsAndQueuesSurviveARestart) {
    auto options = optionsWithState();
    std::string token, refp;
    int64_t id = 0;
    uint32_t stock = 0;
    {
        QuoteServer server(options);  // the same state folder as the fixture's: a second run on it
        server.users().addMember("13800138001", "abc123");
        id = server.users().findByName("13800138001")->id;
        token = server.users().issueToken(id);
        for (const auto& security : server.market().securities())
            if (security.isStock()) {
                stock = security.id;
                break;
            }
        server.push().registerDevice("d", "k", "c");
        server.push().setTags("d", {"MEMBER", "ALARM_ON"}, std::to_string(id));
        const auto move = nextMove(server, *server.market().find(stock));
        ASSERT_TRUE(move);
        json value{{"ver", 3}, {"data", json::array({json{{"id", std::to_string(stock)}, {"fp", PriceMove::text(move->after)}, {"bp", "1"}}})}};
        ASSERT_EQ(server.alerts().writeEntry({{"token", token}, {"key", "key_alarms_setting"}, {"op", 3}, {"value", value.dump()}})["result"], 0);
        refp = json::parse(server.alerts().readEntry({{"token", token}, {"key", "key_alarms_setting"}})["value"].get<std::string>())["data"][0]["refp"];
        stepTo(server, *move);
        ASSERT_EQ(server.alerts().evaluateAll(), 1);
        options.frozenAt = server.clock().now();  // the restart comes while the price stands at the value
    }
    QuoteServer restarted(options);
    auto entry = restarted.alerts().readEntry({{"token", token}, {"key", "key_alarms_setting"}});
    EXPECT_EQ(json::parse(entry["value"].get<std::string>())["data"][0]["id"], std::to_string(stock));
    EXPECT_EQ(json::parse(entry["value"].get<std::string>())["data"][0]["refp"], refp) << "the reference price is kept";
    EXPECT_EQ(restarted.alerts().todaysAlerts({{"token", token}})["data"].size(), 1u);
    EXPECT_EQ(restarted.alerts().evaluateAll(), 0) << "fired before the restart: not again that day";
    EXPECT_EQ(restarted.push().poll("d", 0)->size(), 1u);
}

TEST_F(AlertServicesTest, MessagesHintsAndAlertsArePushedOnceToTheDevicesThatTakeThem) {
    // A device of a member or a guest with each of the three switches on or off.
    struct Device {
        std::string id;
        bool member, msg, alarm, group;
    };
    std::vector<Device> devices;
    for (int bits = 0; bits < 16; ++bits) {
        Device each{"device-" + std::to_string(bits), (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
        device(each.id,
               {each.member ? "MEMBER" : "GUEST", each.msg ? "MSG_ON" : "MSG_OFF", each.alarm ? "ALARM_ON" : "ALARM_OFF",
                each.group ? "GROUP_ON" : "GROUP_OFF"},
               each.member ? std::to_string(memberId) : "");
        devices.push_back(each);
    }
    EXPECT_EQ(server.alerts().pushNotices(), 0) << "what had appeared by the start was pushed then";

    // The next day at 10:30: each stream's message of the day and the hint of 10:00 have appeared,
    // and an alert fires; at 10:36 the hint of 10:35:20 has come too.
    server.clock().step(std::chrono::hours(24));
    server.alerts().pushNotices();
    // An alert on a price that a stock reaches by 10:36.
    const auto tenThirtySix = server.clock().now() + std::chrono::minutes(6);
    const auto move = firstMove(server, false, {}, tenThirtySix);
    ASSERT_TRUE(move);
    ASSERT_EQ(writeSet(json::array({json{{"id", std::to_string(move->stock->id)}, {"fp", PriceMove::text(move->after)}, {"bp", "1"}}}), token)["result"], 0);
    stepTo(server, *move);
    ASSERT_EQ(server.alerts().evaluateAll(), 1);
    server.clock().step(tenThirtySix - server.clock().now());
    server.alerts().pushNotices();
    EXPECT_EQ(server.alerts().pushNotices(), 0) << "each once";

    auto received = [](PushRegistry& push, const std::string& id) {
        std::map<std::string, std::vector<json>> kinds;
        const auto items = push.poll(id, 0);
        for (const auto& item : items.value()) {
            auto payload = json::parse(item.payload);
            kinds[payload["type"].get<std::string>()].push_back(payload);
        }
        return kinds;
    };
    auto expectedKinds = [](const Device& each) {
        std::map<std::string, size_t> kinds;
        if (each.msg) kinds["msg"] = 1;
        if (each.member && each.alarm) kinds["alarm"] = 1;
        if (each.group) kinds["zuhe"] = 2;
        return kinds;
    };
    auto countsOf = [](const std::map<std::string, std::vector<json>>& kinds) {
        std::map<std::string, size_t> counts;
        for (const auto& [kind, payloads] : kinds) counts[kind] = payloads.size();
        return counts;
    };
    for (const auto& each : devices)
        EXPECT_EQ(countsOf(received(server.push(), each.id)), expectedKinds(each))
            << each.id << (each.member ? " member" : " guest") << " msg " << each.msg << " alarm " << each.alarm << " group " << each.group;

    // What a device is sent names what the services list, as the application shows it.
    for (const bool member : {true, false}) {
        auto kinds = received(server.push(), member ? "device-15" : "device-14");
        ASSERT_EQ(kinds["msg"].size(), 1u);
        const json& message = kinds["msg"][0];
        auto newest = callJson(7001, {{"type", member}, {"from", 0}, {"size", 1}, {"token", member ? token : ""}});
        ASSERT_EQ(newest.size(), 1u);
        EXPECT_EQ(message["id"], newest[0][0]);
        EXPECT_EQ(message["aps"]["alert"], newest[0][1].get<std::string>() + "：" + newest[0][4].get<std::string>());
        EXPECT_EQ(message["aps"]["badge"], 1);
        ASSERT_EQ(kinds["zuhe"].size(), 2u);
        auto hints = callJson(7400, {{"size", 10}})["data"];
        ASSERT_EQ(hints.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const json& hint = hints[1 - i];  // the list is newest first
            EXPECT_EQ(kinds["zuhe"][i]["id"], hint["id"]);
            EXPECT_EQ(kinds["zuhe"][i]["aps"]["badge"], i + 1);
        }
        char code[16];
        std::snprintf(code, sizeof code, "%06u", hints[1]["stock_id"].get<uint32_t>() % kShenzhenOffset);
        EXPECT_EQ(kinds["zuhe"][0]["aps"]["alert"],
                  "稳健成长 组合 买入 " + hints[1]["stock_name"].get<std::string>() + "(" + code + ")，仓位：0%->25%");
        auto badges = callJson(7300, {{"token", member ? token : ""}, {"types", {"msg", "alarm", "zuhe"}}})["rep"];
        EXPECT_EQ(badges["msg"], message["id"]);
        EXPECT_EQ(badges["zuhe"], kinds["zuhe"][1]["id"]);
    }

    // A server started again on the same store pushes none of them again.
    auto options = optionsWithState();
    options.frozenAt = server.clock().now();
    QuoteServer restarted(options);
    restarted.start();
    EXPECT_EQ(restarted.alerts().pushNotices(), 0);
    EXPECT_EQ(restarted.alerts().evaluateAll(), 0);
    for (const auto& each : devices) EXPECT_EQ(countsOf(received(restarted.push(), each.id)), expectedKinds(each)) << each.id;
    restarted.stop();
}

}  // namespace
}  // namespace zt::server::test
