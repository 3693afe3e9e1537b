// Requests a careless or hostile client may send: parameters of the wrong type, invalid UTF-8 and
// deep nesting in what the server reads. Each is answered (a refusal where the service refuses),
// and the server goes on serving everyone.

#include "ServerTestSupport.h"

#include "CandleStickReply.pb.h"
#include "GlobalMessage.pb.h"
#include "MarketDateTimeRep.pb.h"
#include "MinuteLineReply.pb.h"
#include "market/Bars.h"
#include "ServerLog.h"
#include "services/JsonParameters.h"
#include "services/ServiceCatalogue.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

namespace zt::server::test {
namespace {

using nlohmann::json;

// Every key the JSON services read.
const char* const kKeys[] = {"key", "token", "t", "u", "a", "n", "uid", "op", "value", "cls", "recls", "ids", "sort",
                             "stock", "direction", "sortid", "count", "tradeday", "size", "begin", "groupCode", "id",
                             "url", "method", "params", "flag", "earn", "type", "from", "info", "passwdold",
                             "passwdnew", "clid", "date"};

// (The news list, slow to build under the sanitizers, has its own case below.)
const int32_t kJsonServices[] = {
    kServiceLogin, kServiceRelogin, kServiceMoreUserInfo, kServiceAlterPassword, kServiceOptionalStockType,
    kServiceOptionalStockAdd, kServiceOptionalStockDelete, kServiceHoldings, kServiceOptionalStockReorder,
    kServiceOptionalStocks, kServiceStoreAlarms, kServiceReadAlarms, kServiceAppVersion, kServiceStockNews,
    kServicePushMessages, kServiceTodayAlarms, kServiceBadge, kServiceTodayHints, kServiceStockPool,
    kServiceCombineDetail, kServiceCombineRecord, kServiceCommunityRelay, kServiceCombinePraise, kServiceYRWN,
    kServiceAssessStock, kServiceExplain, kServiceGame};

std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
// Far deeper than any reader takes, in a body no larger than a service takes.
constexpr size_t kDeep = 30000;

bool isValidUtf8(const std::string& text) {
    try {
        (void)json(text).dump();  // the strict dump refuses invalid UTF-8
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

class HostileRequestsTest : public ServerTest {
protected:
    HttpResult postJson(int32_t service, const std::string& msgData, const std::vector<std::string>& headers = {}) {
        zt_pb::MessageCommon request;
        request.set_msgdata(msgData);
        return client.post(server.serviceUrl(service), request.SerializeAsString(), headers);
    }
    // The server still answers a plain request.
    void expectServing() {
        HttpClient other;
        auto result = other.post(server.serviceUrl(kServiceMarketClock), "");
        ASSERT_EQ(result.code, CURLE_OK);
        EXPECT_EQ(result.status, 200);
    }
};

TEST_F(HostileRequestsTest, ParametersOfEveryTypeAreAnsweredByEveryJsonService) {
    const json values[] = {5, -1.5e308, json::array({1, "a"}), json::object({{"k", 1}}), nullptr, true, "text", ""};
    for (int32_t service : kJsonServices) {
        for (const json& value : values) {
            json parameters = json::object();
            for (const char* key : kKeys) parameters[key] = value;
            SCOPED_TRACE(std::to_string(service) + " " + parameters.dump().substr(0, 40));
            auto result = postJson(service, parameters.dump());
            ASSERT_EQ(result.code, CURLE_OK) << "the server has gone";
            EXPECT_EQ(result.status, 200);
            zt_pb::MessageCommon reply;
            ASSERT_TRUE(reply.ParseFromString(result.body));
            EXPECT_FALSE(json::parse(reply.msgdata(), nullptr, false).is_discarded()) << reply.msgdata();
        }
    }
    expectServing();
}

TEST_F(HostileRequestsTest, AWrongTypeIsTheServicesRefusal) {
    server.users().addMember("13800138000", "abc123");
    const std::string token = server.users().issueToken(server.users().findByName("13800138000")->id);
    struct Case {
        int32_t service;
        json parameters;
        std::string refusalKey;  // the field that says "refused"; empty: any answer will do
    } cases[] = {
        {kServiceAppVersion, {{"key", json::array()}}, "result"},
        {kServiceReadAlarms, {{"token", token}, {"key", json::array({"a"})}}, "result"},
        {kServiceStoreAlarms, {{"token", token}, {"key", json::object()}, {"op", 3}, {"value", "{}"}}, "result"},
        {kServiceStoreAlarms, {{"token", token}, {"key", "k"}, {"op", json::array()}, {"value", "{}"}}, "result"},
        {kServiceLogin, {{"t", "one"}, {"u", json::array()}, {"a", "x"}}, "result"},
        {kServiceCommunityRelay, {{"token", 7.5}, {"url", "x"}}, ""},
        {kServiceCommunityRelay, {{"token", nullptr}, {"url", "x"}}, "retmsg"},
        {kServiceCombinePraise, {{"token", json::object()}, {"url", "x"}}, "retmsg"},
        {kServiceNews, {{"count", "many"}}, "result"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters.dump());
        auto result = postJson(c.service, c.parameters.dump());
        ASSERT_EQ(result.code, CURLE_OK) << "the server has gone";
        zt_pb::MessageCommon reply;
        ASSERT_TRUE(reply.ParseFromString(result.body));
        auto answer = json::parse(reply.msgdata(), nullptr, false);
        if (c.refusalKey == "result") { EXPECT_EQ(answer.value("result", 0), 1) << reply.msgdata(); }
        if (c.refusalKey == "retmsg") { EXPECT_EQ(answer.value("retmsg", ""), "参数错误") << reply.msgdata(); }
    }
    expectServing();
}

TEST_F(HostileRequestsTest, AHandlerThatFailsIsAnswered500AndTheServerServesOn) {
    server.services().add(99001, ServiceHandler([](const std::string&) -> ServiceOutcome {
        throw std::runtime_error("the disk is full");
    }));
    EXPECT_EQ(client.post(server.serviceUrl(99001), "").status, 500);
    EXPECT_EQ(client.post(server.serviceUrl(99001), "").status, 500);
    expectServing();
}

TEST_F(HostileRequestsTest, WhatTheClientSentIsNeverTrustedInTheReply) {
    struct Case {
        const char* what;
        std::string msgData;
        std::vector<std::string> headers;
    } cases[] = {
        {"host of invalid UTF-8", R"({"method":"quickStartNewGame","id":1})", {"Host: \xff\xfe"}},
        {"host with a path", R"({"method":"quickStartNewGame","id":1})", {"Host: evil.example/x?"}},
        {"id of invalid UTF-8", "{\"method\":\"qryUserInfo\",\"id\":\"\xc3\x28\"}", {}},
        {"id nested deep", R"({"method":"qryUserInfo","id":)" + nested(kDeep) + "}", {}},
        {"id as a long text", R"({"method":"qryUserInfo","id":")" + std::string(60000, 'x') + R"("})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = postJson(kServiceGame, c.msgData, c.headers);
        ASSERT_EQ(result.code, CURLE_OK) << "the server has gone";
        zt_pb::MessageCommon reply;
        ASSERT_TRUE(reply.ParseFromString(result.body));
        EXPECT_TRUE(isValidUtf8(reply.msgdata()));
        EXPECT_LT(reply.msgdata().size(), 1000u);
        EXPECT_EQ(reply.msgdata().find("evil"), std::string::npos);
    }
    expectServing();
}

// What a short text of empty arrays or objects parses into would take megabytes: the parse stops
// at a bound of values, as at a bound of depth, and a service answers such a request as one
// without parameters.
TEST_F(HostileRequestsTest, JsonFromClientsIsParsedUpToItsBoundsOfValuesAndDepth) {
    auto lists = [](size_t values) {  // the outer list and `values - 1` inside it
        std::string text = "[[]";
        for (size_t i = 2; i < values; ++i) text += ",[]";
        return text + "]";
    };
    EXPECT_TRUE(parseClientJson(lists(kMaxJsonValues)).is_array());
    EXPECT_TRUE(parseClientJson(lists(kMaxJsonValues + 1)).is_discarded());
    EXPECT_TRUE(parseClientJson(R"({"a":[1,"b",null,true,{}]})", kMaxJsonDepth, 7).is_object());
    EXPECT_TRUE(parseClientJson(R"({"a":[1,"b",null,true,{}]})", kMaxJsonDepth, 6).is_discarded());
    EXPECT_TRUE(parseClientJson(nested(kMaxJsonDepth)).is_array());
    EXPECT_TRUE(parseClientJson(nested(kMaxJsonDepth + 1)).is_discarded());
    EXPECT_TRUE(parseClientJson("[1] [2]").is_discarded());
    EXPECT_TRUE(parseClientJson("[1").is_discarded());

    ASSERT_TRUE(server.users().addMember("13800138000", "abc123"));
    const std::string token = server.users().issueToken(server.users().findByName("13800138000")->id);
    const std::string padded = R"({"token":")" + token + R"(","cls":".","ids":)" + lists(2 * kMaxJsonValues) + "}";
    auto result = postJson(kServiceOptionalStockAdd, padded);
    ASSERT_EQ(result.code, CURLE_OK) << "the server has gone";
    EXPECT_EQ(result.status, 200);
    zt_pb::MessageCommon reply;
    ASSERT_TRUE(reply.ParseFromString(result.body));
    EXPECT_EQ(json::parse(reply.msgdata(), nullptr, false).value("result", 0), 1) << reply.msgdata();
    expectServing();
}

// The token of a request is read in one pass over its text, as the parse would give it, whatever
// else the text holds; and a body of empty objects as large as a members' service takes (the
// watchlist's entries, a stored entry), sent from 16 networks with tokens that name nobody, is
// refused as a stranger's request is with nothing made of it, neither by the service nor by the
// journal that keeps its head, while a member's own is read as before.
TEST_F(HostileRequestsTest, AStrangersLargeBodyToAMembersServiceIsRefusedWithNothingMadeOfIt) {
    auto asParsed = [](const std::string& text) {
        const json parameters = parseClientJson(text);
        if (!parameters.is_object()) return std::string();
        try {
            return textParameter(parameters, "token");
        } catch (const ParameterError&) {
            return std::string();
        }
    };
    std::string values = "[0";  // past the bound of values, with what holds them
    for (size_t i = 0; i < kMaxJsonValues; ++i) values += ",0";
    values += "]";
    for (const std::string& text : {std::string(R"({"token":"t1"})"), std::string(R"({"a":{"token":"inner"},"token":"outer"})"),
                                   std::string(R"({"token":"first","token":"last"})"), std::string(R"({"token":12})"),
                                   std::string(R"({"token":1.5e3})"), std::string(R"({"token":{"token":"x"}})"),
                                   std::string(R"({"token":null})"), std::string(R"({"token":["x"]})"), std::string(R"(["token","t"])"),
                                   std::string(R"({"token":"t")"), std::string(R"("token")"), std::string(R"({"token":"t"} {})"),
                                   R"({"token":"t","a":)" + nested(kMaxJsonDepth) + "}",
                                   R"({"token":"t","a":)" + nested(kMaxJsonDepth) + "1}",
                                   R"({"token":"t","ids":)" + values + "}", R"({"ids":)" + values + R"(,"token":"t"})"})
        EXPECT_EQ(topLevelText(text, "token"), asParsed(text)) << text.substr(0, 80);

    ASSERT_TRUE(server.users().addMember("13800138000", "abc123"));
    const std::string member = server.users().issueToken(server.users().findByName("13800138000")->id);
    for (int32_t service : {kServiceOptionalStockAdd, kServiceStoreAlarms}) {
        SCOPED_TRACE(service);
        // As large as the route takes; a member's within the bound of values, its text as long.
        auto body = [&](const std::string& token, size_t objects = SIZE_MAX) {
            std::string text = R"({"token":")" + token + R"(","cls":".","ids":[{})";
            for (size_t made = 1; made < objects && text.size() + 32 < server.services().maxBodyBytes(service); ++made) text += ",{}";
            text += R"(],"pad":")";
            text.resize(std::max(text.size(), server.services().maxBodyBytes(service) - 16), 'p');
            zt_pb::MessageCommon request;
            request.set_msgdata(text + "\"}");
            return request.SerializeAsString();
        };
        auto refused = [](const HttpResult& result) {
            zt_pb::MessageCommon reply;
            return result.status == 200 && reply.ParseFromString(result.body) &&
                   json::parse(reply.msgdata(), nullptr, false).value("result", 0) == 1;
        };
        const size_t before = clientJsonValuesMade();
        for (int network = 1; network <= 16; ++network) {
            HttpClient stranger("127." + std::to_string(network) + ".0.1");
            EXPECT_TRUE(refused(stranger.post(server.serviceUrl(service), body("nobody" + std::to_string(network))))) << network;
        }
        EXPECT_EQ(clientJsonValuesMade(), before) << "values made of the strangers' bodies";
        EXPECT_TRUE(refused(client.post(server.serviceUrl(service), body(member, kMaxJsonValues / 2)))) << "no entries in the member's";
        EXPECT_GE(clientJsonValuesMade(), before + kMaxJsonValues / 2) << "the member's body is read";
    }
    expectServing();
}

TEST_F(HostileRequestsTest, DeepNestingIsRefusedWhereverJsonIsRead) {
    const std::string deep = nested(kDeep);
    HttpClient push;
    auto sent = push.post(server.baseUrl() + "/push/v1/send",
                          R"({"audience":{"tags":["MSG_ON"]},"payload":)" + deep + "}");
    ASSERT_EQ(sent.code, CURLE_OK) << "the server has gone";
    EXPECT_EQ(sent.status, 400);
    for (int32_t service : {kServiceAppVersion, kServiceCommunityRelay, kServiceNews}) {
        auto result = postJson(service, R"({"key":)" + deep + "}");
        ASSERT_EQ(result.code, CURLE_OK) << "the server has gone";
        EXPECT_EQ(result.status, 200);
    }
    expectServing();
}

// A date a client sends is read against the market's range before it becomes a moment: the day
// before 1970, a day in the year 1013 (which overflowed the clock's count of nanoseconds), the day
// before the market's first and the largest values a field holds each get the current day's answer
// (a value no integer holds, the service's refusal), at every service that takes a date.
TEST_F(HostileRequestsTest, ADateOutsideTheMarketsRangeGetsTheCurrentDayAtEveryServiceThatTakesOne) {
    const json refusal = {{"result", 1}, {"message", "参数错误"}};
    const int64_t today = 20260302;
    const int64_t farDates[] = {19691231,
                                10130302,
                                19901218,
                                int64_t{UINT32_MAX},
                                int64_t{UINT32_MAX} + 1 + 20260227,  // a Friday, once cut to 32 bits
                                std::numeric_limits<int64_t>::max(),
                                std::numeric_limits<int64_t>::min()};
    auto answerOf = [&](int32_t service, const json& parameters) {
        auto result = postJson(service, parameters.dump());
        EXPECT_EQ(result.code, CURLE_OK) << "the server has gone";
        zt_pb::MessageCommon reply;
        EXPECT_TRUE(reply.ParseFromString(result.body));
        return json::parse(reply.msgdata(), nullptr, false);
    };
    struct JsonCase {
        int32_t service;
        const char* dateKey;
        json parameters;
    } jsonCases[] = {
        {kServiceExplain, "tradeday", {{"id", 100}, {"type", 2}, {"begin", 3}, {"begintime", 0}, {"size", 5}}},
        {kServiceYRWN, "day", {{"begin", 0}, {"size", 0}, {"token", "t"}}},
    };
    for (const auto& c : jsonCases) {
        json asked = c.parameters;
        asked[c.dateKey] = today;
        const json current = answerOf(c.service, asked);
        ASSERT_TRUE(current.is_object()) << c.service;
        ASSERT_NE(current, refusal);
        for (int64_t date : farDates) {
            SCOPED_TRACE(std::to_string(c.service) + " " + std::to_string(date));
            asked[c.dateKey] = date;
            EXPECT_EQ(answerOf(c.service, asked), current);
            asked[c.dateKey] = std::to_string(date);
            EXPECT_EQ(answerOf(c.service, asked), current);
        }
        for (double number : {1e308, -1e308, 1e19}) {
            asked[c.dateKey] = number;
            EXPECT_EQ(answerOf(c.service, asked), refusal) << c.service << " " << number;
        }
    }
    // The fuzzer's finding that made the clock's count overflow: its size no integer holds.
    EXPECT_EQ(answerOf(kServiceExplain, json::parse(R"({"begin":3,"size":1e+308,"tradeday":10130302})")), refusal);

    // The trading game's candle file names its last day in its address.
    const std::string url = answerOf(kServiceGame, {{"method", "quickStartNewGame"}, {"id", 1}})["result"]["data"];
    const std::string stem = url.substr(0, url.rfind('-') + 1);
    const HttpResult currentFile = client.get(stem + std::to_string(today) + ".dat");
    ASSERT_EQ(currentFile.status, 200);
    for (int64_t date : farDates) {
        SCOPED_TRACE("file " + std::to_string(date));
        const HttpResult file = client.get(stem + std::to_string(date) + ".dat");
        ASSERT_EQ(file.code, CURLE_OK) << "the server has gone";
        if (date < 0 || date > int64_t{UINT32_MAX}) EXPECT_EQ(file.status, 404);
        else EXPECT_EQ(file.body, currentFile.body);
    }

    // The quote services that carry the client's market date answer the current day.
    uint32_t stock = 0;
    for (const Security& security : server.market().securities())
        if (!stock && security.isStock()) stock = security.id;
    ASSERT_NE(stock, 0u);
    const auto currentLine = call<zt_pb::MinuteLine_Reply>(kServiceMinuteLine, minuteLineRequest(stock, today));
    const auto currentCandles = call<zt_pb::CandleStick_Reply>(kServiceCandleStick, candleRequest(stock, kPeriodDay, today));
    for (int64_t date : farDates) {
        if (date < 0 || date > int64_t{UINT32_MAX}) continue;
        SCOPED_TRACE("quotes " + std::to_string(date));
        const auto line = call<zt_pb::MinuteLine_Reply>(kServiceMinuteLine, minuteLineRequest(stock, static_cast<uint32_t>(date)));
        EXPECT_EQ(line.SerializeAsString(), currentLine.SerializeAsString());
        auto candles = call<zt_pb::CandleStick_Reply>(kServiceCandleStick, candleRequest(stock, kPeriodDay, static_cast<uint32_t>(date)));
        candles.set_repbegin(today);  // the reply names the date it was asked for
        EXPECT_EQ(candles.SerializeAsString(), currentCandles.SerializeAsString());
    }
    expectServing();
}

// The lines the process writes on standard error while it lives, the server's log and the libraries'
// own messages alike.
class StandardErrorLines {
public:
    StandardErrorLines() {
        const char* root = std::getenv("ZT_TEST_TMPDIR");
        path_ = std::string(root ? root : "/tmp") + "/standard-error-" + std::to_string(::getpid());
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int file = ::open(path_.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~StandardErrorLines() {
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        std::remove(path_.c_str());
    }
    StandardErrorLines(const StandardErrorLines&) = delete;
    StandardErrorLines& operator=(const StandardErrorLines&) = delete;
    size_t count() const {
        std::fflush(stderr);
        std::ifstream file(path_);
        return static_cast<size_t>(std::count(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>(), '\n'));
    }

private:
    std::string path_;
    int saved_ = -1;
};

// A flood of requests the server cannot answer as asked, bodies that do not decode and a handler
// that fails on them, leaves a bounded number of lines of each kind on its log, the protocol
// library's own among them: not one for each request.
TEST_F(HostileRequestsTest, AFloodOfBadRequestsSaysABoundedNumberOfLines) {
    server.services().add(99001, ServiceHandler([](const std::string&) -> ServiceOutcome {
        throw std::runtime_error("the disk is full");
    }));
    struct Case {
        const char* what;
        int32_t service;
        long status;
    } cases[] = {
        {"a body missing the field every request carries", kServiceAppVersion, 400},
        {"a handler that fails", 99001, 500},
    };
    // Enough to show one line a request; a span that ends in the flood says the kind's lines again.
    constexpr size_t kFlood = 4 * kLinesPerSpan;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        StandardErrorLines lines;
        for (size_t i = 0; i < kFlood; ++i) ASSERT_EQ(client.post(server.serviceUrl(each.service), "").status, each.status);
        EXPECT_GT(lines.count(), 0u) << "it says what happened";
        EXPECT_LE(lines.count(), 2 * (kLinesPerSpan + 1));
    }
    expectServing();
}

}  // namespace
}  // namespace zt::server::test
