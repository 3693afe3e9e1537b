#pragma once
// The values of the quote field ids for the market at one moment. One snapshot serves one request,
// so every row of a reply is read at the same minute.

#include "Market.h"
#include "QuoteModel.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace zt::server {

namespace field {
inline constexpr int32_t kPrevClose = 0;
inline constexpr int32_t kOpen = 1;
inline constexpr int32_t kHigh = 2;
inline constexpr int32_t kLow = 3;
inline constexpr int32_t kPrice = 4;
inline constexpr int32_t kName = -1;
inline constexpr int32_t kGoodsId = -2;
inline constexpr int32_t kChange = -120;
inline constexpr int32_t kChangePercent = -140;
inline constexpr int32_t kChangePercent5Days = -142;
inline constexpr int32_t kDaySignal = -153;
inline constexpr int32_t kEarningsRatio = -161;
inline constexpr int32_t kTurnoverRate = -162;
inline constexpr int32_t kBookRatio = -164;
inline constexpr int32_t kMainNetInflow = -165;
inline constexpr int32_t kRisingCount = -201;
inline constexpr int32_t kFallingCount = -202;
inline constexpr int32_t kTotalValue = -601;
inline constexpr int32_t kIndustrySector = -704;
inline constexpr int32_t kVolume = 500;
inline constexpr int32_t kAmount = 501;
inline constexpr int32_t kLeaderId = 678;
inline constexpr int32_t kLeaderName = -20003;
inline constexpr int32_t kLeaderChangePercent = -20001;
inline constexpr int32_t kNoSort = -9999;
}  // namespace field

// A day's change against its previous close in hundredths of a percent, rounded as the quote
// services send it and every screen shows it: what an alert on the change compares.
int64_t shownChangePercent(const DayQuote& day);
// A stock's turnover rate of the day in hundredths of a percent, cut as the quote services send it
// and every screen shows it (0 for other securities): what an alert on the turnover compares.
int64_t shownTurnoverRate(const Security& security, const DayQuote& day);

struct FieldValue {
    bool isText = false;
    int64_t number = 0;
    std::string text;

    std::string toString() const { return isText ? text : std::to_string(number); }
};

class QuoteSnapshot {
public:
    QuoteSnapshot(const Market& market, const QuoteModel& quotes, MarketMoment moment);

    const MarketMoment& moment() const { return moment_; }
    const DayQuote& quote(const Security& security);
    // Change against the previous close, in hundredths of a percent.
    int64_t changePercent(const Security& security);
    // The value of `fieldId`; "--" for an id the server does not know.
    FieldValue value(const Security& security, int32_t fieldId);

private:
    const Security* leaderOf(const Security& sector);

    const Market& market_;
    const QuoteModel& quotes_;
    MarketMoment moment_;
    std::unordered_map<uint32_t, DayQuote> cache_;
};

}  // namespace zt::server
