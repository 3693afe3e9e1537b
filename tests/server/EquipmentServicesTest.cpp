// The equipment services: stock pools, the day's good news, the trading game's JSON-RPC service,
// its candle files and its ranking page.
#include "GlobalMessage.pb.h"
#include "OrvantisData.pb.h"
#include "ServerTestSupport.h"
#include "services/EquipmentServices.h"
#include "services/ServiceCatalogue.h"

#include <nlohmann/json.hpp>

#include <set>

namespace zt::server::test {
namespace {

using nlohmann::json;

class EquipmentServicesTest : public ServerTest {
protected:
    json ask(int32_t service, const json& parameters) {
        zt_pb::MessageCommon request;
        request.set_msgdata(parameters.dump());
        auto result = client.post(server.serviceUrl(service), request.SerializeAsString());
        zt_pb::MessageCommon reply;
        if (result.code != CURLE_OK || !reply.ParseFromString(result.body)) return nullptr;
        return json::parse(reply.msgdata(), nullptr, false);
    }
    json rpc(const std::string& method, const std::string& token, json params = json::object()) {
        params["token"] = token;
        return ask(kServiceGame, {{"jsonrpc", "jsonrpc_server"}, {"id", 20001}, {"method", method}, {"params", params}});
    }
    json commit(const std::string& token, int flag, const std::string& earn) {
        return rpc("commitMobileGameResult", token, {{"flag", flag}, {"earn", earn}, {"op", "20260202_B|"}});
    }
    // The member's login token.
    std::string memberToken() {
        server.users().addMember("13800138000", "abc123", "老王");
        return server.users().issueToken(server.users().findByName("13800138000")->id);
    }
};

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
    json friday = json::parse(ask(kServiceYRWN, {{"day", 20260227}, {"begin", 0}})["news"].get<std::string>());
    EXPECT_LT(friday.back()["new_id"].get<int64_t>(), all.front()["new_id"].get<int64_t>());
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

TEST_F(EquipmentServicesTest, FinalCommitsUpdateTheMembersStatisticsAndNotTheGuests) {
    const std::string token = memberToken();
    const json fresh{{"maxProfit", 0}, {"money", 500000}, {"total", 0}, {"win", 0}};
    EXPECT_EQ(rpc("qryUserInfo", token)["result"]["accountInfo"], fresh);

    json game = rpc("quickStartNewGame", token)["result"];
    EXPECT_TRUE(commit(token, 0, "1000.000000")["result"].is_null());
    json result = commit(token, 1, "50000.000000")["result"];
    const std::string url = game["data"];
    const auto goodsId = std::stoul(url.substr(url.rfind('/') + 1));
    EXPECT_EQ(result["code"], goodsId);
    EXPECT_EQ(result["begin"].get<std::string>().size(), 8u);
    EXPECT_FALSE(result["msg"].get<std::string>().empty());
    rpc("quickStartNewGame", token);
    commit(token, 1, "-20000.000000");
    json stats = rpc("qryUserInfo", token)["result"]["accountInfo"];
    EXPECT_EQ(stats["total"], 2);
    EXPECT_EQ(stats["win"], 1);
    EXPECT_DOUBLE_EQ(stats["money"].get<double>(), 530000);
    EXPECT_DOUBLE_EQ(stats["maxProfit"].get<double>(), 10);

    // Nothing accumulates on the guest token.
    commit("LMVJP_CHMIE", 1, "50000.000000");
    EXPECT_EQ(rpc("qryUserInfo", "LMVJP_CHMIE")["result"]["accountInfo"], fresh);

    Fault progress;
    progress.progressResult = true;
    server.faults().set(kServiceGame, progress);
    rpc("quickStartNewGame", token);
    EXPECT_TRUE(commit(token, 0, "1.000000")["result"].contains("msg"));
    EXPECT_EQ(rpc("qryUserInfo", token)["result"]["accountInfo"]["total"], 2);

    // The ranking names the member and marks the asking one.
    const auto id = server.users().findByName("13800138000")->id;
    HttpResult page = client.get(server.baseUrl() + "/tovs/appranking?color=white&uid=" + std::to_string(id));
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("老王"), std::string::npos);
    EXPECT_NE(page.body.find("class=\"me\""), std::string::npos);
    EXPECT_NE(page.body.find("10.00%"), std::string::npos);
}

TEST_F(EquipmentServicesTest, ACommitCountsOnlyForItsOwnRoundWithinWhatItsFileAllowsAndKeepsThePeak) {
    const std::string token = memberToken();
    auto statsNow = [&] { return rpc("qryUserInfo", token)["result"]["accountInfo"]; };
    EXPECT_TRUE(commit(token, 1, "1000.000000")["result"].is_null()) << "no round was started";
    EXPECT_EQ(statsNow()["total"], 0);

    const std::string url = rpc("quickStartNewGame", token)["result"]["data"];
    zt_pb::Orvantis_Data file;
    ASSERT_TRUE(file.ParseFromString(client.get(url).body));
    double growth = 1;
    for (int i = 1; i < file.klines_size(); ++i)
        if (file.klines(i).price() > file.klines(i - 1).price()) growth *= double(file.klines(i).price()) / file.klines(i - 1).price();
    const double most = 500000 * (growth - 1);
    struct Case {
        std::string earn;
        bool counted;
    } cases[] = {
        {"inf", false},
        {"nan", false},
        {"1e300", false},
        {std::to_string(most + 50), false},  // more than perfect trading makes
        {"-500100.000000", false},           // more than the capital lost
        {"", false},
        {"40000.000000", true},              // the peak of the round, 8%
        {"-1000.000000", true},
    };
    for (const auto& each : cases) {
        const bool answered = !commit(token, 0, each.earn)["result"].is_null();
        if (each.counted) {
            EXPECT_FALSE(answered) << "a progress commit answers nothing: " << each.earn;
        } else {
            EXPECT_EQ(statsNow()["maxProfit"], 0) << each.earn;
        }
    }
    EXPECT_DOUBLE_EQ(statsNow()["maxProfit"].get<double>(), 8) << "the peak counts as soon as it is committed";
    json result = commit(token, 1, "10000.000000")["result"];
    ASSERT_FALSE(result.is_null());
    json stats = statsNow();
    EXPECT_DOUBLE_EQ(stats["money"].get<double>(), 510000);
    EXPECT_DOUBLE_EQ(stats["maxProfit"].get<double>(), 8) << "the round's peak, not where it ended";
    EXPECT_EQ(stats["total"], 1);
    EXPECT_TRUE(commit(token, 1, "10000.000000")["result"].is_null()) << "a round ends once";
    EXPECT_EQ(statsNow()["total"], 1);
}

TEST_F(EquipmentServicesTest, TheRankingPageEscapesWhatMembersWrite) {
    server.users().addMember("13900139000", "pw", "<b onclick=\"x()\">&'");
    const std::string token = server.users().issueToken(server.users().findByName("13900139000")->id);
    rpc("quickStartNewGame", token);
    ASSERT_FALSE(commit(token, 1, "100.000000")["result"].is_null());
    HttpResult page = client.get(server.baseUrl() + "/tovs/appranking?uid=0");
    EXPECT_EQ(page.body.find("<b onclick"), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("&lt;b onclick=&quot;x()&quot;&gt;&amp;"), std::string::npos) << page.body;
}

}  // namespace
}  // namespace zt::server::test
