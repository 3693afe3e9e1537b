/*
 * Writes the news list, article bodies and live commentary as pure functions of the seed and a
 * day. itemsOfDay draws a day's items from hashes keyed by the seed, the day number and the item
 * index, then sorts them by publish second and numbers them by rank. Because of this, latestItems
 * and item can rebuild any day on demand instead of storing it. levelAt reads each named
 * security's price from the quote model at the item's moment, and the small text helpers format
 * prices and changes. Commentary ids encode their day and slot, which commentaryOrdinal reverses.
 */
#include "NewsFeed.h"

#include "Random.h"
#include "net/HtmlPages.h"

#include <algorithm>
#include <cstdio>

namespace zt::server {

namespace {

// Index ids named in headlines and articles; every pick takes a hash modulo 4, matching the four
// entries.
constexpr uint32_t kIndexIds[] = {1, 1399001, 300, 1399006};
// Picked once per item by (h >> 12) % 5.
constexpr const char* kSources[] = {"证券时报", "上海证券报", "", "新华社", "中国证券网"};
// Columnists whose pieces carry their name in the headline.
constexpr const char* kColumns[] = {"名家", "老张看盘", "首席分析师"};
// Commentary bylines, picked by (h >> 32) % 4.
constexpr const char* kAuthors[] = {"盘口观察", "首席分析师", "老张看盘", "早盘快评"};
// Ids the market does not have: related stocks that the application's table leaves out.
constexpr uint32_t kUnknownStock = 699990;

// Zero-padded hour or minute for commentary stamps, as 9 gives "09".
std::string twoDigits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// A price in thousandths shown in yuan with two decimals, as 10520 gives "10.52".
std::string priceText(uint32_t thousandths) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", thousandths / 1000.0);
    return text;
}

// "涨0.52%", "跌1.03%" or "平盘".
std::string changeText(uint32_t price, uint32_t prevClose) {
    // A zero previous close would divide by zero, so it reads as unchanged. Example: 10520 against
    // 10000 gives 5.2 and "涨5.20%".
    if (prevClose == 0 || price == prevClose) return "平盘";
    double percent = (static_cast<double>(price) - prevClose) * 100.0 / prevClose;
    char text[32];
    std::snprintf(text, sizeof text, "%s%.2f%%", percent > 0 ? "涨" : "跌", percent > 0 ? percent : -percent);
    return text;
}

// Only the remainder below kShenzhenOffset is printed, padded to six digits, so a remainder of 300
// prints as 000300.
std::string codeOf(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%06u", id % kShenzhenOffset);
    return text;
}

// articleHtml later slices characters 11 to 15 of this text for HH:mm, so the layout must stay
// fixed; 36000 seconds with 5 millis give "... 10:00:00.005".
std::string publishText(Days day, int secondsOfDay, int millis) {
    auto ymd = std::chrono::year_month_day{day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d.%03d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), secondsOfDay / 3600,
                  secondsOfDay / 60 % 60, secondsOfDay % 60, millis);
    return text;
}

// Item ids are built on this number, so it must stay the same for a given day.
int64_t dayNumber(Days day) { return day.time_since_epoch().count(); }

// Commentary ids name their day among this many trading days (about 77 years), then repeat.
constexpr int64_t kCommentaryIdDays = 20000;

// The trading sessions, 09:30-11:30 and 13:00-15:00: the second of the day `n` seconds into them.
constexpr int kSessionSeconds = 4 * 3600;
// Values of n below 7200 land in the morning session and the rest from 13:00: n = 0 gives
// 09:30:00, 7199 gives 11:29:59, 7200 gives 13:00:00 and 14399 gives 14:59:59.
int sessionSecond(int n) { return n < 2 * 3600 ? 9 * 3600 + 1800 + n : 13 * 3600 + (n - 2 * 3600); }

}  // namespace

// Stocks are kept in market order, and every random stock pick indexes this list by a hash modulo
// its size, so a different order yields different news.
NewsFeed::NewsFeed(const Market& market, const QuoteModel& quotes, uint64_t seed)
    : market_(market), quotes_(quotes), seed_(seed) {
    for (auto& security : market_.securities())
        if (security.isStock()) stockIds_.push_back(security.id);
}

// A security the market lacks leaves security null and the prices zero. Otherwise the moment's
// ordinal and point count select the quote. The words switch to the previous day's close when the
// moment's market date differs from its system date, and to the close from 15:00:00 on.
NewsFeed::Level NewsFeed::levelAt(uint32_t securityId, WallTime at) const {
    Level level;
    level.security = market_.find(securityId);
    if (!level.security) return level;
    auto moment = marketMomentAt(at);
    auto quote = quotes_.dayQuote(*level.security, moment.ordinal, moment.points);
    level.price = quote.price;
    level.prevClose = quote.prevClose;
    if (moment.date != moment.sysDate) {
        level.quoted = level.indexQuoted = "上一交易日收报";
        level.dayBefore = "上一交易日";
    } else if (moment.sysTime >= 150000) {
        level.quoted = level.indexQuoted = "收报";
    }
    return level;
}

std::string NewsFeed::stockLink(const Security& security) const {
    // The page calls the application with two arguments: what the link is and the stock's code.
    return htmlLink(jscallLink("OnCallLocalFunction", {"stock", codeOf(security.id)}), security.name);
}

// Uses the same hash as itemsOfDay's per-item h but reads only bits 8 and up, which the other
// draws leave alone, so an item's class is the same whichever caller asks.
const char* NewsFeed::classOf(int64_t dayNumber, int index, bool tradingDay) const {
    const uint64_t h = hashOf(seed_, 0x49544d, dayNumber, index);
    // Without trading there is nothing to broadcast from the floor.
    if (!tradingDay) return kNewsClasses[(h >> 8) % 2 == 0 ? 0 : 2];
    return kNewsClasses[(h >> 8) % 3];
}

// A day's items come from hashes alone, so repeated calls for one day return identical items;
// item() depends on this to find an item again by its rank.
std::vector<NewsItem> NewsFeed::itemsOfDay(Days day) const {
    int64_t number = dayNumber(day);
    // Both counts stay under 100, so the rank fits in the last two digits of sortId.
    int count = isTradingDay(day) ? 50 : 12;
    struct Draft {
        int seconds;
        int index;
    };
    std::vector<Draft> drafts;
    for (int i = 0; i < count; ++i) {
        const uint64_t spread = hashOf(seed_, 0x4e455753, number, i);
        // A broadcast from the trading floor falls within a session; the rest from 06:00 to 23:00.
        const bool intraday = classOf(number, i, isTradingDay(day)) == kNewsClasses[1];
        drafts.push_back({intraday ? sessionSecond(static_cast<int>(spread % kSessionSeconds))
                                   : 6 * 3600 + static_cast<int>(spread % (17 * 3600)),
                          i});
    }
    // Ties on the second are broken by index, so the rank, and with it every id, is deterministic.
    std::sort(drafts.begin(), drafts.end(),
              [](const Draft& a, const Draft& b) { return a.seconds != b.seconds ? a.seconds < b.seconds : a.index < b.index; });

    std::vector<NewsItem> items;
    for (size_t rank = 0; rank < drafts.size(); ++rank) {
        uint64_t h = hashOf(seed_, 0x49544d, number, drafts[rank].index);
        NewsItem item;
        // Example: day number 19000 and rank 7 give sortId 1900007 and newsId 19000073; item()
        // undoes this by dividing by 10 and splitting at 100.
        item.sortId = number * 100 + static_cast<int64_t>(rank);
        item.newsId = item.sortId * 10 + 3;
        // About one item in seven has its id written as text.
        item.idAsText = h % 7 == 0;
        item.sortClass = classOf(number, drafts[rank].index, isTradingDay(day));
        item.from = kSources[(h >> 12) % 5];
        item.publishedAt = fromShanghai(day, drafts[rank].seconds);
        item.publishTime = publishText(day, drafts[rank].seconds, static_cast<int>((h >> 16) % 1000));
        // Zero to five related stocks, drawn with replacement, so a stock can appear twice.
        size_t related = (h >> 24) % 6;
        for (size_t k = 0; k < related; ++k)
            item.stocks.push_back(stockIds_[hashOf(seed_, item.sortId, k) % stockIds_.size()]);
        // One item in four also lists kUnknownStock. It is placed second when there are real
        // stocks, so stocks[0] stays real; only with no related stocks does it come first.
        if ((h >> 28) % 4 == 0) item.stocks.insert(item.stocks.begin() + (related ? 1 : 0), kUnknownStock);

        Level index = levelAt(kIndexIds[(h >> 32) % 4], item.publishedAt);
        // The headline stock is stocks[0], unless the list is empty or starts with the unknown id;
        // then a stock is drawn from bits 36 and up.
        Level stock = levelAt(item.stocks.empty() || item.stocks[0] == kUnknownStock
                                  ? stockIds_[(h >> 36) % stockIds_.size()]
                                  : item.stocks[0],
                              item.publishedAt);
        std::string indexName = index.security->name, stockName = stock.security->name;
        std::string indexChange = changeText(index.price, index.prevClose);
        std::string stockChange = changeText(stock.price, stock.prevClose);
        // Values 0 to 2, three in ten, give fixed headline forms; the other seven follow the
        // item's class.
        switch ((h >> 40) % 10) {
            case 0: item.title = stockName + "获机构增持 & 评级上调"; break;
            case 1: item.title = stockName + "：股价<" + priceText(stock.price) + "元>引关注"; break;
            case 2:
                item.title = std::string(kColumns[(h >> 44) % 3]) + "专栏：" + stockName + stock.quoted + priceText(stock.price) + "元";
                break;
            default:
                if (item.sortClass == kNewsClasses[0])
                    item.title = indexName + index.indexQuoted + priceText(index.price) + "点，" + indexChange + "，" + stockName + stockChange;
                else if (item.sortClass == kNewsClasses[1])
                    item.title = stockName + "盘中" + stockChange + "，" + stock.quoted + priceText(stock.price) + "元";
                else
                    item.title = index.dayBefore + indexName + indexChange + "，" + stockName + "领" + (stock.price >= stock.prevClose ? "涨" : "跌");
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Walks back one Shanghai day at a time, taking each day's items newest first and skipping those
// not yet published, until kWindow items are held. The 60-day bound ends the walk; even 60 days of
// 12 items each would exceed the 250 needed.
std::vector<NewsItem> NewsFeed::latestItems(WallTime now) const {
    std::vector<NewsItem> latest;
    Days day = toShanghai(now).day;
    for (int back = 0; latest.size() < kWindow && back < 60; ++back, day -= std::chrono::days{1}) {
        auto items = itemsOfDay(day);
        for (auto it = items.rbegin(); it != items.rend() && latest.size() < kWindow; ++it)
            if (it->publishedAt <= now) latest.push_back(std::move(*it));
    }
    return latest;
}

std::optional<NewsItem> NewsFeed::item(int64_t newsId, WallTime now) const {
    // Only positive ids ending in 3 can come from itemsOfDay. The day and rank are read back from
    // sortId, and that day is regenerated.
    if (newsId <= 0 || newsId % 10 != 3) return std::nullopt;
    int64_t sortId = newsId / 10;
    auto items = itemsOfDay(Days{std::chrono::days{sortId / 100}});
    size_t rank = static_cast<size_t>(sortId % 100);
    // A rank past the day's count, or an item published after `now`, yields nothing, so future ids
    // cannot be read early.
    if (rank >= items.size() || items[rank].publishedAt > now) return std::nullopt;
    return items[rank];
}

std::string NewsFeed::articleHtml(const NewsItem& item) const {
    // A separate hash tag lets the article name a different index than the headline did.
    uint64_t h = hashOf(seed_, 0x415254, item.newsId);
    Level index = levelAt(kIndexIds[h % 4], item.publishedAt);
    std::string html = "&nbsp;&nbsp;<p><strong>" + escapeHtml(item.title) + "</strong></p>";
    html += "<p>截至" + item.publishTime.substr(11, 5) + "，" + escapeHtml(index.security->name) + index.indexQuoted +
            priceText(index.price) + "点，" + changeText(index.price, index.prevClose) + "。";
    for (uint32_t id : item.stocks) {
        Level stock = levelAt(id, item.publishedAt);
        // Ids the market lacks, such as kUnknownStock, are left out of the body.
        if (!stock.security) continue;
        html += stockLink(*stock.security) + stock.quoted + priceText(stock.price) + "元，" +
                changeText(stock.price, stock.prevClose) + "。";
    }
    html += "</p><p>分析人士认为，市场短期仍以结构性行情为主，投资者宜关注业绩确定性较强的品种。</p>";
    html += "<p><img src=\"/news/img/" + std::to_string(item.newsId) + ".svg\" width=\"300\" height=\"120\"/></p>";
    html += "<p><a href='#'>返回顶部</a></p>";
    return html;
}

std::vector<CommentaryItem> NewsFeed::commentary(int64_t ordinal, uint32_t untilTime) const {
    Days day = dayOfOrdinal(ordinal);
    std::vector<CommentaryItem> items;
    for (int i = 0; i < kCommentaryPerDay; ++i) {
        uint64_t h = hashOf(seed_, 0x4558504c, ordinal, i);
        // 09:15:00 to 15:00:00, one about every 345 seconds.
        int seconds = std::min(9 * 3600 + 15 * 60 + i * 345 + static_cast<int>(h % 300), 15 * 3600);
        // HHMMSS as an integer: 33300 seconds give 91500.
        int32_t time = seconds / 3600 * 10000 + seconds / 60 % 60 * 100 + seconds % 60;
        // Each slot is at least 46 seconds after the one before (345 minus at most 299), so times
        // rise with i and the first late one ends the loop.
        if (static_cast<uint32_t>(time) > untilTime) break;
        WallTime at = fromShanghai(day, seconds);
        Level index = levelAt(kIndexIds[(h >> 8) % 4], at);
        Level stock = levelAt(stockIds_[(h >> 16) % stockIds_.size()], at);
        CommentaryItem item;
        // i + 1 runs from 1 to 60, so the last two digits are never 00 and never above
        // kCommentaryPerDay; commentaryOrdinal relies on both.
        item.id = static_cast<int32_t>(ordinal % kCommentaryIdDays) * 100 + i + 1;
        item.time = time;
        item.author = kAuthors[(h >> 32) % 4];
        std::string html = "<p><strong>" + twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) +
                           "</strong> " + escapeHtml(index.security->name) + index.indexQuoted + priceText(index.price) + "点，" +
                           changeText(index.price, index.prevClose) + "；" + stockLink(*stock.security) + stock.quoted +
                           priceText(stock.price) + "元，" + changeText(stock.price, stock.prevClose) + "。";
        if ((h >> 40) % 3 == 0)
            html += "板块轮动加快，资金在权重与题材之间来回切换，短线追高需谨慎，关注量能能否持续放大以及"
                    "北向资金的流向变化，回踩均线附近可逢低关注。";
        if ((h >> 44) % 5 == 0) html += "<img src=\"/news/img/explain.svg\"/>";
        item.html = html + "</p>";
        items.push_back(std::move(item));
    }
    return items;
}

// Finds the latest ordinal, not after currentOrdinal, whose remainder mod 20000 equals id / 100.
// Example: currentOrdinal 20005 with id 400012 gives current 5, back 5 - 4000 + 20000 = 16005 and
// ordinal 4000; id 312 gives back 2 and ordinal 20003.
std::optional<int64_t> NewsFeed::commentaryOrdinal(int64_t id, int64_t currentOrdinal) {
    if (id <= 0 || id % 100 == 0 || id % 100 > kCommentaryPerDay || id / 100 >= kCommentaryIdDays) return std::nullopt;
    // The double modulo keeps the remainder in 0 to 19999 even for a negative ordinal.
    const int64_t current = ((currentOrdinal % kCommentaryIdDays) + kCommentaryIdDays) % kCommentaryIdDays;
    int64_t back = current - id / 100;
    if (back < 0) back += kCommentaryIdDays;
    return currentOrdinal - back;
}

}  // namespace zt::server
