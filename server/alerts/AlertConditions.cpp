#include "AlertConditions.h"

#include "market/Bars.h"
#include "market/Indicators.h"

#include <cstdlib>

namespace zt::server {

namespace {

// A field read leniently: a number, or a text's leading number; 0 otherwise.
double numberOf(const nlohmann::json& item, const char* key) {
    auto found = item.find(key);
    if (found == item.end()) return 0;
    if (found->is_number()) return found->get<double>();
    if (found->is_string()) return std::strtod(found->get<std::string>().c_str(), nullptr);
    return 0;
}

struct Point {
    const char* key;
    uint32_t period;
    bool buy;
    int cond;
    const char* name;
};
const Point kPoints[] = {
    {"b_day", kPeriodDay, true, 33, "日线出B点"},   {"b_week", kPeriodWeek, true, 34, "周线出B点"},
    {"b_60", 60, true, 35, "60分钟出B点"},          {"s_day", kPeriodDay, false, 36, "日线出S点"},
    {"s_week", kPeriodWeek, false, 37, "周线出S点"}, {"s_60", 60, false, 38, "60分钟出S点"},
};

}  // namespace

AlertThresholds AlertThresholds::fromItem(const nlohmann::json& item) {
    AlertThresholds settings;
    if (!item.is_object()) return settings;
    double id = numberOf(item, "id");
    settings.goodsId = id > 0 && id < 4294967296.0 ? static_cast<uint32_t>(id) : 0;
    settings.price = numberOf(item, "bp") == 1;
    settings.rise = numberOf(item, "bzf") == 1;
    settings.fall = numberOf(item, "bdf") == 1;
    settings.turnover = numberOf(item, "bhsl") == 1;
    settings.fp = numberOf(item, "fp");
    settings.zf = numberOf(item, "zf");
    settings.df = numberOf(item, "df");
    settings.hsl = numberOf(item, "hsl");
    for (size_t i = 0; i < settings.points.size(); ++i) settings.points[i] = numberOf(item, kPoints[i].key) == 1;
    return settings;
}

const DayQuote& PassMemo::dayQuote(const QuoteModel& quotes, const Security& security, const MarketMoment& now) {
    auto found = quotes_.find(security.id);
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
        auto bars = barsOf(quotes, security, which.period, now, now.ordinal, 30);
        if (!bars.empty()) {
            auto points = tradePoints(bars);
            last.onLastBar = !points.empty() && points.back().datetime == bars.back().datetime;
            last.buy = last.onLastBar && points.back().buy;
        }
        found = lastPoints_.emplace(key, last).first;
    }
    return found->second.onLastBar && found->second.buy == which.buy;
}

std::vector<FiredCondition> firedConditions(const AlertThresholds& settings, const Security& security,
                                            const QuoteModel& quotes, const MarketMoment& now, PassMemo& memo) {
    std::vector<FiredCondition> fired;
    const DayQuote& day = memo.dayQuote(quotes, security, now);
    if (day.price == 0) return fired;
    const double price = day.price / 1000.0;
    const double change = day.prevClose ? (static_cast<double>(day.price) - day.prevClose) / day.prevClose : 0;
    const double turnover = security.floatShares ? static_cast<double>(day.volume) / security.floatShares : 0;

    if (settings.price && price + 1e-9 >= settings.fp) fired.push_back({32, "最新价达到", settings.fp});
    if (settings.rise && change + 1e-9 >= settings.zf) fired.push_back({1, "涨幅达到", settings.zf});
    if (settings.fall && change - 1e-9 <= -settings.df) fired.push_back({2, "跌幅达到", settings.df});
    if (settings.turnover && turnover > settings.hsl) fired.push_back({3, "换手大于", settings.hsl});
    for (size_t i = 0; i < settings.points.size(); ++i) {
        if (settings.points[i] && memo.pointOnLastBar(quotes, security, static_cast<int>(i), now))
            fired.push_back({kPoints[i].cond, kPoints[i].name, 0});
    }
    return fired;
}

}  // namespace zt::server
