/*
 * Derives the day's hints from a fixed table and the market's first stocks, storing nothing.
 * hintsUpTo pairs each row with a stock and keeps the rows whose time of day has passed in
 * Shanghai. hintItem and hintsReply render them for 7400.
 */
#include "Hints.h"

#include <chrono>
#include <iterator>

namespace zt::server {

namespace {

// seconds is the time of day in Shanghai; from and to are positions in hundredths of a percent.
struct Fixed {
    int seconds;
    const char* group;
    const char* trade;
    int from;
    int to;
};

constexpr Fixed kFixed[] = {
    {10 * 3600, "稳健成长", "买入", 0, 2550},
    {10 * 3600 + 35 * 60 + 20, "价值精选", "卖出", 3000, 1200},
    {13 * 3600 + 45 * 60 + 9, "趋势先锋", "买入", 500, 1500},
};

}  // namespace

std::vector<Hint> hintsUpTo(const Market& market, WallTime now) {
    std::vector<const Security*> stocks;
    for (const auto& security : market.securities()) {
        if (security.isStock()) stocks.push_back(&security);
        // Only one stock per row is needed; with fewer stocks, the later rows yield no hint.
        if (stocks.size() == std::size(kFixed)) break;
    }
    const ShanghaiTime local = toShanghai(now);
    const uint32_t sysDate = marketMomentAt(now).sysDate;
    std::vector<Hint> hints;
    for (size_t i = 0; i < std::size(kFixed) && i < stocks.size(); ++i) {
        const Fixed& fixed = kFixed[i];
        // A row still ahead is skipped: at 10:30 only the 10:00 row is listed.
        if (fixed.seconds > local.secondsOfDay) continue;
        auto at = std::chrono::duration_cast<std::chrono::seconds>(fromShanghai(local.day, fixed.seconds).time_since_epoch()).count();
        // The id is sysDate times ten plus the place, so ids of different days cannot meet while
        // the table has under ten rows.
        hints.push_back({int64_t{sysDate} * 10 + int64_t(i) + 1, at, static_cast<int>(i) + 1, fixed.group, fixed.trade, stocks[i],
                         fixed.from, fixed.to});
    }
    return hints;
}

nlohmann::json hintItem(const Hint& hint) {
    return {{"id", hint.id},          {"date_time", hint.at},        {"group_name", hint.group}, {"bs_type", hint.trade},
            {"stock_id", hint.stock->id}, {"stock_name", hint.stock->name}, {"pos_src", hint.from},     {"pos_dst", hint.to}};
}

nlohmann::json hintsReply(const Market& market, WallTime now) {
    auto hints = hintsUpTo(market, now);
    nlohmann::json data = nlohmann::json::array();
    // Walked backwards so the newest hint is listed first.
    for (auto it = hints.rbegin(); it != hints.rend(); ++it) data.push_back(hintItem(*it));
    return nlohmann::json{{"result", 0}, {"data", data}};
}

}  // namespace zt::server
