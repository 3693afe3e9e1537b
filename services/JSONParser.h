#pragma once
// Readers of the JSON texts that services answer with (the msgData of a reply envelope), one per
// kind of reply, without state; they run on the caller's thread.
//
// Rules shared by every reader:
// - an empty text, a text that is no JSON or a top level of the wrong kind gives nothing
//   (std::nullopt); so does a missing key where a reader says so;
// - a JSON null counts as a missing key, except where a reader says it reads a key "plainly";
// - integer fields take a JSON number or a text's leading decimal number, 0 when missing;
// - text fields take a JSON text (a number is written out), the empty text otherwise;
// - lists keep the reply's order.
// Dictionary results keep the reply's keys as documented per reader; a value taken straight from
// the reply is left out of the result when the reply lacks it.

#include "account/UserModel.h"
#include "foundation/Value.h"
#include "services/GoodsModel.h"
#include "services/records/CombineRecords.h"
#include "services/records/EquipRecords.h"
#include "services/records/MarketRecords.h"
#include "services/records/NewsModel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zt {

// 3003: {"result", "message", "Account"}.
struct LoginAccountReply {
    Value result;
    std::optional<Value> message;
    UserModelPtr account;
};

// 8200: {"total", "news"}.
struct NewsReply {
    Value total;
    NewsModelList news;
};

// 13300: {"remain", "updateTime", "explain"}.
struct ExplainReply {
    Value remain;
    std::string updateTime;
    std::vector<ExplainBeanPtr> explain;
};

// 10701: {"info", "level"}.
struct AssessReply {
    std::vector<AssessBeanPtr> info;
    std::vector<std::string> level;
};

// 10501: {"YRWNArray", "MAXID", "Day"}.
struct YRWNReply {
    std::vector<EquipYRWNModelPtr> YRWNArray;
    std::int64_t MAXID = 0;
    std::string Day;
};

// 8700: {"NewRecordNumber", "recordModelArray", "MaxRecordId"}.
struct CombineRecordReply {
    std::optional<Value> NewRecordNumber;
    std::vector<CombineRecordModelPtr> recordModelArray;
    std::uint32_t MaxRecordId = 0;
};

// 8900 (comment list): {"RetCode", "RetMsg", "commentModelArray"}.
struct CombineCommentReply {
    std::optional<Value> RetCode;
    std::optional<Value> RetMsg;
    std::vector<CombineCommentModelPtr> commentModelArray;
};

// Watchlist categories by name; the category "." is "所有自选".
using OptionalStocksReply = std::map<std::string, std::vector<GoodsModelPtr>>;

class JSONParser {
public:
    // --- Account ---
    // Needs "result"; the account from "QQ", "id", "nick", "source", "token", "type", "user".
    static std::optional<LoginAccountReply> parseLoginAccount(std::string_view text);
    // The value of "token".
    static std::optional<Value> parseReloginInfo(std::string_view text);
    // {"headId": "head_id", "nickName": "nick"}.
    static std::optional<Value> parseMoreUserInfo(std::string_view text);
    // {"retCode", "retMsg"}, read plainly.
    static std::optional<Value> parseAlterPassword(std::string_view text);
    // For {"result": 0, "value": "<JSON text of an object>"}: {"latestVer", "url", "appid",
    // "updateMsgs"} from that object's "latestVer", "url", "appid" and "updateMsg".
    static std::optional<Value> parseAPPVersionInfo(std::string_view text);

    // --- Market and news ---
    // Needs "news"; "total" as it comes, 0 when missing.
    static std::optional<NewsReply> parseNews(std::string_view text);
    // Needs "news"; every item's sortClass is "个股新闻".
    static std::optional<NewsModelList> parseStockNews(std::string_view text);
    // Needs "data", a list of 5-entry lists; an entry of another length gives an empty bean.
    static std::optional<ExplainReply> parseExplain(std::string_view text);
    // Needs "info"; its first element's "rep" entries keyed "Zentar_StockDes_All<goodsid>" (the
    // sections) and "sdstockscoreex<goodsid>" (the levels).
    static std::optional<AssessReply> parseAssessStock(std::string_view text);

    // --- Watchlist ---
    static std::optional<OptionalStocksReply> parseOptionalStocks(std::string_view text);
    // {"result", "message"}.
    static std::optional<Value> parseOptionalStockTypeOperationResult(std::string_view text);

    // --- Alerts and messages ---
    // The top level is a list of 6-entry lists; others are skipped.
    static std::optional<NewsModelList> parsePushMessages(std::string_view text);
    // The value of "rep".
    static std::optional<Value> parseBadge(std::string_view text);

    // --- Equipment and game ---
    // Always the seven beans of the fixed catalogue order.
    static std::optional<std::vector<EquipBeanPtr>> parseEquipInfo(std::string_view text);
    // "stocks" read plainly: null gives an empty list.
    static std::optional<Value> parseClGoosid(std::string_view text);
    // The names come from `stockName` (the securities table by default).
    using StockNameLookup = std::function<std::optional<std::string>(std::int32_t goodsId)>;
    static std::optional<YRWNReply> parseYRWN(std::string_view text, const StockNameLookup& stockName = {});
    // The value of "result".
    static std::optional<Value> parseOrvantis(std::string_view text);
    // "accountInfo" inside "result".
    static std::optional<Value> parseOrvantisUserInfo(std::string_view text);
    // The value of "result".
    static std::optional<Value> parseOrvantisCommit(std::string_view text);

    // --- Community ---
    // {"CombineInfoBean": the bean}.
    static std::optional<CombineDetailInfoBeanPtr> parseCombineDetailInfo(std::string_view text);
    static std::optional<CombineRecordReply> parseCombineRecord(std::string_view text);
    // The relay replies: "body" holds the JSON text of an object.
    static std::optional<CombineCommentReply> parseCombineComment(std::string_view text);
    // {"RetCode", "RetMsg" (the empty text when missing)}.
    static std::optional<Value> parseCombineSendComment(std::string_view text);
    // {"ReplyModelArray"}: the replies.
    static std::optional<std::vector<CombineReplyModelPtr>> parseCombineCommentReply(std::string_view text);
    // {"RetCode", "RetMsg", "praisecount"}.
    static std::optional<Value> parseCombinePraise(std::string_view text);
};

}  // namespace zt
