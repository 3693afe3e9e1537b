#pragma once
// The community's model portfolios: generated from the market's seed, each with a creator, a
// creation day, a cash start and trades that build its positions. Every trade is made at a minute
// of the trading sessions, at that minute's price (the minute line's); values are replayed from
// the trades at each trading day's close (the same closes the candlestick service shows), so the
// return line, the detail and the rankings agree.
//
// The book starts with the portfolios of a fixed trading day drawn from the seed (the anchor),
// never of the moment the server started; on every trading day after it the portfolios go on
// trading and now and then one is opened, each day's trades and openings drawn from the seed and
// that day alone. A day is made when it is first asked for, after the days before it, and kept: a
// past day of a portfolio is the same whenever and on whatever day the server runs. What lies
// after now (a portfolio not yet created, a trade not yet made) is not shown.

#include "market/Market.h"
#include "market/QuoteModel.h"
#include "market/Random.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zt::server {

inline constexpr uint32_t kFirstPortfolioId = 22000000;
inline constexpr uint32_t kCsi300Id = 300;

// A user of the community: an account of the user store or a generated creator.
struct CommunityMember {
    int64_t id = 0;
    std::string name;
};

enum TradeType : int { kTradeOpen = 1, kTradeAdd = 2, kTradeClose = 3, kTradeReduce = 4 };

struct PortfolioTrade {
    uint32_t recordId = 0;  // rises with the trades of a portfolio
    int64_t ordinal = 0;    // the trading day
    int minuteOfDay = 0;    // the minute of the sessions it was made at (minutes after midnight)
    uint32_t goodsId = 0;
    int64_t volume = 0;     // shares bought (positive) or sold (negative)
    int type = kTradeOpen;
    std::string reason;
    uint32_t price = 0;     // thousandths of a yuan: the price of its minute
};

struct Portfolio {
    uint32_t id = 0;
    std::string name;
    CommunityMember creator;
    int64_t createdOrdinal = 0;
    int createdMinute = 0;      // minutes after midnight
    int64_t startCash = 0;      // hundredths of a yuan
    std::vector<PortfolioTrade> trades;  // oldest first
    std::optional<std::string> investment;
    bool golden = false;
    bool recommended = false;
    int64_t seedFollowers = 0;
    int64_t seedPraises = 0;
    int seedComments = 0;
};

// The portfolios as they stand through one trading day: every one opened by its end, by id, each
// with its trades up to then (those of the day itself show from their minute on).
struct PortfolioDay {
    int64_t ordinal = 0;
    std::vector<std::shared_ptr<const Portfolio>> portfolios;
    const Portfolio* find(uint32_t id) const;
};

// One position at a moment.
struct PortfolioPosition {
    uint32_t goodsId = 0;
    int64_t volume = 0;
    int64_t cost = 0;            // hundredths of a yuan paid for the shares held
    int64_t openedOrdinal = 0;
    int openedMinute = 0;
};

struct ReturnPoint {
    uint32_t date = 0;           // yyyymmdd
    int32_t groupInvestment = 0; // hundredths of a percent since creation
    int32_t hs300Investment = 0;
};

struct PortfolioReturns {
    int32_t day = 0;  // hundredths of a percent
    int32_t week = 0;
    int32_t month = 0;
    int32_t total = 0;
    int64_t value = 0;  // hundredths of a yuan
};

// A security's share of its portfolio around one trade, in hundredths of a percent, valued at the
// prices of that trade's minute (a trade moves value between cash and the security, not its total).
struct TradeShares {
    int64_t before = 0;
    int64_t after = 0;
};

// The trading day the book starts with for `seed`: the newest of its first portfolios is created on
// it, and the others' trades are spread up to it. One of the first 40 trading days of 2026.
int64_t portfolioAnchorOrdinal(uint64_t seed);

class PortfolioBook {
public:
    // `count` portfolios to start with; some are created by `accounts` (the user store's members),
    // and so are some of those opened later.
    PortfolioBook(const Market& market, const QuoteModel& quotes, uint64_t seed, uint32_t count,
                  const std::vector<CommunityMember>& accounts);

    // The portfolios the book starts with, each with its trades up to the anchor day.
    const std::vector<Portfolio>& portfolios() const { return first_; }
    // The portfolio `id` as it was opened (with its trades of the book's start or of its opening
    // day), if the days made so far hold it.
    const Portfolio* find(uint32_t id) const;
    // The book through the trading day `ordinal` (days before the anchor: as the book starts).
    std::shared_ptr<const PortfolioDay> through(int64_t ordinal) const;

    // Whether the minute `minuteOfDay` of the trading day `ordinal` has come by `now`.
    static bool hasCome(int64_t ordinal, int minuteOfDay, const MarketMoment& now);
    // Whether the portfolio has been created by `now`.
    static bool exists(const Portfolio& portfolio, const MarketMoment& now) {
        return hasCome(portfolio.createdOrdinal, portfolio.createdMinute, now);
    }

    // The close of a security on a trading day as the day bar shows it (today: the latest price).
    uint32_t closeOn(uint32_t goodsId, int64_t ordinal, const MarketMoment& now) const;
    // Cash and positions after the trades up to and including `ordinal` that have been made by `now`.
    int64_t cashOn(const Portfolio& portfolio, int64_t ordinal, const MarketMoment& now) const;
    std::vector<PortfolioPosition> positionsOn(const Portfolio& portfolio, int64_t ordinal,
                                               const MarketMoment& now) const;
    int64_t valueOn(const Portfolio& portfolio, int64_t ordinal, const MarketMoment& now) const;
    // The traded security's share around the portfolio's trade `index`.
    TradeShares sharesAround(const Portfolio& portfolio, size_t index) const;

    // One point per trading day from creation to now; the first is (0, 0).
    std::vector<ReturnPoint> returnLine(const Portfolio& portfolio, const MarketMoment& now) const;
    PortfolioReturns returns(const Portfolio& portfolio, const MarketMoment& now) const;

private:
    // A new portfolio with its identity, its stocks and their opening trades, drawn from `random`.
    Portfolio open(uint32_t index, int64_t created, int createdSlot, SeededRandom& random, std::vector<uint32_t>& chosen,
                   std::set<std::string>& takenNames) const;
    // The day after `before`: its trades and its opening, if any.
    std::shared_ptr<const PortfolioDay> nextDay(const PortfolioDay& before) const;
    // A trade of `portfolio` on `ordinal`, drawn from `hash`, if it can make one.
    std::optional<PortfolioTrade> laterTrade(const Portfolio& portfolio, int64_t ordinal, uint64_t hash, uint32_t recordId) const;
    // The price of `goodsId` at the minute slot `slot` of the trading day `ordinal` (0 if none).
    uint32_t priceAt(uint32_t goodsId, int64_t ordinal, int slot) const;
    // A trade made at the minute `slot` of `ordinal`, at its price.
    PortfolioTrade tradeAt(int64_t ordinal, int slot, uint32_t goodsId, int64_t volume, int type, std::string reason) const;

    const Market& market_;
    const QuoteModel& quotes_;
    uint64_t seed_;
    int64_t anchor_;
    std::vector<CommunityMember> accounts_;
    std::map<uint32_t, std::vector<uint32_t>> stocksByIndustry_;
    std::vector<uint32_t> industries_;
    std::vector<Portfolio> first_;

    mutable std::mutex daysMutex_;  // guards the two below
    // days_[k]: the book through the anchor day and k trading days after it; made in turn, kept.
    mutable std::vector<std::shared_ptr<const PortfolioDay>> days_;
    mutable std::map<uint32_t, std::shared_ptr<const Portfolio>> opened_;  // the later ones as opened
};

}  // namespace zt::server
