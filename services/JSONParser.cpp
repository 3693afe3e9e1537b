/*
 * Turns the JSON replies of the account, market, news, watchlist, alert, equipment and community
 * services into models or trimmed values. Every parser starts from readTop, so a parser giving
 * nothing means the reply as a whole was unusable. Inside a usable reply, a missing or null field
 * mostly reads as the empty text or 0 through the text, integer and number helpers. Some replies
 * carry a second JSON document as a string, read with innerJson. The community replies come inside
 * a relay whose "body" text holds the service's own reply.
 */
#include "services/JSONParser.h"

#include "foundation/NumberValue.h"
#include "services/GoodsTableDBHelper.h"
#include "services/StringUtility.h"
#include "web/HtmlText.h"

#include <regex>

namespace zt {

namespace {

// --- Reading values ---

// The reply's top level as an object (or a list where `wantList`), or nothing.
std::optional<Value> readTop(std::string_view text, bool wantList = false) {
    if (text.empty()) return std::nullopt;
    auto value = jsonStringToData(text);
    if (!value) return std::nullopt;
    // A list where an object was wanted (or the reverse) counts as no reply; parsePushMessages is
    // the only caller that asks for a list.
    if (wantList ? !value->is_array() : !value->is_object()) return std::nullopt;
    return value;
}

// The value under `key`, read plainly: a null stays a null.
const Value* plain(const Value& object, const char* key) {
    // A list, text or number has no keys, so a lookup on an entry of any kind gives nothing
    // instead of a value.
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// The value under `key`; a null counts as missing.
const Value* notNull(const Value& object, const char* key) {
    const Value* value = plain(object, key);
    return value && !value->is_null() ? value : nullptr;
}

// The lenient number reading of the foundation, over a value that may be missing.
std::int64_t integerOf(const Value* value) { return value ? integerValue(*value) : 0; }
// The 64-bit reading is narrowed by a plain cast; for ordinary ids and counts the value is
// unchanged.
std::int32_t int32Of(const Value* value) { return static_cast<std::int32_t>(integerOf(value)); }
std::uint32_t uint32Of(const Value* value) { return static_cast<std::uint32_t>(integerOf(value)); }
double doubleOf(const Value* value) { return value ? doubleValue(*value) : 0; }
std::int64_t leadingInteger(const std::string& text) { return integerValue(text); }

// A JSON text as it is, a number written out, anything else the empty text.
std::string textOf(const Value* value) {
    if (!value) return {};
    if (value->is_string()) return value->get<std::string>();
    // dump() writes the JSON form, so 12 becomes "12" and true becomes "true"; objects, lists and
    // null all give the empty text.
    if (value->is_number() || value->is_boolean()) return value->dump();
    return {};
}

// These treat a missing key, a null value and an object that is not an object alike, giving "" or
// 0.
std::string text(const Value& object, const char* key) { return textOf(notNull(object, key)); }
std::int64_t integer(const Value& object, const char* key) { return integerOf(notNull(object, key)); }
double number(const Value& object, const char* key) { return doubleOf(notNull(object, key)); }

// Copies the plain value under `key` into `result` when the reply has it.
void copyPlain(const Value& from, const char* key, Value& result, const char* resultKey) {
    // copyPlain and copyNotNull differ only for a null that is present: copyPlain copies
    // {"retMsg": null} as a null, while copyNotNull leaves the key out of the result.
    if (const Value* value = plain(from, key)) result[resultKey] = *value;
}
void copyNotNull(const Value& from, const char* key, Value& result, const char* resultKey) {
    if (const Value* value = notNull(from, key)) result[resultKey] = *value;
}

// The JSON text held under `key` read as a container, or nothing.
std::optional<Value> innerJson(const Value& object, const char* key) {
    // Only a string holding JSON is read; an object or list given directly under the key is not
    // taken. The result may be any JSON kind, so every caller checks it.
    const Value* inner = notNull(object, key);
    if (!inner || !inner->is_string()) return std::nullopt;
    return jsonStringToData(inner->get_ref<const std::string&>());
}

// Empty parts are kept: "a,,b" gives three parts, a trailing comma gives an empty last part, and
// "" gives one empty part.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

// Reads the fields every news list shares; each caller then sets its own sort class, and parseNews
// also sets the stocks.
NewsModelPtr newsItem(const Value& item) {
    auto news = std::make_shared<NewsModel>();
    news->setNewsId(integer(item, "new_id"));
    news->setPublishTime(text(item, "pt"));
    news->setTitle(text(item, "title"));
    news->setContentUrl(text(item, "content_url"));
    news->setSortId(integer(item, "sortid"));
    news->setFrom(text(item, "from"));
    return news;
}

// The relay reply's "body": the community service's own reply object.
std::optional<Value> relayBody(std::string_view text) {
    // Both levels must be objects: the relay reply and the text under "body" parsed again. Either
    // one failing makes the whole parse nothing.
    auto reply = readTop(text);
    if (!reply) return std::nullopt;
    auto body = innerJson(*reply, "body");
    if (!body || !body->is_object()) return std::nullopt;
    return body;
}

// Opening tags whose name begins with one of i, m, g, |, a, s, t, r, o, n: the commentary's
// pictures, links and emphasis. The closing tags are absorbed by the HTML reading.
const std::regex& commentaryTagPattern() {
    static const std::regex pattern("<[img|a|strong][^>]*>", std::regex::icase);
    return pattern;
}

}  // namespace

// --- Account ---

std::optional<LoginAccountReply> JSONParser::parseLoginAccount(std::string_view text) {
    auto reply = readTop(text);
    if (!reply) return std::nullopt;
    // A reply without a non-null "result" is not taken as a login reply. With one, each account
    // field missing from the reply is set to "" or 0.
    const Value* result = notNull(*reply, "result");
    if (!result) return std::nullopt;
    auto account = std::make_shared<UserModel>();
    account->setQQ(zt::text(*reply, "QQ"));
    account->setAccountId(integer(*reply, "id"));
    account->setNickName(zt::text(*reply, "nick"));
    account->setSource(zt::text(*reply, "source"));
    account->setToken(zt::text(*reply, "token"));
    account->setDeviceKey(zt::text(*reply, "deviceKey"));
    account->setAccountType(static_cast<std::int32_t>(integer(*reply, "type")));
    account->setUserName(zt::text(*reply, "user"));
    // "result" is passed on as its raw JSON value; message is filled only when the reply has a
    // non-null one.
    LoginAccountReply parsed{*result, std::nullopt, std::move(account)};
    if (const Value* message = notNull(*reply, "message")) parsed.message = *message;
    return parsed;
}

std::optional<Value> JSONParser::parseReloginInfo(std::string_view text) {
    auto reply = readTop(text);
    if (!reply) return std::nullopt;
    // The token is returned as whatever JSON kind it has, not turned into text.
    const Value* token = notNull(*reply, "token");
    if (!token) return std::nullopt;
    return *token;
}

std::optional<Value> JSONParser::parseMoreUserInfo(std::string_view text) {
    auto reply = readTop(text);
    if (!reply) return std::nullopt;
    Value result = Value::object();
    // Keys are renamed for the caller, head_id to headId and nick to nickName; a reply with
    // neither gives an empty object, not nothing.
    copyNotNull(*reply, "head_id", result, "headId");
    copyNotNull(*reply, "nick", result, "nickName");
    return result;
}

std::optional<Value> JSONParser::parseAlterPassword(std::string_view text) {
    auto reply = readTop(text);
    if (!reply) return std::nullopt;
    Value result = Value::object();
    // copyPlain is used here, so a null retCode or retMsg reaches the caller as a null key rather
    // than a missing one.
    copyPlain(*reply, "retCode", result, "retCode");
    copyPlain(*reply, "retMsg", result, "retMsg");
    return result;
}

std::optional<Value> JSONParser::parseAPPVersionInfo(std::string_view text) {
    auto reply = readTop(text);
    if (!reply) return std::nullopt;
    const Value* result = plain(*reply, "result");
    // By its integer value: a missing or null result reads as 0.
    if (int32Of(result) != 0) return std::nullopt;
    // The version details are themselves a JSON text under "value", which must be an object.
    // updateMsg is handed on under the name updateMsgs.
    auto value = innerJson(*reply, "value");
    if (!value || !value->is_object()) return std::nullopt;
    Value info = Value::object();
    copyPlain(*value, "latestVer", info, "latestVer");
    copyPlain(*value, "url", info, "url");
    copyPlain(*value, "appid", info, "appid");
    copyPlain(*value, "updateMsg", info, "updateMsgs");
    return info;
}

// --- Market and news ---

std::optional<NewsReply> JSONParser::parseNews(std::string_view text) {
    auto reply = readTop(text);
    if (!reply) return std::nullopt;
    const Value* items = notNull(*reply, "news");
    if (!items || !items->is_array()) return std::nullopt;
    NewsReply parsed;
    // total falls back to 0 when it is missing or null; it is kept as a raw value otherwise.
    const Value* total = notNull(*reply, "total");
    parsed.total = total ? *total : Value(0);
    for (const Value& item : *items) {
        auto news = newsItem(item);
        news->setSortClass(zt::text(item, "sortcls"));
        news->setStocks(zt::text(item, "stocks"));
        parsed.news.push_back(std::move(news));
    }
    return parsed;
}

std::optional<NewsModelList> JSONParser::parseStockNews(std::string_view text) {
    auto reply = readTop(text);
    if (!reply) return std::nullopt;
    const Value* items = notNull(*reply, "news");
    if (!items || !items->is_array()) return std::nullopt;
    NewsModelList list;
    for (const Value& item : *items) {
        auto news = newsItem(item);
        // Stock news carries no sort class of its own, so every item gets the same fixed one.
        news->setSortClass("个股新闻");
        list.push_back(std::move(news));
    }
    return list;
}

std::optional<ExplainReply> JSONParser::parseExplain(std::string_view text) {
    auto reply = readTop(text);
    if (!reply) return std::nullopt;
    const Value* data = notNull(*reply, "data");
    if (!data || !data->is_array()) return std::nullopt;
    ExplainReply parsed;
    parsed.updateTime = zt::text(*reply, "updatetime");
    const Value* remain = notNull(*reply, "remain");
    // remain falls back to 0 like total in parseNews; updatetime becomes "" when missing.
    parsed.remain = remain ? *remain : Value(0);
    for (const Value& entry : *data) {
        auto bean = std::make_shared<ExplainBean>();
        // An entry that is not a five-element list still adds an empty bean, so explain holds one
        // bean per data entry. Element 3 of an entry is not read.
        if (entry.is_array() && entry.size() == 5) {
            bean->setExplainId(int32Of(&entry[0]));
            bean->setTime(int32Of(&entry[1]));
            bean->setAuthor(textOf(&entry[2]));
            // Matching opening tags are removed from the content before the HTML is turned into
            // styled text.
            std::string html = std::regex_replace(textOf(&entry[4]), commentaryTagPattern(), "");
            bean->setContent(attributedStringFromHTML(html));
        }
        parsed.explain.push_back(std::move(bean));
    }
    return parsed;
}

std::optional<AssessReply> JSONParser::parseAssessStock(std::string_view text) {
    static constexpr std::pair<const char*, const char*> kSections[] = {
        {"StockTechDes", "个股趋势"}, {"MsgDes", "消息评测"},     {"BasicDes", "公司运营"},
        {"FunDes", "机构动向"},       {"BlockTechDes", "板块走势"}, {"IndustryDes", "行业背景"},
    };
    auto reply = readTop(text);
    if (!reply) return std::nullopt;
    const Value* info = notNull(*reply, "info");
    if (!info || !info->is_array()) return std::nullopt;
    AssessReply parsed;
    // Only the first info object is read. An empty info list, or a first object without a "rep"
    // list, gives an empty reply rather than nothing.
    if (info->empty()) return parsed;
    const Value& first = (*info)[0];
    const std::string goodsId = zt::text(first, "goodsid");
    const Value* entries = plain(first, "rep");
    if (!entries || !entries->is_array()) return parsed;
    for (const Value& entry : *entries) {
        const std::string key = textOf(plain(entry, "k"));
        const std::string value = textOf(plain(entry, "v"));
        // Keys carry the security's id as a suffix. With goodsid "600000", the description sits
        // under "Zentar_StockDes_All600000" and the levels under "sdstockscoreex600000"; keys for
        // any other id are skipped.
        if (key == "Zentar_StockDes_All" + goodsId) {
            // The description is a further JSON text whose root[0].Data[0] object holds the
            // sections. A level that is missing or of the wrong kind skips this entry only.
            auto document = jsonStringToData(value);
            if (!document) continue;
            const Value* root = notNull(*document, "root");
            if (!root || !root->is_array() || root->empty()) continue;
            const Value* rows = notNull((*root)[0], "Data");
            if (!rows || !rows->is_array() || rows->empty() || !(*rows)[0].is_object()) continue;
            const Value& sections = (*rows)[0];
            // Each section by its own key, so a missing one leaves no gap filled by another.
            for (const auto& [sectionKey, title] : kSections) {
                const Value* content = notNull(sections, sectionKey);
                if (!content) continue;
                auto bean = std::make_shared<AssessBean>();
                bean->setTitle(title);
                bean->setContent(textOf(content));
                parsed.info.push_back(std::move(bean));
            }
        } else if (key == "sdstockscoreex" + goodsId) {
            // The score levels stay as texts in their order, so "3,4,5" gives three levels.
            for (auto& level : split(value, ',')) parsed.level.push_back(std::move(level));
        }
    }
    return parsed;
}

// --- Watchlist ---

std::optional<OptionalStocksReply> JSONParser::parseOptionalStocks(std::string_view text) {
    auto reply = readTop(text);
    if (!reply) return std::nullopt;
    OptionalStocksReply categories;
    // Each key of the top object is a category. Its value is read through textOf, so a list or
    // object under it gives an empty category, and a number gives one entry.
    for (const auto& [name, entries] : reply->items()) {
        std::vector<GoodsModelPtr> list;
        const std::string entryText = textOf(&entries);
        std::string_view rest = entryText;
        // "<id>[#<volume>[#<cost>]]" parts separated by ";", read in place.
        while (!rest.empty()) {
            const std::size_t end = rest.find(';');
            std::string_view part = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            // An empty entry (after a final ";") names no security.
            if (part.empty()) continue;
            std::string_view pieces[4];
            std::size_t count = 0;
            // count ends at the number of pieces for up to three: "600000#100#12.5" gives 3 and
            // "600000#100" gives 2. Four pieces leave count at 4, and five or more at 5, so such
            // an entry keeps its id and volume but not its cost.
            for (std::size_t start = 0; count < 4;) {
                const std::size_t hash = part.find('#', start);
                pieces[count++] = part.substr(start, hash == std::string_view::npos ? std::string_view::npos : hash - start);
                if (hash == std::string_view::npos) break;
                start = hash + 1;
                if (count == 4) ++count;  // more than three pieces
            }
            auto goods = std::make_shared<GoodsModel>();
            goods->setGoodsId(static_cast<std::uint32_t>(integerValue(pieces[0])));
            if (count >= 2) goods->setVol(static_cast<std::int32_t>(integerValue(pieces[1])));
            if (count == 3) goods->setChiCangCostPrice(static_cast<float>(doubleValue(pieces[2])));
            list.push_back(std::move(goods));
        }
        // The category named "." is stored under the fixed name 所有自选; every other name is kept as
        // given.
        categories[name == "." ? std::string("所有自选") : name] = std::move(list);
    }
    return categories;
}

std::optional<Value> JSONParser::parseOptionalStockTypeOperationResult(std::string_view text) {
    auto reply = readTop(text);
    if (!reply) return std::nullopt;
    Value result = Value::object();
    // result and message are copied only when present and not null, so the result may be an empty
    // object.
    copyNotNull(*reply, "result", result, "result");
    copyNotNull(*reply, "message", result, "message");
    return result;
}

// --- Alerts and messages ---

std::optional<NewsModelList> JSONParser::parsePushMessages(std::string_view text) {
    auto reply = readTop(text, true);
    if (!reply) return std::nullopt;
    NewsModelList list;
    for (const Value& entry : *reply) {
        // Entries must be six-element lists; any other entry is skipped instead of ending the
        // parse. Element 3 is not read.
        if (!entry.is_array() || entry.size() != 6) continue;
        auto news = std::make_shared<NewsModel>();
        news->setNewsId(integerOf(&entry[0]));
        news->setTitle(textOf(&entry[1]));
        news->setPublishTime(textOf(&entry[2]));
        news->setSummary(textOf(&entry[4]));
        news->setContentUrl(textOf(&entry[5]));
        news->setSortClass("系统消息");
        list.push_back(std::move(news));
    }
    return list;
}

std::optional<Value> JSONParser::parseBadge(std::string_view text) {
    auto reply = readTop(text);
    if (!reply) return std::nullopt;
    // "rep" is returned as whatever JSON kind the reply gives.
    const Value* rep = notNull(*reply, "rep");
    if (!rep) return std::nullopt;
    return *rep;
}

// --- Equipment and game ---

std::optional<std::vector<EquipBeanPtr>> JSONParser::parseEquipInfo(std::string_view text) {
    // Beans come in this fixed order with these ids whether or not the catalogue has them. An id
    // missing from the reply, or one whose value is not a list, gives a bean with only its id set.
    static constexpr const char* kEquipIds[] = {"1000000", "1101001", "1201003", "1301002",
                                                "1201008", "1201009", "1201002"};
    auto catalogue = readTop(text);
    if (!catalogue) return std::nullopt;
    std::vector<EquipBeanPtr> beans;
    for (const char* id : kEquipIds) {
        auto bean = std::make_shared<EquipBean>();
        bean->setEquipId(id);
        const Value* fields = notNull(*catalogue, id);
        if (fields && fields->is_array()) {
            // A shorter list fills what it has.
            auto field = [&](std::size_t i) { return i < fields->size() ? textOf(&(*fields)[i]) : std::string(); };
            bean->setEquipTitle(field(0));
            bean->setEquipSubTitle(field(1));
            bean->setEquipImgId(field(2));
            bean->setEquipBadge(field(3));
            bean->setEquipNoticePoint(field(4));
            bean->setEquipNoticeFlag(field(5));
        }
        beans.push_back(std::move(bean));
    }
    return beans;
}

std::optional<Value> JSONParser::parseClGoosid(std::string_view text) {
    auto reply = readTop(text);
    if (!reply) return std::nullopt;
    // A missing stocks key gives nothing, while a null one becomes an empty list, so the caller
    // can tell an unusable reply from a reply with no stocks.
    const Value* stocks = plain(*reply, "stocks");
    if (!stocks) return std::nullopt;
    return stocks->is_null() ? Value::array() : *stocks;
}

std::optional<YRWNReply> JSONParser::parseYRWN(std::string_view text, const StockNameLookup& stockName) {
    auto reply = readTop(text);
    if (!reply) return std::nullopt;
    auto items = innerJson(*reply, "news");
    // Unlike the other list replies, an empty news list counts as no reply here.
    if (!items || !items->is_array() || items->empty()) return std::nullopt;
    // Without a given lookup, the name comes from the shared store's table; an id the store does
    // not return gives no name.
    StockNameLookup lookup = stockName ? stockName : [](std::int32_t goodsId) -> std::optional<std::string> {
        auto info = GoodsTableDBHelper::sharedGoodsTableDBHelper().getGoodsInfoWithGoodsId(goodsId);
        if (!info) return std::nullopt;
        return info->name;
    };
    YRWNReply parsed;
    const Value* day = notNull(*reply, "day");
    parsed.Day = textOf(day);
    for (const Value& item : *items) {
        auto model = std::make_shared<EquipYRWNModel>();
        model->setDay(parsed.Day);
        model->setSummary(zt::text(item, "summary"));
        model->setCn4(zt::text(item, "cn4"));
        const Value* newsId = notNull(item, "new_id");
        model->setNewsID(newsId ? *newsId : Value());
        model->setTitle(zt::text(item, "title"));
        model->setCn2(zt::text(item, "cn2"));
        std::string stockId = zt::text(item, "stock_id");
        // Ids starting with 0 or 3 get a leading 1, so "000001" becomes "1000001". That text is
        // read as a number for the name lookup and stored as the model's id.
        if (!stockId.empty() && (stockId[0] == '0' || stockId[0] == '3')) stockId = "1" + stockId;
        model->setStockName(lookup(static_cast<std::int32_t>(leadingInteger(stockId))));
        model->setStockId(std::move(stockId));
        // MAXID is the largest new_id seen, starting from its default; an item without a new_id
        // counts as 0.
        parsed.MAXID = std::max(parsed.MAXID, integerOf(newsId));
        parsed.YRWNArray.push_back(std::move(model));
    }
    return parsed;
}

std::optional<Value> JSONParser::parseOrvantis(std::string_view text) {
    auto reply = readTop(text);
    if (!reply) return std::nullopt;
    const Value* result = notNull(*reply, "result");
    if (!result) return std::nullopt;
    return *result;
}

std::optional<Value> JSONParser::parseOrvantisUserInfo(std::string_view text) {
    // User info is the result object's accountInfo; a reply without a result, or a result without
    // a non-null accountInfo, gives nothing.
    auto result = parseOrvantis(text);
    if (!result) return std::nullopt;
    const Value* info = notNull(*result, "accountInfo");
    if (!info) return std::nullopt;
    return *info;
}

// A commit reply is read exactly as parseOrvantis reads its result.
std::optional<Value> JSONParser::parseOrvantisCommit(std::string_view text) { return parseOrvantis(text); }

// --- Community ---

std::optional<CombineDetailInfoBeanPtr> JSONParser::parseCombineDetailInfo(std::string_view text) {
    auto reply = readTop(text);
    if (!reply) return std::nullopt;
    auto bean = std::make_shared<CombineDetailInfoBean>();
    // Golden by the value (true, or a number other than 0), not by the key's presence.
    bean->setGolden(integer(*reply, "golden") != 0);
    bean->setLatest(number(*reply, "latest"));
    bean->setMonthRate(number(*reply, "monthRate"));
    bean->setPraise(number(*reply, "praise"));
    const Value* stocks = notNull(*reply, "stockList");
    // stockList is taken only when it is a list; otherwise the bean keeps whatever list it starts
    // with.
    if (stocks && stocks->is_array()) bean->setStockList(stocks->get<ValueArray>());
    bean->setWeekRate(number(*reply, "weekRate"));
    bean->setDayRate(number(*reply, "dayRate"));
    bean->setBalance(number(*reply, "balance"));
    bean->setTotalRate(number(*reply, "totalRate"));
    bean->setInvestment(zt::text(*reply, "investment"));
    return bean;
}

std::optional<CombineRecordReply> JSONParser::parseCombineRecord(std::string_view text) {
    auto reply = readTop(text);
    if (!reply) return std::nullopt;
    CombineRecordReply parsed;
    // count is handed on raw and only when present and not null; a reply without a records list
    // still returns it.
    if (const Value* count = notNull(*reply, "count")) parsed.NewRecordNumber = *count;
    const Value* records = notNull(*reply, "records");
    if (!records || !records->is_array()) return parsed;
    for (const Value& entry : *records) {
        // A record short of its eight entries is left out rather than read past its end.
        if (!entry.is_array() || entry.size() < 8) continue;
        auto record = std::make_shared<CombineRecordModel>();
        record->setRecordId(uint32Of(&entry[0]));
        record->setRecordDate(textOf(&entry[1]));
        record->setRecordGoodsId(uint32Of(&entry[2]));
        record->setTradePrice(doubleOf(&entry[3]));
        record->setPosSrc(doubleOf(&entry[4]));
        record->setPosDst(doubleOf(&entry[5]));
        record->setTradeType(doubleOf(&entry[6]));
        record->setReason(textOf(&entry[7]));
        // MaxRecordId follows the largest id among the records kept, so a skipped record never
        // raises it.
        parsed.MaxRecordId = std::max(parsed.MaxRecordId, record->recordId());
        parsed.recordModelArray.push_back(std::move(record));
    }
    return parsed;
}

std::optional<CombineCommentReply> JSONParser::parseCombineComment(std::string_view text) {
    auto body = relayBody(text);
    if (!body) return std::nullopt;
    CombineCommentReply parsed;
    if (const Value* code = notNull(*body, "retcode")) parsed.RetCode = *code;
    if (const Value* message = notNull(*body, "retmsg")) parsed.RetMsg = *message;
    // totalcount is read once and given to every comment, so each model carries the total of the
    // whole thread, 0 when missing.
    const std::int64_t total = integer(*body, "totalcount");
    const Value* messages = notNull(*body, "message");
    if (messages && messages->is_array()) {
        for (const Value& item : *messages) {
            auto comment = std::make_shared<CombineCommentModel>();
            comment->setUsrPic(zt::text(item, "src_usr_pic"));
            comment->setReplyCount(integer(item, "reply_count"));
            comment->setCommentCode(integer(item, "code"));
            comment->setCreateTime(zt::text(item, "create_datetimeshow"));
            comment->setIdx(integer(item, "idx"));
            comment->setUsrName(zt::text(item, "src_usr_name"));
            comment->setComment(zt::text(item, "comment"));
            comment->setUsrId(zt::text(item, "src_usr_id"));
            comment->setCommentCount(total);
            parsed.commentModelArray.push_back(std::move(comment));
        }
    }
    return parsed;
}

std::optional<Value> JSONParser::parseCombineSendComment(std::string_view text) {
    auto body = relayBody(text);
    if (!body) return std::nullopt;
    Value result = Value::object();
    copyNotNull(*body, "retcode", result, "RetCode");
    const Value* message = notNull(*body, "retmsg");
    // RetMsg is always present, as "" when missing or null; RetCode is set only when the body
    // gives a non-null one.
    result["RetMsg"] = message ? *message : Value("");
    return result;
}

std::optional<std::vector<CombineReplyModelPtr>> JSONParser::parseCombineCommentReply(std::string_view text) {
    auto body = relayBody(text);
    if (!body) return std::nullopt;
    std::vector<CombineReplyModelPtr> replies;
    const Value* messages = notNull(*body, "message");
    // A body without a message list gives an empty list, not nothing; nothing means only that the
    // relay or its body was unusable.
    if (!messages || !messages->is_array()) return replies;
    for (const Value& item : *messages) {
        auto reply = std::make_shared<CombineReplyModel>();
        reply->setSrcUsrid(integer(item, "src_usr_id"));
        reply->setSrcUsrname(zt::text(item, "src_usr_name"));
        reply->setSrcUsrpic(zt::text(item, "src_usr_pic"));
        reply->setDstUsrname(zt::text(item, "dst_usr_nick"));
        reply->setDstUsrid(integer(item, "dst_usr_id"));
        reply->setGroupCode(integer(item, "code"));
        reply->setIdx(integer(item, "idx"));
        reply->setCreateTime(zt::text(item, "create_datetimeshow"));
        reply->setReplyContent(zt::text(item, "comment"));
        replies.push_back(std::move(reply));
    }
    return replies;
}

std::optional<Value> JSONParser::parseCombinePraise(std::string_view text) {
    auto body = relayBody(text);
    if (!body) return std::nullopt;
    Value result = Value::object();
    copyNotNull(*body, "retcode", result, "RetCode");
    copyNotNull(*body, "retmsg", result, "RetMsg");
    // Each of the three keys is copied only when present and not null, under the names the caller
    // reads.
    copyNotNull(*body, "praisecount", result, "praisecount");
    return result;
}

}  // namespace zt
