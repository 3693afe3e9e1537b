/*
 * Turns one alert-settings item into thresholds and checks them against a security's day quote and
 * chart points. Reading is lenient: a number or a text's leading number is accepted, and a switch
 * counts only when it equals 1. Stored reference prices, in contrast, must be whole, positive
 * numbers. PassMemo caches the day quote and each chart's last-bar point per security, so one pass
 * reads a security once however many accounts watch it. The kPoints table is indexed in the same
 * order as AlertThresholds::points.
 */
#include "AlertConditions.h"

#include "market/Bars.h"
#include "market/Indicators.h"
#include "market/QuoteFields.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zt::server {

namespace {

// A field read leniently: a number, or a text's leading number; 0 otherwise.
double numberOf(const nlohmann::json& item, const char* key) {
    auto found = item.find(key);
    if (found == item.end()) return 0;
    if (found->is_number()) return found->get<double>();
    // "0.05abc" reads as 0.05, and "abc" reads as 0.
    if (found->is_string()) return std::strtod(found->get<std::string>().c_str(), nullptr);
    return 0;
}

// A price threshold in fen, so that "5", "5.0" and "5.00" are one threshold.
int64_t fenOf(double yuan) { return std::isfinite(yuan) && std::fabs(yuan) < 1e12 ? std::llround(yuan * 100) : 0; }

// A fractional id such as 7.9 truncates to 7. A value of zero or less, or one beyond the uint32
// range, gives 0.
uint32_t goodsIdOf(const nlohmann::json& item) {
    double id = numberOf(item, "id");
    return id > 0 && id < 4294967296.0 ? static_cast<uint32_t>(id) : 0;
}

bool hasPriceAlert(const nlohmann::json& item) { return item.is_object() && numberOf(item, "bp") == 1; }

// The item's reference price, when it holds a valid one.
std::optional<double> referenceOf(const nlohmann::json& item) {
    auto found = item.find("refp");
    if (found == item.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) return std::nullopt;
    char* end = nullptr;
    const std::string& text = found->get_ref<const std::string&>();
    double price = std::strtod(text.c_str(), &end);
    // Stricter than numberOf: the whole text must parse as a number. "5.2x" and "0" are both
    // rejected.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(price) || price <= 0) return std::nullopt;
    return price;
}

// Whether the latest price has got to fp from the side of `reference`.
bool priceReaches(double price, double fp, double reference) {
    // With reference 4.8 and fp 5, the alert fires once price ≥ 5, allowing a 1e-9 tolerance. With
    // reference 5.5 it fires at price ≤ 5. A reference equal to fp counts as set below.
    if (reference <= fp) return price + 1e-9 >= fp;
    return price - 1e-9 <= fp;
}

struct Point {
    const char* key;
    uint32_t period;
    bool buy;
    int cond;
    const char* name;
};
// Entry i must match points[i] of AlertThresholds, because both fromItem and firedConditions index
// them together.
const Point kPoints[] = {
    {"b_day", kPeriodDay, true, 33, "日线出B点"},   {"b_week", kPeriodWeek, true, 34, "周线出B点"},
    {"b_60", 60, true, 35, "60分钟出B点"},          {"s_day", kPeriodDay, false, 36, "日线出S点"},
    {"s_week", kPeriodWeek, false, 37, "周线出S点"}, {"s_60", 60, false, 38, "60分钟出S点"},
};

}  // namespace

AlertThresholds AlertThresholds::fromItem(const nlohmann::json& item) {
    AlertThresholds settings;
    if (!item.is_object()) return settings;
    settings.goodsId = goodsIdOf(item);
    settings.price = numberOf(item, "bp") == 1;
    settings.rise = numberOf(item, "bzf") == 1;
    settings.fall = numberOf(item, "bdf") == 1;
    settings.turnover = numberOf(item, "bhsl") == 1;
    settings.fp = numberOf(item, "fp");
    settings.zf = numberOf(item, "zf");
    settings.df = numberOf(item, "df");
    settings.hsl = numberOf(item, "hsl");
    settings.refp = referenceOf(item);
    // points has six entries, one per row of kPoints.
    for (size_t i = 0; i < settings.points.size(); ++i) settings.points[i] = numberOf(item, kPoints[i].key) == 1;
    return settings;
}

const DayQuote& PassMemo::dayQuote(const QuoteModel& quotes, const Security& security, const MarketMoment& now) {
    auto found = quotes_.find(security.id);
    // The first call for a security fetches its quote; later calls return the cached one even for
    // another moment, so a memo serves one pass. References stay valid because unordered_map nodes
    // do not move on rehash.
    if (found == quotes_.end()) found = quotes_.emplace(security.id, quotes.dayQuote(security, now.ordinal, now.points)).first;
    return found->second;
}

bool PassMemo::pointOnLastBar(const QuoteModel& quotes, const Security& security, int point, const MarketMoment& now) {
    const Point& which = kPoints[point];
    // The B and S points of one chart come from the same bars: read them once for both.
    auto key = std::make_pair(security.id, which.period);
    auto found = lastPoints_.find(key);
    if (found == lastPoints_.end()) {
        LastPoint last;
        // The last 30 bars of the chart's period, up to now.
        auto bars = barsOf(quotes, security, which.period, now, now.ordinal, 30);
        if (!bars.empty()) {
            auto points = tradePoints(bars);
            // The chart has a point on its last bar only when the newest trade point carries the
            // last bar's datetime.
            last.onLastBar = !points.empty() && points.back().datetime == bars.back().datetime;
            last.buy = last.onLastBar && points.back().buy;
        }
        found = lastPoints_.emplace(key, last).first;
    }
    // A b_day switch with an S point on the last day bar gives false.
    return found->second.onLastBar && found->second.buy == which.buy;
}

void stampReferencePrices(nlohmann::json& data, const nlohmann::json& storedData,
                          const std::function<std::optional<double>(uint32_t goodsId)>& priceNow) {
    if (!data.is_array()) return;
    std::map<uint32_t, const nlohmann::json*> stored;  // a later item of an id wins, as the application reads them
    if (storedData.is_array())
        for (const auto& item : storedData)
            if (item.is_object()) stored[goodsIdOf(item)] = &item;
    for (auto& item : data) {
        if (!hasPriceAlert(item)) continue;
        const uint32_t id = goodsIdOf(item);
        std::optional<double> reference;
        auto before = stored.find(id);
        // fp is compared in fen, so "5" and "5.00" keep the old reference, while 5 against 5.01
        // takes a new one.
        if (before != stored.end() && hasPriceAlert(*before->second) &&
            fenOf(numberOf(*before->second, "fp")) == fenOf(numberOf(item, "fp")))
            reference = referenceOf(*before->second);
        // When the current price is unknown too, refp is removed, so any refp the client sent is
        // dropped.
        if (!reference) reference = priceNow(id);
        if (reference) {
            char text[32];
            // 10.5 becomes "10.50".
            std::snprintf(text, sizeof text, "%.2f", *reference);
            item["refp"] = text;
        } else {
            item.erase("refp");
        }
    }
}

std::vector<FiredCondition> firedConditions(const AlertThresholds& settings, const Security& security,
                                            const QuoteModel& quotes, const MarketMoment& now, PassMemo& memo) {
    std::vector<FiredCondition> fired;
    const DayQuote& day = memo.dayQuote(quotes, security, now);
    // With no trade today nothing fires, not even a B/S point.
    if (day.price == 0) return fired;
    const double price = day.price / 1000.0;
    // The change and the turnover as every screen shows them: an alert fires when the screens show
    // its value reached.
    const double change = static_cast<double>(shownChangePercent(day)) / 10000.0;
    const double turnover = static_cast<double>(shownTurnoverRate(security, day)) / 10000.0;

    // An alert stored without a reference price (before they were kept) counts from where the day began.
    const double reference = settings.refp ? *settings.refp : day.prevClose / 1000.0;
    if (settings.price && priceReaches(price, settings.fp, reference)) fired.push_back({32, "最新价达到", settings.fp});
    if (settings.rise && change + 1e-9 >= settings.zf) fired.push_back({1, "涨幅达到", settings.zf});
    // With df 0.05, the alert fires when the change is at or below -0.05.
    if (settings.fall && change - 1e-9 <= -settings.df) fired.push_back({2, "跌幅达到", settings.df});
    // Turnover must be strictly above the threshold, unlike the rise and fall checks, which fire
    // on reaching it.
    if (settings.turnover && turnover - 1e-9 > settings.hsl) fired.push_back({3, "换手大于", settings.hsl});
    for (size_t i = 0; i < settings.points.size(); ++i) {
        if (settings.points[i] && memo.pointOnLastBar(quotes, security, static_cast<int>(i), now))
            fired.push_back({kPoints[i].cond, kPoints[i].name, 0});
    }
    return fired;
}

}  // namespace zt::server
