#pragma once
// Deterministic quotes of the generated market. Each security's daily closes follow a seeded
// random walk (a moving window of hashed daily returns, so that any day is computed on its own);
// each trading day runs through 240 minute prices from the previous close to that day's close.
// Every service reads its values from here, so the latest price, the minute line and the day bar
// agree at every moment. Safe from any thread.
//
// Given the market, indices and sectors are composites of their members: their closes are the sum
// of the members' market values (total shares times close) scaled to the composite's base level, so
// a day's change of an index or sector is its members' changes weighted by their market value at
// the previous close. Each security has one minute path per day, from which its minute line, its
// minute-period bars and its day bar are all cut. An index's or sector's path follows its members
// minute by minute on every day from the first trading day of 2026 on; before it, it runs its own
// path between its closes (members' minute paths for every day of a long history would cost too
// much). The date alone decides, so a finished day keeps the path it had while it was current,
// whenever the server started. Its volume and turnover are its own on every day, priced alike, so
// that no day steps away from the days before it.

#include "MarketCalendar.h"
#include "LruCache.h"
#include "Security.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <tuple>
#include <utility>
#include <vector>

namespace zt::server {

class Market;

struct DayPath {
    uint32_t prevClose = 0;
    std::array<uint32_t, kSlotsPerDay> price{};   // thousandths
    std::array<uint64_t, kSlotsPerDay> volume{};  // shares
    std::array<uint64_t, kSlotsPerDay> amount{};  // yuan
};

// One trading day (or its first `points` minutes) of one security.
struct DayQuote {
    uint32_t prevClose = 0;
    uint32_t open = 0;
    uint32_t high = 0;
    uint32_t low = 0;
    uint32_t price = 0;
    uint64_t volume = 0;  // shares
    uint64_t amount = 0;  // yuan
};

class QuoteModel {
public:
    static constexpr size_t kMaxCachedPaths = 8000;       // about 5 kB each
    static constexpr size_t kMaxCachedWholeDays = 400000;  // 48 bytes each
    static constexpr size_t kMaxCachedSpans = 400000;      // 48 bytes each

    // Without the market, indices and sectors are securities like any other.
    explicit QuoteModel(uint64_t seed, const Market* market = nullptr) : seed_(seed), market_(market) {}

    // The close of a whole trading day.
    uint32_t closeOf(const Security& security, int64_t ordinal) const;
    std::shared_ptr<const DayPath> dayPath(const Security& security, int64_t ordinal) const;
    // The day's values after its first `points` minutes (1 to 240), cut from the day's path.
    DayQuote dayQuote(const Security& security, int64_t ordinal, int points = kSlotsPerDay) const;
    // The whole days `first` to `last` together, as one bar: the first day's previous close and open,
    // the last day's price, the highest high, the lowest low, the summed volume and amount. A finished
    // week or month never changes, so each span is summed once: a month chart reads a few hundred
    // spans instead of thousands of days.
    DayQuote spanQuote(const Security& security, int64_t first, int64_t last) const;

private:
    struct Composite {
        std::vector<std::pair<const Security*, double>> members;  // member and its total shares
        double scale = 0;                                          // base level over base market value
    };
    double dailyReturn(const Security& security, int64_t ordinal) const;
    // The same with the security's part of the hash worked out (see prefixOf).
    double dailyReturn(const Security& security, int64_t ordinal, uint64_t prefix) const;
    DayQuote summedDayQuote(const Security& security, int64_t ordinal, int points) const;
    static DayQuote quoteOfPath(const DayPath& path, int points);
    // A whole day read in passing by a span: what is kept is used, what is not is computed and not
    // kept, so that a long chart passing through leaves the days and paths every client reads.
    DayQuote wholeDayInPassing(const Security& security, int64_t ordinal) const;
    uint32_t walkCloseOf(const Security& security, int64_t ordinal) const;
    // walkCloseOf of the day before `ordinal` and of `ordinal`, together.
    std::pair<uint32_t, uint32_t> walkClosesAround(const Security& security, int64_t ordinal) const;
    // A day's minute prices from its previous close to its close (the price part of its path).
    void fillPrices(const Security& security, int64_t ordinal, uint32_t prevClose, uint32_t close,
                    std::array<uint32_t, kSlotsPerDay>& price) const;
    std::shared_ptr<const DayPath> computePath(const Security& security, int64_t ordinal) const;
    // A composite's path from its members' minute prices, or (fromMembers false) its own path
    // between its closes; other securities have the one path.
    std::shared_ptr<const DayPath> cachedPath(const Security& security, int64_t ordinal, bool fromMembers) const;
    // Whether a composite's path of that day follows its members.
    static bool followsMembers(int64_t ordinal);
    std::shared_ptr<const DayPath> computeCompositePath(const Security& security, const Composite& composite,
                                                       int64_t ordinal) const;
    // The composite of an index or sector with members, when the model knows the market.
    std::shared_ptr<const Composite> compositeOf(const Security& security) const;

    uint64_t seed_;
    const Market* market_;
    mutable std::map<uint32_t, std::shared_ptr<const Composite>> composites_;
    mutable std::map<std::pair<uint32_t, int64_t>, uint32_t> compositeCloses_;
    // Readers of the caches share the lock, so that a reader that is held up (the alert engine runs
    // at background priority) never holds up the services' readers; only filling a cache excludes.
    mutable std::shared_mutex mutex_;
    mutable LruCache<std::pair<uint64_t, int64_t>, std::shared_ptr<const DayPath>> paths_{kMaxCachedPaths};
    mutable LruCache<std::pair<uint64_t, int64_t>, DayQuote> wholeDays_{kMaxCachedWholeDays};
    mutable LruCache<std::tuple<uint64_t, int64_t, int64_t>, DayQuote> spans_{kMaxCachedSpans};
};

}  // namespace zt::server
