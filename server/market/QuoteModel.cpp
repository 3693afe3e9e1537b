#include "QuoteModel.h"

#include "Market.h"
#include "Random.h"

#include <algorithm>
#include <cmath>

namespace zt::server {

namespace {

constexpr int64_t kWindowDays = 60;
constexpr double kMaxDailyMove = 0.045;
constexpr uint32_t kTick = 10;
constexpr uint64_t kNominalIndexSharePrice = 9000;  // thousandths: what a share of an index costs on average
constexpr size_t kMaxCachedCloses = 200000;

uint32_t toTick(double thousandths) {
    return static_cast<uint32_t>(std::max<double>(kTick, std::round(thousandths / kTick) * kTick));
}

// hashOf(seed, id, b, c) is hashWith(prefixOf(seed, id), b, c): the part of the security alone is
// worked out once for the hundreds of hashes of its day.
uint64_t prefixOf(uint64_t seed, uint32_t id) { return mix64(seed ^ mix64(id)); }
uint64_t hashWith(uint64_t prefix, uint64_t b, uint64_t c) { return mix64(mix64(prefix ^ b) ^ c); }

}  // namespace

double QuoteModel::dailyReturn(const Security& security, int64_t ordinal) const {
    return dailyReturn(security, ordinal, prefixOf(seed_, security.id));
}

double QuoteModel::dailyReturn(const Security& security, int64_t ordinal, uint64_t prefix) const {
    if (security.stillness != Security::Stillness::None) return 0;
    double r = normalOf(hashWith(prefix, static_cast<uint64_t>(ordinal), 1)) * security.volatility * 0.5;
    return std::clamp(r, -kMaxDailyMove, kMaxDailyMove);
}

uint32_t QuoteModel::closeOf(const Security& security, int64_t ordinal) const {
    auto composite = compositeOf(security);
    if (!composite) return walkCloseOf(security, ordinal);
    auto key = std::make_pair(security.id, ordinal);
    {
        std::shared_lock lock(mutex_);
        auto found = compositeCloses_.find(key);
        if (found != compositeCloses_.end()) return found->second;
    }
    double value = 0;
    for (const auto& [member, shares] : composite->members) value += shares * walkCloseOf(*member, ordinal);
    const uint32_t close = toTick(value * composite->scale);
    std::unique_lock lock(mutex_);
    if (compositeCloses_.size() >= kMaxCachedCloses) compositeCloses_.clear();
    compositeCloses_.emplace(key, close);
    return close;
}

std::shared_ptr<const QuoteModel::Composite> QuoteModel::compositeOf(const Security& security) const {
    if (!market_ || security.isStock() || security.members.empty()) return nullptr;
    {
        std::shared_lock lock(mutex_);
        auto found = composites_.find(security.id);
        if (found != composites_.end()) return found->second;
    }
    auto composite = std::make_shared<Composite>();
    double baseValue = 0;
    for (uint32_t id : security.members) {
        const Security* member = market_->find(id);
        if (!member || !member->isStock()) continue;
        const double shares = static_cast<double>(std::max<uint64_t>(member->totalShares, 1));
        composite->members.emplace_back(member, shares);
        baseValue += shares * member->basePrice;
    }
    if (composite->members.empty() || baseValue <= 0) composite.reset();
    else composite->scale = security.basePrice / baseValue;
    std::unique_lock lock(mutex_);
    return composites_.emplace(security.id, composite).first->second;  // the first one made, if two raced
}

uint32_t QuoteModel::walkCloseOf(const Security& security, int64_t ordinal) const {
    const uint64_t prefix = prefixOf(seed_, security.id);
    double logMove = 0;
    for (int64_t k = ordinal - kWindowDays + 1; k <= ordinal; ++k) logMove += dailyReturn(security, k, prefix);
    return toTick(security.basePrice * std::exp(logMove));
}

std::pair<uint32_t, uint32_t> QuoteModel::walkClosesAround(const Security& security, int64_t ordinal) const {
    // The returns the two windows share are drawn once; each window is summed in walkCloseOf's order.
    const uint64_t prefix = prefixOf(seed_, security.id);
    std::array<double, kWindowDays + 1> returns;
    for (int64_t k = 0; k <= kWindowDays; ++k) returns[k] = dailyReturn(security, ordinal - kWindowDays + k, prefix);
    double before = 0, on = 0;
    for (int64_t k = 0; k < kWindowDays; ++k) before += returns[k];
    for (int64_t k = 1; k <= kWindowDays; ++k) on += returns[k];
    return {toTick(security.basePrice * std::exp(before)), toTick(security.basePrice * std::exp(on))};
}

bool QuoteModel::followsMembers(int64_t ordinal) {
    // The date alone decides, so a day has one path whenever the server started and whatever day
    // it is now: a day that followed its members while it was current keeps that path.
    static const int64_t first = tradingOrdinal(Days{std::chrono::year{2026} / 1 / 1});
    return ordinal >= first;
}

std::shared_ptr<const DayPath> QuoteModel::dayPath(const Security& security, int64_t ordinal) const {
    return cachedPath(security, ordinal, followsMembers(ordinal));
}

std::shared_ptr<const DayPath> QuoteModel::cachedPath(const Security& security, int64_t ordinal, bool fromMembers) const {
    auto composite = compositeOf(security);
    fromMembers = fromMembers && composite;
    auto key = std::make_pair((static_cast<uint64_t>(fromMembers) << 32) | security.id, ordinal);
    if (auto found = paths_.find(key)) return *found;
    return paths_.insert(key, fromMembers ? computeCompositePath(security, *composite, ordinal) : computePath(security, ordinal));
}

std::shared_ptr<const DayPath> QuoteModel::computeCompositePath(const Security& security, const Composite& composite,
                                                                int64_t ordinal) const {
    // The members' minute prices as their own paths have them, computed here without the rest of
    // their paths: a composite has up to a few thousand members, and every day from 2026 on is summed.
    // Their closes give the composite's two closes on the way, summed as closeOf sums them.
    std::array<double, kSlotsPerDay> value{};
    std::array<uint32_t, kSlotsPerDay> prices;
    double before = 0, on = 0;
    for (const auto& [member, shares] : composite.members) {
        const auto [prevClose, close] = walkClosesAround(*member, ordinal);
        before += shares * prevClose;
        on += shares * close;
        fillPrices(*member, ordinal, prevClose, close, prices);
        for (int i = 0; i < kSlotsPerDay; ++i) value[i] += shares * prices[i];
    }
    {
        std::unique_lock lock(mutex_);
        if (compositeCloses_.size() + 2 > kMaxCachedCloses) compositeCloses_.clear();
        compositeCloses_.emplace(std::make_pair(security.id, ordinal - 1), toTick(before * composite.scale));
        compositeCloses_.emplace(std::make_pair(security.id, ordinal), toTick(on * composite.scale));
    }
    auto path = std::make_shared<DayPath>();
    path->prevClose = closeOf(security, ordinal - 1);
    // Volume and turnover as on the days of its own path, so that they compare across days.
    auto own = computePath(security, ordinal);
    path->volume = own->volume;
    path->amount = own->amount;
    // The members' last prices are their closes, so the path ends at the composite's close.
    for (int i = 0; i < kSlotsPerDay; ++i) path->price[i] = toTick(value[i] * composite.scale);
    return path;
}

void QuoteModel::fillPrices(const Security& security, int64_t ordinal, uint32_t prevClose, uint32_t close,
                            std::array<uint32_t, kSlotsPerDay>& price) const {
    if (security.stillness != Security::Stillness::None) {
        price.fill(prevClose);
        return;
    }
    const uint64_t prefix = prefixOf(seed_, security.id);
    double end = std::log(static_cast<double>(close) / prevClose);
    double gap = end * 0.3 + normalOf(hashWith(prefix, static_cast<uint64_t>(ordinal), 2)) * security.volatility * 0.15;
    double minuteDeviation = security.volatility * 0.9 / std::sqrt(static_cast<double>(kSlotsPerDay));
    std::array<double, kSlotsPerDay> walk{};
    for (int i = 1; i < kSlotsPerDay; ++i)
        walk[i] = walk[i - 1] + normalOf(hashWith(prefix, static_cast<uint64_t>(ordinal) * 1000 + i, 3)) * minuteDeviation;
    double low = prevClose * 0.9, high = prevClose * 1.1;
    for (int i = 0; i < kSlotsPerDay; ++i) {
        double share = static_cast<double>(i) / (kSlotsPerDay - 1);
        // A bridge from the opening gap to the day's close.
        double logPrice = gap + (end - gap) * share + walk[i] - walk[kSlotsPerDay - 1] * share;
        price[i] = i == kSlotsPerDay - 1 ? close : toTick(std::clamp(prevClose * std::exp(logPrice), low, high));
    }
}

std::shared_ptr<const DayPath> QuoteModel::computePath(const Security& security, int64_t ordinal) const {
    auto path = std::make_shared<DayPath>();
    uint32_t prevClose = closeOf(security, ordinal - 1);
    uint32_t close = closeOf(security, ordinal);
    path->prevClose = prevClose;
    fillPrices(security, ordinal, prevClose, close, path->price);

    double baseVolume = static_cast<double>(security.dailyVolume) *
                        (0.6 + 0.8 * unitOf(hashOf(seed_, security.id, static_cast<uint64_t>(ordinal), 4))) / kSlotsPerDay;
    for (int i = 0; i < kSlotsPerDay; ++i) {
        // Busier at the open and the close than at midday.
        double distance = std::min(i, kSlotsPerDay - 1 - i) / static_cast<double>(kSlotsPerDay / 2);
        double profile = 1.6 - distance;
        double noise = 0.5 + unitOf(hashOf(seed_, security.id, static_cast<uint64_t>(ordinal) * 1000 + i, 5));
        path->volume[i] = static_cast<uint64_t>(baseVolume * profile * noise / 100.0) * 100 + 100;
        uint64_t sharePrice = security.isStock() ? path->price[i] : kNominalIndexSharePrice;
        path->amount[i] = path->volume[i] * sharePrice / 1000;
        if (security.stillness == Security::Stillness::Suspended) path->volume[i] = path->amount[i] = 0;
        else if (security.stillness != Security::Stillness::None) path->amount[i] = path->volume[i] * prevClose / 1000;
    }
    return path;
}

DayQuote QuoteModel::dayQuote(const Security& security, int64_t ordinal, int points) const {
    points = std::clamp(points, 1, kSlotsPerDay);
    // Whole days are what week and month bars read, hundreds at a time: each is summed once (apart
    // for a composite's day while it follows its members, which is another path).
    if (points == kSlotsPerDay) {
        const auto key = std::make_pair((static_cast<uint64_t>(followsMembers(ordinal)) << 32) | security.id, ordinal);
        if (auto found = wholeDays_.find(key)) return *found;
        return wholeDays_.insert(key, summedDayQuote(security, ordinal, points));
    }
    return summedDayQuote(security, ordinal, points);
}

DayQuote QuoteModel::spanQuote(const Security& security, int64_t first, int64_t last) const {
    // Keyed as the whole days are: a composite's days that follow its members are other values.
    const auto key = std::make_tuple((static_cast<uint64_t>(followsMembers(last)) << 32) | security.id, first, last);
    if (auto found = spans_.find(key)) return *found;
    DayQuote span = wholeDayInPassing(security, first);
    for (int64_t ordinal = first + 1; ordinal <= last; ++ordinal) {
        const DayQuote day = wholeDayInPassing(security, ordinal);
        span.high = std::max(span.high, day.high);
        span.low = std::min(span.low, day.low);
        span.price = day.price;
        span.volume += day.volume;
        span.amount += day.amount;
    }
    return spans_.insert(key, span);
}

DayQuote QuoteModel::wholeDayInPassing(const Security& security, int64_t ordinal) const {
    const bool follows = followsMembers(ordinal);
    if (auto found = wholeDays_.find(std::make_pair((static_cast<uint64_t>(follows) << 32) | security.id, ordinal)))
        return *found;
    auto composite = compositeOf(security);
    const bool fromMembers = follows && composite;
    std::shared_ptr<const DayPath> path;
    if (auto found = paths_.find(std::make_pair((static_cast<uint64_t>(fromMembers) << 32) | security.id, ordinal)))
        path = *found;
    else
        path = fromMembers ? computeCompositePath(security, *composite, ordinal) : computePath(security, ordinal);
    return quoteOfPath(*path, kSlotsPerDay);
}

DayQuote QuoteModel::summedDayQuote(const Security& security, int64_t ordinal, int points) const {
    return quoteOfPath(*dayPath(security, ordinal), points);
}

DayQuote QuoteModel::quoteOfPath(const DayPath& path, int points) {
    DayQuote quote;
    quote.prevClose = path.prevClose;
    quote.open = path.price[0];
    quote.high = quote.low = path.price[0];
    for (int i = 0; i < points; ++i) {
        quote.high = std::max(quote.high, path.price[i]);
        quote.low = std::min(quote.low, path.price[i]);
        quote.volume += path.volume[i];
        quote.amount += path.amount[i];
    }
    quote.price = path.price[points - 1];
    return quote;
}

}  // namespace zt::server
