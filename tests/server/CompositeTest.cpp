// Indices and sectors as composites of their members: closes summed from the members' on every
// day, minutes summed from theirs from 2026 on, bars alike on both sides of that date, and the same
// pieces whether one composite's were made as asked or every composite's ahead.

#include "ServerTestSupport.h"
#include "market/Bars.h"
#include "market/CompositeHistory.h"
#include "ProcessorTime.h"
#include "market/MadeOnce.h"
#include "market/SeveralAtOnce.h"

#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <tuple>

namespace zt::server {
namespace {

using test::sharedMarket;

int64_t ordinalOf(uint32_t date) { return tradingOrdinal(*dayOfDateNumber(date)); }

// Indices and sectors of each kind, with a few dozen to a few hundred members.
std::vector<uint32_t> someComposites() {
    std::vector<uint32_t> ids = {9, 300, 1399006, 16};
    for (auto kind : {SectorKind::Concept, SectorKind::Industry, SectorKind::Region}) {
        auto sectors = sharedMarket().sectorsOfKind(kind);
        ids.push_back(sectors[0]);
        ids.push_back(sectors[sectors.size() / 2]);
    }
    return ids;
}

// The composite's value as its members give it: their total shares times `price`, scaled to its base.
uint32_t summed(const Security& composite, const std::function<uint32_t(const Security&)>& price) {
    double value = 0, baseValue = 0;
    for (uint32_t id : composite.members) {
        const Security& member = *sharedMarket().find(id);
        const double shares = static_cast<double>(std::max<uint64_t>(member.totalShares, 1));
        value += shares * price(member);
        baseValue += shares * member.basePrice;
    }
    const double scale = composite.basePrice / baseValue;
    return toTick(value * scale);
}

// Every day, before 2026 and after, a composite closes where its members' closes put it; from 2026 on
// its every minute is where its members' minute prices put it (a finished day and today).
TEST(Composites, CloseAsTheirMembersAndFromTwoThousandTwentySixMoveWithThemMinuteByMinute) {
    QuoteModel quotes(ServerOptions{}.seed, &sharedMarket());
    const std::vector<uint32_t> ids = {1, 1399006, sharedMarket().sectorsOfKind(SectorKind::Region).front()};
    for (uint32_t id : ids) {
        const Security& composite = *sharedMarket().find(id);
        SCOPED_TRACE(composite.name);
        for (uint32_t date : {20240611u, 20251231u, 20260102u, 20260302u}) {
            const int64_t day = ordinalOf(date);
            EXPECT_EQ(quotes.closeOf(composite, day), summed(composite, [&](const Security& m) { return quotes.closeOf(m, day); }))
                << date;
        }
        for (uint32_t date : {20260105u, 20260227u, 20260302u}) {
            const int64_t day = ordinalOf(date);
            const auto path = quotes.dayPath(composite, day);
            EXPECT_EQ(path->prevClose, quotes.closeOf(composite, day - 1)) << date;
            for (int minute : {0, 1, 60, 119, 120, 200, 239})
                EXPECT_EQ(path->price[minute],
                          summed(composite, [&](const Security& m) { return quotes.dayPath(m, day)->price[minute]; }))
                    << date << " minute " << minute;
        }
    }
}

// A week or month bar of an index or sector is as tall after 2026-01-01 as before: the days before
// draw their minutes as widely as their members' minutes spread when summed (the mean of
// (high - low) / close, half a year on each side).
TEST(Composites, TheirBarsAreAlikeOnBothSidesOfTwoThousandTwentySix) {
    QuoteModel quotes(ServerOptions{}.seed, &sharedMarket());
    const auto moment = marketMomentAt(*parseShanghaiTime("2026-07-01T15:30"));
    struct Period {
        uint32_t period;
        size_t bars;
        uint32_t lastBefore, firstAfter;  // a bar of days on both sides is left out
        double composite, mean;          // how far the ratio after / before may stray: each, on average
    };
    for (const Period& p : {Period{kPeriodWeek, 52, 20251226, 20260109, 0.3, 0.12}, Period{kPeriodMonth, 13, 20251231, 20260130, 0.45, 0.25}}) {
        double ratios = 0;
        const auto ids = someComposites();
        for (uint32_t id : ids) {
            const Security& composite = *sharedMarket().find(id);
            SCOPED_TRACE(composite.name + (p.period == kPeriodWeek ? ", weeks" : ", months"));
            double before = 0, after = 0;
            int beforeBars = 0, afterBars = 0;
            for (const Bar& bar : barsOf(quotes, composite, p.period, moment, moment.ordinal, p.bars)) {
                const double range = static_cast<double>(bar.high - bar.low) / bar.price;
                if (bar.datetime <= p.lastBefore) {
                    before += range;
                    ++beforeBars;
                } else if (bar.datetime >= p.firstAfter && bar.datetime < 20260701) {
                    after += range;
                    ++afterBars;
                }
            }
            ASSERT_GE(beforeBars, 5);
            ASSERT_GE(afterBars, 5);
            const double ratio = (after / afterBars) / (before / beforeBars);
            EXPECT_NEAR(ratio, 1, p.composite) << "before " << before / beforeBars << ", after " << after / afterBars;
            ratios += ratio;
        }
        EXPECT_NEAR(ratios / static_cast<double>(ids.size()), 1, p.mean) << p.period;
    }
}

// A composite's closes and summed days are the same made for it alone day by day, as a day's
// minutes ask, made in runs for a chart, and made for every composite at once, as the server makes
// them ahead.
TEST(Composites, ThePiecesMadeForOneAreThoseMadeForAll) {
    const PriceWalk walk(ServerOptions{}.seed);
    const CompositeHistory asked(sharedMarket(), walk), charted(sharedMarket(), walk), ahead(sharedMarket(), walk);
    const int64_t first = ordinalOf(20260211), last = ordinalOf(20260302);  // more days than one run
    ahead.prepareAll(first, last);
    for (uint32_t id : someComposites()) {
        SCOPED_TRACE(id);
        const auto& one = *asked.find(id);
        const auto& all = *ahead.find(id);
        charted.prepare(*charted.find(id), first, last);
        for (int64_t day = first - 40; day <= last; ++day) ASSERT_EQ(asked.closeOf(one, day), ahead.closeOf(all, day)) << day;
        auto figures = [](const DayQuote& q) { return std::tie(q.prevClose, q.open, q.high, q.low, q.price, q.volume, q.amount); };
        for (int64_t day = first; day <= last; ++day) {
            const DayQuote alone = quoteOfPath(*asked.summedPath(one, day), kSlotsPerDay);
            EXPECT_EQ(figures(alone), figures(ahead.summedDay(all, day))) << day;
            EXPECT_EQ(figures(alone), figures(charted.summedDay(*charted.find(id), day))) << day;
        }
    }
}

// Many threads asking for one value get the one made by the first; a making that fails is
// forgotten, so that the next to ask makes it; a value offered stays unless one was there.
TEST(MadeOnce, MakesAValueOnceWhileOthersWaitAndForgetsAFailedMaking) {
    MadeOnce<int, int> values;
    std::atomic<int> makings{0}, started{0};
    std::atomic<bool> release{false};
    std::vector<std::jthread> threads;
    std::vector<int> got(8, 0);
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            ++started;
            got[t] = values.get(1, [&] {
                ++makings;
                while (!release) std::this_thread::yield();
                return 42;
            });
        });
    while (started < static_cast<int>(got.size())) std::this_thread::yield();
    release = true;
    threads.clear();
    EXPECT_EQ(makings, 1);
    EXPECT_EQ(got, std::vector<int>(got.size(), 42));

    EXPECT_THROW(values.get(2, []() -> int { throw std::runtime_error("no"); }), std::runtime_error);
    EXPECT_FALSE(values.has(2));
    EXPECT_EQ(values.get(2, [] { return 7; }), 7);

    values.offer(3, 9);
    values.offer(3, 10);
    EXPECT_EQ(values.get(3, [] { return 11; }), 9);
}

// Values claimed to be made together are waited for by those who ask meanwhile, not made again; a
// claimed value let go is made by the next to ask.
TEST(MadeOnce, ClaimedValuesAreWaitedForAndLetGoOnFailure) {
    MadeOnce<int, int> values;
    values.offer(2, 20);
    ASSERT_EQ(values.claim({1, 2, 3}), (std::vector<int>{1, 3}));
    EXPECT_TRUE(values.claim({1, 3}).empty());
    std::atomic<bool> made{false};
    int got = 0;
    std::jthread asking([&] { got = values.get(1, [&] { made = true; return -1; }); });
    values.fulfil(1, 10);
    asking.join();
    EXPECT_EQ(got, 10);
    EXPECT_FALSE(made);
    values.forgo(3);
    EXPECT_EQ(values.get(3, [] { return 30; }), 30);
}

// Pieces made several at once cost the caller what its helpers took, so that a client's turn is
// charged for the whole of a long chart, not for the part its own thread drew: a failed job too,
// whichever thread ran it (the last job fails, so that every other runs whoever takes it).
TEST(SeveralAtOnce, TheCallerIsChargedWhatItsHelpersTookFailedOrNot) {
    constexpr uint64_t kJobNanoseconds = 20'000'000;
    auto threadTime = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
    };
    auto spin = [&] {
        for (const uint64_t start = threadTime(); threadTime() - start < kJobNanoseconds;) {
        }
    };
    for (const bool lastFails : {false, true}) {
        SCOPED_TRACE(lastFails);
        std::vector<std::function<void()>> jobs(7, spin);
        jobs.push_back([&] {
            spin();
            if (lastFails) throw std::runtime_error("failed");
        });
        const uint64_t before = processorTime();
        try {
            runSeveralAtOnce(jobs);
        } catch (const std::runtime_error&) {  // the caller's own job failed: it is told
        }
        EXPECT_GE(processorTime() - before, jobs.size() * kJobNanoseconds);
    }
}

}  // namespace
}  // namespace zt::server
