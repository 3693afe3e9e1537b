#pragma once
// Which conditions of one security's alert settings hold at a moment of the market. The settings
// are an item of the "key_alarms_setting" entry: texts, the switches "1" or "0", "fp" in yuan and
// "zf", "df", "hsl" as fractions (0.0500 for 5 percent); they are read once into thresholds.
//
// Condition codes: 1 rise reaches zf, 2 fall reaches df, 3 turnover rate above hsl, 32 latest
// price reaches fp, 33-35 a B point on the day, week and 60-minute charts, 36-38 an S point there.
//
// The latest price "reaches" fp from the side it stood on when the alert was set: at or above fp
// for an alert set below it, at or below for one set above. That price is the server's own
// "refp" of the item, which the server writes into the settings when they are stored.

#include "market/QuoteModel.h"
#include "market/Security.h"

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zt::server {

struct FiredCondition {
    int cond = 0;
    std::string name;   // "最新价达到", "涨幅达到", ...
    double param = 0;   // the threshold as stored (yuan or a fraction); 0 for B/S points
};

struct AlertThresholds {
    uint32_t goodsId = 0;
    bool price = false, rise = false, fall = false, turnover = false;
    double fp = 0, zf = 0, df = 0, hsl = 0;
    std::optional<double> refp;  // the price when the price alert was set
    std::array<bool, 6> points{};  // b_day, b_week, b_60, s_day, s_week, s_60

    static AlertThresholds fromItem(const nlohmann::json& item);
};

// What one evaluation pass reads of a security, read once per security (and chart) however many
// accounts watch it: its day quote, and whether the last bar of a chart carries a B or S point.
class PassMemo {
public:
    const DayQuote& dayQuote(const QuoteModel& quotes, const Security& security, const MarketMoment& now);
    bool pointOnLastBar(const QuoteModel& quotes, const Security& security, int point, const MarketMoment& now);

private:
    std::unordered_map<uint32_t, DayQuote> quotes_;
    struct LastPoint {
        bool onLastBar = false;  // the chart's last bar carries a B or S point
        bool buy = false;        // a B point
    };
    std::map<std::pair<uint32_t, uint32_t>, LastPoint> lastPoints_;  // security and chart period
};

// Gives each price alert of `data` (the items of a set being stored) its "refp": the one of the
// same security in `storedData` (the set stored before) while its price alert and "fp" stay as
// they were, else `priceNow` of the security as the text of a price. What the client sent as
// "refp" is never kept: it is the server's text.
void stampReferencePrices(nlohmann::json& data, const nlohmann::json& storedData,
                          const std::function<std::optional<double>(uint32_t goodsId)>& priceNow);

std::vector<FiredCondition> firedConditions(const AlertThresholds& settings, const Security& security,
                                            const QuoteModel& quotes, const MarketMoment& now, PassMemo& memo);

}  // namespace zt::server
