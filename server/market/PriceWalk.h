#pragma once
// The seeded walk of one security, drawn from the seed alone so that any day stands on its own: its
// daily returns, its closes (the base price moved by the returns of a window of days), a day's
// minute prices from its previous close to its close, and a day's volume and turnover.

#include "MarketCalendar.h"
#include "Security.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zt::server {

// A day's minutes, compact (under 2 kB) since thousands are kept for reuse: every minute trades whole
// lots of 100 shares, and its turnover is its shares at the minute's price or at the day's one.
struct DayPath {
    uint32_t prevClose = 0;
    uint32_t sharePrice = 0;                     // what a share of the turnover costs; 0: the minute's price
    std::array<uint32_t, kSlotsPerDay> price{};  // thousandths
    std::array<uint32_t, kSlotsPerDay> lots{};

    uint64_t volume(int slot) const { return uint64_t{lots[slot]} * 100; }  // shares
    uint64_t amount(int slot) const { return volume(slot) * (sharePrice ? sharePrice : price[slot]) / 1000; }  // yuan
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

// The day's values after its first `points` minutes (1 to 240) of the path.
DayQuote quoteOfPath(const DayPath& path, int points);

// Thousandths rounded to the price tick (0.01 yuan), at least one tick.
uint32_t toTick(double thousandths);

class PriceWalk {
public:
    static constexpr int64_t kWindowDays = 60;

    explicit PriceWalk(uint64_t seed) : seed_(seed) {}

    // The close of a whole trading day: the base price moved by the returns of the 60 days up to it.
    uint32_t closeOf(const Security& security, int64_t ordinal) const;
    // The closes of `count` days from `first` on, each as closeOf gives it, from one pass over their
    // returns: a window of returns summed exactly moves on by adding one day and dropping another.
    void closesOf(const Security& security, int64_t first, size_t count, uint32_t* closes) const;
    // A day's minute prices from its previous close to its close, moving as `volatility` says.
    void fillPrices(const Security& security, int64_t ordinal, uint32_t prevClose, uint32_t close, double volatility,
                    std::array<uint32_t, kSlotsPerDay>& price) const;
    // A day's volume and turnover minute by minute, from the path's previous close and prices.
    void fillVolumes(const Security& security, int64_t ordinal, DayPath& path) const;

private:
    // A day's return in fixed point (2^-50), so that sums of returns are exact in any order.
    int64_t returnUnits(const Security& security, int64_t ordinal, uint64_t prefix) const;
    uint32_t closeAt(const Security& security, int64_t windowUnits) const;

    uint64_t seed_;
};

}  // namespace zt::server
