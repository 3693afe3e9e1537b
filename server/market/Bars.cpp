#include "Bars.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>

namespace zt::server {

namespace {

constexpr size_t kLongestAverage = 20;
static_assert(KeptBars::kAverageReadsBefore == kLongestAverage - 1);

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
            bar.volume += path->volume(slot);
            bar.amount += path->amount(slot);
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

// How far back a chart's bars go: none has a day before `firstDay` (the listing, or what charts
// reach); a bar that what charts reach cuts is not whole and is left out.
struct Reach {
    int64_t firstDay = 0;
    int64_t reached = 0;
};

// The first and last trading day of a bar.
struct Span {
    int64_t first = 0;
    int64_t last = 0;
};

// The spans of the bars of `period` ending at `newest` or before, newest first, until `most`.
std::vector<Span> spansBack(uint32_t period, int64_t newest, const Reach& reach, size_t most) {
    std::vector<Span> spans;
    int64_t group = 0;
    for (int64_t ordinal = newest; ordinal >= reach.firstDay; --ordinal) {
        const int64_t of = groupOf(period, ordinal);
        if (spans.empty() || of != group) {
            if (spans.size() == most) break;
            spans.push_back({ordinal, ordinal});
            group = of;
        }
        spans.back().first = ordinal;
    }
    if (!spans.empty() && reach.firstDay == reach.reached && spans.back().first == reach.reached &&
        groupOf(period, reach.reached - 1) == groupOf(period, reach.reached))
        spans.pop_back();
    return spans;
}

// The last trading day of the bar before the one holding `ordinal`.
int64_t lastDayBefore(uint32_t period, int64_t ordinal) {
    if (period == kPeriodWeek) return ordinal / 5 * 5 - 1;
    if (period == kPeriodMonth) {
        const std::chrono::year_month_day date{dayOfOrdinal(ordinal)};
        return tradingOrdinal(Days{date.year() / date.month() / 1} - std::chrono::days{1});
    }
    return ordinal - 1;
}

// A day added to the bar of the days before it (none when it is the first): the first day's
// previous close and open, the last day's price, the highest high, the lowest low, the summed volume
// and amount.
void addDay(Bar& bar, const DayQuote& day, bool first) {
    if (first) {
        bar.prevPrice = day.prevClose;
        bar.open = day.open;
        bar.high = day.high;
        bar.low = day.low;
    }
    bar.high = std::max(bar.high, day.high);
    bar.low = std::min(bar.low, day.low);
    bar.price = day.price;
    bar.volume += day.volume;
    bar.amount += day.amount;
}

Bar sumOfDays(const DayQuote* days, size_t count, int64_t last) {
    Bar bar;
    bar.datetime = dateNumber(dayOfOrdinal(last));
    for (size_t i = 0; i < count; ++i) addDay(bar, days[i], i == 0);
    return bar;
}

// The bars of `spans` (newest first, one after another in time) summed from their days, read in one
// pass, added to `newestFirst`.
void addSummedSpans(const QuoteModel& quotes, const Security& security, const Span* spans, size_t count,
                    std::vector<Bar>& newestFirst) {
    if (count == 0) return;
    const int64_t first = spans[count - 1].first;
    // An index's or sector's pieces are made several at a time before they are read one by one.
    quotes.prepareDays(security, first, spans[0].last);
    const std::vector<DayQuote> days = quotes.wholeDays(security, first, spans[0].last);
    for (size_t i = 0; i < count; ++i)
        newestFirst.push_back(sumOfDays(&days[static_cast<size_t>(spans[i].first - first)],
                                        static_cast<size_t>(spans[i].last - spans[i].first + 1), spans[i].last));
}

KeptBar keptOf(const Bar& bar) { return {bar.open, bar.high, bar.low, bar.price, bar.volume, bar.amount}; }

Bar barOf(const KeptBar& kept, int64_t last, uint32_t prevPrice) {
    Bar bar;
    bar.datetime = dateNumber(dayOfOrdinal(last));
    bar.open = kept.open;
    bar.high = kept.high;
    bar.low = kept.low;
    bar.price = kept.price;
    bar.prevPrice = prevPrice;
    bar.volume = kept.volume();
    bar.amount = kept.amount();
    return bar;
}

// The day, week or month bars the application's chart reaches on the day `now`, today's aside, as
// KeptBars keeps them: those of `before` (kept on another day) where they stand whole in both, the
// others drawn.
KeptRun makeRun(const QuoteModel& quotes, const Security& security, uint32_t period, const MarketMoment& now,
                const Reach& reach, const KeptRun* before) {
    KeptRun run;
    run.today = now.ordinal;
    run.oldestDay = now.ordinal;
    const int64_t todays = groupOf(period, now.ordinal);
    while (run.oldestDay - 1 >= reach.firstDay && groupOf(period, run.oldestDay - 1) == todays) --run.oldestDay;
    if (run.oldestDay < now.ordinal) {
        quotes.prepareDays(security, run.oldestDay, now.ordinal - 1);
        const auto days = quotes.wholeDays(security, run.oldestDay, now.ordinal - 1);
        const Bar todaysBefore = sumOfDays(days.data(), days.size(), now.ordinal - 1);
        run.todaysBefore = keptOf(todaysBefore);
        run.prevPrice = todaysBefore.prevPrice;
    }
    const std::vector<Span> spans = spansBack(period, run.oldestDay - 1, reach, KeptBars::kFinishedBars);
    // A bar kept before is the same bar when it is whole there and here: there, any but the oldest (the
    // bars of a run follow one another back from the one before today's); here, any but one the
    // listing cuts.
    std::vector<int64_t> lastOfBefore;  // of each bar kept before but the oldest, newest first
    if (before) {
        int64_t last = lastDayBefore(period, before->today);
        for (size_t k = before->bars.size(); k > 1; --k, last = lastDayBefore(period, last)) lastOfBefore.push_back(last);
    }
    auto keptBefore = [&](size_t i) -> size_t {  // its place there, or 0
        if (spans[i].first == reach.firstDay && groupOf(period, spans[i].first - 1) == groupOf(period, spans[i].first)) return 0;
        auto found = std::lower_bound(lastOfBefore.begin(), lastOfBefore.end(), spans[i].last, std::greater<>());
        if (found == lastOfBefore.end() || *found != spans[i].last) return 0;
        return before->bars.size() - 1 - static_cast<size_t>(found - lastOfBefore.begin());
    };
    std::vector<Bar> newestFirst;
    newestFirst.reserve(spans.size());
    for (size_t i = 0; i < spans.size();) {
        if (const size_t k = keptBefore(i)) {
            newestFirst.push_back(barOf(before->bars[k], spans[i].last, before->bars[k - 1].price));
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < spans.size() && !keptBefore(end)) ++end;
        addSummedSpans(quotes, security, &spans[i], end - i, newestFirst);
        i = end;
    }
    run.bars.reserve(newestFirst.size());
    for (auto bar = newestFirst.rbegin(); bar != newestFirst.rend(); ++bar) run.bars.push_back(keptOf(*bar));
    if (!spans.empty()) {
        run.oldestDay = spans.back().first;
        run.prevPrice = newestFirst.back().prevPrice;
    }
    return run;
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
        const Reach reach{firstOrdinal, reached};
        const auto run = quotes.keptBars().run(security.id, period, now.ordinal, [&](const KeptRun* before) {
            return makeRun(quotes, security, period, now, reach, before);
        });
        // Newest first: today's bar, from its days before today as kept and today's minutes so far;
        // the kept bars, from the one ending on the chart's last day; older ones drawn in passing.
        std::vector<Bar> newestFirst;
        size_t unread = run->bars.size();                       // the kept bars not passed yet
        int64_t lastOfUnread = lastDayBefore(period, now.ordinal);  // the last day of the newest of them
        if (endOrdinal == now.ordinal) {
            Bar today;
            if (run->todaysBefore)
                today = barOf(*run->todaysBefore, now.ordinal, run->bars.empty() ? run->prevPrice : run->bars.back().price);
            addDay(today, quotes.dayQuote(security, now.ordinal, now.points), !run->todaysBefore);
            today.datetime = dateNumber(dayOfOrdinal(now.ordinal));
            newestFirst.push_back(today);
        } else {
            // A chart that ends before today (a game's file) reads them only from one ending on its last day.
            for (; unread > 0 && lastOfUnread > endOrdinal; --unread) lastOfUnread = lastDayBefore(period, lastOfUnread);
            if (lastOfUnread != endOrdinal) unread = 0;
        }
        int64_t older = endOrdinal;  // the newest day of the bars left to draw
        if (endOrdinal == now.ordinal || unread > 0) {
            for (; unread > 0 && newestFirst.size() < wanted; --unread, lastOfUnread = lastDayBefore(period, lastOfUnread)) {
                const uint32_t prevPrice = unread > 1 ? run->bars[unread - 2].price : run->prevPrice;
                newestFirst.push_back(barOf(run->bars[unread - 1], lastOfUnread, prevPrice));
            }
            older = run->oldestDay - 1;
        }
        if (newestFirst.size() < wanted) {
            const auto spans = spansBack(period, older, reach, wanted - newestFirst.size());
            addSummedSpans(quotes, security, spans.data(), spans.size(), newestFirst);
        }
        bars.assign(newestFirst.rbegin(), newestFirst.rend());
        for (size_t i = 1; i < bars.size(); ++i) bars[i].prevPrice = bars[i - 1].price;
    }
    if (security.listedDays) shapeNewListing(bars);
    addMovingAverages(bars);
    if (bars.size() > count) bars.erase(bars.begin(), bars.end() - static_cast<std::ptrdiff_t>(count));
    return bars;
}

}  // namespace zt::server
