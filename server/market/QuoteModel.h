#pragma once
// Deterministic quotes of the generated market. Each security's daily closes follow a seeded
// random walk (a moving window of hashed daily returns, so that any day is computed on its own);
// each trading day runs through 240 minute prices from the previous close to that day's close.
// Every service reads its values from here, so the latest price, the minute line and the day bar
// agree at every moment. Safe from any thread.
//
// Given the market, indices and sectors are composites of their members (CompositeHistory): their
// closes are their members' market value, and from 2026 on their minutes are their members'
// summed. Each security has one minute path per day, from which its minute line, its minute-period
// bars and its day bar are all cut. Its volume and turnover are its own on every day, priced alike,
// so that no day steps away from the days before it.

#include "CompositeHistory.h"
#include "KeptBars.h"
#include "LruCache.h"
#include "MarketCalendar.h"
#include "PriceWalk.h"
#include "Security.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace zt::server {

class Market;

class QuoteModel {
public:
    // Day paths kept for reuse, the least recently used going first: today's of every security, which
    // its quotes read, and the days minute lines and minute-period bars read; under 2 kB each.
    static constexpr size_t kMaxCachedPaths = 8000;

    // Without the market, indices and sectors are securities like any other.
    explicit QuoteModel(uint64_t seed, const Market* market = nullptr);

    // The close of a whole trading day.
    uint32_t closeOf(const Security& security, int64_t ordinal) const;
    std::shared_ptr<const DayPath> dayPath(const Security& security, int64_t ordinal) const;
    // The day's values after its first `points` minutes (1 to 240), cut from the day's path.
    DayQuote dayQuote(const Security& security, int64_t ordinal, int points = kSlotsPerDay) const;
    // The whole days `first` to `last`, oldest first, as dayQuote gives them: from the paths kept, the
    // others drawn (a long reach several slices at once) and not kept, so that a long chart passing
    // through leaves the paths every client reads.
    std::vector<DayQuote> wholeDays(const Security& security, int64_t first, int64_t last) const;
    // What the day, week and month charts keep (Bars).
    KeptBars& keptBars() const { return keptBars_; }

    // Makes the pieces of an index or sector that its whole days `first` to `last` are read from (its
    // closes, and its days summed from its members) ready, several at a time; nothing for a stock,
    // whose days are quick anyway.
    void prepareDays(const Security& security, int64_t first, int64_t last) const;
    // The same for every index and sector, in the background.
    void prepareAllInBackground(int64_t first, int64_t last);
    // What the indices and sectors keep of their history.
    CompositeHistory::Kept compositesKept() const { return composites_ ? composites_->kept() : CompositeHistory::Kept{}; }
    // What the quotes cost: the day paths drawn so far.
    uint64_t pathsDrawn() const { return pathsDrawn_.load(std::memory_order_relaxed); }

private:
    using Composite = CompositeHistory::Composite;
    const Composite* compositeOf(const Security& security) const;
    // A day's path as its rule makes it: a composite's summed from its members or its own between its
    // closes, any other security's its own.
    std::shared_ptr<const DayPath> computePath(const Security& security, int64_t ordinal) const;
    // A day's own path between the closes given, drawn into `path`.
    void drawPath(const Security& security, int64_t ordinal, uint32_t prevClose, uint32_t close, DayPath& path) const;

    PriceWalk walk_;
    std::unique_ptr<CompositeHistory> composites_;  // with the market
    mutable LruCache<std::pair<uint32_t, int64_t>, std::shared_ptr<const DayPath>> paths_{kMaxCachedPaths};
    mutable KeptBars keptBars_;
    mutable std::atomic<uint64_t> pathsDrawn_{0};
};

}  // namespace zt::server
