// The community's services against the generated portfolios: list paging and ranking, returns from
// the candlestick closes, the comment relay's checks and the store that outlives a restart.

#include "ServerTestSupport.h"

#include "CandleStickReply.pb.h"
#include "CandleStickRequest.pb.h"
#include "CorvessaListReply.pb.h"
#include "CorvessaListRequest.pb.h"
#include "GlobalMessage.pb.h"
#include "GroupTrendReply.pb.h"
#include "GroupTrendRequest.pb.h"
#include "MinuteLineReply.pb.h"
#include "community/CommentText.h"
#include "community/CommunityServices.h"
#include "foundation/Base64.h"
#include "services/ServiceCatalogue.h"
#include "store/UserStore.h"

#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <thread>

namespace zt::server::test {
namespace {

using json = nlohmann::json;

// Appends `text` to itself `times` times; zero or a negative count gives an empty string. The
// tests use it to build long runs of one character, for example 139 copies of "字" for a text one
// short of the 140-character limit, or 27 groups of four accents and a joiner.
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// A fixed member directory for the comment tests. Only "token-a" (member 5001) and "token-b"
// (member 5002) are known. Any other token gives no member, including the token "LMVJP_CHMIE" that
// the tests use as a guest. The tests rely on these ids, for example as `dst_usr_id` 5002 and when
// counting replies by `userId` 5001.
class TwoMembers : public CommunityMembers {
public:
    std::optional<CommunityMember> memberWithToken(std::string_view token) const override {
        if (token == "token-a") return CommunityMember{5001, "测试甲"};
        if (token == "token-b") return CommunityMember{5002, "测试乙"};
        return std::nullopt;
    }
    std::vector<CommunityMember> members() const override { return {{5001, "测试甲"}, {5002, "测试乙"}}; }
};

// A folder of its own under the test's scratch folder, made empty.
// The JSON answer of `service` to `parameters`, sent by `from` as the act `act` (empty: none).
json callJsonOn(QuoteServer& server, HttpClient& from, int32_t service, const json& parameters, const std::string& act = {}) {
    // Wraps `parameters` as JSON text in the `msgdata` of a MessageCommon, posts it as serialized
    // protobuf, and decodes the `msgdata` of the reply the same way. A body that does not parse as
    // MessageCommon gives a null json. JSON parsing runs without exceptions, so non-JSON `msgdata`
    // gives a discarded value rather than throwing.
    zt_pb::MessageCommon envelope;
    envelope.set_msgdata(parameters.dump());
    std::vector<std::string> headers;
    // The act header is added only when an act is named. Without it, a repeated request is not
    // tied to an earlier one.
    if (!act.empty()) headers.push_back(std::string(kActHeader) + ": " + act);
    HttpResult result = from.post(server.serviceUrl(service), envelope.SerializeAsString(), headers);
    zt_pb::MessageCommon reply;
    // A reply body that will not parse, as when the server closes without answering, ends up as
    // null. The callers test for this with `is_null`.
    if (!reply.ParseFromString(result.body)) return nullptr;
    return json::parse(reply.msgdata(), nullptr, false);
}

// The comment service's answer to an address, relayed through 8900 (8901 for a like).
json relayOn(QuoteServer& server, HttpClient& from, const std::string& pathAndQuery, const std::string& token,
             int32_t service = 8900, const std::string& act = {}) {
    // The relay request names the full comment-service address, built from `commentBase()` plus
    // the path and query. It also carries the session token and id 0.
    json reply = callJsonOn(server, from, service, {{"url", server.commentBase() + pathAndQuery}, {"token", token}, {"id", 0}}, act);
    // The relay's answer holds a "body" field that is itself JSON text, so it is parsed a second
    // time. Any outer reply that is not an object becomes null, which is how a lost answer shows
    // up. A body that is not JSON gives a discarded value, which the fault test checks.
    return reply.is_object() ? json::parse(reply.value("body", ""), nullptr, false) : json();
}

// Every community server in these tests starts with its clock frozen at `mondayMorning()` and the
// two-member directory. An empty `stateDir` is the default. Servers built one after another on the
// same folder share their stored state, and the restart tests depend on that.
ServerOptions communityOptions(std::filesystem::path stateDir = {}) {
    ServerOptions options;
    options.port = 0;
    options.frozenAt = mondayMorning();
    options.communityMembers = std::make_shared<TwoMembers>();
    options.stateDir = std::move(stateDir);
    return options;
}

// Builds a list request with `sortorder` set to true. The replies give values by position in
// `fields`. With the default ten fields, index 3 holds field 5, the sort key used as total return,
// and index 7 holds field 7, the creator. With `{6}` alone, index 0 holds field 6, whose text
// starts with the creation date.
zt_pb::CorvessaList_Request listRequest(int32_t classType, int32_t sortField, uint32_t begin, uint32_t size,
                                        std::vector<int32_t> fields = {1, 2, 4, 5, 6, 8, 3, 7, 9, 10}) {
    zt_pb::CorvessaList_Request request;
    request.set_classtype(classType);
    for (int32_t field : fields) request.add_reqfields(field);
    request.set_sortfield(sortField);
    request.set_sortorder(true);
    request.set_reqbegin(begin);
    request.set_reqsize(size);
    return request;
}

class CommunityServicesTest : public ServerTest {
protected:
    // Each test of this fixture gets its own server, with no state folder.
    CommunityServicesTest() : ServerTest(communityOptions()) {}

    // Posts to service 8500 with the token in an Authorization header. The default token is the
    // guest one. The parse check is EXPECT rather than ASSERT, so a bad body fails the test but
    // still returns an empty reply.
    zt_pb::CorvessaList_Reply list(const zt_pb::CorvessaList_Request& request, const std::string& token = "LMVJP_CHMIE") {
        HttpResult result = client.post(server.serviceUrl(8500), request.SerializeAsString(), {"Authorization: " + token});
        zt_pb::CorvessaList_Reply reply;
        EXPECT_TRUE(reply.ParseFromString(result.body));
        return reply;
    }

    json callJson(int32_t service, json parameters) { return callJsonOn(server, client, service, parameters); }

    json relay(const std::string& pathAndQuery, const std::string& token, int32_t service = 8900, const std::string& act = {}) {
        return relayOn(server, client, pathAndQuery, token, service, act);
    }

    // An empty `start=` asks for the first page, as the guest. Only `totalcount` is read, and -1
    // stands for an answer without it.
    int64_t commentTotal(uint32_t code) {
        return relay("mobilecommentlist?code=" + std::to_string(code) + "&token=LMVJP_CHMIE&start=&size=5", "LMVJP_CHMIE")
            .value("totalcount", -1);
    }

    // Asks for class 1 with sort -9999, the whole range (0 to 9999), and only field 10, then
    // returns that field for the portfolio. The text "absent" means the portfolio is not in that
    // list. The follow test expects "3", "1" or "2" here.
    std::string relationOf(uint32_t code, const std::string& token) {
        auto reply = list(listRequest(1, -9999, 0, 9999, {10}), token);
        for (const auto& group : reply.grouplist())
            if (group.groupid() == code) return group.repfieldvalue(0);
        return "absent";
    }
};

TEST_F(CommunityServicesTest, PagesOfTheRankedListNeitherLoseNorRepeatARow) {
    // The book's first 150 and those opened since.
    const MarketMoment now = server.clock().moment();
    // Counts the portfolios that exist at the frozen moment. A bool adds as 0 or 1.
    uint32_t existing = 0;
    for (const auto& portfolio : server.community().book().through(now.ordinal)->portfolios)
        existing += PortfolioBook::exists(*portfolio, now);
    ASSERT_GT(existing, 150u);
    std::vector<uint32_t> ids;
    std::vector<int64_t> totals;
    uint32_t totalSize = 0;
    // The `begin == 0` test makes the first request before `totalSize` is known. After that the
    // pages go in steps of 20 until `begin` reaches the total. For a total of 163, the begins are
    // 0, 20, …, 160: nine requests, the last with 3 rows.
    for (uint32_t begin = 0; begin == 0 || begin < totalSize; begin += 20) {
        auto reply = list(listRequest(0, 5, begin, 20));
        totalSize = reply.totalsize();
        EXPECT_EQ(reply.iconurlpre(), server.baseUrl() + "/icons/%d.png");
        for (const auto& group : reply.grouplist()) {
            ASSERT_EQ(group.repfieldvalue_size(), 10);
            ids.push_back(group.groupid());
            // Index 3 of the default field list is field 5, the value the list is sorted by.
            totals.push_back(std::stoll(group.repfieldvalue(3)));
        }
    }
    EXPECT_EQ(totalSize, existing);
    // A total that is not a multiple of 20 makes sure a short last page is exercised.
    EXPECT_NE(totalSize % 20, 0u);
    EXPECT_EQ(ids.size(), existing);
    // The set's size equals the count only if no id came back twice across pages.
    EXPECT_EQ(std::set<uint32_t>(ids.begin(), ids.end()).size(), existing);
    // Checking the reversed sequence for ascending order proves that the listed order never rises.
    EXPECT_TRUE(std::is_sorted(totals.rbegin(), totals.rend())) << "highest total return first";
}

TEST_F(CommunityServicesTest, ListsByClass) {
    struct Case {
        int32_t classType;
        int32_t sortField;
        size_t rows;
    } cases[] = {{3, -9999, 10}, {2, -9999, 12}, {0, 2, 20}};
    for (const Case& c : cases) {
        auto reply = list(listRequest(c.classType, c.sortField, 0, 20));
        EXPECT_EQ(static_cast<size_t>(reply.grouplist_size()), c.rows) << "class " << c.classType;
    }
    // The creator field splits at its first bar; one creator's name holds a bar itself.
    auto all = list(listRequest(0, 5, 0, 150));
    bool barInName = false;
    for (const auto& group : all.grouplist()) {
        const std::string& creator = group.repfieldvalue(7);
        ASSERT_NE(creator.find('|'), std::string::npos);
        // Searches for a second bar after the first. A creator name that contains a bar must still
        // reach the client intact.
        barInName |= creator.find('|', creator.find('|') + 1) != std::string::npos;
    }
    EXPECT_TRUE(barInName);
}

// A portfolio's page shows its idea between its tabs and its positions: every listed portfolio's
// detail carries one, whatever kind of portfolio it is (cash only, the newest, a member's).
TEST_F(CommunityServicesTest, EveryPortfolioStatesItsIdea) {
    auto all = list(listRequest(0, 5, 0, 150));
    // Exactly 150 rows are asked for and expected, so the loop visits 150 portfolios.
    ASSERT_EQ(all.grouplist_size(), 150);
    for (const auto& group : all.grouplist()) {
        // Service 8600 answers with a portfolio's detail as JSON. Its "investment" text must not
        // be empty for any of them.
        json detail = callJson(8600, {{"groupCode", group.groupid()}, {"token", "LMVJP_CHMIE"}});
        EXPECT_FALSE(detail.value("investment", "").empty()) << group.groupid() << ": " << detail.dump();
    }
}

TEST_F(CommunityServicesTest, ReturnsFollowTheCandlestickCloses) {
    // A portfolio whose positions were all bought on its first day, some weeks ago.
    const Portfolio* portfolio = nullptr;
    auto now = server.clock().moment();
    const auto book = server.community().book().through(now.ordinal);
    // Keeps the last portfolio that matches: at least two trades, every trade on its creation
    // ordinal, and more than 30 ordinals old. Such holdings never change, so its value on any
    // later day is the cash plus each volume times that day's close.
    for (const auto& p : book->portfolios) {
        bool boughtOnce = std::all_of(p->trades.begin(), p->trades.end(), [&](const auto& t) { return t.ordinal == p->createdOrdinal; });
        if (p->trades.size() >= 2 && boughtOnce && now.ordinal - p->createdOrdinal > 30) portfolio = p.get();
    }
    ASSERT_NE(portfolio, nullptr);
    json detail = callJson(8600, {{"groupCode", portfolio->id}, {"token", "LMVJP_CHMIE"}});
    // The detail's "balance" is taken as the cash left after the first day's purchases.
    int64_t cash = detail["balance"];

    zt_pb::GroupTrend_Request trendRequest;
    trendRequest.set_groupcode(static_cast<int32_t>(portfolio->id));
    auto line = call<zt_pb::GroupTrend_Reply>(8800, trendRequest);
    // One trend point per ordinal from creation through now, both ends included. A portfolio
    // created 40 ordinals ago has 41 points.
    ASSERT_EQ(line.trendlist_size(), now.ordinal - portfolio->createdOrdinal + 1);

    // Fetches up to 1000 candles of period 100 from the start and keys each close by its date. A
    // missing date later throws from `at()` and fails the test.
    auto closes = [&](uint32_t id) {
        zt_pb::CandleStick_Request request;
        request.set_goodsid(id);
        request.set_reqperiod(100);
        request.set_reqbegin(0);
        request.set_reqsize(1000);
        request.set_reqma(0);
        request.set_lastupdatemarkettime(0);
        std::map<uint32_t, uint32_t> byDate;
        auto reply = call<zt_pb::CandleStick_Reply>(20400, request);
        for (const auto& bar : reply.klines()) byDate[bar.datetime()] = bar.price();
        return byDate;
    };
    std::vector<std::pair<int64_t, std::map<uint32_t, uint32_t>>> positions;
    // Each row of "stockList" gives the volume at index 3 and the security id at index 2. The
    // closes of that security are fetched once per position.
    for (const auto& row : detail["stockList"]) positions.emplace_back(row[3].get<int64_t>(), closes(row[2].get<uint32_t>()));
    // The closes of security 300 are the benchmark that `hs300investment` is compared against.
    auto index = closes(300);
    auto valueOn = [&](uint32_t date) {
        int64_t value = cash;
        // Applies the same division by 10 to every position, so the ratios compared below do not
        // depend on it.
        for (const auto& [volume, close] : positions) value += volume * close.at(date) / 10;
        return static_cast<double>(value);
    };
    const auto& first = line.trendlist(0);
    EXPECT_EQ(first.groupinvestment(), 0);
    EXPECT_EQ(first.hs300investment(), 0);
    for (const auto& point : line.trendlist()) {
        // The return is the value ratio to the first day, minus one, times 10000, rounded. For
        // example, 1,050,000 against 1,000,000 gives 0.05 × 10000 = 500. The first point is
        // therefore always 0.
        EXPECT_EQ(point.groupinvestment(), std::lround((valueOn(point.date()) / valueOn(first.date()) - 1) * 10000)) << point.date();
        EXPECT_EQ(point.hs300investment(),
                  std::lround((static_cast<double>(index.at(point.date())) / index.at(first.date()) - 1) * 10000));
    }
    // The detail's "totalRate" must equal the last point of the trend line.
    EXPECT_EQ(detail["totalRate"], line.trendlist(line.trendlist_size() - 1).groupinvestment());
}

TEST_F(CommunityServicesTest, RefusedTextsStoreNothing) {
    // The count is read before the tries, and every refusal below must leave it unchanged.
    uint32_t code = kFirstPortfolioId + 2;
    int64_t before = commentTotal(code);
    std::string tooLong;
    // 141 characters, one more than the limit that the `CommentTextTest` cases show as accepted.
    for (int i = 0; i < 141; ++i) tooLong += "字";
    struct Case {
        const char* what;
        std::string encoded;
    } cases[] = {
        {"not Base64", "5L2g5aW9!"},
        {"not UTF-8", base64Encode("\xC3\x28")},
        {"blank", base64Encode(" \n\xE3\x80\x80")},
        {"141 characters", base64Encode(tooLong)},
        {"control character", base64Encode("a\x07" "b")},
        {"C1 control", base64Encode("a\xC2\x9B" "b")},
        {"bidi control", base64Encode("a\xE2\x80\xAE" "b")},
        {"image markup", base64Encode("看<IMG src=x>")},
        // Nothing visible: joiners, the word joiner, the Mongolian vowel separator, fillers, marks alone.
        {"zero-width non-joiner", base64Encode("\u200C")},
        {"zero-width joiner", base64Encode("\u200D\u200D")},
        {"word joiner", base64Encode("\u2060")},
        {"Mongolian vowel separator", base64Encode("\u180E")},
        {"Hangul filler", base64Encode("\u3164")},
        {"blank Braille pattern", base64Encode("\u2800 ")},
        {"a combining mark alone", base64Encode("\u0301")},
        {"line and paragraph separators", base64Encode("\u2028\u2029")},
        {"five line feeds", base64Encode("一\n二\n三\n四\n五\n六")},
        {"thirty line feeds", base64Encode("顶" + std::string(30, '\n') + "顶")},
        // Every line break counts, not the line feed alone.
        {"thirty paragraph separators", base64Encode("顶" + repeated("\u2029", 30) + "顶")},
        {"five line separators", base64Encode("一\u2028二\u2028三\u2028四\u2028五\u2028六")},
        {"five breaks of three kinds", base64Encode("一\n二\u2028三\u2029四\n五\u2029六")},
        {"five carriage returns", base64Encode("一\r二\r三\r四\r五\r六")},
        {"five next-lines", base64Encode("一\u0085二\u0085三\u0085四\u0085五\u0085六")},
        {"five CR LF pairs", base64Encode("一\r\n二\r\n三\r\n四\r\n五\r\n六")},
        // Marks piled on one character, also when characters that draw nothing split them up: a
        // renderer skips those, and the marks on either side stack on the same base.
        {"a with 120 accents", base64Encode("a" + repeated("\u0301", 120))},
        {"five marks on one character", base64Encode("e\u0301\u0302\u0303\u0304\u0305")},
        {"108 accents split every 4 by zero-width joiners", base64Encode("a" + repeated("\u0301\u0301\u0301\u0301\u200D", 27))},
        {"108 accents split every 4 by word joiners", base64Encode("a" + repeated("\u0301\u0301\u0301\u0301\u2060", 27))},
        {"108 accents split every 4 by non-joiners", base64Encode("a" + repeated("\u0301\u0301\u0301\u0301\u200C", 27))},
        {"108 accents split every 4 by zero-width spaces", base64Encode("a" + repeated("\u0301\u0301\u0301\u0301\u200B", 27))},
        {"five marks split once by a zero-width space", base64Encode("e\u0301\u0302\u200B\u0303\u0304\u0305")},
        {"five marks split by a variation selector", base64Encode("e\u0301\u0302\uFE0F\u0303\u0304\u0305")},
        {"five marks at the start of a line", base64Encode("好\n\u0301\u0302\u0303\u0304\u0305")},
        {"108 accents split every 4 by annotation marks", base64Encode("a" + repeated("\u0301\u0301\u0301\u0301\uFFF9", 27))},
    };
    // A missing retcode counts as 1, so an answer without one fails the check instead of passing
    // as a refusal. Every refusal must also explain itself in a non-empty `retmsg`.
    for (const Case& c : cases) {
        json answer = relay("mobileaddcomment?token=token-a&code=" + std::to_string(code) + "&comment=" + c.encoded +
                                "&reply_commentid=0&dst_usr_id=0",
                            "token-a");
        EXPECT_NE(answer.value("retcode", 1), 1) << c.what;
        EXPECT_FALSE(answer.value("retmsg", "").empty()) << c.what;
    }
    // About 8 KB of padding in the address. This one is refused by the relay itself, with the
    // string "-1".
    std::string longAddress = "mobilecommentlist?code=" + std::to_string(code) + "&token=token-a&start=&size=5&pad=" +
                              std::string(8200, 'x');
    EXPECT_EQ(relay(longAddress, "token-a").value("retcode", ""), "-1");
    EXPECT_EQ(commentTotal(code), before);
}

// Each text has something visible in at most five lines, and none exceeds four marks on a
// character.
TEST_F(CommunityServicesTest, TextsWithSomethingVisibleInAFewLinesAreTaken) {
    uint32_t code = kFirstPortfolioId + 4;
    // Four line breaks of mixed kinds are accepted where five are refused. A word joiner in front
    // of a visible character and a keycap sequence are accepted too.
    for (const std::string text : {"一\n二\n三\n四\n五", "一\u2028二\u2029三\n四\u2029五", "\u2060好", "e\u0301",
                                   "e\u0301\u0302\u0303\u0304", "1\uFE0F\u20E3", "[强]"}) {
        json answer = relay("mobileaddcomment?token=token-a&code=" + std::to_string(code) + "&comment=" + base64Encode(text) +
                                "&reply_commentid=0&dst_usr_id=0",
                            "token-a");
        EXPECT_EQ(answer.value("retcode", 0), 1) << text << " " << answer.dump();
    }
    // Line ends of every kind are listed as line feeds.
    json added = relay("mobileaddcomment?token=token-a&code=" + std::to_string(code) +
                           "&comment=" + base64Encode("一\r\n二\r三\u0085四") + "&reply_commentid=0&dst_usr_id=0",
                       "token-a");
    EXPECT_EQ(added["retcode"], 1) << added.dump();
    // A page of size 1 holds only the newest comment, which is the one just added.
    json page = relay("mobilecommentlist?code=" + std::to_string(code) + "&token=token-a&start=&size=1", "token-a");
    EXPECT_EQ(page["message"][0]["comment"], "一\n二\n三\n四");
}

// CR LF, CR and NEL end a line as LF does and are kept as LF: counted once, as one character.
TEST(CommentTextTest, EveryLineEndIsKeptAsALineFeed) {
    const std::string full = repeated("字", 139);
    struct Case {
        std::string text;
        // Holds the text expected after normalisation, or nothing when the text must be refused.
        std::optional<std::string> kept;  // none: refused
    } cases[] = {
        {"一\r\n二\r\n三\r\n四\r\n五", "一\n二\n三\n四\n五"},
        {"一\r二\r三\r四\r五", "一\n二\n三\n四\n五"},
        {"一\u0085二\u0085三\u0085四\u0085五", "一\n二\n三\n四\n五"},
        {"一\r\n二\r三\u0085四\n五", "一\n二\n三\n四\n五"},
        {"一\r\n\r\n二", "一\n\n二"},
        {"一\r\r\n二", "一\n\n二"},
        {"一\n\r二\n\r三", "一\n\n二\n\n三"},  // LF CR is two breaks
        {"一\r\n二\r\n三\r\n四\r\n五\r\n六", std::nullopt},
        {"一\n\r二\n\r三\n四", std::nullopt},
        {full + "\r\n", full + "\n"},  // 140 characters once the pair is one
        {full + "\r\n字", std::nullopt},
    };
    // Calls the checker directly, without a server. Worked cases: "一\r\n二" is one break, kept as
    // one LF. "一\n\r二" is two breaks, because CR after LF starts a new one. Five breaks, such as
    // LF CR LF CR LF, are refused. 139 "字" plus CR LF counts 140 and is kept, but one more "字"
    // after it makes 141.
    for (const auto& c : cases) {
        const auto check = checkCommentText(base64Encode(c.text));
        EXPECT_EQ(check.text, c.kept) << c.text << " " << check.refusal;
    }
}

// Four marks on a character stay within the limit however they are written; a fifth is refused.
TEST(CommentTextTest, MarksAreCountedPerCharacterAsItIsDrawn) {
    struct Case {
        const char* text;
        bool taken;
    } cases[] = {
        {"e\u0301\u0302\u200D\u0303\u0304", true},
        {"e\u0301\u0302\u200D\u0303\u0304\u0305", false},
        {"e\u0301\u0302\u0303\u0304 e\u0301\u0302\u0303\u0304", true},  // a space is a character of its own
        {"e\u0301\u0302\u0303\u0304\u200Be", true},
        {"\u0E17\u0E35\u0E48", true},                                      // Thai: a vowel and a tone mark
        {"\u0938\u094D\u0924\u094D\u0930\u0940", true},                 // Devanagari: two viramas and a vowel sign
        {"1\uFE0F\u20E3", true},                                          // a keycap
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", true},           // a family of three
        // Format characters draw nothing between marks either: the interlinear annotation marks
        // and a soft hyphen split none off their base.
        {"e\u0301\u0302\uFFF9\u0303\u0304", true},
        {"e\u0301\u0302\uFFF9\u0303\u0304\u0305", false},
        {"e\u0301\u0302\uFFFA\u0303\u0304\u0305", false},
        {"e\u0301\u0302\uFFFB\u0303\u0304\u0305", false},
        {"e\u0301\uFFF9\u0302\uFFFA\u0303\uFFFB\u0304\u0305", false},
        {"e\u0301\u0302\u00AD\u0303\u0304\u0305", false},
    };
    // Only whether a text is kept is compared here. The refusal message is not checked.
    for (const auto& c : cases) EXPECT_EQ(checkCommentText(base64Encode(c.text)).text.has_value(), c.taken) << c.text;
}

TEST_F(CommunityServicesTest, ACommentIdIsNeverGivenTwice) {
    // A code given as text, so it can be placed into addresses as it is.
    const std::string code = "22000002";
    auto add = [&](const std::string& token, const std::string& text) {
        return relay("mobileaddcomment?token=" + token + "&code=" + code + "&comment=" + base64Encode(text) +
                         "&reply_commentid=0&dst_usr_id=0",
                     token)["retcode"];
    };
    auto newest = [&] { return relay("mobilecommentlist?code=" + code + "&token=token-a&start=&size=1", "token-a")["message"][0]; };
    // `newest()` reads the first row of a one-row page, which is the highest idx.
    ASSERT_EQ(add("token-a", "甲的评论"), 1);
    const int64_t deleted = newest()["idx"];
    // The newest comment is deleted, so the next id must still be greater than that one.
    ASSERT_EQ(relay("mobiledelcomment?token=token-a&commentid=" + std::to_string(deleted), "token-a")["retcode"], 1);
    ASSERT_EQ(add("token-b", "乙的评论"), 1);
    // A new comment must get an id greater than the one just deleted, so a deleted id is never
    // given out again.
    EXPECT_GT(newest()["idx"].get<int64_t>(), deleted);
    // A screen still showing the deleted comment replies under nothing, not under b's comment.
    json late = relay("mobileaddcomment?token=token-a&code=" + code + "&comment=" + base64Encode("回复") +
                          "&reply_commentid=" + std::to_string(deleted) + "&dst_usr_id=0",
                      "token-a");
    EXPECT_NE(late.value("retcode", 1), 1);
}

// Posts of member a (from another client address) and member b as the app sends them: a comment
// of the portfolio, or a reply under `replyTo`.
json postComment(QuoteServer& server, HttpClient& from, const std::string& token, const std::string& code, int64_t replyTo = 0) {
    // Every post has the text "顶" and addressee 0. A `replyTo` of 0 makes it a top-level comment;
    // any other value makes it a reply under that idx.
    return relayOn(server, from,
                   "mobileaddcomment?token=" + token + "&code=" + code + "&comment=" + base64Encode("顶") +
                       "&reply_commentid=" + std::to_string(replyTo) + "&dst_usr_id=0",
                   token);
}

// A comment, a reply or a deletion tried again (its act), its answer lost after the server took it:
// answered as the first, done once, whatever came meanwhile (the comment deleted, another member's
// post, a day's clock standing still). The same text said again on purpose (another act), by the
// same member to the same place, moments or a while later, is a post of its own.
TEST_F(CommunityServicesTest, ATryOfAnActIsAnsweredAsTheFirstAndAnActMadeAgainIsItsOwn) {
    const std::string code = "22000004";
    // The starting total. The steps below each add a known number to it.
    const int64_t comments = commentTotal(22000004);
    auto add = [&](const std::string& token, const std::string& text, const std::string& act, int64_t replyTo = 0) {
        return relay("mobileaddcomment?token=" + token + "&code=" + code + "&comment=" + base64Encode(text) +
                         "&reply_commentid=" + std::to_string(replyTo) + "&dst_usr_id=0",
                     token, 8900, act);
    };
    auto remove = [&](const std::string& token, int64_t idx, const std::string& act) {
        return relay("mobiledelcomment?token=" + token + "&commentid=" + std::to_string(idx), token, 8900, act);
    };
    auto replies = [&](int64_t idx) { return relay("mobilereplylist?token=token-a&code=" + code + "&commentidx=" + std::to_string(idx), "token-a")["message"]; };
    auto newest = [&] { return relay("mobilecommentlist?code=" + code + "&token=token-a&start=&size=1", "token-a")["message"][0]; };

    // With this fault, service 8900 closes the connection without answering, but the server still
    // performs the act, as the count below proves.
    server.faults().set(8900, Fault{.closeWithoutAnswer = true});
    EXPECT_TRUE(add("token-a", "顶", "a-first").is_null()) << "the answer is lost";
    server.faults().clearAll();
    // The same act sent again after the lost answer. It must get the full first answer, not a
    // second post.
    const json first = add("token-a", "顶", "a-first");
    ASSERT_EQ(first["retcode"], 1) << first.dump();
    EXPECT_EQ(first["retmsg"], "评论成功");
    // Three more tries of the same act all equal the first answer, and only one comment is stored.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(add("token-a", "顶", "a-first"), first);
    EXPECT_EQ(commentTotal(22000004), comments + 1);
    // Said again on purpose, at once and on a clock that stands still: stored again.
    EXPECT_EQ(add("token-a", "顶", "a-second"), first);
    EXPECT_EQ(commentTotal(22000004), comments + 2);
    // Moves the clock 70 seconds, so the posts above fall out of the member's current minute.
    server.clock().step(std::chrono::seconds(70));
    EXPECT_EQ(add("token-a", "顶", "a-third")["retcode"], 1);
    EXPECT_EQ(commentTotal(22000004), comments + 3);
    // The act "a-first" is already used by member a, but sent by member b it is a separate act.
    EXPECT_EQ(add("token-b", "顶", "a-first")["retcode"], 1) << "another member's act is their own";
    EXPECT_EQ(commentTotal(22000004), comments + 4);
    // The newest comment is now member b's, posted just above.
    const int64_t comment = newest()["idx"];

    ASSERT_EQ(add("token-b", "我也这么看", "b-reply", comment)["retcode"], 1);
    ASSERT_EQ(replies(comment).size(), 1u);
    const int64_t reply = replies(comment)[0]["idx"];
    // The deletion's answer lost: tried again, it is answered as the deletion it was.
    server.faults().set(8900, Fault{.closeWithoutAnswer = true});
    // The deletion happens even though its answer is lost: the thread is empty on the next line.
    EXPECT_TRUE(remove("token-b", reply, "b-delete").is_null());
    server.faults().clearAll();
    EXPECT_EQ(replies(comment).size(), 0u);
    const json deleted = remove("token-b", reply, "b-delete");
    EXPECT_EQ(deleted["retcode"], 1) << deleted.dump();
    EXPECT_EQ(deleted["retmsg"], "删除成功");
    // A new act naming the same deleted reply is a fresh deletion, and it finds nothing.
    EXPECT_EQ(remove("token-b", reply, "b-delete-again")["retmsg"], "评论不存在") << "a deletion made again finds nothing";
    // The act name matches b's earlier deletion, but member a's request is not replayed from it.
    // It is checked as new and finds nothing.
    EXPECT_EQ(remove("token-a", reply, "b-delete")["retmsg"], "评论不存在") << "another member's act is their own";
    // A try of the reply, deleted since: answered as it was, and it stays deleted.
    EXPECT_EQ(add("token-b", "我也这么看", "b-reply", comment)["retcode"], 1);
    EXPECT_EQ(replies(comment).size(), 0u);
    // A different act with the same text stores a new reply.
    EXPECT_EQ(add("token-b", "我也这么看", "b-reply-again", comment)["retcode"], 1);
    EXPECT_EQ(replies(comment).size(), 1u);
    // Once `kRepeatWindow` has passed, an act name that was seen before is no longer matched. The
    // same request is stored as a new comment, which makes it the fifth.
    server.clock().step(AnsweredWrites::kRepeatWindow);
    EXPECT_EQ(add("token-a", "顶", "a-first")["retcode"], 1);
    EXPECT_EQ(commentTotal(22000004), comments + 5) << "a try a day later is taken for a post";
}

// A reply tried again after its answer was lost is answered as the reply the server took before
// anything it names is looked at again, whatever went meanwhile: the reply of the member it answers,
// the comment it answers (with its replies), the member's minute of posts. It is stored once, and a
// reply deleted with its comment stays gone.
TEST_F(CommunityServicesTest, AReplyTriedAgainIsAnsweredAsTheFirstWhateverWentMeanwhile) {
    const std::string code = "22000004";
    auto add = [&](const std::string& token, const std::string& text, int64_t replyTo, int64_t to, const std::string& act) {
        return relay("mobileaddcomment?token=" + token + "&code=" + code + "&comment=" + base64Encode(text) +
                         "&reply_commentid=" + std::to_string(replyTo) + "&dst_usr_id=" + std::to_string(to),
                     token, 8900, act);
    };
    auto remove = [&](const std::string& token, int64_t idx) {
        return relay("mobiledelcomment?token=" + token + "&commentid=" + std::to_string(idx), token)["retcode"];
    };
    // Reads the store directly, not through the relay: the first row of a one-row page of
    // portfolio 22000004.
    auto newestIdx = [&] {
        return server.community().store().commentPage(22000004, 0, 1).rows.at(0).comment.idx;
    };
    // Counts the replies under `comment` written by `member`, read directly from the store.
    auto repliesOf = [&](int64_t comment, int64_t member) {
        auto replies = server.community().store().replies(comment);
        return std::count_if(replies.begin(), replies.end(), [&](const StoredComment& r) { return r.userId == member; });
    };
    const struct {
        const char* meanwhile;
        std::function<void(int64_t comment, int64_t addresseesReply)> act;
        int64_t stored;
    } cases[] = {
        {"the addressee deletes their reply", [&](int64_t, int64_t theirs) { EXPECT_EQ(remove("token-b", theirs), 1); }, 1},
        {"the comment is deleted with its replies", [&](int64_t comment, int64_t) { EXPECT_EQ(remove("token-a", comment), 1); }, 0},
        {"the member's minute of posts is spent", [&](int64_t, int64_t) {
             // The round's comment and its lost reply were already posted this minute. Eight more
             // fill the minute, which the refusal after them proves.
             for (int i = 0; i < 8; ++i) EXPECT_EQ(add("token-a", "再顶", 0, 0, "")["retcode"], 1);
             EXPECT_EQ(add("token-a", "又顶", 0, 0, "")["retmsg"], CommunityService::kTooManyThisMinute);
         }, 1},
    };
    // Numbers the rounds so that each lost reply has an act of its own. A second round must not be
    // answered from the first round's act.
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        // 61 seconds between rounds, so the previous round's posts no longer count toward the
        // member's minute.
        server.clock().step(std::chrono::seconds(61));
        ASSERT_EQ(add("token-a", "甲的评论", 0, 0, "")["retcode"], 1);
        const int64_t comment = newestIdx();
        ASSERT_EQ(add("token-b", "乙的回复", comment, 0, "")["retcode"], 1);
        // Member b's reply is the last reply under the comment, since it was posted just now.
        const int64_t theirs = server.community().store().replies(comment).back().idx;
        const std::string act = "reply-to-b-" + std::to_string(round++);
        server.faults().set(8900, Fault{.closeWithoutAnswer = true});
        EXPECT_TRUE(add("token-a", "回乙", comment, 5002, act).is_null()) << "the answer is lost";
        server.faults().clearAll();
        // The store already holds the reply whose answer was lost.
        ASSERT_EQ(repliesOf(comment, 5001), 1) << "the server stored it";
        c.act(comment, theirs);
        // The retry comes after the change in `act`. It must still succeed, and the number of
        // stored replies must match `stored` for the case: 0 when the comment went with its
        // replies, otherwise 1.
        const json again = add("token-a", "回乙", comment, 5002, act);
        EXPECT_EQ(again["retcode"], 1) << again.dump();
        EXPECT_EQ(again["retmsg"], "评论成功");
        EXPECT_EQ(repliesOf(comment, 5001), c.stored);
    }
}

// A member posts at most so many comments and replies a minute and a day (Shanghai's), counted at
// the server's clock; a deletion gives none back, and another member posts on meanwhile.
TEST_F(CommunityServicesTest, AMemberPostsABoundedNumberOfCommentsAMinuteAndADay) {
    constexpr size_t kMinute = CommunityService::kCommentsPerMinute, kDay = CommunityService::kCommentsPerDay;
    // Member a posts from the address 127.0.0.2. The limits are counted per member, however the
    // member connects.
    HttpClient stranger("127.0.0.2");
    const std::string code = "22000003";  // 25 seeded comments
    // The newest seeded comment, used as the target of the replies below.
    const int64_t seeded = relay("mobilecommentlist?code=" + code + "&token=token-b&start=&size=1", "token-b")["message"][0]["idx"];
    auto byA = [&](int64_t replyTo = 0) { return postComment(server, stranger, "token-a", code, replyTo); };
    auto byB = [&] { return postComment(server, client, "token-b", code); };
    auto refusedWith = [](const json& answer) { return answer.value("retcode", 1) == 1 ? std::string("taken") : answer.value("retmsg", ""); };
    size_t today = 0;
    // Even counts post a comment and odd counts post a reply, so replies count toward the same
    // minute.
    for (; today < kMinute; ++today) ASSERT_EQ(byA(today % 2 ? seeded : 0)["retcode"], 1) << today;
    EXPECT_EQ(refusedWith(byA()), CommunityService::kTooManyThisMinute);
    EXPECT_EQ(refusedWith(byA(seeded)), CommunityService::kTooManyThisMinute) << "a reply is a post too";
    EXPECT_EQ(byB()["retcode"], 1) << "another member is not refused";
    // Member b's comment is now at index 0, so member a's newest comment is at index 1.
    const int64_t own = relay("mobilecommentlist?code=" + code + "&token=token-a&start=&size=2", "token-a")["message"][1]["idx"];
    ASSERT_EQ(relay("mobiledelcomment?token=token-a&commentid=" + std::to_string(own), "token-a")["retcode"], 1);
    EXPECT_EQ(refusedWith(byA()), CommunityService::kTooManyThisMinute) << "a deletion gives no post back";
    // After 59 seconds the minute has not passed, and after one more second it has. The window is
    // counted from the first posts.
    server.clock().step(std::chrono::seconds(59));
    EXPECT_EQ(refusedWith(byA()), CommunityService::kTooManyThisMinute);
    server.clock().step(std::chrono::seconds(1));
    ASSERT_EQ(byA()["retcode"], 1) << "a minute after the first posts";
    // The post just taken counts toward the day.
    ++today;

    // Late in the day, a minute at a time up to the day's bound.
    server.clock().freeze(*parseShanghaiTime("2026-03-02T23:40:00"));
    for (size_t inMinute = 0; today < kDay; ++today, ++inMinute) {
        if (inMinute == kMinute) {
            server.clock().step(std::chrono::seconds(60));
            inMinute = 0;
        }
        ASSERT_EQ(byA()["retcode"], 1) << today;
    }
    EXPECT_EQ(refusedWith(byA()), CommunityService::kTooManyToday);
    server.clock().step(std::chrono::seconds(60));
    // Moving into a fresh minute does not help once the day's limit is spent, and a reply is
    // refused too.
    EXPECT_EQ(refusedWith(byA(seeded)), CommunityService::kTooManyToday);
    EXPECT_EQ(byB()["retcode"], 1) << "another member is not refused";
    // Still the same day one second before midnight in Shanghai. One second later the day count
    // starts again.
    server.clock().freeze(*parseShanghaiTime("2026-03-02T23:59:59"));
    EXPECT_EQ(refusedWith(byA()), CommunityService::kTooManyToday);
    server.clock().step(std::chrono::seconds(1));
    EXPECT_EQ(byA()["retcode"], 1) << "a new day";
}

// What a member posted counts after a restart as before it.
TEST(CommentQuotaTest, PostsOfTheMinuteOutlastARestart) {
    // A fresh state folder. Its contents are kept between the two servers below.
    auto dir = freshFolder(std::filesystem::path("community") / "quota-restart") / "state";
    HttpClient client;
    {
        // The inner scope destroys this server before a second server opens the same folder.
        QuoteServer server(communityOptions(dir));
        server.start();
        for (size_t i = 0; i < CommunityService::kCommentsPerMinute; ++i)
            ASSERT_EQ(postComment(server, client, "token-a", "22000003")["retcode"], 1) << i;
    }
    QuoteServer restarted(communityOptions(dir));
    restarted.start();
    EXPECT_EQ(postComment(restarted, client, "token-a", "22000003").value("retmsg", ""), CommunityService::kTooManyThisMinute);
    // A minute later on the restarted clock, the posts from before the restart have left the
    // window.
    restarted.clock().step(std::chrono::seconds(60));
    EXPECT_EQ(postComment(restarted, client, "token-a", "22000003")["retcode"], 1);
}

// A comment or deletion tried again as the server restarts, or twice at once from one login: it is
// done once, and every try is answered as the act it is.
TEST(CommentRepeatTest, ATryAcrossARestartOrTwiceAtOnceIsDoneOnce) {
    auto dir = freshFolder(std::filesystem::path("community") / "repeat-restart") / "state";
    const std::string add = "mobileaddcomment?token=token-a&code=22000006&comment=" + base64Encode("只发一次") + "&reply_commentid=0&dst_usr_id=0";
    // The total of comments stored for portfolio 22000006, read directly from the store.
    auto stored = [](QuoteServer& server) { return server.community().store().commentPage(22000006, 0, 10).total; };
    {
        QuoteServer server(communityOptions(dir));
        server.start();
        HttpClient client;
        // Only one server at a time uses the folder, because this scope ends before the next
        // server opens it.
        ASSERT_EQ(relayOn(server, client, add, "token-a", 8900, "posting")["retcode"], 1);
    }
    QuoteServer restarted(communityOptions(dir));
    restarted.start();
    HttpClient client;
    // The same act after the restart. It is answered with success, and the store still holds one
    // comment.
    EXPECT_EQ(relayOn(restarted, client, add, "token-a", 8900, "posting")["retcode"], 1);
    EXPECT_EQ(stored(restarted), 1);

    // Sends the same request with the same act from four threads at once, each with its own
    // client. All answers are collected before the function returns, so the references it captured
    // are still valid.
    auto racing = [&](const std::string& pathAndQuery, const std::string& act) {
        std::vector<std::future<json>> tries;
        for (int i = 0; i < 4; ++i)
            tries.push_back(std::async(std::launch::async, [&] {
                HttpClient own;
                return relayOn(restarted, own, pathAndQuery, "token-a", 8900, act);
            }));
        std::vector<json> answers;
        for (auto& answer : tries) answers.push_back(answer.get());
        return answers;
    };
    for (const json& answer : racing("mobileaddcomment?token=token-a&code=22000006&comment=" + base64Encode("同时两次") + "&reply_commentid=0&dst_usr_id=0",
                                     "twice-at-once"))
        EXPECT_EQ(answer["retcode"], 1);
    // One comment more out of four simultaneous tries, the total going from 1 to 2.
    EXPECT_EQ(stored(restarted), 2);
    const int64_t newest = restarted.community().store().commentPage(22000006, 0, 1).rows.at(0).comment.idx;
    // All four simultaneous tries of one deletion get its success message, and one comment is
    // removed.
    for (const json& answer : racing("mobiledelcomment?token=token-a&commentid=" + std::to_string(newest), "deleting"))
        EXPECT_EQ(answer["retmsg"], "删除成功");
    EXPECT_EQ(stored(restarted), 1);
}

// Thousands of comments on a portfolio: every page still lists its rows and their reply counts,
// and reads no more of the store than a page of a portfolio with twenty comments does.
TEST_F(CommunityServicesTest, APageReadsOnlyItsRowsHoweverManyCommentsThereAre) {
    // Comments of member a, the newest (rank 0) with no reply, the next with one, and so on by fours.
    int64_t next = CommunityStore::kFirstStoredIdx;
    // Inserts `count` comments of member 5001 in one transaction, giving each idx from `next`.
    // Comment i gets (count − 1 − i) % 4 replies, which take the idx values right after it. The
    // newest comment is the last one inserted. At rank r (r = count − 1 − i) it has r % 4 replies.
    // For count 3000, rank 0 has 0 replies and rank 1 has 1.
    auto fill = [&](uint32_t code, int count) {
        server.stateStore().transaction([&](StateStore::Connection& db) {
            for (int i = 0; i < count; ++i) {
                const int64_t comment = next++;
                db.run("INSERT INTO community_comments VALUES(?, ?, 5001, '', ?, 0, 0, '', 1772000000)",
                       {comment, int64_t{code}, "评论" + std::to_string(i)});
                for (int r = 0; r < (count - 1 - i) % 4; ++r)
                    db.run("INSERT INTO community_comments VALUES(?, ?, 5002, '', '回复', ?, 5001, '', 1772000000)",
                           {next++, int64_t{code}, comment});
            }
        });
    };
    struct Page {
        json answer;
        uint64_t steps;
    };
    // Measures the store's `stepsTaken` before and after one listing, so each page reports how
    // much of the store it read.
    auto page = [&](uint32_t code, const std::string& start, int size) {
        const uint64_t before = server.stateStore().stepsTaken();
        json answer = relay("mobilecommentlist?code=" + std::to_string(code) + "&token=LMVJP_CHMIE&start=" + start +
                                "&size=" + std::to_string(size),
                            "LMVJP_CHMIE");
        return Page{answer, server.stateStore().stepsTaken() - before};
    };
    const uint32_t few = kFirstPortfolioId + 7, many = kFirstPortfolioId + 11;  // 25 seeded comments each
    fill(few, 20);
    // The baseline: 20 filled comments on top of 25 seeded ones, read one page of 20 at a time.
    const Page small = page(few, "", 20);
    ASSERT_EQ(small.answer["message"].size(), 20u);
    fill(many, 3000);

    // Every comment once, newest first, with its replies counted, down into the seeded ones.
    std::vector<int64_t> listed;
    std::string start;
    // Each following page starts after the idx of the previous page's last row. 3025 rows in pages
    // of 100 take 31 pages, and the last one has 25 rows, which ends the loop. Forty pages is only
    // a cap.
    for (int pages = 0; pages < 40; ++pages) {
        const json answer = page(many, start, 100).answer;
        ASSERT_EQ(answer["totalcount"], 3025);
        for (const auto& comment : answer["message"]) {
            const auto rank = static_cast<int64_t>(listed.size());
            listed.push_back(comment["idx"]);
            // Only the 3000 filled comments have reply counts known from `fill`. The 25 seeded
            // comments after them are left out of this check.
            if (rank < 3000) { EXPECT_EQ(comment["reply_count"], rank % 4) << rank; }
        }
        if (answer["message"].size() < 100) break;
        // The cursor is the idx of the last row listed.
        start = std::to_string(listed.back());
    }
    ASSERT_EQ(listed.size(), 3025u);
    EXPECT_TRUE(std::is_sorted(listed.rbegin(), listed.rend()));
    EXPECT_EQ(std::set<int64_t>(listed.begin(), listed.end()).size(), listed.size());

    // The middle page starts after `listed[1500]`, so its first row is `listed[1501]`. Its
    // twentieth row is rank 1520, which has 1520 % 4 = 0 replies.
    const Page first = page(many, "", 20), middle = page(many, std::to_string(listed[1500]), 20), again = page(few, "", 20);
    EXPECT_EQ(middle.answer["message"][0]["idx"], listed[1501]);
    EXPECT_EQ(middle.answer["message"][19]["reply_count"], 1520 % 4);
    for (const Page* each : {&first, &middle, &again})
        EXPECT_LE(each->steps, 2 * small.steps) << "read " << each->steps << " steps where twenty comments take " << small.steps;
}

TEST_F(CommunityServicesTest, TheIconsTheListNamesAreServed) {
    const std::string pre = list(listRequest(0, 5, 0, 1)).iconurlpre();
    // Replaces the first "%d" in the list's template with the text under test.
    auto address = [&](const std::string& number) { return pre.substr(0, pre.find("%d")) + number + ".png"; };
    // The number of portfolios in the book at the frozen moment. Icons exist for 0 through one
    // less than that.
    const size_t opened = server.community().book().through(server.clock().moment().ordinal)->portfolios.size();
    struct Case {
        std::string number;
        long status;
    } cases[] = {{"0", 200}, {"1", 200}, {"149", 200}, {std::to_string(opened - 1), 200}, {std::to_string(opened), 404},
                 {"x", 404}, {"-1", 404}, {"99999999999", 404}};
    for (const auto& each : cases) {
        HttpResult icon = client.get(address(each.number));
        EXPECT_EQ(icon.status, each.status) << each.number;
        if (each.status == 200) {
            // Bytes 1 to 3 of a PNG file's signature spell "PNG".
            EXPECT_EQ(icon.body.substr(1, 3), "PNG") << each.number;
        }
    }
    // Two portfolios must get different image bytes.
    EXPECT_NE(client.get(address("1")).body, client.get(address("2")).body) << "each portfolio its own";
}

TEST(CommunityNamesTest, AMemberWithoutNickIsShownByAMaskedName) {
    struct Case {
        std::string userName;
        std::string nick;
        int type;
        std::string shown;
    } cases[] = {
        {"13800138000", "", 2, "138****8000"},
        {"13800138000", "老王", 2, "老王"},
        {"someone@example.cn", "", 3, "s***@example.cn"},
        {"OPENID12345", "", 100, "QQ用户"},
        {"plainname", "", 1, "p***"},
    };
    // A nick is shown as it is when present. Otherwise the shown name comes from the login name
    // and the account type, as the cases show: a phone number keeps its first three and last four
    // digits, an email keeps its first letter and domain, and type 100 is shown as a fixed label.
    for (const auto& each : cases) {
        UserRecord user;
        user.userName = each.userName;
        user.nick = each.nick;
        user.type = each.type;
        EXPECT_EQ(publicNameOf(user), each.shown) << each.userName;
        if (each.nick.empty()) {
            // Without a nick, the full login name must never appear inside the shown name.
            EXPECT_EQ(publicNameOf(user).find(each.userName), std::string::npos);
        }
    }
}

TEST(CommunityNamesTest, NoLoginNameReachesTheListOrTheComments) {
    ServerOptions options = communityOptions();
    // Without a member directory, the comment service takes its members from the user accounts.
    options.communityMembers = nullptr;  // the user store's members
    auto accounts = freshFolder(std::filesystem::path("community") / "names") / "accounts.json";
    // One account whose nick is empty, so its public name must be the masked phone number.
    std::ofstream(accounts) << R"({"users": [{"user": "13800138000", "password": "abc123", "nick": ""}]})";
    options.accountsFile = accounts;
    options.passwordHashIterations = 1000;
    QuoteServer server(options);
    server.start();
    HttpClient client;
    // Issues a session token for that account directly, without a login request.
    const std::string token = server.users().issueToken(server.users().findByName("13800138000")->id);
    auto call = [&](int32_t service, const std::string& body, std::vector<std::string> headers = {}) {
        return client.post(server.serviceUrl(service), body, headers).body;
    };
    zt_pb::CorvessaList_Reply list;
    // The list is requested as that member, so any portfolio of theirs has this member as its
    // creator.
    ASSERT_TRUE(list.ParseFromString(call(8500, listRequest(0, 5, 0, 150).SerializeAsString(), {"Authorization: " + token})));
    std::string creators;
    // Collects every creator field, so both the masked and the full form can be searched in one
    // string.
    for (const auto& group : list.grouplist()) creators += group.repfieldvalue(7) + "\n";
    EXPECT_NE(creators.find("138****8000"), std::string::npos) << creators;
    EXPECT_EQ(creators.find("13800138000"), std::string::npos) << creators;

    auto relay = [&](const std::string& pathAndQuery) {
        zt_pb::MessageCommon envelope;
        envelope.set_msgdata(json{{"url", server.commentBase() + pathAndQuery}, {"token", token}, {"id", 0}}.dump());
        zt_pb::MessageCommon reply;
        reply.ParseFromString(call(8900, envelope.SerializeAsString()));
        // The double parse here throws if the reply text is not JSON. An unreadable body would end
        // the test with an exception.
        return json::parse(json::parse(reply.msgdata()).value("body", ""), nullptr, false);
    };
    ASSERT_EQ(relay("mobileaddcomment?token=" + token + "&code=22000003&comment=" + base64Encode("看好") +
                    "&reply_commentid=0&dst_usr_id=0")["retcode"],
              1);
    // The whole page is searched as text, so the login name must not appear in any field.
    const std::string page = relay("mobilecommentlist?code=22000003&token=" + token + "&start=&size=5").dump();
    EXPECT_NE(page.find("138****8000"), std::string::npos) << page;
    EXPECT_EQ(page.find("13800138000"), std::string::npos) << page;
}

TEST_F(CommunityServicesTest, Base64PlusSlashAndPaddingArriveUnchanged) {
    uint32_t code = kFirstPortfolioId + 3;
    std::string text = "好>?";  // Base64 with "+", "/" or "=" in it
    std::string encoded = base64Encode(text);
    // Makes sure the text's Base64 really contains a character that has meaning in a query string.
    // Otherwise the test would prove nothing.
    ASSERT_NE(encoded.find_first_of("+/="), std::string::npos) << encoded;
    // The encoded text goes into the query as it is, with no URL escaping. The comment service
    // must still decode "+", "/" and "=" correctly.
    json added = relay("mobileaddcomment?token=token-a&code=" + std::to_string(code) + "&comment=" + encoded +
                           "&reply_commentid=0&dst_usr_id=0",
                       "token-a");
    EXPECT_EQ(added["retcode"], 1);
    json page = relay("mobilecommentlist?code=" + std::to_string(code) + "&token=token-a&start=&size=5", "token-a");
    // On the list answer, `retcode` is the string "0", not a number. The fault test below switches
    // it to a number.
    EXPECT_EQ(page["retcode"], "0");
    EXPECT_EQ(page["message"][0]["comment"], text);
    // The total is 26: 25 seeded comments plus the one just added.
    EXPECT_EQ(page["totalcount"], 26);  // 25 seeded
}

TEST_F(CommunityServicesTest, SeededThreadsOfEveryLength) {
    // Portfolio 1's newest comment carries the long thread; the others have 0, 1 or a few.
    std::set<int64_t> lengths;
    // Reads the first 12 comments of the first two portfolios and opens each comment's thread.
    for (const std::string code : {"22000001", "22000002"}) {
    const json page = relay("mobilecommentlist?code=" + code + "&token=LMVJP_CHMIE&start=&size=12", "LMVJP_CHMIE");
    for (const auto& comment : page["message"]) {
        json thread = relay("mobilereplylist?token=LMVJP_CHMIE&code=" + code + "&commentidx=" + std::to_string(comment["idx"].get<int64_t>()),
                            "LMVJP_CHMIE");
        // A thread's length must equal the `reply_count` that the page showed for the comment.
        ASSERT_EQ(thread["message"].size(), comment["reply_count"].get<size_t>());
        lengths.insert(comment["reply_count"].get<int64_t>());
        for (const auto& reply : thread["message"]) {
            std::string avatar = reply["src_usr_pic"];
            // An avatar name may hold only letters, digits, underscore and hyphen.
            EXPECT_EQ(avatar.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"), std::string::npos);
            // To the comment itself the addressee's name is empty, and the id is the comment's author.
            if (reply["dst_usr_nick"] == "") { EXPECT_EQ(std::to_string(reply["dst_usr_id"].get<int64_t>()), comment["src_usr_id"]); }
        }
    }
    }
    // The reply counts seen across both portfolios must be exactly these four lengths.
    EXPECT_EQ(lengths, (std::set<int64_t>{0, 1, 4, 500}));
}

TEST_F(CommunityServicesTest, ReplyRightsAndThreads) {
    // Portfolio 1 is member a's; its newest comment is a generated commenter's.
    const std::string own = "22000001";
    auto newest = [&](const std::string& code) {
        return relay("mobilecommentlist?code=" + code + "&token=token-a&start=&size=1", "token-a")["message"][0];
    };
    // A thread of portfolio 1 whose first comment was written by a generated member. Its reply
    // count before the test is the base for the checks that follow.
    const int64_t comment = newest(own)["idx"];
    const int64_t before = newest(own)["reply_count"];
    auto reply = [&](const std::string& token, const std::string& code, int64_t to, int64_t dst, const std::string& text) {
        return relay("mobileaddcomment?token=" + token + "&code=" + code + "&comment=" + base64Encode(text) +
                         "&reply_commentid=" + std::to_string(to) + "&dst_usr_id=" + std::to_string(dst),
                     token);
    };
    auto thread = [&] {
        return relay("mobilereplylist?token=token-a&code=" + own + "&commentidx=" + std::to_string(comment), "token-a")["message"];
    };
    auto lastIdx = [&] { return thread().back()["idx"].get<int64_t>(); };
    auto remove = [&](const std::string& token, int64_t idx) {
        return relay("mobiledelcomment?token=" + token + "&commentid=" + std::to_string(idx), token).value("retcode", -9);
    };

    const std::string plusSlash = "好>?";  // its Base64 holds "+", "/" and "="
    // A reply with addressee 0 is addressed to the comment itself, so its `dst_usr_nick` is empty.
    ASSERT_EQ(reply("token-b", own, comment, 0, plusSlash)["retcode"], 1);
    EXPECT_EQ(thread().back()["comment"], plusSlash);
    EXPECT_EQ(thread().back()["dst_usr_nick"], "");
    // Addressee 5002 is member b, who already has a reply in the thread, so the reply shows b's
    // nick.
    ASSERT_EQ(reply("token-a", own, comment, 5002, "说得对[爱心]")["retcode"], 1);
    EXPECT_EQ(thread().back()["dst_usr_nick"], "测试乙");
    EXPECT_EQ(newest(own)["reply_count"], before + 2);

    struct Refused {
        const char* what;
        json answer;
    } refused[] = {
        {"another portfolio's comment", reply("token-b", "22000005", comment, 0, "错位")},
        {"a reply as the comment", reply("token-b", own, lastIdx(), 0, "套娃")},
        {"an addressee outside the thread", reply("token-b", own, comment, 777, "你好")},
        {"a blank text", reply("token-b", own, comment, 0, "  ")},
        {"a guest", reply("LMVJP_CHMIE", own, comment, 0, "游客")},
    };
    // Each refusal must have a `retcode` other than 1 and a message. A missing `retcode` counts as
    // 1 and so fails.
    for (const Refused& r : refused) {
        EXPECT_NE(r.answer.value("retcode", 1), 1) << r.what;
        EXPECT_FALSE(r.answer.value("retmsg", "").empty()) << r.what;
    }

    // Deleting a reply: its author or the portfolio's creator; nobody else.
    ASSERT_EQ(reply("token-b", own, comment, 0, "乙的回复")["retcode"], 1);
    // A guest cannot delete anything. Member a, as the portfolio's creator, can delete member b's
    // reply.
    EXPECT_EQ(remove("LMVJP_CHMIE", lastIdx()), 0);
    EXPECT_EQ(remove("token-a", lastIdx()), 1) << "the creator";
    ASSERT_EQ(reply("token-a", own, comment, 0, "甲的回复")["retcode"], 1);
    // Member b is neither the author of a's reply nor the creator of portfolio 1, so the deletion
    // is refused.
    EXPECT_EQ(remove("token-b", lastIdx()), 0) << "someone else";
    EXPECT_EQ(remove("token-a", lastIdx()), 1) << "the author";
    // A generated reply goes too, and stays gone; the count follows.
    json seeded = thread();
    // The eighth reply of the seeded thread, written by someone other than member a. The creator
    // may delete it too.
    int64_t victim = seeded[7]["idx"];
    ASSERT_NE(seeded[7]["src_usr_id"], 5001);
    EXPECT_EQ(remove("token-a", victim), 1);
    EXPECT_EQ(remove("token-a", victim), 0) << "already gone";
    // Two replies were added, one more added and deleted, another added and deleted, and one
    // seeded reply deleted: a net change of +1.
    EXPECT_EQ(newest(own)["reply_count"], before + 1);
    // A deleted comment takes its replies.
    ASSERT_EQ(relay("mobileaddcomment?token=token-b&code=" + own + "&comment=" + base64Encode("乙的评论") +
                        "&reply_commentid=0&dst_usr_id=0", "token-b")["retcode"], 1);
    int64_t mine = newest(own)["idx"];
    ASSERT_EQ(reply("token-a", own, mine, 0, "回乙")["retcode"], 1);
    // Member b deletes their own comment on member a's portfolio. Member a's reply under it must
    // go with it.
    EXPECT_EQ(remove("token-b", mine), 1);
    EXPECT_TRUE(relay("mobilereplylist?token=token-a&code=" + own + "&commentidx=" + std::to_string(mine), "token-a")["message"].empty());
}

TEST_F(CommunityServicesTest, ForeignAddressesAreRefusedWithoutBeingFetched) {
    // A listener on a port that nobody uses. It is non-blocking, so `accept` returns -1 at once
    // unless the server connected to it.
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address = loopbackAddress();
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::string foreign = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/motif/";

    // Three kinds of address: another host and port, a command name outside the relay's own, and a
    // path that climbs out of the comment base with "../". Each must be refused with "-1".
    for (const std::string& url : {foreign + "mobilepraise?token=token-a&code=22000005",
                                   server.commentBase() + "mobileexec?token=token-a",
                                   server.commentBase() + "../motif/mobilepraise?token=token-a&code=22000005"}) {
        json reply = callJson(8901, {{"url", url}, {"token", "token-a"}, {"id", 22000005}});
        json body = json::parse(reply.value("body", ""), nullptr, false);
        EXPECT_EQ(body.value("retcode", ""), "-1") << url;
    }
    // Someone else's token in the address.
    EXPECT_EQ(relay("mobilepraise?token=token-b&code=22000005", "token-a", 8901).value("retcode", ""), "-1");
    // Nothing connected to the listener, so none of the refused addresses was fetched.
    EXPECT_EQ(::accept(listener, nullptr, nullptr), -1);
    ::close(listener);
    // No praise was recorded through any of the refused requests.
    EXPECT_EQ(server.community().store().praiseCount(22000005), 0);
}

TEST_F(CommunityServicesTest, PraiseFollowAndDeleteRules) {
    uint32_t own = kFirstPortfolioId + 1;  // created by member a
    uint32_t other = kFirstPortfolioId + 5;
    std::string code = std::to_string(other);
    // The portfolio's seeded praises and its `golden` flag decide the expected values below.
    const Portfolio& portfolio = *server.community().book().find(other);

    struct Case {
        const char* what;
        std::string address;
        std::string token;
        int32_t service;
        int expectedCode;
    } cases[] = {
        {"guest praise", "mobilepraise?token=LMVJP_CHMIE&code=" + code, "LMVJP_CHMIE", 8901, 0},
        {"praise", "mobilepraise?token=token-a&code=" + code, "token-a", 8901, 1},
        {"repeated praise", "mobilepraise?token=token-a&code=" + code, "token-a", 8901, 0},
        {"guest follow", "mobilefollow?token=LMVJP_CHMIE&code=" + code, "LMVJP_CHMIE", 8900, 0},
        {"own follow", "mobilefollow?token=token-a&code=" + std::to_string(own), "token-a", 8900, 0},
        {"follow", "mobilefollow?token=token-a&code=" + code, "token-a", 8900, 1},
    };
    for (const Case& c : cases) {
        json answer = relay(c.address, c.token, c.service);
        EXPECT_EQ(answer.value("retcode", -9), c.expectedCode) << c.what;
        // Every praise answer carries `praisecount`, even when the praise is refused.
        if (c.service == 8901) { EXPECT_TRUE(answer.contains("praisecount")) << c.what; }
    }
    // Member b's praise adds to member a's, giving the seeded count plus two.
    EXPECT_EQ(relay("mobilepraise?token=token-b&code=" + code, "token-b", 8901)["praisecount"], portfolio.seedPraises + 2);
    // Field 10 reads "3" for a portfolio that member a follows, and "1" for member a's own
    // portfolio.
    EXPECT_EQ(relationOf(other, "token-a"), "3");
    EXPECT_EQ(relationOf(own, "token-a"), "1");
    EXPECT_EQ(relay("mobilecancelfollow?token=token-a&code=" + code, "token-a")["retcode"], 1);
    // After unfollowing, a golden portfolio still appears as "2". Any other portfolio drops out of
    // the class-1 list.
    EXPECT_EQ(relationOf(other, "token-a"), portfolio.golden ? "2" : "absent");

    ASSERT_EQ(relay("mobileaddcomment?token=token-b&code=" + code + "&comment=" + base64Encode("乙的评论") +
                        "&reply_commentid=0&dst_usr_id=0",
                    "token-b")["retcode"],
              1);
    int64_t idx = relay("mobilecommentlist?code=" + code + "&token=token-a&start=&size=1", "token-a")["message"][0]["idx"];
    // Member a neither created this portfolio nor wrote the comment, so the deletion is refused.
    // Member b, its author, can delete it.
    EXPECT_EQ(relay("mobiledelcomment?token=token-a&commentid=" + std::to_string(idx), "token-a")["retcode"], 0);
    EXPECT_EQ(relay("mobiledelcomment?token=token-b&commentid=" + std::to_string(idx), "token-b")["retcode"], 1);
}

TEST_F(CommunityServicesTest, CommentPagesContinueAfterTheCursor) {
    std::string code = std::to_string(kFirstPortfolioId + 3);  // 25 seeded comments
    std::set<int64_t> seen;
    std::string start;
    for (int page = 0; page < 5; ++page) {
        // Five pages of five rows each, with each page continuing after the previous page's last
        // idx. Together they must cover all 25 seeded comments, each seen once.
        json answer = relay("mobilecommentlist?code=" + code + "&token=LMVJP_CHMIE&start=" + start + "&size=5", "LMVJP_CHMIE");
        ASSERT_EQ(answer["message"].size(), 5u);
        for (const auto& comment : answer["message"]) EXPECT_TRUE(seen.insert(comment["idx"].get<int64_t>()).second);
        start = std::to_string(answer["message"].back()["idx"].get<int64_t>());
    }
    EXPECT_EQ(seen.size(), 25u);
}

TEST_F(CommunityServicesTest, TheJournalKeepsNoToken) {
    // Only one request reaches service 8901, so its journal holds exactly one entry.
    relay("mobilepraise?token=token-a&code=22000005", "token-a", 8901);
    auto entries = server.journal().entriesFor(8901);
    ASSERT_EQ(entries.size(), 1u);
    // The journal entry's body must not contain the token, which travelled both in the address and
    // in the envelope.
    EXPECT_EQ(entries[0].body.find("token-a"), std::string::npos) << entries[0].body;
}

TEST_F(CommunityServicesTest, FaultSwitchesOfTheJsonServices) {
    Fault fault;
    fault.nonJsonText = true;
    server.faults().set(8600, fault);
    // With `nonJsonText`, service 8600 answers with `msgdata` that is not JSON, so the parse gives
    // a discarded value.
    EXPECT_TRUE(callJson(8600, {{"groupCode", 22000001}}).is_discarded());

    fault = {};
    fault.listRetcodeNumber = true;
    server.faults().set(8900, fault);
    // `listRetcodeNumber` makes the list's `retcode` the number 0 instead of the string "0".
    EXPECT_EQ(relay("mobilecommentlist?code=22000003&token=LMVJP_CHMIE&start=&size=5", "LMVJP_CHMIE")["retcode"], 0);
    fault = {};
    fault.relayWithoutRetcode = true;
    server.faults().set(8900, fault);
    EXPECT_FALSE(relay("mobilecommentlist?code=22000003&token=LMVJP_CHMIE&start=&size=5", "LMVJP_CHMIE").contains("retcode"));
    fault = {};
    fault.relayBodyNotJson = true;
    server.faults().set(8900, fault);
    // `relayBodyNotJson` makes the relayed "body" something other than JSON, so the second parse
    // gives a discarded value.
    EXPECT_TRUE(relay("mobilecommentlist?code=22000003&token=LMVJP_CHMIE&start=&size=5", "LMVJP_CHMIE").is_discarded());
}

// What a server started at a moment shows of the portfolios' past: each portfolio's creation, its
// position records before `today` ("yyyy-MM-dd") and the points of its return line before it.
struct PortfolioPast {
    // Everything is kept by portfolio id and as text, either dumped JSON or protobuf debug
    // strings. Two servers' pasts can then be compared as plain strings.
    std::map<uint32_t, std::string> created;
    std::map<uint32_t, std::vector<std::string>> records, line;
};

// "yyyy-MM-dd" of a trading day.
std::string dateText(int64_t ordinal) {
    // Splits a yyyymmdd number into its fields. For example, 20260303 gives 2026, 03 and 03,
    // printed as "2026-03-03".
    const uint32_t date = dateNumber(dayOfOrdinal(ordinal));
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", date / 10000, date / 100 % 100, date % 100);
    return text;
}

PortfolioPast pastSeenBy(const std::string& startedAt, const std::filesystem::path& state, const std::string& today) {
    ServerOptions options = communityOptions(state);
    // The only difference from the other servers is the start moment. The state folder is shared
    // with them.
    options.frozenAt = parseShanghaiTime(startedAt);
    QuoteServer server(options);
    server.start();
    HttpClient client;
    auto jsonCall = [&](int32_t service, const json& parameters) {
        zt_pb::MessageCommon envelope, reply;
        envelope.set_msgdata(parameters.dump());
        reply.ParseFromString(client.post(server.serviceUrl(service), envelope.SerializeAsString()).body);
        return json::parse(reply.msgdata(), nullptr, false);
    };
    // Turns "2026-03-03" into 20260303, to compare with the trend points' date numbers.
    const uint32_t todayNumber = static_cast<uint32_t>(std::stoul(today.substr(0, 4) + today.substr(5, 2) + today.substr(8, 2)));
    PortfolioPast past;
    zt_pb::CorvessaList_Reply list;
    list.ParseFromString(client.post(server.serviceUrl(8500), listRequest(0, 5, 0, 1000, {6}).SerializeAsString()).body);
    for (const auto& group : list.grouplist()) {
        const uint32_t id = group.groupid();
        // Zero-padded "yyyy-MM-dd" text sorts in date order, so a plain string comparison with
        // `today` skips portfolios opened on that day or later.
        if (group.repfieldvalue(0) >= today) continue;  // opened on or after that day
        past.created[id] = group.repfieldvalue(0);
        const json records = jsonCall(8700, {{"groupCode", id}, {"id", 0}, {"size", 100}, {"check", 1}});
        for (const auto& record : records["records"])
            if (record[1].get<std::string>() < today) past.records[id].push_back(record.dump());
        zt_pb::GroupTrend_Request request;
        request.set_groupcode(static_cast<int32_t>(id));
        zt_pb::GroupTrend_Reply trend;
        trend.ParseFromString(client.post(server.serviceUrl(8800), request.SerializeAsString()).body);
        for (const auto& point : trend.trendlist())
            if (point.date() < todayNumber) past.line[id].push_back(point.ShortDebugString());
    }
    // The server is stopped before returning, so the next server can open the same state folder.
    server.stop();
    return past;
}

// A portfolio's past hangs on fixed days, never on the moment the server started: a server started
// on the same store before the open, after it, and on a later trading day, months later too, shows
// each portfolio's creation, its trades and its returns of the days before alike, those opened and
// the trades made after the book's first days included.
TEST(PortfolioHistoryTest, APastDayIsTheSameWheneverTheServerStarted) {
    auto state = freshFolder(std::filesystem::path("community") / "history") / "state";
    // The anchor day follows from the default seed alone. Trades dated after it were made after
    // the book's first days.
    const int64_t anchor = portfolioAnchorOrdinal(ServerOptions{}.seed);
    const std::string anchorDay = dateText(anchor);
    struct Case {
        const char* today;  // the days before it are compared
        std::vector<const char*> startedAt;  // the first is compared with the others
        size_t portfolios, laterTrades;  // at least, opened by `today` and made after the anchor day
    } cases[] = {
        {"2026-03-03", {"2026-03-04T09:00:00", "2026-03-04T10:00:00", "2026-03-05T10:00:00", "2026-03-09T14:00:00"}, 150, 0},
        {"2026-12-15", {"2026-12-15T09:27:00", "2026-12-15T14:00:00", "2026-12-19T10:00:00", "2027-03-01T10:00:00"}, 170, 300},
    };
    for (const auto& c : cases) {
        // The first start moment of the case is the reference that all the others are compared
        // against.
        const auto first = pastSeenBy(c.startedAt[0], state, c.today);
        size_t trades = 0, later = 0;
        for (const auto& [id, records] : first.records) {
            trades += records.size();
            // Compares the date part of each record's time text with the anchor day. A bool adds 1
            // for every later trade.
            for (const auto& record : records) later += json::parse(record)[1].get<std::string>().substr(0, 10) > anchorDay;
        }
        EXPECT_GE(first.created.size(), c.portfolios) << c.today;
        EXPECT_GT(trades, 150u) << c.today;
        EXPECT_GE(later, c.laterTrades) << c.today;
        for (size_t k = 1; k < c.startedAt.size(); ++k) {
            SCOPED_TRACE(std::string(c.today) + " against a server started at " + c.startedAt[k]);
            const auto other = pastSeenBy(c.startedAt[k], state, c.today);
            EXPECT_EQ(other.created, first.created);
            // `at()` throws if another server lacks a portfolio that the first one listed, so a
            // missing portfolio fails the test.
            for (const auto& [id, records] : first.records) EXPECT_EQ(other.records.at(id), records) << id;
            for (const auto& [id, line] : first.line) EXPECT_EQ(other.line.at(id), line) << id;
        }
    }
}

// The portfolios go on trading after the book's first days, and a few are opened: every trade at a
// minute of the sessions (none in the lunch break) at the price of that minute, which the minute
// line shows and the records tell.
TEST(PortfolioHistoryTest, TradesGoOnInsideTheSessionsAtThePriceOfTheirMinute) {
    ServerOptions options = communityOptions();
    options.frozenAt = parseShanghaiTime("2026-12-15T14:00:00");
    QuoteServer server(options);
    server.start();
    HttpClient client;
    const MarketMoment now = server.clock().moment();
    const int64_t anchor = portfolioAnchorOrdinal(options.seed);
    // The two sessions, half open: 9:30 up to 11:30 and 13:00 up to 15:00, counted in minutes of
    // the day.
    auto inSessions = [](int minute) { return (minute >= 9 * 60 + 30 && minute < 11 * 60 + 30) || (minute >= 13 * 60 && minute < 15 * 60); };
    // The index into a day's minute prices. For the morning it is the minutes since 9:30. For the
    // afternoon it is 120 plus the minutes since 13:00. For example, 11:29 (689) gives 119, and
    // 13:05 (785) gives 125.
    auto slotOf = [](int minute) { return minute < 13 * 60 ? minute - (9 * 60 + 30) : 120 + minute - 13 * 60; };
    const auto book = server.community().book().through(now.ordinal);
    size_t later = 0, opened = 0;
    int64_t newest = 0;
    std::map<uint32_t, std::vector<const PortfolioTrade*>> recent;  // trades of the last days shown by now
    for (const auto& portfolio : book->portfolios) {
        opened += portfolio->createdOrdinal > anchor;
        EXPECT_TRUE(inSessions(portfolio->createdMinute)) << portfolio->id;
        for (const PortfolioTrade& trade : portfolio->trades) {
            ASSERT_TRUE(inSessions(trade.minuteOfDay)) << portfolio->id << " " << trade.minuteOfDay;
            const Security* security = server.market().find(trade.goodsId);
            ASSERT_TRUE(security);
            // A trade's price must equal that security's day path at the trade's minute.
            EXPECT_EQ(trade.price, server.quotes().dayPath(*security, trade.ordinal)->price[slotOf(trade.minuteOfDay)]);
            later += trade.ordinal > anchor;
            // Only trades whose minute has come by the frozen moment count as shown. The most
            // recent three ordinals are kept for the record checks.
            if (PortfolioBook::hasCome(trade.ordinal, trade.minuteOfDay, now)) {
                newest = std::max(newest, trade.ordinal);
                if (trade.ordinal >= now.ordinal - 2) recent[portfolio->id].push_back(&trade);
            }
        }
    }
    EXPECT_GE(opened, 20u);
    EXPECT_GE(later, 300u);
    EXPECT_EQ(newest, now.ordinal) << "trades of the day itself";
    ASSERT_FALSE(recent.empty());

    // The records of those trades: the price of the minute line's point at the trade's minute.
    std::vector<std::tuple<uint32_t, int64_t, int, uint32_t>> shown;  // security, day, minute, record price
    for (const auto& [id, trades] : recent) {
        zt_pb::MessageCommon envelope, reply;
        envelope.set_msgdata(json{{"groupCode", id}, {"id", 0}, {"size", 100}}.dump());
        reply.ParseFromString(client.post(server.serviceUrl(8700), envelope.SerializeAsString()).body);
        const json records = json::parse(reply.msgdata())["records"];
        for (const PortfolioTrade* trade : trades) {
            const json* record = nullptr;
            for (const auto& row : records)
                if (row[0] == trade->recordId) record = &row;
            ASSERT_TRUE(record) << id << " " << trade->recordId;
            const std::string when = (*record)[1];
            // A trade of the current day is shown with the prefix "今天 ". An older trade is shown
            // with its date and a space.
            EXPECT_EQ(when.rfind(trade->ordinal == now.ordinal ? "今天 " : dateText(trade->ordinal) + " ", 0), 0u) << when;
            shown.emplace_back(trade->goodsId, trade->ordinal, trade->minuteOfDay, (*record)[3].get<uint32_t>());
        }
    }
    for (const auto& [goodsId, ordinal, minute, price] : shown) {
        // The minute line of that day: now, or at that day's close.
        server.clock().freeze(ordinal == now.ordinal ? *options.frozenAt : fromShanghai(dayOfOrdinal(ordinal), 15 * 3600 + 1800));
        zt_pb::MinuteLine_Reply line;
        ASSERT_TRUE(line.ParseFromString(client.post(server.serviceUrl(20300), minuteLineRequest(goodsId).SerializeAsString()).body));
        // Turns minutes of the day into HHMMSS. For example, 605 (10:05) gives 10 × 10000 + 5 ×
        // 100 = 100500.
        const uint32_t time = static_cast<uint32_t>(minute / 60 * 10000 + minute % 60 * 100);
        const auto point = std::find_if(line.trendline().begin(), line.trendline().end(), [&](const auto& p) { return p.time() == time; });
        ASSERT_NE(point, line.trendline().end()) << goodsId << " " << time;
        // The record's price equals the minute line's price divided by 10, at the same minute.
        EXPECT_EQ(price, point->price() / 10) << goodsId << " " << dateText(ordinal) << " " << time;
    }
    server.stop();
}

// A record states a reason that fits its trade (a purchase never "获利了结，控制仓位", a sale never
// "行业景气度回升"), and a purchase opens a position the records show as more than nothing: "建仓
// 0%→0%" is no trade.
TEST(PortfolioHistoryTest, ARecordsReasonFitsItsTradeAndAnOpeningShowsAShare) {
    ServerOptions options = communityOptions();
    options.frozenAt = parseShanghaiTime("2026-12-15T14:00:00");
    QuoteServer server(options);
    server.start();
    HttpClient client;
    // "调仓换股" is in both sets, so it fits a purchase as well as a sale.
    const std::set<std::string> toBuy = {"业绩超预期，估值合理", "行业景气度回升", "技术面突破平台", "分红在即，逢低布局", "调仓换股"};
    const std::set<std::string> toSell = {"获利了结，控制仓位", "估值偏高，逢高减持", "趋势转弱，止损离场", "调仓换股"};
    std::map<int, size_t> byType;
    zt_pb::CorvessaList_Reply list;
    ASSERT_TRUE(list.ParseFromString(client.post(server.serviceUrl(8500), listRequest(0, 5, 0, 1000, {6}).SerializeAsString()).body));
    for (const auto& group : list.grouplist()) {
        const json records = callJsonOn(server, client, 8700, {{"groupCode", group.groupid()}, {"id", 0}, {"size", 100}})["records"];
        for (const auto& record : records) {
            SCOPED_TRACE(std::to_string(group.groupid()) + " " + record.dump());
            const int type = record[6];
            const std::string reason = record[7];
            ++byType[type];
            // Types 1 and 2 draw their reasons from the buying set. Every other type draws from
            // the selling set.
            EXPECT_TRUE(type == 1 || type == 2 ? toBuy.contains(reason) : toSell.contains(reason));
            // The share after it, in hundredths of a percent, which the records show in whole percent.
            if (type == 1) { EXPECT_GE(record[5].get<int64_t>(), 100); }
        }
    }
    // Each of the four types must appear more than 50 times across all records.
    for (int type : {1, 2, 3, 4}) EXPECT_GT(byType[type], 50u) << type;
    server.stop();
}

// Clients that ask a fresh server at once, months after the book's first days, wait for the one
// making of those days and get one book: the same list, records and return line.
TEST(PortfolioHistoryTest, ClientsAskingAtOnceGetOneBook) {
    ServerOptions options = communityOptions();
    options.frozenAt = parseShanghaiTime("2026-12-15T14:00:00");
    // The newest portfolio by then, as another server's book has it.
    const uint32_t newest = [&] {
        QuoteServer other(options);
        const MarketMoment now = other.clock().moment();
        const auto book = other.community().book().through(now.ordinal);
        for (auto p = book->portfolios.rbegin(); p != book->portfolios.rend(); ++p)
            if (PortfolioBook::exists(**p, now) && !(*p)->trades.empty()) return (*p)->id;
        return kFirstPortfolioId;
    }();
    ASSERT_GT(newest, kFirstPortfolioId + 150) << "opened after the book's first days";
    QuoteServer server(options);
    server.start();
    // One client's view as a single string: the list, the records of the newest portfolio, and its
    // trend line, joined byte for byte.
    auto answers = [&] {
        HttpClient client;
        std::string all = client.post(server.serviceUrl(8500), listRequest(0, 5, 0, 1000).SerializeAsString()).body;
        zt_pb::MessageCommon envelope;
        envelope.set_msgdata(json{{"groupCode", newest}, {"id", 0}, {"size", 100}}.dump());
        all += client.post(server.serviceUrl(8700), envelope.SerializeAsString()).body;
        zt_pb::GroupTrend_Request trend;
        trend.set_groupcode(static_cast<int32_t>(newest));
        all += client.post(server.serviceUrl(8800), trend.SerializeAsString()).body;
        return all;
    };
    std::vector<std::string> seen(4);
    std::vector<std::thread> clients;
    // Four threads ask at the same moment. Each writes only its own element of `seen`, which is
    // sized beforehand so that the references stay valid.
    for (auto& each : seen) clients.emplace_back([&each, &answers] { each = answers(); });
    for (auto& client : clients) client.join();
    // All four threads must see exactly the same bytes, so the book must have been built only
    // once.
    for (const auto& each : seen) EXPECT_EQ(each, seen[0]);
    zt_pb::MessageCommon envelope;
    envelope.set_msgdata(json{{"groupCode", newest}, {"id", 0}, {"size", 100}}.dump());
    HttpClient client;
    zt_pb::MessageCommon reply;
    ASSERT_TRUE(reply.ParseFromString(client.post(server.serviceUrl(8700), envelope.SerializeAsString()).body));
    EXPECT_FALSE(json::parse(reply.msgdata())["records"].empty()) << "the portfolio " << newest << " is open and has traded";
    server.stop();
}

// As the clock goes on day by day, the community's dates come near the day: some days list a
// portfolio created that day ("今天"), the day before ("昨天") or 2 to 30 days before ("N天前"),
// and a trade of the day is recorded as of "今天".
TEST(PortfolioHistoryTest, CreationDaysAndRecordsComeNearTheDayAsTheClockGoesOn) {
    ServerOptions options = communityOptions();
    options.frozenAt = parseShanghaiTime("2026-11-02T15:30:00");  // a Monday, after the close
    QuoteServer server(options);
    server.start();
    HttpClient client;
    std::set<std::string> daysAgo;  // "今天", "昨天", "N天前", "date"
    int recordsOfToday = 0;
    // Forty steps of one day each. The step runs after each iteration, so the first day checked is
    // the start day.
    for (int step = 0; step < 40; ++step, server.clock().step(std::chrono::hours(24))) {
        const MarketMoment now = server.clock().moment();
        // `date` differs from `sysDate` on days without trading, and those are skipped.
        if (now.date != now.sysDate) continue;  // a weekend
        const Days today = toShanghai(server.clock().now()).day;
        zt_pb::CorvessaList_Reply list;
        list.ParseFromString(client.post(server.serviceUrl(8500), listRequest(0, 5, 0, 1000, {6}).SerializeAsString()).body);
        for (const auto& group : list.grouplist()) {
            // Only the date part of field 6 is parsed. The number of days before today then
            // decides which of four bands it falls in.
            const auto created = parseShanghaiTime(group.repfieldvalue(0).substr(0, 10));
            ASSERT_TRUE(created) << group.repfieldvalue(0);
            const auto n = (today - toShanghai(*created).day).count();
            daysAgo.insert(n == 0 ? "今天" : n == 1 ? "昨天" : n <= 30 ? "N天前" : "date");
        }
        // The records of the portfolios that traded today.
        for (const auto& portfolio : server.community().book().through(now.ordinal)->portfolios) {
            // Only portfolios whose last trade is on the current day. With `size` 1, the records
            // list holds only the newest record.
            if (portfolio->trades.empty() || portfolio->trades.back().ordinal != now.ordinal) continue;
            zt_pb::MessageCommon envelope, reply;
            envelope.set_msgdata(json{{"groupCode", portfolio->id}, {"id", 0}, {"size", 1}}.dump());
            reply.ParseFromString(client.post(server.serviceUrl(8700), envelope.SerializeAsString()).body);
            const json records = json::parse(reply.msgdata())["records"];
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0][1].get<std::string>().rfind("今天 ", 0), 0u) << records.dump();
            ++recordsOfToday;
        }
    }
    // Over the forty days, each of the four bands must occur at least once.
    EXPECT_EQ(daysAgo, (std::set<std::string>{"今天", "昨天", "N天前", "date"}));
    EXPECT_GT(recordsOfToday, 20);
    server.stop();
}

// What lies after now is not shown: the newest portfolio from the minute of its creation on on its
// day, a trade from its minute, a seeded comment or reply from when it was written.
TEST(PortfolioHistoryTest, APortfolioItsTradesAndItsCommentsShowFromTheirMinuteOn) {
    const int64_t anchor = portfolioAnchorOrdinal(ServerOptions{}.seed);
    // The wall time of a minute on a trading day. The minute counts from midnight Shanghai and is
    // turned into seconds.
    auto at = [](int64_t ordinal, int minuteOfDay) { return fromShanghai(dayOfOrdinal(ordinal), minuteOfDay * 60); };
    // Starts a server at `when` and reports two things: whether the portfolio is listed, and how
    // many of its records are shown.
    auto shown = [&](WallTime when, uint32_t id) {
        ServerOptions options = communityOptions();
        options.frozenAt = when;
        QuoteServer server(options);
        server.start();
        HttpClient client;
        zt_pb::CorvessaList_Reply list;
        list.ParseFromString(client.post(server.serviceUrl(8500), listRequest(0, 5, 0, 1000, {6}).SerializeAsString()).body);
        zt_pb::MessageCommon envelope, reply;
        envelope.set_msgdata(json{{"groupCode", id}, {"id", 0}, {"size", 100}}.dump());
        reply.ParseFromString(client.post(server.serviceUrl(8700), envelope.SerializeAsString()).body);
        server.stop();
        bool listed = false;
        for (const auto& group : list.grouplist()) listed |= group.groupid() == id;
        return std::make_pair(listed, json::parse(reply.msgdata())["records"].size());
    };
    // The newest portfolio, created on the anchor day at the open with its positions.
    QuoteServer book(communityOptions());
    // The test relies on `portfolios().front()` being the portfolio created on the anchor day, as
    // the next line asserts.
    const Portfolio& newest = book.community().book().portfolios().front();
    ASSERT_EQ(newest.createdOrdinal, anchor);
    ASSERT_FALSE(newest.trades.empty());
    // One minute before the open the portfolio is neither listed nor showing records. At the open
    // it shows all its trades.
    EXPECT_EQ(shown(at(anchor, 9 * 60 + 29), newest.id), std::make_pair(false, size_t{0}));
    EXPECT_EQ(shown(at(anchor, 9 * 60 + 30), newest.id), std::make_pair(true, newest.trades.size()));
    // A later trade of another portfolio, made after the open of its day.
    const Portfolio* trading = nullptr;
    const PortfolioTrade* late = nullptr;
    for (const Portfolio& p : book.community().book().portfolios())
        for (const PortfolioTrade& trade : p.trades)
            if (!late && trade.ordinal != p.createdOrdinal && trade.minuteOfDay > 9 * 60 + 30) trading = &p, late = &trade;
    ASSERT_TRUE(late);
    size_t before = 0, by = 0;
    for (const PortfolioTrade& trade : trading->trades) {
        // Tuples compare day first, then minute. `before` counts the trades strictly earlier than
        // the chosen one, and `by` counts those no later than it.
        before += std::tie(trade.ordinal, trade.minuteOfDay) < std::tie(late->ordinal, late->minuteOfDay);
        by += std::tie(trade.ordinal, trade.minuteOfDay) <= std::tie(late->ordinal, late->minuteOfDay);
    }
    EXPECT_EQ(shown(at(late->ordinal, late->minuteOfDay - 1), trading->id), std::make_pair(true, before));
    EXPECT_EQ(shown(at(late->ordinal, late->minuteOfDay), trading->id), std::make_pair(true, by));

    // Comments come from the evening of the creation day on, five hours apart, each thread's replies
    // a minute apart.
    const Portfolio* discussed = nullptr;
    for (const Portfolio& p : book.community().book().portfolios())
        if (!discussed && p.seedComments == 25) discussed = &p;
    ASSERT_TRUE(discussed);
    WallTime now;
    // The seeds read `now` through the lambda on every call. Changing `now` below changes what
    // they show, without a new server.
    CommentSeeds seeds(book.community().book(), {}, [&] { return now; });
    struct Case {
        int64_t daysAfter;
        int minuteOfDay;
        size_t comments;
    } cases[] = {{0, 16 * 60 - 1, 0}, {0, 16 * 60, 1}, {0, 21 * 60 + 1, 2}, {7, 0, 25}};
    for (const auto& c : cases) {
        now = fromShanghai(dayOfOrdinal(discussed->createdOrdinal) + std::chrono::days(c.daysAfter), c.minuteOfDay * 60);
        EXPECT_EQ(seeds.comments(*discussed).size(), c.comments) << c.daysAfter << " " << c.minuteOfDay;
    }
    // Halfway through a thread of four replies: two of them, and the next comment not yet.
    CommentSeeds everything(book.community().book(), {});
    std::optional<StoredComment> threaded;
    for (const auto& comment : everything.comments(*discussed))
        if (everything.replies(comment).size() == 4) threaded = comment;
    ASSERT_TRUE(threaded);
    // 150 seconds after the comment, with replies a minute apart: the second reply has come and
    // the third has not.
    now = WallTime(std::chrono::seconds(threaded->createdAt + 150));
    const auto replies = everything.replies(*threaded);
    EXPECT_EQ(seeds.replies(*threaded).size(), 2u);
    EXPECT_TRUE(seeds.reply(replies[1].idx));
    EXPECT_FALSE(seeds.reply(replies[2].idx));
    EXPECT_TRUE(seeds.comment(threaded->idx));
    // The next idx is the portfolio's next seeded comment, which is not yet shown at this moment.
    EXPECT_FALSE(seeds.comment(threaded->idx + 1)) << "written five hours later";
}

TEST(CommunityStoreTest, WritesSurviveARestart) {
    auto dir = freshFolder(std::filesystem::path("community") / "restart") / "state";
    int64_t praised = 0;
    {
        QuoteServer server(communityOptions(dir));
        server.start();
        HttpClient client;
        zt_pb::MessageCommon envelope;
        envelope.set_msgdata(json{{"url", server.commentBase() + "mobilepraise?token=token-a&code=22000005"},
                                  {"token", "token-a"},
                                  {"id", 22000005}}
                                 .dump());
        // Member a's praise of portfolio 22000005. The value read back includes the seeded
        // praises.
        client.post(server.serviceUrl(8901), envelope.SerializeAsString());
        praised = server.community().praises(*server.community().book().find(22000005));
    }
    // The restarted server is not started. Its store and book are read directly.
    QuoteServer restarted(communityOptions(dir));
    EXPECT_EQ(restarted.community().store().praiseCount(22000005), 1);
    EXPECT_EQ(restarted.community().praises(*restarted.community().book().find(22000005)), praised);
}

// Names are looked up when comments are read: a later nick reaches older comments, and what an
// older version stored with a comment (a login name, even) is never shown.
TEST(CommunityNamesTest, CommentsShowTheirAuthorsNamesAsTheyAreNow) {
    ServerOptions options = communityOptions(freshFolder(std::filesystem::path("community") / "names-now") / "state");
    options.communityMembers = nullptr;  // the user store's members
    auto accounts = freshFolder(std::filesystem::path("community") / "names-now-accounts") / "accounts.json";
    std::ofstream(accounts) << R"({"users": [{"user": "13800138000", "password": "abc123", "nick": ""},
                                            {"user": "13900139000", "password": "pw1", "nick": "乙"}]})";
    options.accountsFile = accounts;
    options.passwordHashIterations = 1000;
    const std::string code = "22000003";
    int64_t a = 0, b = 0, comment = 0;
    {
        QuoteServer server(options);
        server.start();
        HttpClient client;
        a = server.users().findByName("13800138000")->id;
        b = server.users().findByName("13900139000")->id;
        const std::string tokenA = server.users().issueToken(a), tokenB = server.users().issueToken(b);
        auto relay = [&](const std::string& token, const std::string& pathAndQuery) {
            zt_pb::MessageCommon envelope, reply;
            envelope.set_msgdata(json{{"url", server.commentBase() + pathAndQuery}, {"token", token}, {"id", 0}}.dump());
            reply.ParseFromString(client.post(server.serviceUrl(8900), envelope.SerializeAsString()).body);
            return json::parse(json::parse(reply.msgdata()).value("body", ""), nullptr, false);
        };
        auto add = [&](const std::string& token, int64_t to, int64_t dst, const std::string& text) {
            return relay(token, "mobileaddcomment?token=" + token + "&code=" + code + "&comment=" + base64Encode(text) +
                                    "&reply_commentid=" + std::to_string(to) + "&dst_usr_id=" + std::to_string(dst))["retcode"];
        };
        ASSERT_EQ(add(tokenA, 0, 0, "甲的评论"), 1);
        comment = relay(tokenA, "mobilecommentlist?code=" + code + "&token=" + tokenA + "&start=&size=1")["message"][0]["idx"];
        ASSERT_EQ(add(tokenB, comment, 0, "乙回甲"), 1);
        ASSERT_EQ(add(tokenA, comment, b, "甲回乙"), 1);
        // A comment as an older version stored it, with the login name.
        server.stateStore().with([&](StateStore::Connection& db) {
            // A row written with the login name in the column where the name was stored. Its idx
            // is 900 past the first stored one, so it lists as the newest.
            return db.run("INSERT INTO community_comments VALUES(?, ?, ?, ?, ?, 0, 0, '', ?)",
                          {CommunityStore::kFirstStoredIdx + 900, int64_t{22000003}, a, std::string("13800138000"),
                           std::string("旧评论"), int64_t{1772000000}});
        });
        // The member takes a nick afterwards.
        server.stateStore().with([&](StateStore::Connection& db) {
            // The nick is changed in the users table after the comments already exist.
            return db.run("UPDATE users SET nick = ? WHERE id = ?", {std::string("老王"), a});
        });
    }
    // Read after a restart, as any later read.
    QuoteServer server(options);
    server.start();
    HttpClient client;
    auto relay = [&](const std::string& pathAndQuery) {
        zt_pb::MessageCommon envelope, reply;
        envelope.set_msgdata(json{{"url", server.commentBase() + pathAndQuery}, {"token", "LMVJP_CHMIE"}, {"id", 0}}.dump());
        reply.ParseFromString(client.post(server.serviceUrl(8900), envelope.SerializeAsString()).body);
        return json::parse(json::parse(reply.msgdata()).value("body", ""), nullptr, false);
    };
    const json page = relay("mobilecommentlist?code=" + code + "&token=LMVJP_CHMIE&start=&size=5");
    ASSERT_EQ(page["message"].size(), 5u);
    // The inserted row is listed first. Both it and member a's own comment show the current nick,
    // not the stored name.
    EXPECT_EQ(page["message"][0]["comment"], "旧评论");
    EXPECT_EQ(page["message"][0]["src_usr_name"], "老王");
    EXPECT_EQ(page["message"][1]["comment"], "甲的评论");
    EXPECT_EQ(page["message"][1]["src_usr_name"], "老王");
    EXPECT_EQ(page.dump().find("13800138000"), std::string::npos) << page.dump();
    // Now that member a has a nick, even the masked form of the login name must not appear.
    EXPECT_EQ(page.dump().find("138****8000"), std::string::npos) << page.dump();
    const json thread = relay("mobilereplylist?token=LMVJP_CHMIE&code=" + code + "&commentidx=" + std::to_string(comment))["message"];
    ASSERT_EQ(thread.size(), 2u);
    EXPECT_EQ(thread[0]["src_usr_name"], "乙");
    // Member b's reply has addressee 0, so it answers the comment's author and shows no addressee
    // nick.
    EXPECT_EQ(thread[0]["dst_usr_nick"], "");  // to the comment's author
    EXPECT_EQ(thread[1]["src_usr_name"], "老王");
    // Member a's reply was addressed to member b, so it shows member b's current nick.
    EXPECT_EQ(thread[1]["dst_usr_nick"], "乙");
}

}  // namespace
}  // namespace zt::server::test
