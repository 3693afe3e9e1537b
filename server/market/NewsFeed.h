#pragma once
// The market's news and live commentary, written from the generated market: headlines and
// commentary name its securities with the levels and changes the quote services show at the
// moment of writing. Everything is a function of the seed and the moment asked about, so two
// servers with one seed and one clock agree. Safe from any thread.

#include "MarketCalendar.h"
#include "Market.h"
#include "QuoteModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zt::server {

inline constexpr const char* kNewsClasses[] = {"财经要闻", "盘中播报", "市场直击"};

struct NewsItem {
    int64_t newsId = 0;
    int64_t sortId = 0;  // rises with the publish time
    std::string sortClass;
    std::string title;
    std::string from;              // sometimes empty
    std::string publishTime;       // "yyyy-MM-dd HH:mm:ss.SSS", Shanghai time
    WallTime publishedAt;
    std::vector<uint32_t> stocks;  // related securities; a few ids the market does not have
    bool idAsText = false;         // the reply writes "new_id" as a text
};

struct CommentaryItem {
    int32_t id = 0;    // rises through the day
    int32_t time = 0;  // HHMMSS
    std::string author;
    std::string html;
};

class NewsFeed {
public:
    // How many of the latest items the news service holds.
    static constexpr size_t kWindow = 250;
    static constexpr int kCommentaryPerDay = 60;

    NewsFeed(const Market& market, const QuoteModel& quotes, uint64_t seed);

    // The latest kWindow items published at or before `now`, newest first.
    std::vector<NewsItem> latestItems(WallTime now) const;
    // The item with this id, if it has been published by `now`.
    std::optional<NewsItem> item(int64_t newsId, WallTime now) const;
    // The article body of a published item: HTML beginning with two no-break spaces and a paragraph.
    std::string articleHtml(const NewsItem& item) const;

    // The commentary of a trading day written up to `untilTime` (HHMMSS), oldest first.
    std::vector<CommentaryItem> commentary(int64_t ordinal, uint32_t untilTime) const;
    // The trading day of a commentary item by its id: the latest such day up to `currentOrdinal`;
    // none for a number that is no item's id.
    static std::optional<int64_t> commentaryOrdinal(int64_t id, int64_t currentOrdinal);

private:
    std::vector<NewsItem> itemsOfDay(Days day) const;
    // The class of the day's item `index`; "盘中播报" only on a trading day.
    const char* classOf(int64_t dayNumber, int index, bool tradingDay) const;
    // A security's latest price at a moment, and the words that give it as it then stands: while
    // the market trades, the price now; after the close, the day's close; before the open and on
    // days without trading, the close of the trading day before.
    struct Level {
        const Security* security = nullptr;
        uint32_t price = 0, prevClose = 0;
        const char* quoted = "现报";  // "现报", "收报" or "上一交易日收报"
        const char* indexQuoted = "报";
        const char* dayBefore = "";   // "上一交易日" when the price is of the trading day before
    };
    Level levelAt(uint32_t securityId, WallTime at) const;
    std::string stockLink(const Security& security) const;

    const Market& market_;
    const QuoteModel& quotes_;
    uint64_t seed_;
    std::vector<uint32_t> stockIds_;
};

}  // namespace zt::server
