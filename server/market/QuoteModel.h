#pragma once
// Deterministic quotes of the generated market. Each security's daily closes follow a seeded
// random walk (a moving window of hashed daily returns, so that any day is computed on its own);
// each trading day runs through 240 minute prices from the previous close to that day's close.
// Every service reads its values from here, so the latest price, the minute line and the day bar
// agree at every moment. Safe from any thread.

#include "MarketCalendar.h"
#include "Security.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace zt::server {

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
    explicit QuoteModel(uint64_t seed) : seed_(seed) {}

    // The close of a whole trading day.
    uint32_t closeOf(const Security& security, int64_t ordinal) const;
    std::shared_ptr<const DayPath> dayPath(const Security& security, int64_t ordinal) const;
    // The day's values after its first `points` minutes (1 to 240).
    DayQuote dayQuote(const Security& security, int64_t ordinal, int points = kSlotsPerDay) const;

private:
    double dailyReturn(const Security& security, int64_t ordinal) const;
    std::shared_ptr<const DayPath> computePath(const Security& security, int64_t ordinal) const;

    uint64_t seed_;
    mutable std::mutex mutex_;
    mutable std::map<std::pair<uint32_t, int64_t>, std::shared_ptr<const DayPath>> paths_;
};

}  // namespace zt::server
