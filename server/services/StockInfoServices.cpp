/*
 * Serves two JSON services and a page route about single securities: a news list in three item
 * classes, a text assessment, and the content page behind each list item. Items are never stored;
 * stockItemOn draws each one from the seed, the security and a trading day, so the page can
 * rebuild an item from its new_id alone. The list walks back through trading days from the latest,
 * keeping only items the market clock has already reached. The page decodes the id and applies the
 * same publish check. Assessments are fixed texts plus a score string derived from the security
 * id.
 */
#include "StockInfoServices.h"

#include "JsonParameters.h"
#include "JsonService.h"
#include "market/Random.h"
#include "services/ServiceCatalogue.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <optional>

namespace zt::server {

namespace {

using nlohmann::json;

// The cls parameter must equal one of these texts exactly; its index is the class number used
// everywhere below.
constexpr const char* kClasses[] = {"个股新闻", "个股公告", "个股研报"};
// The newest items of a class that the list holds.
constexpr int kItemsPerClass[] = {12, 6, 4};
// Caps the news array of one reply; items skipped by the anchor do not count toward it.
constexpr int kMostPerReply = 20;
// About how many trading days apart a security's items of a class come.
constexpr uint64_t kDaysApart[] = {2, 5, 8};
// The list looks no further back than this many trading days, though a page for an older item
// still resolves.
constexpr int64_t kMostDaysBack = 400;
// new_id = (security id * 4 + class) * kOrdinalSpan + the item's trading day, so a page finds its item again.
constexpr int64_t kOrdinalSpan = 100000;

// A sector gives "BK" and the last four digits of its id; any other security gives the last six,
// zero-padded, so id 1000001 gives "000001". securityOfCode maps these codes back.
std::string codeOf(const Security& security) {
    char text[16];
    if (security.kind == SecurityKind::Sector) std::snprintf(text, sizeof text, "BK%04u", security.id % 10000);
    else std::snprintf(text, sizeof text, "%06u", security.id % 1000000);
    return text;
}

// What the journal keeps of the parameters: everything but the token.
std::string withoutToken(json parameters) {
    // parameters is a copy, so the masking never reaches the request being answered.
    if (parameters.is_object() && parameters.contains("token")) parameters["token"] = "***";
    return jsonText(parameters);
}

struct StockItem {
    int64_t newsId = 0, sortId = 0;
    int secondsOfDay = 0;
    std::string title, publishTime, from;
};

// The item of a class that a security has on the trading day `ordinal`, if it has one: drawn from
// the seed and that day alone, so that an item keeps its day, time and title whenever it is asked
// for. Indices and sectors have news and reports but no notices.
std::optional<StockItem> stockItemOn(const ServiceContext& context, const Security& security, int cls, int64_t ordinal) {
    // Keeping ordinal below kOrdinalSpan lets it share newsId with kind without overlap. Notices
    // exist only for stocks.
    if (ordinal < 0 || ordinal >= kOrdinalSpan || (cls == 1 && !security.isStock())) return std::nullopt;
    const uint64_t kind = static_cast<uint64_t>(security.id) * 4 + static_cast<uint64_t>(cls);
    // The hash decides whether the day has an item at all, about one day in kDaysApart[cls]. Its
    // higher bits pick the hour (from bit 8), minute (16), title (24) and news source (32), so one
    // hash fixes the whole item.
    const uint64_t h = hashOf(context.options.seed, 0x53544e57, kind, static_cast<uint64_t>(ordinal));
    if (h % kDaysApart[cls] != 0) return std::nullopt;
    static const char* kNewsTitles[] = {"%s(%s)主力资金连续流入，短线关注度提升", "%s(%s)获多家机构调研，经营情况受关注",
                                        "%s(%s)所属板块走强，成交额明显放大",   "%s(%s)发布投资者关系活动记录"};
    static const char* kNoticeTitles[] = {"%s(%s)关于召开股东大会的通知", "%s(%s)董事会决议公告", "%s(%s)年度报告摘要"};
    static const char* kReportTitles[] = {"%s(%s)深度报告：业绩稳健，维持增持评级", "%s(%s)点评：盈利能力改善"};
    const uint64_t pick = h >> 24;
    const char* pattern = cls == 0 ? kNewsTitles[pick % 4] : cls == 1 ? kNoticeTitles[pick % 3] : kReportTitles[pick % 2];
    StockItem item;
    // For example, security 600000, class 0 and ordinal 1234 give kind 2400000 and newsId
    // 240000001234; stockNewsPage divides this back.
    item.newsId = static_cast<int64_t>(kind) * kOrdinalSpan + ordinal;
    char title[256];
    std::snprintf(title, sizeof title, pattern, security.name.c_str(), codeOf(security).c_str());
    item.title = title;
    // From 07:00 to 19:59.
    const int hour = 7 + static_cast<int>((h >> 8) % 13), minute = static_cast<int>((h >> 16) % 60);
    item.secondsOfDay = hour * 3600 + minute * 60;
    const uint32_t date = dateNumber(dayOfOrdinal(ordinal));
    // The replies' publish-time pattern, milliseconds included ("yyyy-MM-dd HH:mm:ss.SSS").
    char time[32];
    std::snprintf(time, sizeof time, "%04u-%02u-%02u %02d:%02d:00.000", date / 10000, date / 100 % 100, date % 100, hour, minute);
    item.publishTime = time;
    // Orders items by day, then by time: ordinal 1234 at 09:30 gives 12340930, which the list's
    // anchor compares against.
    item.sortId = ordinal * 10000 + hour * 100 + minute;
    static const char* kSources[] = {"证券时报", "上海证券报", "公司公告", "研究所"};
    // Notices always take source 2 and reports source 3; news takes source 0 or 1 by hash bit 32.
    item.from = kSources[cls == 1 ? 2 : cls == 2 ? 3 : (h >> 32) % 2];
    return item;
}

// Whether the item of the trading day `ordinal` has been published by `now`.
bool published(const StockItem& item, int64_t ordinal, const MarketMoment& now) {
    const uint32_t date = dateNumber(dayOfOrdinal(ordinal));
    // The item's time is compared with sysTime as an HHMMSS number: 09:30 becomes 93000, so on its
    // own day the item appears from 09:30:00 on.
    return date < now.sysDate || (date == now.sysDate && static_cast<uint32_t>(item.secondsOfDay / 3600 * 10000 +
                                                                                 item.secondsOfDay / 60 % 60 * 100) <= now.sysTime);
}

// The trading day of the calendar day of `now`, or the last one before it.
int64_t latestTradingOrdinal(const MarketMoment& now) {
    // Relies on sysDate being a valid date number, then steps back one calendar day at a time
    // until isTradingDay accepts one.
    Days day = *dayOfDateNumber(now.sysDate);
    while (!isTradingDay(day)) day -= std::chrono::days{1};
    return tradingOrdinal(day);
}

json stockNews(const ServiceContext& context, const json& parameters, const std::string& base) {
    json news = json::array();
    const Security* security = context.market.find(static_cast<uint32_t>(integerParameter(parameters, "stock")));
    int cls = -1;
    for (int c = 0; c < 3; ++c)
        if (textParameter(parameters, "cls") == kClasses[c]) cls = c;
    if (security && cls >= 0) {
        const auto moment = context.clock.moment();
        // With direction 1 the request pages backwards: sortid is the oldest item it already has,
        // and only older items are sent. Otherwise the anchor is 0 and the newest items are sent.
        const int64_t anchor = integerParameter(parameters, "direction") == 1 ? integerParameter(parameters, "sortid") : 0;
        // The newest items published by now, then those older than the anchor.
        int held = 0;
        const int64_t latest = latestTradingOrdinal(moment);
        // held counts every published item, sent or skipped, so the window stays the newest
        // kItemsPerClass items. With 12 news items and an anchor at the fifth newest, the reply
        // holds the sixth to the twelfth.
        for (int64_t ordinal = latest; ordinal > latest - kMostDaysBack && held < kItemsPerClass[cls]; --ordinal) {
            auto item = stockItemOn(context, *security, cls, ordinal);
            if (!item || !published(*item, ordinal, moment)) continue;
            ++held;
            if ((anchor > 0 && item->sortId >= anchor) || static_cast<int>(news.size()) >= kMostPerReply) continue;
            news.push_back({{"new_id", item->newsId},
                            {"title", item->title},
                            {"pt", item->publishTime},
                            {"content_url", base + "/stocknews/content/" + std::to_string(item->newsId)},
                            {"from", item->from},
                            {"sortid", item->sortId}});
        }
    }
    return {{"result", 0}, {"news", std::move(news)}};
}

PageAnswer stockNewsPage(const ServiceContext& context, const std::string& path) {
    PageAnswer page;
    const std::string prefix = "/stocknews/content/";
    // Whatever follows the prefix must be the whole decimal id. A path no longer than the prefix
    // leaves idText empty, and from_chars then fails.
    const std::string idText = path.substr(std::min(path.size(), prefix.size()));
    int64_t id = 0;
    auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    std::optional<StockItem> item;
    const Security* security = nullptr;
    // Inverts stockItemOn's numbering: newsId = kind * kOrdinalSpan + ordinal, and kind = security
    // id * 4 + class.
    const int64_t kind = id / kOrdinalSpan, ordinal = id % kOrdinalSpan;
    const int cls = static_cast<int>(kind % 4);
    // Rejects a partial number, a zero or negative id, class 3, and a security part beyond uint32.
    // Any of these leaves security null, and the page answers 404.
    if (error == std::errc{} && end == idText.data() + idText.size() && id > 0 && cls < 3 && kind / 4 <= UINT32_MAX)
        security = context.market.find(static_cast<uint32_t>(kind / 4));
    const auto moment = context.clock.moment();
    if (security) item = stockItemOn(context, *security, cls, ordinal);
    // An item not yet published is refused like an unknown one, so its page cannot appear before
    // the list shows it.
    if (!item || !published(*item, ordinal, moment)) {
        page.status = 404;
        return page;
    }
    const std::string html = "<p>&nbsp;&nbsp;" + item->title + "。</p><p>" + security->name + "（" + codeOf(*security) +
                             "）近期走势与所属板块大体一致，" + item->from + "整理了相关信息，供投资者参考。</p>" +
                             "<p>以上内容不构成投资建议。</p>";
    // The replace handler substitutes invalid UTF-8 instead of throwing, so a bad security name
    // cannot fail the page.
    page.body = json{{"data", json::array({json{{"content", html}}})}}.dump(-1, ' ', false, json::error_handler_t::replace);
    return page;
}

// The stock of a display code: six digits name a Shanghai or a Shenzhen stock, "BK" and four
// digits a sector.
const Security* securityOfCode(const Market& market, const std::string& code) {
    uint32_t number = 0;
    const bool sector = code.rfind("BK", 0) == 0;
    const std::string digits = sector ? code.substr(2) : code;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Trailing non-digits, or nothing after "BK", name no security.
    if (error != std::errc{} || end != digits.data() + digits.size() || digits.empty()) return nullptr;
    if (sector) return market.find(2000000 + number);
    // Six digits can match two ids, the number itself and 1000000 plus it. The first that exists
    // and is a stock is returned, so a non-stock at the plain number falls through to the other.
    for (uint32_t id : {number, 1000000 + number})
        if (const Security* found = market.find(id); found && found->isStock()) return found;
    return nullptr;
}

json assessment(const ServiceContext& context, const json& parameters) {
    json info = json::array();
    auto requests = parameters.find("info");
    // Only the first element of info is answered. A missing or malformed request gives result 0
    // with an empty info array, as does an unknown code.
    if (requests == parameters.end() || !requests->is_array() || requests->empty() || !(*requests)[0].is_object())
        return {{"result", 0}, {"info", info}};
    const std::string code = textParameter((*requests)[0], "goodsid");
    const Security* security = securityOfCode(context.market, code);
    if (!security) return {{"result", 0}, {"info", info}};
    // The security id alone decides which parts the reply carries; see assessmentFixtureOf.
    const auto fixture = assessmentFixtureOf(security->id);
    const auto& name = security->name;
    json rep = json::array();
    if (fixture != AssessmentFixture::ScoreWithoutSections) {
        json sections{{"StockTechDes", name + "短期均线向上发散，股价运行于上升通道之中，量能温和放大，技术面偏强。"},
                      {"MsgDes", "近期公司相关消息面整体平稳，未见重大利空，市场关注度有所提升。"},
                      {"BasicDes", "公司主营业务稳定，近几个季度营收保持增长，毛利率处于行业中上水平。"},
                      {"FunDes", "近五日主力资金小幅净流入，机构持仓比例较上季度略有提高。"},
                      {"BlockTechDes", "所属板块近期走势强于大盘，板块内个股分化，龙头表现活跃。"},
                      {"IndustryDes", "行业景气度稳中有升，政策环境总体友好，中长期发展空间较大。"}};
        json document{{"root", json::array({json{{"Data", json::array({sections})}}})}};
        // The sections travel as JSON text inside the value, under the key prefix followed by the
        // requested code.
        rep.push_back({{"k", "Zentar_StockDes_All" + code}, {"v", document.dump()}});
    }
    if (fixture != AssessmentFixture::WithoutScore) {
        static const char* kLevels[] = {"偏弱", "中性", "偏强", "强势"};
        // The multiplication wraps modulo 2^32 and spreads neighbouring ids apart; the same id
        // always gives the same score.
        const uint32_t seed = security->id * 2654435761u;
        // The level and the share of stocks beaten go together.
        const uint32_t level = seed % 4, beaten = 10 + level * 22 + seed / 7 % 20;
        std::vector<std::string> fields = {std::to_string(40 + level * 15 + seed / 5 % 15), "3", "2", "4", "1", "3", "2", "5", "1",
                                           kLevels[level], "B", "1", std::to_string(beaten) + "%", "0"};
        // Keeps the first 11 of the 14 fields, ending at "B", so the short form carries no beaten
        // share.
        if (fixture == AssessmentFixture::ShortScore) fields.resize(11);
        std::string levels;
        for (const auto& field : fields) levels += (levels.empty() ? "" : ",") + field;
        rep.push_back({{"k", "sdstockscoreex" + code}, {"v", levels}});
    }
    info.push_back({{"goodsid", code}, {"rep", std::move(rep)}});
    return {{"result", 0}, {"info", std::move(info)}};
}

}  // namespace

// By remainder modulo 23: 3 gives sections without a score, 7 a score without sections, 11 a short
// score, and any other remainder both parts in full.
AssessmentFixture assessmentFixtureOf(uint32_t securityId) {
    switch (securityId % 23) {
        case 3: return AssessmentFixture::WithoutScore;
        case 7: return AssessmentFixture::ScoreWithoutSections;
        case 11: return AssessmentFixture::ShortScore;
        default: return AssessmentFixture::Full;
    }
}

void registerStockInfoServices(ServiceDispatch& dispatch, ServiceContext context, std::function<std::string()> baseUrl) {
    // baseUrl is called on each request, so content links use the base in force at that moment.
    // The journal keeps the masked parameters.
    dispatch.add(kServiceStockNews, jsonService([context, baseUrl](const json& parameters, std::string& journal) {
        journal = withoutToken(parameters);
        return stockNews(context, parameters, baseUrl());
    }));
    dispatch.add(kServiceAssessStock, jsonService([context](const json& parameters, std::string& journal) {
        journal = withoutToken(parameters);
        return assessment(context, parameters);
    }));
    // Each path under /stocknews/ reaches stockNewsPage whole, and stockNewsPage cuts it at the
    // length of the content prefix.
    dispatch.addPages("/stocknews/", kStockNewsPages, [context](const std::string& path) { return stockNewsPage(context, path); });
}

}  // namespace zt::server
