/*
 * Turns the seed into a security's prices without stored state. Each day's return comes from a
 * hash of the seed, the security id and the ordinal, and a close is the base price moved by the
 * sum of the last 60 returns. A day's minutes bridge from the previous close to that close with
 * seeded noise, and volumes are drawn per minute. closeOf and closesOf agree because the returns
 * are summed as integers.
 */
#include "PriceWalk.h"

#include "Random.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zt::server {

namespace {

// Clamps one day's return, so a 60-day window moves the log price by at most 2.7, a factor of
// about 14.9 either way from the base.
constexpr double kMaxDailyMove = 0.045;
constexpr double kUnitsPerReturn = 0x1p50;  // 60 days of the largest moves stay below 2^53
// One tick is 10 thousandths, or 0.01 yuan.
constexpr uint32_t kTick = 10;
constexpr uint32_t kNominalIndexSharePrice = 9000;  // thousandths: what a share of an index costs on average

// hashOf(seed, id, b, c) is hashWith(prefixOf(seed, id), b, c): the part of the security alone is
// worked out once for the hundreds of hashes of its day.
uint64_t prefixOf(uint64_t seed, uint32_t id) { return mix64(seed ^ mix64(id)); }
// Tags 1, 2 and 3 in the last argument keep daily returns, opening gaps and minute steps apart.
uint64_t hashWith(uint64_t prefix, uint64_t b, uint64_t c) { return mix64(mix64(prefix ^ b) ^ c); }

}  // namespace

uint32_t toTick(double thousandths) {
    // Rounds half away from zero and never gives less than one tick: 12345 gives 12350, and 3
    // gives 10.
    return static_cast<uint32_t>(std::max<double>(kTick, std::round(thousandths / kTick) * kTick));
}

DayQuote quoteOfPath(const DayPath& path, int points) {
    DayQuote quote;
    quote.prevClose = path.prevClose;
    quote.open = path.price[0];
    quote.high = quote.low = path.price[0];
    // The price is read at points - 1, so points must be at least 1; high, low, volume and
    // turnover cover only the first `points` minutes.
    for (int i = 0; i < points; ++i) {
        quote.high = std::max(quote.high, path.price[i]);
        quote.low = std::min(quote.low, path.price[i]);
        quote.volume += path.volume(i);
        quote.amount += path.amount(i);
    }
    quote.price = path.price[points - 1];
    return quote;
}

int64_t PriceWalk::returnUnits(const Security& security, int64_t ordinal, uint64_t prefix) const {
    // Still securities never move, so their close is always the base price rounded to a tick.
    if (security.stillness != Security::Stillness::None) return 0;
    // Half the volatility per standard draw: a draw of 1.2 with volatility 0.04 gives 0.024 before
    // the clamp.
    double r = normalOf(hashWith(prefix, static_cast<uint64_t>(ordinal), 1)) * security.volatility * 0.5;
    return std::llround(std::clamp(r, -kMaxDailyMove, kMaxDailyMove) * kUnitsPerReturn);
}

uint32_t PriceWalk::closeAt(const Security& security, int64_t windowUnits) const {
    return toTick(security.basePrice * std::exp(static_cast<double>(windowUnits) / kUnitsPerReturn));
}

uint32_t PriceWalk::closeOf(const Security& security, int64_t ordinal) const {
    const uint64_t prefix = prefixOf(seed_, security.id);
    int64_t units = 0;
    for (int64_t k = ordinal - kWindowDays + 1; k <= ordinal; ++k) units += returnUnits(security, k, prefix);
    return closeAt(security, units);
}

void PriceWalk::closesOf(const Security& security, int64_t first, size_t count, uint32_t* closes) const {
    if (count == 0) return;
    const uint64_t prefix = prefixOf(seed_, security.id);
    // Holds the returns for ordinals first-59 through first+count-1, each computed once. Example:
    // first 100 with count 3 covers 41 to 102, and closes[0] sums 41 to 100.
    std::vector<int64_t> returns(count + kWindowDays - 1);
    for (size_t k = 0; k < returns.size(); ++k)
        returns[k] = returnUnits(security, first - kWindowDays + 1 + static_cast<int64_t>(k), prefix);
    int64_t units = 0;
    for (int64_t k = 0; k < kWindowDays; ++k) units += returns[static_cast<size_t>(k)];
    closes[0] = closeAt(security, units);
    for (size_t day = 1; day < count; ++day) {
        // Adds the day entering the window and drops the one leaving it.
        units += returns[day + kWindowDays - 1] - returns[day - 1];
        closes[day] = closeAt(security, units);
    }
}

void PriceWalk::fillPrices(const Security& security, int64_t ordinal, uint32_t prevClose, uint32_t close, double volatility,
                           std::array<uint32_t, kSlotsPerDay>& price) const {
    // A still day stays flat at the previous close.
    if (security.stillness != Security::Stillness::None) {
        price.fill(prevClose);
        return;
    }
    const uint64_t prefix = prefixOf(seed_, security.id);
    double end = std::log(static_cast<double>(close) / prevClose);
    // The open lies 30% of the way to the close, plus noise of 0.15 volatility.
    double gap = end * 0.3 + normalOf(hashWith(prefix, static_cast<uint64_t>(ordinal), 2)) * volatility * 0.15;
    // Scaled so that the summed minute steps spread by 0.9 volatility over the day.
    double minuteDeviation = volatility * 0.9 / std::sqrt(static_cast<double>(kSlotsPerDay));
    std::array<double, kSlotsPerDay> walk{};
    for (int i = 1; i < kSlotsPerDay; ++i)
        walk[i] = walk[i - 1] + normalOf(hashWith(prefix, static_cast<uint64_t>(ordinal) * 1000 + i, 3)) * minuteDeviation;
    double low = prevClose * 0.9, high = prevClose * 1.1;
    for (int i = 0; i < kSlotsPerDay; ++i) {
        double share = static_cast<double>(i) / (kSlotsPerDay - 1);
        // A bridge from the opening gap to the day's close.
        double logPrice = gap + (end - gap) * share + walk[i] - walk[kSlotsPerDay - 1] * share;
        // Minutes are held within 10% of the previous close. The last minute is set to the close
        // itself, so rounding and clamping never change the day's close.
        price[i] = i == kSlotsPerDay - 1 ? close : toTick(std::clamp(prevClose * std::exp(logPrice), low, high));
    }
}

void PriceWalk::fillVolumes(const Security& security, int64_t ordinal, DayPath& path) const {
    double baseVolume = static_cast<double>(security.dailyVolume) *
                        (0.6 + 0.8 * unitOf(hashOf(seed_, security.id, static_cast<uint64_t>(ordinal), 4))) / kSlotsPerDay;
    // A still day trades at the previous close, or not at all.
    path.sharePrice = security.stillness != Security::Stillness::None ? path.prevClose
                      : security.isStock()                            ? 0
                                                                      : kNominalIndexSharePrice;
    for (int i = 0; i < kSlotsPerDay; ++i) {
        // Busier at the open and the close than at midday.
        double distance = std::min(i, kSlotsPerDay - 1 - i) / static_cast<double>(kSlotsPerDay / 2);
        // 1.6 at the open and close, falling to 0.6 at midday.
        double profile = 1.6 - distance;
        double noise = 0.5 + unitOf(hashOf(seed_, security.id, static_cast<uint64_t>(ordinal) * 1000 + i, 5));
        // Example: baseVolume 10000, profile 1.6 and noise 1.0 give 160 + 1 = 161 lots; the + 1
        // keeps every minute trading.
        path.lots[i] = static_cast<uint32_t>(baseVolume * profile * noise / 100.0) + 1;
        // Suspended days trade nothing, whatever the loop drew.
        if (security.stillness == Security::Stillness::Suspended) path.lots[i] = 0;
    }
}

}  // namespace zt::server
