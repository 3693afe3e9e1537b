#include "ServerTestSupport.h"

#include "GlobalMessage.pb.h"
#include "market/NewsFeed.h"
#include "services/NewsServices.h"
#include "services/ServiceCatalogue.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <map>
#include <regex>
#include <set>

using nlohmann::json;

namespace zt::server::test {
namespace {

const json kClasses = json::parse(R"([{"cls1":"","cls2":"财经要闻"},{"cls1":"","cls2":"盘中播报"},{"cls1":"","cls2":"市场直击"}])");

class NewsServicesTest : public ServerTest {
protected:
    // The msgData text of a JSON service's reply (empty when the reply is no envelope).
    std::string jsonText(int32_t service, const json& parameters) {
        zt_pb::MessageCommon request;
        request.set_msgdata(parameters.dump());
        auto result = client.post(server.serviceUrl(service), request.SerializeAsString());
        zt_pb::MessageCommon reply;
        return result.code == CURLE_OK && reply.ParseFromString(result.body) ? reply.msgdata() : "";
    }
    json ask(int32_t service, const json& parameters) { return json::parse(jsonText(service, parameters)); }
    json news(int count, int direction, const json& anchor = json::object()) {
        return ask(kServiceNews, {{"count", count},
                                  {"sortid", anchor.value("sortid", 0)},
                                  {"sortcls", anchor.value("sortcls", "")},
                                  {"pt", anchor.value("pt", "")},
                                  {"direction", direction},
                                  {"cls", kClasses}});
    }
    json explain(int size, const json& anchor = json::array(), int tradeday = 0) {
        return ask(kServiceExplain, {{"id", 100},
                                     {"type", 2},
                                     {"begin", anchor.empty() ? 0 : anchor[0].get<int>()},
                                     {"updatetime", ""},
                                     {"begintime", anchor.empty() ? 0 : anchor[1].get<int>()},
                                     {"tradeday", tradeday},
                                     {"size", size}});
    }
};

TEST_F(NewsServicesTest, NewsPagesNewestFirstAndContinueFromTheAnchor) {
    json first = news(15, -1);
    EXPECT_EQ(first["total"], 250);
    ASSERT_EQ(first["news"].size(), 15u);
    std::regex ptForm(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})");
    std::set<std::string> classes;
    bool textId = false;
    json all = news(100, -1)["news"];
    for (size_t i = 0; i < all.size(); ++i) {
        const json& item = all[i];
        EXPECT_TRUE(std::regex_match(item["pt"].get<std::string>(), ptForm)) << item["pt"];
        EXPECT_LE(item["pt"].get<std::string>(), "2026-03-02 10:30:00.000");
        if (i) { EXPECT_LT(item["sortid"], all[i - 1]["sortid"]); }
        if (i) { EXPECT_LE(item["pt"], all[i - 1]["pt"]); }
        EXPECT_EQ(item["content_url"].get<std::string>().rfind(server.baseUrl() + "/news/content/", 0), 0u);
        classes.insert(item["sortcls"].get<std::string>());
        textId |= item["new_id"].is_string();
    }
    EXPECT_EQ(classes.size(), 3u);
    EXPECT_TRUE(textId);
    EXPECT_EQ(first["news"], json(std::vector<json>(all.begin(), all.begin() + 15)));

    // Direction 1 starts at the anchor and goes on with older items.
    json more = news(15, 1, first["news"][14]);
    ASSERT_EQ(more["news"].size(), 15u);
    EXPECT_EQ(more["news"][0], all[14]);
    EXPECT_EQ(more["news"][14], all[28]);
    // Only the classes asked for.
    json onlyOne = ask(kServiceNews, {{"count", 20}, {"direction", -1}, {"cls", json::array({kClasses[2]})}});
    for (auto& item : onlyOne["news"]) EXPECT_EQ(item["sortcls"], "市场直击");
    EXPECT_EQ(news(0, -1)["news"].size(), 0u);
}

// A news item of the class "盘中播报" (a broadcast from the trading floor) is timed within a trading
// session of a trading day, on every day of the window; the other classes run from morning to night.
TEST_F(NewsServicesTest, IntradayBroadcastsAreTimedWithinTheSessions) {
    std::vector<json> all;
    json page = news(100, -1)["news"];
    while (!page.empty() && all.size() < 250) {
        for (const auto& item : page)
            if (all.empty() || item["sortid"] != all.back()["sortid"]) all.push_back(item);
        page = news(100, 1, all.back())["news"];
        if (page.size() <= 1) break;
    }
    ASSERT_EQ(all.size(), 250u);
    int broadcasts = 0;
    bool evening = false;
    for (const auto& item : all) {
        const std::string pt = item["pt"], time = pt.substr(11, 8);
        evening |= time >= "15:00:00";
        if (item["sortcls"] != "盘中播报") continue;
        ++broadcasts;
        EXPECT_TRUE((time >= "09:30:00" && time < "11:30:00") || (time >= "13:00:00" && time < "15:00:00")) << pt;
        const auto day = parseShanghaiTime(pt.substr(0, 10) + "T12:00");
        ASSERT_TRUE(day) << pt;
        EXPECT_TRUE(isTradingDay(toShanghai(*day).day)) << pt;
    }
    EXPECT_GT(broadcasts, 30);
    EXPECT_TRUE(evening);
}

TEST_F(NewsServicesTest, HeadlinesNameTheMarketsSecuritiesAndSomeHoldMarkup) {
    json all = news(100, -1)["news"];
    int known = 0, unknown = 0, tricky = 0, noSource = 0, columns = 0;
    for (auto& item : all) {
        std::string stocks = item["stocks"], title = item["title"];
        for (size_t at = 0; !stocks.empty() && at != std::string::npos;) {
            size_t comma = stocks.find(',', at);
            uint32_t id = static_cast<uint32_t>(std::stoul(stocks.substr(at, comma - at)));
            (server.market().find(id) ? known : unknown)++;
            at = comma == std::string::npos ? comma : comma + 1;
        }
        tricky += title.find('&') != std::string::npos || title.find('<') != std::string::npos;
        columns += title.find("专栏：") != std::string::npos;
        // A headline as a real feed writes it: no template placeholder left in.
        EXPECT_EQ(title.find("%@"), std::string::npos) << title;
        noSource += item["from"] == "";
    }
    EXPECT_GT(known, 100);
    EXPECT_GT(unknown, 0);
    EXPECT_GT(tricky, 0);
    EXPECT_GT(columns, 0);
    EXPECT_GT(noSource, 0);
}

TEST_F(NewsServicesTest, ArticleBodiesAtTheContentAddress) {
    json all = news(100, -1)["news"];
    int bodies = 0, empty = 0, links = 0;
    for (auto& item : all) {
        auto result = client.get(item["content_url"]);
        ASSERT_EQ(result.status, 200);
        json body = json::parse(result.body);
        if (body["data"].empty()) {
            ++empty;
            continue;
        }
        ++bodies;
        std::string content = body["data"][0]["content"];
        EXPECT_EQ(content.rfind("&nbsp;&nbsp;<p>", 0), 0u);
        EXPECT_NE(content.find("<a href='#'"), std::string::npos);
        EXPECT_NE(content.find("<img src=\"/news/img/"), std::string::npos);
        links += content.find("href=\"jscall:OnCallLocalFunction:%7B%220%22%3A%22stock%22%2C%221%22%3A%22") != std::string::npos;
    }
    EXPECT_EQ(bodies, static_cast<int>(all.size()));
    EXPECT_GT(links, 50);
    EXPECT_EQ(empty, 0) << "every article has its body unless a fault switch says otherwise";
    // The switch: now and then an article whose body is not there yet.
    server.faults().set(kNewsPages, {.blankArticle = true});
    for (auto& item : all) {
        json body = json::parse(client.get(item["content_url"]).body);
        empty += body["data"].empty();
    }
    server.faults().clear(kNewsPages);
    EXPECT_GT(empty, 0);
    EXPECT_LT(empty, static_cast<int>(all.size()) / 5);
    EXPECT_EQ(client.get(server.baseUrl() + "/news/content/12345").status, 404);
    EXPECT_EQ(client.get(server.baseUrl() + "/news/img/explain.svg").status, 200);
}

TEST_F(NewsServicesTest, CommentaryLatestFirstThenOlderPagesWithWhatRemains) {
    json latest = explain(5);
    ASSERT_EQ(latest["data"].size(), 5u);
    EXPECT_EQ(latest["updatetime"], "2026-03-02 10:30:00");
    int remain = latest["remain"];
    EXPECT_GT(remain, 0);
    for (size_t i = 0; i < 5; ++i) {
        const json& item = latest["data"][i];
        ASSERT_EQ(item.size(), 5u);
        EXPECT_LE(item[1].get<int>(), 103000);
        if (i) { EXPECT_LT(item[0], latest["data"][i - 1][0]); }
        EXPECT_NE(item[4].get<std::string>().find("<p>"), std::string::npos);
    }
    EXPECT_EQ(explain(5, json::array(), 20260302), latest);

    json anchor = latest["data"][4], seen = latest["data"];
    while (true) {
        json older = explain(-5, anchor);
        if (older["data"].empty()) break;
        EXPECT_LT(older["data"][0][0], anchor[0]);
        EXPECT_EQ(older["remain"], std::max(0, remain - static_cast<int>(older["data"].size())));
        remain = older["remain"];
        for (auto& item : older["data"]) seen.push_back(item);
        anchor = older["data"].back();
    }
    EXPECT_EQ(remain, 0);
    EXPECT_GE(seen.back()[1].get<int>(), 91500);

    // A finished day holds about sixty items up to 15:00.
    json thursday = explain(100, json::array(), 20260226);
    EXPECT_GE(thursday["data"].size(), 55u);
    EXPECT_LE(thursday["data"][0][1].get<int>(), 150000);
}

// A client whose market clock last answered before the open still names the day before: after the
// open it gets the current day's commentary (as its minute line does), through the lunch break, the
// afternoon and the close. An earlier day named, the day before named before the open or on a
// weekend, and a page back from an item of a day the client holds, are days the client asks for.
TEST_F(NewsServicesTest, CommentaryOfTheCurrentDayForAClockStillOnTheDayBeforeAfterTheOpen) {
    auto dayOf = [&](const json& reply) -> uint32_t {
        if (!reply.contains("data") || reply["data"].empty()) return 0;
        auto ordinal = NewsFeed::commentaryOrdinal(reply["data"][0][0].get<int64_t>(), server.clock().moment().ordinal);
        return ordinal ? dateNumber(dayOfOrdinal(*ordinal)) : 0;
    };
    for (const auto& c : kNamedDaysAcrossTheOpen) {
        SCOPED_TRACE(std::string(c.now) + " naming " + std::to_string(c.named));
        server.clock().freeze(*parseShanghaiTime(c.now));
        const json reply = explain(5, json::array(), c.named);
        EXPECT_EQ(dayOf(reply), c.answered);
        if (c.answered == server.clock().moment().date) {
            EXPECT_EQ(reply, explain(5)) << "as a client that names the day";
        }
    }

    // A page loaded at 09:29 (the day before) goes on back through that day after the open; one of
    // today's goes on through today, whatever day the client's clock names.
    server.clock().freeze(*parseShanghaiTime("2026-03-02T09:29:00"));
    const json friday = explain(5);
    ASSERT_EQ(dayOf(friday), 20260227u);
    server.clock().freeze(*parseShanghaiTime("2026-03-02T10:30:00"));
    const json older = explain(-5, friday["data"][4], 20260227);
    ASSERT_EQ(older["data"].size(), 5u);
    EXPECT_EQ(dayOf(older), 20260227u);
    EXPECT_LT(older["data"][0][0], friday["data"][4][0]);
    EXPECT_EQ(older["remain"], friday["remain"].get<int>() - 5);
    const json today = explain(5, json::array(), 20260227);
    const json earlierToday = explain(-5, today["data"][4], 20260227);
    ASSERT_EQ(earlierToday["data"].size(), 5u);
    EXPECT_EQ(dayOf(earlierToday), 20260302u);
    EXPECT_EQ(earlierToday["data"][0][0], today["data"][4][0].get<int>() - 1);
}

// How a text gives prices: as they stand now ("现报", "报" and a number), as the day's close
// ("收报") or as the close of the trading day before ("上一交易日收报"); more than one way: mixed.
enum class Quoted { None, Now, Close, DayBefore, Mixed };
Quoted quotedIn(const std::string& text) {
    const std::string says = "报", close = "收报", dayBefore = "上一交易日收报";
    Quoted found = Quoted::None;
    for (size_t at = text.find(says); at != std::string::npos; at = text.find(says, at + says.size())) {
        const size_t after = at + says.size();
        if (after >= text.size() || !std::isdigit(static_cast<unsigned char>(text[after]))) continue;
        auto endsWith = [&](const std::string& words) {
            return after >= words.size() && text.compare(after - words.size(), words.size(), words) == 0;
        };
        const Quoted here = endsWith(dayBefore) ? Quoted::DayBefore : endsWith(close) ? Quoted::Close : Quoted::Now;
        found = found == Quoted::None || found == here ? here : Quoted::Mixed;
    }
    return found;
}

// Nothing says "now" of a price from before the open: a headline, its article or a commentary
// entry written before the open or on a day without trading gives the trading day before's close as
// such, one written after the close the day's close, and one written while the market trades the
// price of that moment.
TEST_F(NewsServicesTest, NoTextSaysNowOfAPriceFromBeforeTheOpen) {
    auto expectedAt = [](WallTime at) {
        const MarketMoment moment = marketMomentAt(at);
        if (moment.date != moment.sysDate) return Quoted::DayBefore;
        return moment.sysTime >= 150000 ? Quoted::Close : Quoted::Now;
    };
    std::map<Quoted, int> seen;
    json page = news(100, -1)["news"];
    std::set<int64_t> done;
    while (!page.empty()) {
        for (const auto& item : page) {
            if (!done.insert(item["sortid"].get<int64_t>()).second) continue;
            const std::string pt = item["pt"];
            const auto at = parseShanghaiTime(pt.substr(0, 19));
            ASSERT_TRUE(at) << pt;
            const Quoted expected = expectedAt(*at);
            const std::string title = item["title"];
            const std::string article = json::parse(client.get(item["content_url"]).body)["data"][0]["content"];
            for (const std::string& text : {title, article}) {
                const Quoted quoted = quotedIn(text);
                if (quoted == Quoted::None) continue;
                EXPECT_EQ(quoted, expected) << pt << " " << text;
                ++seen[quoted];
            }
        }
        json next = news(100, 1, page.back())["news"];
        if (next.size() <= 1) break;
        page = next;
    }
    EXPECT_GT(seen[Quoted::DayBefore], 0);
    EXPECT_GT(seen[Quoted::Close], 0);
    EXPECT_GT(seen[Quoted::Now], 0);

    // Today's commentary from 09:15, and a finished day's to its 15:00 entry.
    for (const char* now : {"2026-03-02T10:30:00", "2026-03-02T15:30:00"}) {
        server.clock().freeze(*parseShanghaiTime(now));
        const json entries = explain(100)["data"];
        for (const auto& entry : entries) {
            const int time = entry[1];
            const Quoted expected = time < 93000 ? Quoted::DayBefore : time >= 150000 ? Quoted::Close : Quoted::Now;
            EXPECT_EQ(quotedIn(entry[4].get<std::string>()), expected) << now << " " << entry.dump();
            ++seen[expected];
        }
    }
    EXPECT_GT(seen[Quoted::DayBefore], 3);
}

// A security's news, notices and reports keep their days, times and titles as the day moves on:
// the list at 09:28 and at 09:30, in the evening, on the next day and on a weekend dates an item as
// it did before, never later than the moment it is asked, and its page is there.
TEST_F(NewsServicesTest, AStocksNewsKeepTheirDatesAsTheDayMovesOn) {
    const uint32_t stock = server.market().stocksOfBoards(kBoardShanghai).front();
    std::map<int64_t, std::pair<std::string, std::string>> seen;  // new_id: title and publish time
    size_t items = 0;
    for (const char* now : {"2026-03-02T09:28:00", "2026-03-02T09:30:00", "2026-03-02T20:00:00", "2026-03-03T09:30:00",
                            "2026-03-07T10:00:00"}) {
        server.clock().freeze(*parseShanghaiTime(now));
        const std::string nowText = std::string(now).replace(10, 1, " ");
        for (uint32_t id : {stock, 1u}) {
            for (const char* cls : {"个股新闻", "个股公告", "个股研报"}) {
                SCOPED_TRACE(std::string(now) + " " + std::to_string(id) + " " + cls);
                json list = ask(kServiceStockNews, {{"stock", std::to_string(id)}, {"cls", cls}, {"direction", 1}, {"sortid", 0}})["news"];
                if (id == 1 && std::string(cls) == "个股公告") {
                    EXPECT_TRUE(list.empty()) << "an index has no notices";
                    continue;
                }
                EXPECT_FALSE(list.empty());
                for (size_t i = 0; i < list.size(); ++i) {
                    const json& item = list[i];
                    const std::string pt = item["pt"];
                    EXPECT_LE(pt.substr(0, 19), nowText) << "dated after the moment it is asked";
                    if (i) { EXPECT_LT(item["sortid"], list[i - 1]["sortid"]); }
                    auto [kept, fresh] = seen.try_emplace(item["new_id"].get<int64_t>(), item["title"], pt);
                    EXPECT_EQ(kept->second, std::make_pair(item["title"].get<std::string>(), pt)) << item["new_id"];
                    items += fresh;
                }
                // The page after the last item goes on with older ones.
                if (!list.empty()) {
                    json older = ask(kServiceStockNews, {{"stock", std::to_string(id)}, {"cls", cls}, {"direction", 1},
                                                         {"sortid", list.back()["sortid"]}})["news"];
                    for (const auto& item : older) EXPECT_LT(item["sortid"], list.back()["sortid"]);
                }
                if (!list.empty()) {
                    auto page = client.get(list[0]["content_url"].get<std::string>());
                    ASSERT_EQ(page.status, 200);
                    EXPECT_NE(page.body.find(list[0]["title"].get<std::string>()), std::string::npos);
                }
            }
        }
    }
    EXPECT_GT(items, 20u);
}

TEST_F(NewsServicesTest, SameSeedAndClockGiveTheSameReplies) {
    QuoteServer twin(defaultOptions());
    twin.start();
    zt_pb::MessageCommon request;
    request.set_msgdata(json{{"count", 15}, {"direction", -1}, {"cls", kClasses}}.dump());
    auto mine = client.post(server.serviceUrl(kServiceNews), request.SerializeAsString()).body;
    auto theirs = client.post(twin.serviceUrl(kServiceNews), request.SerializeAsString()).body;
    // Only the servers' own addresses: a number in the items may hold the port's digits.
    auto strip = [](std::string text, uint16_t port) {
        return std::regex_replace(text, std::regex("127\\.0\\.0\\.1:" + std::to_string(port) + "(?![0-9])"), "127.0.0.1:PORT");
    };
    EXPECT_EQ(strip(mine, server.port()), strip(theirs, twin.port()));
}

TEST_F(NewsServicesTest, FaultSwitches) {
    std::string article = news(15, -1)["news"][0]["content_url"];
    struct Case {
        const char* name;
        int32_t service;
        Fault fault;
        std::function<void()> check;
    };
    auto notJson = [](const std::string& text) { return !json::accept(text); };
    std::vector<Case> cases = {
        {"news msgData not JSON", kServiceNews, {.nonJsonText = true}, [&] { EXPECT_TRUE(notJson(jsonText(kServiceNews, {{"count", 15}}))); }},
        {"no news", kServiceNews, {.missingList = true}, [&] {
             json r = news(15, -1);
             EXPECT_FALSE(r.contains("news"));
             EXPECT_TRUE(r.contains("total"));
         }},
        {"commentary msgData not JSON", kServiceExplain, {.nonJsonText = true}, [&] { EXPECT_TRUE(notJson(jsonText(kServiceExplain, {{"size", 5}}))); }},
        {"no data", kServiceExplain, {.missingList = true}, [&] { EXPECT_FALSE(explain(5).contains("data")); }},
        {"four-entry elements", kServiceExplain, {.shortEntries = true}, [&] {
             json data = explain(5)["data"];
             ASSERT_EQ(data.size(), 5u);
             for (auto& item : data) EXPECT_EQ(item.size(), 4u);
         }},
        {"body no JSON", kNewsPages, {.nonJsonText = true}, [&] { EXPECT_TRUE(notJson(client.get(article).body)); }},
        {"body without data", kNewsPages, {.missingList = true}, [&] { EXPECT_EQ(client.get(article).body, "{}"); }},
        {"body 404", kNewsPages, {.notFound = true}, [&] { EXPECT_EQ(client.get(article).status, 404); }},
        {"body unanswered", kNewsPages, {.closeWithoutAnswer = true}, [&] { EXPECT_NE(client.get(article).code, CURLE_OK); }},
        {"news unanswered", kServiceNews, {.closeWithoutAnswer = true}, [&] { EXPECT_EQ(jsonText(kServiceNews, {}), ""); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.faults().set(c.service, c.fault);
        c.check();
        server.faults().clear(c.service);
    }
    // A slow body arrives late but whole.
    server.faults().set(kNewsPages, {.delay = std::chrono::milliseconds(300)});
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(client.get(article).status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    EXPECT_FALSE(server.journal().entriesFor(kNewsPages).empty());
}

}  // namespace
}  // namespace zt::server::test
