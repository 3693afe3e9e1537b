// The JSON reply readers: the shared rules over every reader, then each reader's own edge cases,
// each on a small reply text.

#include "services/JSONParser.h"

#include <gtest/gtest.h>

#include <functional>

namespace zt {
namespace {

// Whether each reader gives something for `text`.
std::vector<std::pair<const char*, std::function<bool(std::string_view)>>> everyReader() {
    // Each entry turns a reader's result into a yes/no. parseYRWN gets a name lookup that never
    // finds anything, and parsePushMessages is left out because it reads a list rather than an
    // object.
    return {
        {"parseLoginAccount", [](auto t) { return JSONParser::parseLoginAccount(t).has_value(); }},
        {"parseReloginInfo", [](auto t) { return JSONParser::parseReloginInfo(t).has_value(); }},
        {"parseMoreUserInfo", [](auto t) { return JSONParser::parseMoreUserInfo(t).has_value(); }},
        {"parseAlterPassword", [](auto t) { return JSONParser::parseAlterPassword(t).has_value(); }},
        {"parseAPPVersionInfo", [](auto t) { return JSONParser::parseAPPVersionInfo(t).has_value(); }},
        {"parseNews", [](auto t) { return JSONParser::parseNews(t).has_value(); }},
        {"parseStockNews", [](auto t) { return JSONParser::parseStockNews(t).has_value(); }},
        {"parseExplain", [](auto t) { return JSONParser::parseExplain(t).has_value(); }},
        {"parseAssessStock", [](auto t) { return JSONParser::parseAssessStock(t).has_value(); }},
        {"parseOptionalStocks", [](auto t) { return JSONParser::parseOptionalStocks(t).has_value(); }},
        {"parseOptionalStockTypeOperationResult",
         [](auto t) { return JSONParser::parseOptionalStockTypeOperationResult(t).has_value(); }},
        {"parseBadge", [](auto t) { return JSONParser::parseBadge(t).has_value(); }},
        {"parseEquipInfo", [](auto t) { return JSONParser::parseEquipInfo(t).has_value(); }},
        {"parseClGoosid", [](auto t) { return JSONParser::parseClGoosid(t).has_value(); }},
        {"parseYRWN", [](auto t) { return JSONParser::parseYRWN(t, [](std::int32_t) { return std::nullopt; }).has_value(); }},
        {"parseOrvantis", [](auto t) { return JSONParser::parseOrvantis(t).has_value(); }},
        {"parseOrvantisUserInfo", [](auto t) { return JSONParser::parseOrvantisUserInfo(t).has_value(); }},
        {"parseOrvantisCommit", [](auto t) { return JSONParser::parseOrvantisCommit(t).has_value(); }},
        {"parseCombineDetailInfo", [](auto t) { return JSONParser::parseCombineDetailInfo(t).has_value(); }},
        {"parseCombineRecord", [](auto t) { return JSONParser::parseCombineRecord(t).has_value(); }},
        {"parseCombineComment", [](auto t) { return JSONParser::parseCombineComment(t).has_value(); }},
        {"parseCombineSendComment", [](auto t) { return JSONParser::parseCombineSendComment(t).has_value(); }},
        {"parseCombineCommentReply", [](auto t) { return JSONParser::parseCombineCommentReply(t).has_value(); }},
        {"parseCombinePraise", [](auto t) { return JSONParser::parseCombinePraise(t).has_value(); }},
    };
}

TEST(JSONParserRules, EmptyTextNoJsonAndTheWrongTopLevelGiveNothingFromEveryReader) {
    for (const auto& [name, reads] : everyReader()) {
        // Every input except an object: empty text, an array, null, broken JSON, a number and a
        // string. Each reader must give nothing for all six.
        for (const char* text : {"", "[]", "null", "{oops", "12", "\"text\""}) {
            EXPECT_FALSE(reads(text)) << name << " on " << text;
        }
    }
    // The one reader of a list: an object is the wrong kind for it.
    EXPECT_FALSE(JSONParser::parsePushMessages(R"({"a":1})"));
    EXPECT_FALSE(JSONParser::parsePushMessages(""));
}

TEST(JSONParserAccount, LoginNeedsAResultThatIsNotNullAndFillsTheAccount) {
    // A null result counts as missing, so both of these replies give nothing.
    EXPECT_FALSE(JSONParser::parseLoginAccount(R"({"result":null,"message":"x"})"));
    EXPECT_FALSE(JSONParser::parseLoginAccount(R"({"message":"x"})"));
    auto reply = JSONParser::parseLoginAccount(
        R"({"result":0,"message":"ok","QQ":"12345","id":"77","nick":null,"source":"web","token":"T1","type":2,"user":"13800138000"})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->result, 0);
    EXPECT_EQ(reply->message, Value("ok"));
    const auto& account = *reply->account;
    EXPECT_EQ(account.QQ(), "12345");
    EXPECT_EQ(account.accountId(), 77);  // a numeric text counts
    EXPECT_EQ(account.nickName(), "");   // null is missing
    EXPECT_EQ(account.source(), "web");
    EXPECT_EQ(account.token(), "T1");
    EXPECT_EQ(account.accountType(), 2);
    EXPECT_EQ(account.userName(), "13800138000");
    // A reply without "message" leaves it out.
    EXPECT_FALSE(JSONParser::parseLoginAccount(R"({"result":1})")->message);
}

TEST(JSONParserAccount, SmallAccountReplies) {
    // The relogin reader gives only the token, and nothing at all when the token key is absent.
    EXPECT_EQ(JSONParser::parseReloginInfo(R"({"token":"NEW"})"), Value("NEW"));
    EXPECT_FALSE(JSONParser::parseReloginInfo(R"({"result":0})"));
    // Keys are renamed (head_id to headId, nick to nickName). A null nick is dropped, which leaves
    // an empty object.
    EXPECT_EQ(JSONParser::parseMoreUserInfo(R"({"head_id":3,"nick":"牛"})"), (Value{{"headId", 3}, {"nickName", "牛"}}));
    EXPECT_EQ(JSONParser::parseMoreUserInfo(R"({"nick":null})"), Value::object());
    // Read plainly: a null stays a null.
    EXPECT_EQ(JSONParser::parseAlterPassword(R"({"retCode":1,"retMsg":null})"), (Value{{"retCode", 1}, {"retMsg", nullptr}}));
}

TEST(JSONParserNews, MarketNewsListsKeepTheirOrderAndReadNumericTexts) {
    // An empty news array still gives a reply with total 0. A reply with no news key gives
    // nothing, even when total is there.
    auto empty = JSONParser::parseNews(R"({"news":[]})");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->total, 0);
    EXPECT_TRUE(empty->news.empty());
    EXPECT_FALSE(JSONParser::parseNews(R"({"total":3})"));

    auto news = JSONParser::parseNews(
        R"({"total":40,"news":[{"new_id":"123","pt":"2026-03-02 10:15:00.000","title":"A","content_url":"http://h/a",)"
        R"("sortcls":"要闻","sortid":9,"stocks":"600000,1000001","from":"来源"},{"new_id":5}]})");
    ASSERT_TRUE(news);
    EXPECT_EQ(news->total, 40);
    ASSERT_EQ(news->news.size(), 2u);
    const auto& first = *news->news[0];
    // A new_id given as the text "123" reads as the number 123.
    EXPECT_EQ(first.newsId(), 123);
    EXPECT_EQ(first.publishTime(), "2026-03-02 10:15:00.000");
    EXPECT_EQ(first.title(), "A");
    EXPECT_EQ(first.contentUrl(), "http://h/a");
    EXPECT_EQ(first.sortClass(), "要闻");
    EXPECT_EQ(first.sortId(), 9);
    EXPECT_EQ(first.stocks(), "600000,1000001");
    EXPECT_EQ(first.from(), "来源");
    EXPECT_EQ(news->news[1]->newsId(), 5);

    // The stock-news reader sets its own sort class and leaves stocks empty, whatever the reply
    // holds.
    auto stockNews = JSONParser::parseStockNews(R"({"news":[{"new_id":1,"sortcls":"要闻","stocks":"1"}]})");
    ASSERT_TRUE(stockNews);
    ASSERT_EQ(stockNews->size(), 1u);
    EXPECT_EQ((*stockNews)[0]->sortClass(), "个股新闻");
    EXPECT_EQ((*stockNews)[0]->stocks(), "");
}

TEST(JSONParserNews, CommentaryEntries) {
    auto reply = JSONParser::parseExplain(
        R"({"remain":2,"data":[[7,1700000000,"老王",0,"<p>看 <a href=\"http://x\">大盘</a> <IMG src=\"y.png\">走强</p>"],[1,2,3,4]]})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->updateTime, "");  // missing "updatetime"
    EXPECT_EQ(reply->remain, 2);
    ASSERT_EQ(reply->explain.size(), 2u);
    const auto& entry = *reply->explain[0];
    EXPECT_EQ(entry.explainId(), 7);
    EXPECT_EQ(entry.time(), 1700000000);
    EXPECT_EQ(entry.author(), "老王");
    // The anchor's word stays, its opening tag and the picture go.
    EXPECT_EQ(entry.content().text(), "看 大盘 走强");
    // A 4-entry element still adds an empty entry.
    EXPECT_EQ(reply->explain[1]->explainId(), 0);
    EXPECT_TRUE(reply->explain[1]->content().empty());
    // updatetime is read when it is present.
    EXPECT_EQ(JSONParser::parseExplain(R"({"data":[],"updatetime":"10:00"})")->updateTime, "10:00");
    // Without a data key there is no reply.
    EXPECT_FALSE(JSONParser::parseExplain(R"({"remain":1})"));
}

TEST(JSONParserNews, AssessmentSectionsFollowTheirOwnKeys) {
    // Builds rep entries keyed by a prefix plus the goods id. The description entry carries nested
    // JSON text whose root[0].Data[0] object holds the sections, the score entry carries a comma
    // list, and the third key is ignored.
    auto assess = [](const std::string& data) {
        Value inner{{"root", Value::array({Value{{"Data", Value::array({Value::parse(data)})}}})}};
        Value reply{{"info", Value::array({Value{{"goodsid", "600000"},
                                                  {"rep", Value::array({Value{{"k", "Zentar_StockDes_All600000"}, {"v", inner.dump()}},
                                                                        Value{{"k", "sdstockscoreex600000"}, {"v", "3,4,5"}},
                                                                        Value{{"k", "other"}, {"v", "x"}}})}}})}};
        return JSONParser::parseAssessStock(reply.dump());
    };
    // Sections come out in a fixed order, StockTechDes, then MsgDes, then IndustryDes, each under
    // its own title, whatever order the input uses.
    auto three = assess(R"({"MsgDes":"m","StockTechDes":"s","IndustryDes":"i"})");
    ASSERT_TRUE(three);
    ASSERT_EQ(three->info.size(), 3u);
    EXPECT_EQ(three->info[0]->title(), "个股趋势");
    EXPECT_EQ(three->info[0]->content(), "s");
    EXPECT_EQ(three->info[1]->title(), "消息评测");
    EXPECT_EQ(three->info[1]->content(), "m");
    EXPECT_EQ(three->info[2]->title(), "行业背景");
    // The score text "3,4,5" is split on commas into level.
    EXPECT_EQ(three->level, (std::vector<std::string>{"3", "4", "5"}));
    // Keys of other names give no sections (not the first titles with other contents).
    EXPECT_TRUE(assess(R"({"a":"1","b":"2","c":"3"})")->info.empty());
    // A reply without an info key gives nothing.
    EXPECT_FALSE(JSONParser::parseAssessStock(R"({"rep":[]})"));
}

TEST(JSONParserWatchlist, CategoriesOfEntries) {
    // Each value is a ';'-separated list of entries, and each entry is '#'-separated into id,
    // volume and cost. The "." key is filed under a category with its own fixed name, and an id
    // with no '#' still becomes an entry.
    auto stocks = JSONParser::parseOptionalStocks(R"({".":"600000#100#12.5;1000001;","持仓":"","x":"5#7#1#9"})");
    ASSERT_TRUE(stocks);
    const auto& all = stocks->at("所有自选");
    // The final ";" names no security.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->goodsId(), 600000u);
    EXPECT_EQ(all[0]->vol(), 100);
    EXPECT_FLOAT_EQ(all[0]->chiCangCostPrice(), 12.5f);
    EXPECT_EQ(all[1]->goodsId(), 1000001u);
    // An empty string gives an empty category, not a missing one.
    EXPECT_TRUE(stocks->at("持仓").empty());
    // Four pieces: the volume is read, the cost is not.
    ASSERT_EQ(stocks->at("x").size(), 1u);
    EXPECT_EQ(stocks->at("x")[0]->vol(), 7);
    EXPECT_FLOAT_EQ(stocks->at("x")[0]->chiCangCostPrice(), 0.f);
    // The "." key is not kept under its own name.
    EXPECT_FALSE(stocks->count("."));
    EXPECT_EQ(JSONParser::parseOptionalStockTypeOperationResult(R"({"result":0,"message":"ok"})"),
              (Value{{"result", 0}, {"message", "ok"}}));
}

TEST(JSONParserMessages, SystemMessagesAndBadges) {
    // Only the six-entry array becomes a message. The five-entry array and the bare string are
    // skipped. Fields come by position: 0 id, 1 title, 2 time, 4 summary, 5 URL.
    auto messages = JSONParser::parsePushMessages(R"([[1,"t","2026-01-01",0,"s","http://m"],[1,2,3,4,5],"x"])");
    ASSERT_TRUE(messages);
    ASSERT_EQ(messages->size(), 1u);
    EXPECT_EQ((*messages)[0]->newsId(), 1);
    EXPECT_EQ((*messages)[0]->title(), "t");
    EXPECT_EQ((*messages)[0]->publishTime(), "2026-01-01");
    EXPECT_EQ((*messages)[0]->summary(), "s");
    EXPECT_EQ((*messages)[0]->contentUrl(), "http://m");
    EXPECT_EQ((*messages)[0]->sortClass(), "系统消息");
    // A list with no usable element still gives a reply, just an empty one.
    EXPECT_TRUE(JSONParser::parsePushMessages(R"([[1,2,3,4,5]])")->empty());
    // The badge reader gives the rep value as it is.
    EXPECT_EQ(JSONParser::parseBadge(R"({"rep":[1,2]})"), Value::array({1, 2}));
}

TEST(JSONParserEquipment, CatalogueInFixedOrderAndGoodNews) {
    auto beans = JSONParser::parseEquipInfo(
        R"({"1201002":["Q","q","7","0","1","0"],"1000000":["O","o","1","1","0","1"],"9":["x","x","x","x","x","x"],"1101001":["P"]})");
    ASSERT_TRUE(beans);
    std::vector<std::string> ids;
    for (const auto& bean : *beans) ids.push_back(bean->equipId());
    EXPECT_EQ(ids, (std::vector<std::string>{"1000000", "1101001", "1201003", "1301002", "1201008", "1201009", "1201002"}));
    EXPECT_EQ((*beans)[0]->equipTitle(), "O");
    EXPECT_EQ((*beans)[0]->equipNoticeFlag(), "1");
    EXPECT_EQ((*beans)[1]->equipTitle(), "P");  // a short list fills what it has
    EXPECT_EQ((*beans)[2]->equipTitle(), "");   // not in the catalogue: the id alone
    // The image id is the third entry of that id's list.
    EXPECT_EQ((*beans)[6]->equipImgId(), "7");

    // A null stocks becomes an empty array, while a missing key gives nothing.
    EXPECT_EQ(JSONParser::parseClGoosid(R"({"stocks":null})"), Value::array());
    EXPECT_EQ(JSONParser::parseClGoosid(R"({"stocks":[1]})"), Value::array({1}));
    EXPECT_FALSE(JSONParser::parseClGoosid(R"({})"));

    // Name lookup handed to the YRWN reader: only 1000001 has a name here.
    auto names = [](std::int32_t id) -> std::optional<std::string> {
        if (id == 1000001) return "平安银行";
        return std::nullopt;
    };
    auto yrwn = JSONParser::parseYRWN(
        R"({"day":20260302,"news":"[{\"new_id\":4,\"stock_id\":\"000001\",\"title\":\"T\"},{\"new_id\":9,\"stock_id\":\"600000\"},{\"new_id\":2,\"stock_id\":\"300001\"}]"})",
        names);
    ASSERT_TRUE(yrwn);
    EXPECT_EQ(yrwn->Day, "20260302");
    // MAXID is the largest new_id, 9, not the last one, 2.
    EXPECT_EQ(yrwn->MAXID, 9);
    ASSERT_EQ(yrwn->YRWNArray.size(), 3u);
    EXPECT_EQ(yrwn->YRWNArray[0]->stockId(), "1000001");
    EXPECT_EQ(yrwn->YRWNArray[0]->stockName(), "平安银行");
    EXPECT_EQ(yrwn->YRWNArray[0]->day(), "20260302");
    EXPECT_EQ(yrwn->YRWNArray[1]->stockId(), "600000");
    EXPECT_FALSE(yrwn->YRWNArray[1]->stockName());
    EXPECT_EQ(yrwn->YRWNArray[2]->stockId(), "1300001");
    // An empty news list, or news text that is not JSON, gives nothing.
    EXPECT_FALSE(JSONParser::parseYRWN(R"({"news":"[]"})", names));
    EXPECT_FALSE(JSONParser::parseYRWN(R"({"news":"oops"})", names));

    // These readers unwrap result, and accountInfo inside it. A result without accountInfo gives
    // nothing.
    EXPECT_EQ(JSONParser::parseOrvantis(R"({"result":{"a":1}})"), (Value{{"a", 1}}));
    EXPECT_EQ(JSONParser::parseOrvantisUserInfo(R"({"result":{"accountInfo":{"cash":5}}})"), (Value{{"cash", 5}}));
    EXPECT_FALSE(JSONParser::parseOrvantisUserInfo(R"({"result":{}})"));
}

TEST(JSONParserCommunity, PortfolioDetailAndRecords) {
    struct Case {
        const char* golden;
        bool expected;
    } goldenCases[] = {{"0", false}, {"false", false}, {"null", false}, {"1", true}, {"true", true}, {"\"1\"", true}};
    for (const auto& c : goldenCases) {
        // Each case is spliced in raw, so the string case arrives as JSON text and the others as
        // literals.
        auto bean = JSONParser::parseCombineDetailInfo(std::string(R"({"golden":)") + c.golden + "}");
        ASSERT_TRUE(bean);
        EXPECT_EQ((*bean)->golden(), c.expected) << c.golden;
    }
    auto detail = JSONParser::parseCombineDetailInfo(
        R"({"latest":1.5,"monthRate":"2.5","praise":3,"stockList":[{"id":1}],"weekRate":4,"dayRate":5,"balance":6,"totalRate":7,"investment":"稳"})");
    EXPECT_DOUBLE_EQ((*detail)->latest(), 1.5);
    // A monthRate given as the text "2.5" still reads as a number.
    EXPECT_DOUBLE_EQ((*detail)->monthRate(), 2.5);
    EXPECT_EQ((*detail)->stockList().size(), 1u);
    EXPECT_DOUBLE_EQ((*detail)->totalRate(), 7);
    EXPECT_EQ((*detail)->investment(), "稳");

    auto records = JSONParser::parseCombineRecord(
        R"({"count":3,"records":[[5,"d",600000,1.5,0,10,1,"r"],[9,"d",2,0,0,0,2,""],[7,"d",3,0,0,0,1,""],[11,"short"]]})");
    ASSERT_TRUE(records);
    EXPECT_EQ(records->NewRecordNumber, Value(3));
    ASSERT_EQ(records->recordModelArray.size(), 3u);  // the short record is left out
    EXPECT_EQ(records->MaxRecordId, 9u);
    EXPECT_EQ(records->recordModelArray[0]->recordGoodsId(), 600000u);
    EXPECT_DOUBLE_EQ(records->recordModelArray[0]->tradePrice(), 1.5);
    EXPECT_EQ(records->recordModelArray[0]->reason(), "r");
    // An empty object still gives a reply, with no records and MaxRecordId 0.
    auto none = JSONParser::parseCombineRecord(R"({})");
    EXPECT_EQ(none->MaxRecordId, 0u);
    EXPECT_TRUE(none->recordModelArray.empty());
}

TEST(JSONParserCommunity, RelayRepliesReadTheirBody) {
    // Wraps a reply the way the relay sends it: the inner JSON serialized into text under body.
    auto relay = [](const Value& body) { return Value{{"body", body.dump()}}.dump(); };
    // retcode and retmsg are renamed to RetCode and RetMsg, and a missing retmsg becomes an empty
    // string.
    EXPECT_EQ(JSONParser::parseCombineSendComment(relay(Value{{"retcode", 0}})), (Value{{"RetCode", 0}, {"RetMsg", ""}}));
    // A body text that holds an array is refused.
    EXPECT_FALSE(JSONParser::parseCombineSendComment(relay(Value::array())));
    EXPECT_FALSE(JSONParser::parseCombineSendComment(R"({"body":{"retcode":0}})"));  // not text
    EXPECT_EQ(JSONParser::parseCombinePraise(relay(Value{{"retcode", 0}, {"retmsg", "ok"}, {"praisecount", 12}})),
              (Value{{"RetCode", 0}, {"RetMsg", "ok"}, {"praisecount", 12}}));

    auto comments = JSONParser::parseCombineComment(relay(Value{
        {"retcode", 0},
        {"retmsg", "ok"},
        {"totalcount", 42},
        {"message", Value::array({Value{{"src_usr_pic", "p"}, {"reply_count", 2}, {"code", 8}, {"create_datetimeshow", "今天"},
                                        {"idx", 3}, {"src_usr_name", "n"}, {"comment", "c"}, {"src_usr_id", "u1"}}})}}));
    ASSERT_TRUE(comments);
    EXPECT_EQ(comments->RetCode, Value(0));
    ASSERT_EQ(comments->commentModelArray.size(), 1u);
    const auto& comment = *comments->commentModelArray[0];
    EXPECT_EQ(comment.usrPic(), "p");
    EXPECT_EQ(comment.replyCount(), 2);
    EXPECT_EQ(comment.commentCode(), 8);
    EXPECT_EQ(comment.createTime(), "今天");
    EXPECT_EQ(comment.idx(), 3);
    EXPECT_EQ(comment.usrName(), "n");
    EXPECT_EQ(comment.comment(), "c");
    EXPECT_EQ(comment.usrId(), "u1");
    // commentCount comes from the reply's totalcount, not from the message entry.
    EXPECT_EQ(comment.commentCount(), 42);

    auto replies = JSONParser::parseCombineCommentReply(relay(Value{
        {"message", Value::array({Value{{"src_usr_id", 1}, {"src_usr_name", "a"}, {"src_usr_pic", "p"}, {"dst_usr_nick", "b"},
                                        {"dst_usr_id", 2}, {"code", 8}, {"idx", 4}, {"create_datetimeshow", "t"}, {"comment", "r"}}})}}));
    ASSERT_TRUE(replies);
    ASSERT_EQ(replies->size(), 1u);
    const auto& reply = *(*replies)[0];
    EXPECT_EQ(reply.srcUsrid(), 1);
    EXPECT_EQ(reply.dstUsrname(), "b");
    EXPECT_EQ(reply.dstUsrid(), 2);
    // The entry's code becomes groupCode.
    EXPECT_EQ(reply.groupCode(), 8);
    EXPECT_EQ(reply.idx(), 4);
    EXPECT_EQ(reply.replyContent(), "r");
}

}  // namespace
}  // namespace zt
