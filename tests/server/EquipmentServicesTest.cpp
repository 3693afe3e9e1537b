// The equipment services: stock pools, the day's good news, the trading game's JSON-RPC service,
// its candle files and its ranking page.
#include "GlobalMessage.pb.h"
#include "OrvantisData.pb.h"
#include "ServerTestSupport.h"
#include "services/EquipmentServices.h"
#include "services/OrvantisReplay.h"
#include "services/ServiceCatalogue.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>
#include <thread>

namespace zt::server::test {
namespace {

using nlohmann::json;

class EquipmentServicesTest : public ServerTest {
protected:
    // `act`: the round's act, as the application names it in the header (empty: none).
    json ask(int32_t service, const json& parameters, const std::string& act = {}, HttpClient* from = nullptr) {
        zt_pb::MessageCommon request;
        request.set_msgdata(parameters.dump());
        std::vector<std::string> headers;
        if (!act.empty()) headers.push_back(std::string(kActHeader) + ": " + act);
        auto result = (from ? *from : client).post(server.serviceUrl(service), request.SerializeAsString(), headers);
        zt_pb::MessageCommon reply;
        if (result.code != CURLE_OK || !reply.ParseFromString(result.body)) return nullptr;
        return json::parse(reply.msgdata(), nullptr, false);
    }
    json rpc(const std::string& method, const std::string& token, json params = json::object(), const std::string& act = {},
             HttpClient* from = nullptr) {
        params["token"] = token;
        return ask(kServiceGame, {{"jsonrpc", "jsonrpc_server"}, {"id", 20001}, {"method", method}, {"params", params}}, act, from);
    }
    json commit(const std::string& token, int flag, const std::string& earn, const std::string& op = "", const std::string& act = {},
                HttpClient* from = nullptr) {
        return rpc("commitMobileGameResult", token, {{"flag", flag}, {"earn", earn}, {"op", op}}, act, from);
    }
    json commit(const std::string& token, int flag, double earn, const std::string& op, const std::string& act = {}) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", earn);
        return commit(token, flag, std::string(text), op, act);
    }
    json statsOf(const std::string& token) { return rpc("qryUserInfo", token)["result"]["accountInfo"]; }
    // The member's login token.
    std::string memberToken(const std::string& name = "13800138000") {
        server.users().addMember(name, "abc123", "老王");
        return server.users().issueToken(server.users().findByName(name)->id);
    }
    // A new round's candle file, as the application downloads it.
    zt_pb::Orvantis_Data startRound(const std::string& token, const std::string& act = {}) {
        zt_pb::Orvantis_Data file;
        const json data = rpc("quickStartNewGame", token, json::object(), act)["result"]["data"];
        if (data.is_string()) {
            EXPECT_TRUE(file.ParseFromString(client.get(data.get<std::string>()).body));
        }
        return file;
    }
    size_t openRounds() {
        return server.stateStore().read([](StateStore::Connection& db) {
            return static_cast<size_t>(storeInteger(*db.scalar("SELECT COUNT(*) FROM orvantis_rounds")));
        });
    }
};

// A trade record's entry for bar `i` of `file`.
std::string entry(const zt_pb::Orvantis_Data& file, int i, const char* kind) {
    return std::to_string(file.klines(i).datetime()) + kind;
}
// Bar `i`'s close as the application holds it: its "%.3f" text read as a float.
double closeOf(const zt_pb::Orvantis_Data& file, int i) {
    const uint32_t price = file.klines(i).price();
    return std::strtof((std::to_string(price / 1000) + "." + std::to_string(1000 + price % 1000).substr(1)).c_str(), nullptr);
}
// The capital of 500000 bought on bar `buy` (at the close before it) and valued at bar `at`'s close.
double heldTo(const zt_pb::Orvantis_Data& file, int buy, int at) { return 500000 * (closeOf(file, at) / closeOf(file, buy - 1)); }
// The first bar a press of the application can reveal.
constexpr int F = static_cast<int>(kFirstTradableBar);
// The first pair of bars (buy, sell) from the first tradable bar on whose trade gains (`up`) or loses.
std::pair<int, int> tradeThat(const zt_pb::Orvantis_Data& file, bool up) {
    const int last = file.klines_size() - 1;
    for (int buy = F; buy < last; ++buy)
        for (int sell = buy + 1; sell < last; ++sell)
            if (up ? closeOf(file, sell - 1) > closeOf(file, buy - 1) * 1.01 : closeOf(file, sell - 1) < closeOf(file, buy - 1) * 0.99)
                return {buy, sell};
    ADD_FAILURE() << "no such trade in the file";
    return {F, F + 1};
}

TEST_F(EquipmentServicesTest, PoolsAreSixDigitCodesOfBothExchangesStableForTheDay) {
    for (int clid : {21, 24, 11, 25}) {
        json first = ask(kServiceStockPool, {{"clid", clid}, {"token", "t"}});
        ASSERT_TRUE(first["stocks"].is_array()) << clid;
        const auto& codes = first["stocks"];
        EXPECT_GE(codes.size(), 10u);
        EXPECT_LE(codes.size(), 60u);
        std::set<char> leads;
        for (const auto& code : codes) {
            ASSERT_EQ(code.get<std::string>().size(), 6u);
            leads.insert(code.get<std::string>()[0]);
        }
        EXPECT_TRUE(leads.count('6') && leads.count('0') && leads.count('3')) << clid;
        EXPECT_EQ(ask(kServiceStockPool, {{"clid", clid}, {"token", "other"}}), first);
    }
    EXPECT_NE(ask(kServiceStockPool, {{"clid", 21}})["stocks"], ask(kServiceStockPool, {{"clid", 24}})["stocks"]);
    EXPECT_EQ(ask(kServiceStockPool, {{"clid", 0}})["stocks"], json::array());
    Fault fault;
    fault.nullList = true;
    server.faults().set(kServiceStockPool, fault);
    EXPECT_TRUE(ask(kServiceStockPool, {{"clid", 21}})["stocks"].is_null());
}

TEST_F(EquipmentServicesTest, GoodNewsGrowThroughTheDayAfterTheCursor) {
    auto newsOf = [&](int64_t begin) {
        json reply = ask(kServiceYRWN, {{"day", 20260302}, {"begin", begin}, {"size", 0}, {"token", "t"}});
        EXPECT_EQ(reply["day"], 20260302);
        return json::parse(reply["news"].get<std::string>());
    };
    server.clock().freeze(*parseShanghaiTime("2026-03-02T09:31"));
    json early = newsOf(0);
    server.clock().freeze(*parseShanghaiTime("2026-03-02T15:00"));
    json all = newsOf(0);
    ASSERT_GE(early.size(), 3u);
    EXPECT_GE(all.size(), 5u);
    EXPECT_LE(all.size(), 30u);
    EXPECT_LE(early.size(), all.size());
    int64_t last = 0;
    for (const auto& item : all) {
        EXPECT_GT(item["new_id"].get<int64_t>(), last);
        last = item["new_id"];
        EXPECT_EQ(item["stock_id"].get<std::string>().size(), 6u);
        for (const char* key : {"title", "summary", "cn2", "cn4"}) EXPECT_FALSE(item[key].get<std::string>().empty());
    }
    // "begin" is exclusive; a later day's ids are higher.
    const int64_t cursor = all[1]["new_id"];
    EXPECT_EQ(newsOf(cursor).size(), all.size() - 2);
    json tuesday = ask(kServiceYRWN, {{"day", 20260303}, {"begin", 0}});
    // A later date than today is read as today.
    EXPECT_EQ(tuesday["day"], 20260302);
    json thursday = json::parse(ask(kServiceYRWN, {{"day", 20260226}, {"begin", 0}})["news"].get<std::string>());
    EXPECT_LT(thursday.back()["new_id"].get<int64_t>(), all.front()["new_id"].get<int64_t>());
}

// A client whose market clock last answered before the open still names the day before: after the
// open it gets the current day's good news, through the lunch break, the afternoon and the close,
// and its newer-items cursor of the day before takes every item of today's. An earlier day, or the
// day before named before the open or on a weekend, is a past day the client asks for: all of it.
TEST_F(EquipmentServicesTest, GoodNewsOfTheCurrentDayForAClockStillOnTheDayBeforeAfterTheOpen) {
    for (const auto& c : kNamedDaysAcrossTheOpen) {
        SCOPED_TRACE(std::string(c.now) + " naming " + std::to_string(c.named));
        server.clock().freeze(*parseShanghaiTime(c.now));
        const json reply = ask(kServiceYRWN, {{"day", c.named}, {"begin", 0}, {"size", 0}, {"token", "t"}});
        EXPECT_EQ(reply["day"], c.answered);
        const json asNamed = ask(kServiceYRWN, {{"day", c.answered}, {"begin", 0}, {"size", 0}, {"token", "t"}});
        EXPECT_EQ(reply["news"], asNamed["news"]);
    }
    // The newer items after the day before's last, asked at 09:31 with the day before's date.
    server.clock().freeze(*parseShanghaiTime("2026-03-02T09:29:00"));
    const json friday = json::parse(ask(kServiceYRWN, {{"day", 20260227}, {"begin", 0}})["news"].get<std::string>());
    ASSERT_FALSE(friday.empty());
    server.clock().freeze(*parseShanghaiTime("2026-03-02T09:31:00"));
    const json newer = ask(kServiceYRWN, {{"day", 20260227}, {"begin", friday.back()["new_id"]}});
    EXPECT_EQ(newer["day"], 20260302);
    EXPECT_EQ(newer["news"], ask(kServiceYRWN, {{"day", 20260302}, {"begin", 0}})["news"]);
    EXPECT_FALSE(json::parse(newer["news"].get<std::string>()).empty());
}

TEST_F(EquipmentServicesTest, ANewGameNamesACandleFileOfOneSecurityOnTheRequestHost) {
    json reply = rpc("quickStartNewGame", "LMVJP_CHMIE");
    EXPECT_EQ(reply["id"], 20001);
    const std::string url = reply["result"]["data"];
    const std::string prefix = server.baseUrl() + "/orvantis/";
    ASSERT_EQ(url.compare(0, prefix.size(), prefix), 0) << url;
    HttpResult file = client.get(url);
    ASSERT_EQ(file.status, 200);
    zt_pb::Orvantis_Data data;
    ASSERT_TRUE(data.ParseFromString(file.body));
    EXPECT_GE(data.klines_size(), 170);
    EXPECT_LE(data.klines_size(), 260);
    ASSERT_NE(server.market().find(data.goodsid()), nullptr);
    for (int i = 1; i < data.klines_size(); ++i) EXPECT_LT(data.klines(i - 1).datetime(), data.klines(i).datetime());

    EXPECT_EQ(client.get(prefix + "1-x.dat").status, 404);
    EXPECT_TRUE(rpc("noSuchMethod", "t").contains("error"));
}

TEST_F(EquipmentServicesTest, CandleFileSwitches) {
    const std::string url = rpc("quickStartNewGame", "t")["result"]["data"];
    auto fileWith = [&](Fault fault) {
        server.faults().set(kGameFilePages, fault);
        return client.get(url);
    };
    Fault notFound;
    notFound.notFound = true;
    EXPECT_EQ(fileWith(notFound).status, 404);
    Fault junk;
    junk.nonJsonText = true;
    zt_pb::Orvantis_Data data;
    EXPECT_FALSE(data.ParseFromString(fileWith(junk).body));
    Fault cut;
    cut.shortEntries = true;
    EXPECT_FALSE(data.ParseFromString(fileWith(cut).body));
    Fault noAmount;
    noAmount.missingRequiredField = true;
    ASSERT_TRUE(data.ParsePartialFromString(fileWith(noAmount).body));
    EXPECT_FALSE(data.IsInitialized());
    server.faults().clearAll();

    for (int bars : {18, 19}) {
        Fault few;
        few.barCount = bars;
        server.faults().set(kGameFilePages, few);
        const std::string shortUrl = rpc("quickStartNewGame", "t")["result"]["data"];
        ASSERT_TRUE(data.ParseFromString(client.get(shortUrl).body));
        EXPECT_EQ(data.klines_size(), bars);
    }
    server.faults().clearAll();
    Fault noData;
    noData.missingList = true;
    server.faults().set(kServiceGame, noData);
    EXPECT_FALSE(rpc("quickStartNewGame", "t")["result"].contains("data"));
    Fault dead;
    dead.deadLink = true;
    server.faults().set(kServiceGame, dead);
    EXPECT_EQ(rpc("quickStartNewGame", "t")["result"]["data"].get<std::string>().rfind("http://127.0.0.1:1/", 0), 0u);
}

TEST_F(EquipmentServicesTest, AMembersRoundCountsAsTheReplayOfItsTradesGivesIt) {
    const std::string token = memberToken();
    const json fresh{{"maxProfit", 0}, {"money", 500000}, {"total", 0}, {"win", 0}};
    EXPECT_EQ(statsOf(token), fresh);

    // A won round: bought on one bar, sold on a later one.
    const auto file = startRound(token);
    ASSERT_GT(file.klines_size(), 40);
    const auto [buy, sell] = tradeThat(file, true);
    const std::string op = entry(file, buy, "_B|") + entry(file, sell, "_S|");
    const double earn = heldTo(file, buy, sell - 1) - 500000;
    EXPECT_TRUE(commit(token, 0, heldTo(file, buy, buy) - 500000, entry(file, buy, "_B|"))["result"].is_null())
        << "a progress commit answers nothing";
    json result = commit(token, 1, earn, op)["result"];
    ASSERT_FALSE(result.is_null());
    EXPECT_EQ(result["code"], file.goodsid());
    EXPECT_EQ(result["begin"], std::to_string(file.klines(0).datetime()));
    EXPECT_EQ(result["msg"].get<std::string>().rfind("恭喜您", 0), 0u) << result["msg"];
    json stats = statsOf(token);
    EXPECT_EQ(stats["total"], 1);
    EXPECT_EQ(stats["win"], 1);
    EXPECT_NEAR(stats["money"].get<double>(), 500000 + earn, 0.01);

    // A lost round starts from the capital the last one left.
    const double money = stats["money"];
    const auto second = startRound(token);
    const auto [buy2, sell2] = tradeThat(second, false);
    const double start = static_cast<float>(money);
    const double lost = start * (closeOf(second, sell2 - 1) / closeOf(second, buy2 - 1)) - start;
    ASSERT_FALSE(commit(token, 1, lost, entry(second, buy2, "_B|") + entry(second, sell2, "_S|"))["result"].is_null());
    stats = statsOf(token);
    EXPECT_EQ(stats["total"], 2);
    EXPECT_EQ(stats["win"], 1);
    EXPECT_NEAR(stats["money"].get<double>(), money + lost, 0.01);

    // Nothing is kept for the guest token or a token that logs nobody in, and nothing accumulates.
    for (const std::string stranger : {"LMVJP_CHMIE", "no-such-login"}) {
        startRound(stranger);
        EXPECT_TRUE(commit(stranger, 1, "0.000000")["result"].is_null()) << stranger;
        EXPECT_EQ(statsOf(stranger), fresh) << stranger;
    }
    EXPECT_EQ(openRounds(), 0u);

    Fault progress;
    progress.progressResult = true;
    server.faults().set(kServiceGame, progress);
    startRound(token);
    EXPECT_TRUE(commit(token, 0, "0.000000")["result"].contains("msg"));
    EXPECT_EQ(statsOf(token)["total"], 2);

    // The ranking names the member and marks the asking one.
    const auto id = server.users().findByName("13800138000")->id;
    HttpResult page = client.get(server.baseUrl() + "/tovs/appranking?color=white&uid=" + std::to_string(id));
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("老王"), std::string::npos);
    EXPECT_NE(page.body.find("class=\"me\""), std::string::npos);
}

TEST_F(EquipmentServicesTest, ACommitTheReplayDoesNotGiveIsRefusedAndThePeakIsTheReplaysHighest) {
    const std::string token = memberToken();
    EXPECT_TRUE(commit(token, 1, "0.000000")["result"].is_null()) << "no round was started";
    const auto file = startRound(token);
    const int last = file.klines_size() - 1;
    ASSERT_GT(last, F + 10);
    // Bought on the first bar a press reveals and held through the last bar.
    const std::string op = entry(file, F, "_B|");
    double peak = 500000;
    for (int i = F; i <= last; ++i) peak = std::max(peak, heldTo(file, F, i));
    const double end = heldTo(file, F, last) - 500000;
    const double fiveBarsOn = heldTo(file, F, F + 5) - 500000;
    char forged[32];
    std::snprintf(forged, sizeof forged, "%f", 500000 * 1.77);
    struct Case {
        const char* what;
        int flag;
        std::string earn;
        std::string op;
    } refused[] = {
        {"a forged +177 %", 1, forged, op},
        {"the end half a yuan off", 1, std::to_string(end + 0.5), op},
        {"the end with no trade named", 1, std::to_string(end), ""},
        {"a buy before the first bar a press shows", 1, std::to_string(heldTo(file, F - 1, last) - 500000), entry(file, F - 1, "_B|")},
        {"a sell with nothing held", 1, "0.000000", entry(file, F + 1, "_S|")},
        {"a bar of no file", 1, "0.000000", "20991231_B|"},
        {"infinite", 1, "inf", op},
        {"not a number", 1, "nan", op},
        {"no earning", 1, "", op},
        {"a progress commit off its bars", 0, std::to_string(fiveBarsOn + 0.5), op},
    };
    for (const auto& c : refused) {
        // Refused: no result (or the refusal of a parameter that is no number).
        EXPECT_FALSE(commit(token, c.flag, c.earn, c.op)["result"].is_object()) << c.what;
        EXPECT_EQ(statsOf(token)["total"], 0) << c.what;
        EXPECT_EQ(statsOf(token)["maxProfit"], 0) << c.what;
    }
    // A progress commit counts the highest capital up to its bar at once.
    double peakFiveBarsOn = 500000;
    for (int i = F; i <= F + 5; ++i) peakFiveBarsOn = std::max(peakFiveBarsOn, heldTo(file, F, i));
    EXPECT_TRUE(commit(token, 0, fiveBarsOn + 0.009, op)["result"].is_null());
    EXPECT_NEAR(statsOf(token)["maxProfit"].get<double>(), (peakFiveBarsOn - 500000) / 5000, 1e-6);
    // The final commit within a fen ends the round with the replay's earning and its peak.
    ASSERT_FALSE(commit(token, 1, end - 0.009, op)["result"].is_null());
    json stats = statsOf(token);
    EXPECT_NEAR(stats["money"].get<double>(), 500000 + end, 0.01);
    EXPECT_NEAR(stats["maxProfit"].get<double>(), (peak - 500000) / 5000, 1e-6) << "the replay's highest capital";
    EXPECT_EQ(stats["total"], 1);
    EXPECT_TRUE(commit(token, 1, end, op)["result"].is_null()) << "a round ends once";
    EXPECT_EQ(statsOf(token)["total"], 1);
}

TEST_F(EquipmentServicesTest, APositionOpenAtTheEndIsHeldThroughTheLastBarOrSoldOnIt) {
    const std::string held = memberToken("13800138001"), sold = memberToken("13800138002");
    const auto file = startRound(held);
    ASSERT_EQ(startRound(sold).SerializeAsString().size() > 0, true);
    // Both members' rounds are kept apart, one each.
    EXPECT_EQ(openRounds(), 2u);
    const int last = file.klines_size() - 1;
    ASSERT_FALSE(commit(held, 1, heldTo(file, F + 10, last) - 500000, entry(file, F + 10, "_B|"))["result"].is_null());
    const auto other = server.stateStore().read([&](StateStore::Connection& db) { return db.query("SELECT file FROM orvantis_rounds"); });
    ASSERT_EQ(other.size(), 1u);
    // The second member's round is on a file of its own; sold on its last bar, at the close before it.
    zt_pb::Orvantis_Data second;
    std::string hex = storeText(other[0][0]), bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    ASSERT_TRUE(second.ParseFromString(bytes));
    const int end = second.klines_size() - 1;
    ASSERT_FALSE(commit(sold, 1, heldTo(second, F + 10, end - 1) - 500000, entry(second, F + 10, "_B|"))["result"].is_null());
    EXPECT_NEAR(statsOf(sold)["money"].get<double>(), heldTo(second, F + 10, end - 1), 0.01);
    EXPECT_EQ(openRounds(), 0u);
}

TEST_F(EquipmentServicesTest, RoundsAreKeptOneAMemberInTheStoreAndOutliveARestart) {
    const auto state = [] {
        const char* root = std::getenv("ZT_TEST_TMPDIR");
        auto path = std::filesystem::path(root ? root : "/tmp") / "game-rounds";
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        return path;
    }();
    ServerOptions options = inProcessOptions();
    options.stateDir = state;
    zt_pb::Orvantis_Data file;
    std::string phone, laptop;
    {
        QuoteServer first(options);
        first.start();
        first.users().addMember("13800138000", "abc123");
        const auto id = first.users().findByName("13800138000")->id;
        phone = first.users().issueToken(id);
        laptop = first.users().issueToken(id);
        // A second device's new game ends the first's round: one round a member, however many games.
        auto game = [&](const std::string& token) {
            zt_pb::MessageCommon request;
            request.set_msgdata(json{{"jsonrpc", "jsonrpc_server"}, {"id", 1}, {"method", "quickStartNewGame"},
                                     {"params", {{"token", token}}}}.dump());
            zt_pb::MessageCommon reply;
            reply.ParseFromString(client.post(first.serviceUrl(kServiceGame), request.SerializeAsString()).body);
            return json::parse(reply.msgdata())["result"]["data"].get<std::string>();
        };
        for (int i = 0; i < 50; ++i) game(i % 2 ? phone : laptop);
        for (int i = 0; i < 50; ++i) game("stranger-" + std::to_string(i));
        EXPECT_EQ(first.stateStore().read([](StateStore::Connection& db) {
                      return storeInteger(*db.scalar("SELECT COUNT(*) FROM orvantis_rounds"));
                  }),
                  1);
        ASSERT_TRUE(file.ParseFromString(client.get(game(phone)).body));
    }
    // The server restarts mid-round: the round's final commit still counts.
    QuoteServer restarted(options);
    restarted.start();
    const int last = file.klines_size() - 1;
    const double earn = heldTo(file, F + 5, last) - 500000;
    auto finalCommit = [&](const std::string& token) {
        zt_pb::MessageCommon request;
        char text[32];
        std::snprintf(text, sizeof text, "%f", earn);
        request.set_msgdata(json{{"jsonrpc", "jsonrpc_server"}, {"id", 1}, {"method", "commitMobileGameResult"},
                                 {"params", {{"token", token}, {"flag", 1}, {"earn", text}, {"op", entry(file, F + 5, "_B|")}}}}.dump());
        zt_pb::MessageCommon reply;
        reply.ParseFromString(client.post(restarted.serviceUrl(kServiceGame), request.SerializeAsString()).body);
        return json::parse(reply.msgdata())["result"];
    };
    json result = finalCommit(laptop);
    ASSERT_FALSE(result.is_null()) << "the member's round, committed from either device";
    EXPECT_EQ(result["code"], file.goodsid());
    EXPECT_TRUE(finalCommit(phone).is_null()) << "the round has ended";
}

// Two devices send the round's final commit at the same moment: the round counts once.
TEST_F(EquipmentServicesTest, TwoFinalCommitsOfOneRoundAtOnceCountOnce) {
    const std::string phone = memberToken();
    const std::string laptop = server.users().issueToken(server.users().findByName("13800138000")->id);
    for (int round = 0; round < 5; ++round) {
        const auto file = startRound(phone);
        const int last = file.klines_size() - 1;
        ASSERT_GT(last, F + 5);
        const double start = static_cast<float>(statsOf(phone)["money"].get<double>());
        char earn[32];
        std::snprintf(earn, sizeof earn, "%f", start * (closeOf(file, last) / closeOf(file, F)) - start);
        zt_pb::MessageCommon request;
        request.set_msgdata(json{{"jsonrpc", "jsonrpc_server"}, {"id", 1}, {"method", "commitMobileGameResult"},
                                 {"params", {{"flag", 1}, {"earn", earn}, {"op", entry(file, F + 1, "_B|")}}}}
                                .dump());
        std::atomic<int> counted{0};
        auto send = [&](const std::string& token) {
            HttpClient own;
            json body = json::parse(request.msgdata());
            body["params"]["token"] = token;
            zt_pb::MessageCommon one;
            one.set_msgdata(body.dump());
            zt_pb::MessageCommon reply;
            reply.ParseFromString(own.post(server.serviceUrl(kServiceGame), one.SerializeAsString()).body);
            const json answer = json::parse(reply.msgdata(), nullptr, false);
            if (answer.is_object() && answer.contains("result") && answer["result"].is_object()) ++counted;
            else if (!answer.is_object() || !answer.contains("result")) ADD_FAILURE() << "no answer: " << reply.msgdata();
        };
        std::thread first(send, phone), second(send, laptop);
        first.join();
        second.join();
        EXPECT_EQ(counted.load(), 1) << "round " << round;
        EXPECT_EQ(statsOf(phone)["total"], round + 1);
    }
}

// A round's end sent again (the round's act), its reply lost, gets the round's result again and
// counts once, from either login of the member, also once the next round has started; the next
// round's end is its own. A commit that names another round counts for nothing.
TEST_F(EquipmentServicesTest, ARoundsEndSentAgainIsAnsweredAsTheFirstAndCountsOnce) {
    const std::string token = memberToken();
    const std::string laptop = server.users().issueToken(server.users().findByName("13800138000")->id);
    const auto file = startRound(token, "round-one");
    const auto [buy, sell] = tradeThat(file, true);
    const std::string op = entry(file, buy, "_B|") + entry(file, sell, "_S|");
    const double earn = heldTo(file, buy, sell - 1) - 500000;
    EXPECT_TRUE(commit(token, 1, earn, op, "round-two")["result"].is_null()) << "another round's end";
    server.faults().set(kServiceGame, Fault{.closeWithoutAnswer = true});
    EXPECT_TRUE(commit(token, 1, earn, op, "round-one").is_null()) << "the answer is lost";
    server.faults().clearAll();
    const json first = commit(token, 1, earn, op, "round-one")["result"];
    ASSERT_TRUE(first.contains("msg")) << first.dump();
    EXPECT_EQ(first["code"], file.goodsid());
    EXPECT_EQ(commit(laptop, 1, earn, op, "round-one")["result"], first);
    EXPECT_EQ(statsOf(token)["total"], 1);
    EXPECT_NEAR(statsOf(token)["money"].get<double>(), 500000 + earn, 0.01);
    const auto next = startRound(token, "round-two");
    EXPECT_EQ(commit(token, 1, earn, op, "round-one")["result"], first) << "its end, whatever round is open now";
    EXPECT_EQ(statsOf(token)["total"], 1);
    const json second = commit(token, 1, "0.000000", "", "round-two")["result"];
    ASSERT_TRUE(second.contains("msg")) << second.dump();
    EXPECT_EQ(second["code"], next.goodsid());
    EXPECT_EQ(statsOf(token)["total"], 2);
}

// Rounds played without a trade end alike ("0.000000", no trades) and are rounds each of its own:
// every end counts once and names its own stock, though sent twice at once (a try crossing the
// first), and however many rounds came before.
TEST_F(EquipmentServicesTest, RoundsWithoutATradeAreEachCountedAndRevealTheirOwnStock) {
    const std::string token = memberToken();
    std::set<uint32_t> stocks;
    for (int round = 1; round <= 6; ++round) {
        const std::string act = "round-" + std::to_string(round);
        const auto file = startRound(token, act);
        ASSERT_GT(file.klines_size(), 0);
        stocks.insert(file.goodsid());
        json answers[2];
        std::thread crossing([&] {
            HttpClient own;
            answers[1] = commit(token, 1, "0.000000", "", act, &own);
        });
        answers[0] = commit(token, 1, "0.000000", "", act);
        crossing.join();
        for (const json& answer : answers) {
            ASSERT_TRUE(answer["result"].is_object()) << round << ": " << answer.dump();
            EXPECT_EQ(answer["result"]["code"], file.goodsid()) << round;
            EXPECT_EQ(answer["result"]["begin"], std::to_string(file.klines(0).datetime())) << round;
            EXPECT_EQ(answer["result"]["msg"], "本局不盈不亏");
        }
        EXPECT_EQ(statsOf(token)["total"], round);
    }
    EXPECT_GT(stocks.size(), 1u);
}

// Rounds won one after another compound the capital; a result the application's capital (single
// precision) cannot hold is refused, so the statistics never reach infinity.
TEST_F(EquipmentServicesTest, TheCapitalNeverGrowsPastWhatTheApplicationCanHold) {
    const std::string token = memberToken();
    const auto id = server.users().findByName("13800138000")->id;
    server.stateStore().transaction([&](StateStore::Connection& db) {
        db.run("INSERT OR REPLACE INTO orvantis_stats VALUES(?, ?, ?, ?, ?)",
               {"user:" + std::to_string(id), 1e33, 3.38e38, int64_t{500}, int64_t{500}});
    });
    const auto file = startRound(token);
    const auto [buy, sell] = tradeThat(file, true);
    const double start = static_cast<float>(3.38e38);
    const double earn = start * (closeOf(file, sell - 1) / closeOf(file, buy - 1)) - start;
    ASSERT_GT(start + earn, std::numeric_limits<float>::max());
    EXPECT_TRUE(commit(token, 1, earn, entry(file, buy, "_B|") + entry(file, sell, "_S|"))["result"].is_null());
    EXPECT_DOUBLE_EQ(statsOf(token)["money"].get<double>(), 3.38e38);
    EXPECT_EQ(statsOf(token)["total"], 500);
    // A lost round still counts.
    const auto [down, out] = tradeThat(file, false);
    const double lost = start * (closeOf(file, out - 1) / closeOf(file, down - 1)) - start;
    EXPECT_FALSE(commit(token, 1, lost, entry(file, down, "_B|") + entry(file, out, "_S|"))["result"].is_null());
    EXPECT_EQ(statsOf(token)["total"], 501);
}

TEST_F(EquipmentServicesTest, TheRankingPageEscapesWhatMembersWrite) {
    server.users().addMember("13900139000", "pw", "<b onclick=\"x()\">&'");
    const std::string token = server.users().issueToken(server.users().findByName("13900139000")->id);
    rpc("quickStartNewGame", token);
    ASSERT_FALSE(commit(token, 1, "0.000000")["result"].is_null());
    HttpResult page = client.get(server.baseUrl() + "/tovs/appranking?uid=0");
    EXPECT_EQ(page.body.find("<b onclick"), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("&lt;b onclick=&quot;x()&quot;&gt;&amp;"), std::string::npos) << page.body;
}

}  // namespace
}  // namespace zt::server::test
