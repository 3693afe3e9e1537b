#include "OrvantisReplay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace zt::server {

namespace {

struct Trade {
    size_t bar;
    bool buy;
};

// The trades of a record, or none when an entry is malformed or names no bar of the file.
std::optional<std::vector<Trade>> tradesOf(const std::vector<OrvantisBar>& bars, std::string_view op) {
    std::vector<Trade> trades;
    while (!op.empty()) {
        const auto end = op.find('|');
        if (end == std::string_view::npos || trades.size() >= bars.size()) return std::nullopt;
        const std::string_view entry = op.substr(0, end);
        op.remove_prefix(end + 1);
        if (entry.size() < 3 || entry[entry.size() - 2] != '_') return std::nullopt;
        const char kind = entry.back();
        if (kind != 'B' && kind != 'S') return std::nullopt;
        uint32_t datetime = 0;
        const char* first = entry.data();
        const char* last = entry.data() + entry.size() - 2;
        auto [stop, error] = std::from_chars(first, last, datetime);
        if (error != std::errc{} || stop != last || first == last || *first == '+') return std::nullopt;
        const auto at = std::lower_bound(bars.begin(), bars.end(), datetime,
                                         [](const OrvantisBar& bar, uint32_t d) { return bar.datetime < d; });
        if (at == bars.end() || at->datetime != datetime) return std::nullopt;
        trades.push_back({static_cast<size_t>(at - bars.begin()), kind == 'B'});
    }
    return trades;
}

// A close as the application holds it: the "%.3f" text of the thousandths read as a float. The
// replay works with these, in the application's order of operations, so that it arrives at the
// very capital the player saw, at any capital.
double closeAsShown(uint32_t thousandths) {
    char text[24];
    const int length = std::snprintf(text, sizeof text, "%u.%03u", thousandths / 1000, thousandths % 1000);
    float value = 0;
    std::from_chars(text, text + length, value);
    return value;
}

double peakUpTo(const std::vector<double>& capital, size_t end) {
    return *std::max_element(capital.begin(), capital.begin() + static_cast<std::ptrdiff_t>(end) + 1);
}

}  // namespace

std::optional<OrvantisReplay> replayOrvantis(const std::vector<OrvantisBar>& bars, std::string_view op, double money) {
    if (bars.empty() || !std::isfinite(money)) return std::nullopt;
    auto trades = tradesOf(bars, op);
    if (!trades) return std::nullopt;
    const size_t last = bars.size() - 1;
    for (size_t i = 0; i < trades->size(); ++i) {
        const Trade& trade = (*trades)[i];
        // Buy, sell, buy, ...: each on a later bar than the one before, none on the last bar.
        if (trade.buy != (i % 2 == 0) || trade.bar < kFirstTradableBar || trade.bar >= last) return std::nullopt;
        if (i > 0 && trade.bar <= (*trades)[i - 1].bar) return std::nullopt;
    }
    OrvantisReplay replay;
    replay.capital.assign(bars.size(), money);
    replay.lastNamed = trades->empty() ? 0 : trades->back().bar;
    replay.holding = trades->size() % 2 == 1;
    std::vector<double> closes(bars.size());
    std::transform(bars.begin(), bars.end(), closes.begin(), [](const OrvantisBar& bar) { return closeAsShown(bar.close); });
    double free = money, opening = 0, openingClose = 0;
    bool holding = false;
    size_t next = 0;
    for (size_t i = 0; i < bars.size(); ++i) {
        if (next < trades->size() && (*trades)[next].bar == i) {
            if ((*trades)[next++].buy) {
                holding = true;
                opening = free;
                openingClose = closes[i - 1];
            } else {
                holding = false;
                free = replay.capital[i - 1];
            }
        }
        if (!holding) replay.capital[i] = free;
        else replay.capital[i] = openingClose > 0 ? opening * (closes[i] / openingClose) : opening;
        if (!std::isfinite(replay.capital[i])) return std::nullopt;
    }
    return replay;
}

std::optional<OrvantisResult> finalResult(const OrvantisReplay& replay, double money, double earn) {
    if (!std::isfinite(earn) || replay.capital.empty()) return std::nullopt;
    const size_t last = replay.capital.size() - 1;
    // Held through the last bar, or sold on it (which leaves the capital of the bar before).
    for (size_t end : {last, replay.holding && last > 0 ? last - 1 : last}) {
        const double replayed = replay.capital[end] - money;
        if (std::abs(earn - replayed) <= kEarnTolerance) return OrvantisResult{replayed, peakUpTo(replay.capital, end)};
    }
    return std::nullopt;
}

std::optional<OrvantisResult> progressResult(const OrvantisReplay& replay, double money, double earn) {
    if (!std::isfinite(earn) || replay.capital.size() < 2) return std::nullopt;
    for (size_t k = replay.lastNamed; k + 1 < replay.capital.size(); ++k) {
        const double replayed = replay.capital[k] - money;
        if (std::abs(earn - replayed) <= kEarnTolerance) return OrvantisResult{replayed, peakUpTo(replay.capital, k)};
    }
    return std::nullopt;
}

}  // namespace zt::server
