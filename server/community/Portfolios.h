#pragma once
// The community's model portfolios: generated from the market's seed, each with a creator, a
// creation day, a cash start and trades that build its positions. Values are replayed from the
// trades at each trading day's close (the same closes the candlestick service shows), so the
// return line, the detail and the rankings agree.
//
// Their histories hang on a fixed trading day drawn from the seed, never on the moment the server
// started: a past day of a portfolio is the same whenever and on whatever day the server runs.
// What lies after now (a portfolio not yet created, a trade not yet made) is not shown.

#include "market/Market.h"
#include "market/QuoteModel.h"

#include <cstdint>
#include <optional>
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
    uint32_t recordId = 0;
    int64_t ordinal = 0;   // the trading day; the trade is made at that day's close
    int minuteOfDay = 0;   // when it was entered, for the record's time text
    uint32_t goodsId = 0;
    int64_t volume = 0;    // shares bought (positive) or sold (negative)
    int type = kTradeOpen;
    std::string reason;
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

// The trading day the portfolios hang on for `seed`: the newest is created on it, and the others'
// trades are spread up to it. One of the first 40 trading days of 2026.
int64_t portfolioAnchorOrdinal(uint64_t seed);

class PortfolioBook {
public:
    // `count` portfolios; some are created by `accounts` (the user store's members).
    PortfolioBook(const Market& market, const QuoteModel& quotes, uint64_t seed, uint32_t count,
                  const std::vector<CommunityMember>& accounts);

    const std::vector<Portfolio>& portfolios() const { return portfolios_; }
    const Portfolio* find(uint32_t id) const;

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

    // One point per trading day from creation to now; the first is (0, 0).
    std::vector<ReturnPoint> returnLine(const Portfolio& portfolio, const MarketMoment& now) const;
    PortfolioReturns returns(const Portfolio& portfolio, const MarketMoment& now) const;

private:
    const Market& market_;
    const QuoteModel& quotes_;
    std::vector<Portfolio> portfolios_;
};

}  // namespace zt::server
