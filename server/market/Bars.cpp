#include "Bars.h"

#include <algorithm>
#include <cstdint>

namespace zt::server {

namespace {

constexpr size_t kLongestAverage = 20;

bool isMinutePeriod(uint32_t period) { return period == 15 || period == 30 || period == 60; }

int pointsOn(const MarketMoment& now, int64_t ordinal) { return ordinal == now.ordinal ? now.points : kSlotsPerDay; }

void addMovingAverages(std::vector<Bar>& bars) {
    for (size_t i = 0; i < bars.size(); ++i) {
        auto average = [&](size_t n) -> uint32_t {
            if (i + 1 < n) return 0;
            uint64_t sum = 0;
            for (size_t k = i + 1 - n; k <= i; ++k) sum += bars[k].price;
            return static_cast<uint32_t>(sum / n);
        };
        bars[i].ma5 = average(5);
        bars[i].ma10 = average(10);
        bars[i].ma20 = average(20);
    }
}

// Minute bars of one day, oldest first.
std::vector<Bar> minuteBarsOfDay(const QuoteModel& quotes, const Security& security, uint32_t period, int64_t ordinal,
                                 int points) {
    auto path = quotes.dayPath(security, ordinal);
    uint32_t date = dateNumber(dayOfOrdinal(ordinal)) % 1000000;  // yyMMdd
    std::vector<Bar> bars;
    uint32_t previous = path->prevClose;
    for (int start = 0; start < points; start += static_cast<int>(period)) {
        Bar bar;
        int end = std::min(points, start + static_cast<int>(period));
        bar.open = bar.high = bar.low = path->price[start];
        for (int slot = start; slot < end; ++slot) {
            bar.high = std::max(bar.high, path->price[slot]);
            bar.low = std::min(bar.low, path->price[slot]);
            bar.volume += path->volume[slot];
            bar.amount += path->amount[slot];
        }
        bar.price = path->price[end - 1];
        bar.prevPrice = previous;
        previous = bar.price;
        bar.datetime = date * 10000 + slotEndHourMinute(start + static_cast<int>(period) - 1);
        bars.push_back(bar);
    }
    return bars;
}

// The key that groups days into one bar of a day, week or month period.
int64_t groupOf(uint32_t period, int64_t ordinal) {
    if (period == kPeriodWeek) return ordinal / 5;
    if (period == kPeriodMonth) return dateNumber(dayOfOrdinal(ordinal)) / 100;
    return ordinal;
}

// A stock listed lately: every fourth bar trades flat at the previous close, and the amounts run
// through every size from 10^4 to 10^10 yuan, so charts meet both edges of their scales.
void shapeNewListing(std::vector<Bar>& bars) {
    uint64_t amount = 10000;
    for (size_t i = 0; i < bars.size(); ++i) {
        Bar& bar = bars[i];
        if (i > 0) bar.prevPrice = bars[i - 1].price;
        if (i % 4 == 1) bar.open = bar.high = bar.low = bar.price = bar.prevPrice;
        bar.amount = amount;
        amount = amount >= 10000000000ull ? 10000 : amount * 10;
    }
}

}  // namespace

int64_t oldestDayOfBars(uint32_t period, int64_t endOrdinal, size_t count) {
    // Back from the end until the day before would begin one bar more than wanted.
    const size_t wanted = count + kLongestAverage - 1;
    size_t bars = 1;
    for (int64_t ordinal = endOrdinal;; --ordinal)
        if (groupOf(period, ordinal - 1) != groupOf(period, ordinal) && ++bars > wanted) return ordinal;
}

int64_t oldestChartDay(int64_t today) { return oldestDayOfBars(kPeriodMonth, today, kMonthBarsReached); }

bool isKnownPeriod(uint32_t period) {
    return isMinutePeriod(period) || period == kPeriodDay || period == kPeriodWeek || period == kPeriodMonth;
}

std::vector<Bar> barsOf(const QuoteModel& quotes, const Security& security, uint32_t period, const MarketMoment& now,
                        int64_t endOrdinal, size_t count) {
    std::vector<Bar> bars;
    if (!isKnownPeriod(period) || count == 0) return bars;
    endOrdinal = std::min(endOrdinal, now.ordinal);
    size_t wanted = count + kLongestAverage - 1;
    // No bar before the listing day, nor before what a chart reaches.
    const int64_t reached = oldestChartDay(now.ordinal);
    const int64_t listed = security.listedDays ? now.ordinal - security.listedDays + 1 : INT64_MIN;
    const int64_t firstOrdinal = std::max(listed, reached);
    if (endOrdinal < firstOrdinal) return bars;

    if (isMinutePeriod(period)) {
        for (int64_t ordinal = endOrdinal; bars.size() < wanted && ordinal >= firstOrdinal; --ordinal) {
            auto day = minuteBarsOfDay(quotes, security, period, ordinal, pointsOn(now, ordinal));
            bars.insert(bars.begin(), day.begin(), day.end());
        }
    } else {
        // Days newest first, grouped into bars until enough bars are complete.
        std::vector<std::vector<int64_t>> groups;
        for (int64_t ordinal = endOrdinal; ordinal >= firstOrdinal; --ordinal) {
            int64_t group = groupOf(period, ordinal);
            if (groups.empty() || groupOf(period, groups.back().front()) != group) {
                if (groups.size() == wanted) break;
                groups.emplace_back();
            }
            groups.back().push_back(ordinal);
        }
        // The oldest bar cut by the chart's reach is not a whole bar: it is left out.
        if (!groups.empty() && firstOrdinal == reached && groups.back().back() == reached &&
            groupOf(period, reached - 1) == groupOf(period, reached))
            groups.pop_back();
        // An index's or sector's pieces are made several at a time before they are read one by one.
        if (!groups.empty()) quotes.prepareDays(security, groups.back().back(), groups.front().front());
        const int64_t oldestKept = period == kPeriodDay ? oldestDayOfBars(kPeriodDay, now.ordinal, kDayBarsKept) : INT64_MAX;
        for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
            Bar bar;
            bool first = true;
            auto add = [&](const DayQuote& day) {
                if (first) {
                    bar.open = day.open;
                    bar.high = day.high;
                    bar.low = day.low;
                    bar.prevPrice = day.prevClose;
                    first = false;
                }
                bar.high = std::max(bar.high, day.high);
                bar.low = std::min(bar.low, day.low);
                bar.price = day.price;
                bar.volume += day.volume;
                bar.amount += day.amount;
            };
            // A bar of finished days is read as one span, a day the application's day chart shows
            // as a whole day kept; the bar of today adds its days one by one.
            if (group->front() < now.ordinal && group->front() >= oldestKept) {
                add(quotes.dayQuote(security, group->front()));
            } else if (group->front() < now.ordinal) {
                add(quotes.spanQuote(security, group->back(), group->front()));
            } else {
                for (auto ordinal = group->rbegin(); ordinal != group->rend(); ++ordinal)
                    add(quotes.dayQuote(security, *ordinal, pointsOn(now, *ordinal)));
            }
            bar.datetime = dateNumber(dayOfOrdinal(group->front()));
            if (!bars.empty()) bar.prevPrice = bars.back().price;
            bars.push_back(bar);
        }
    }
    if (security.listedDays) shapeNewListing(bars);
    addMovingAverages(bars);
    if (bars.size() > count) bars.erase(bars.begin(), bars.end() - static_cast<std::ptrdiff_t>(count));
    return bars;
}

}  // namespace zt::server
