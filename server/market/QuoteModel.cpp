#include "QuoteModel.h"

#include "Market.h"

#include <algorithm>

namespace zt::server {

QuoteModel::QuoteModel(uint64_t seed, const Market* market)
    : walk_(seed), composites_(market ? std::make_unique<CompositeHistory>(*market, walk_) : nullptr) {}

const QuoteModel::Composite* QuoteModel::compositeOf(const Security& security) const {
    return composites_ && !security.isStock() ? composites_->find(security.id) : nullptr;
}

uint32_t QuoteModel::closeOf(const Security& security, int64_t ordinal) const {
    const Composite* composite = compositeOf(security);
    return composite ? composites_->closeOf(*composite, ordinal) : walk_.closeOf(security, ordinal);
}

std::shared_ptr<const DayPath> QuoteModel::dayPath(const Security& security, int64_t ordinal) const {
    const auto key = std::make_pair(security.id, ordinal);
    if (auto found = paths_.find(key)) return *found;
    return paths_.insert(key, computePath(security, ordinal));
}

std::shared_ptr<const DayPath> QuoteModel::computePath(const Security& security, int64_t ordinal) const {
    pathsDrawn_.fetch_add(1, std::memory_order_relaxed);
    const Composite* composite = compositeOf(security);
    if (composite && CompositeHistory::sumsMembers(ordinal)) return composites_->summedPath(*composite, ordinal);
    auto path = std::make_shared<DayPath>();
    path->prevClose = closeOf(security, ordinal - 1);
    walk_.fillPrices(security, ordinal, path->prevClose, closeOf(security, ordinal),
                     composite ? composite->spread : security.volatility, path->price);
    walk_.fillVolumes(security, ordinal, *path);
    return path;
}

DayQuote QuoteModel::dayQuote(const Security& security, int64_t ordinal, int points) const {
    points = std::clamp(points, 1, kSlotsPerDay);
    if (points < kSlotsPerDay) return quoteOfPath(*dayPath(security, ordinal), points);
    // Whole days are what day bars read, hundreds at a time: each is summed once and kept as its
    // quote alone, so that a day chart leaves the paths that minute lines read.
    const Composite* composite = compositeOf(security);
    if (composite && CompositeHistory::sumsMembers(ordinal)) return composites_->summedDay(*composite, ordinal);
    const auto key = std::make_pair(security.id, ordinal);
    if (auto found = wholeDays_.find(key)) return *found;
    return wholeDays_.insert(key, drawnWholeDay(security, ordinal));
}

DayQuote QuoteModel::spanQuote(const Security& security, int64_t first, int64_t last) const {
    // A single day is a whole day: kept as one only where the day chart keeps it (Bars).
    if (first == last) return wholeDayInPassing(security, first);
    const auto key = std::make_tuple(security.id, first, last);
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
    const Composite* composite = compositeOf(security);
    if (composite && CompositeHistory::sumsMembers(ordinal)) return composites_->summedDay(*composite, ordinal);
    if (auto found = wholeDays_.find(std::make_pair(security.id, ordinal))) return *found;
    return drawnWholeDay(security, ordinal);
}

DayQuote QuoteModel::drawnWholeDay(const Security& security, int64_t ordinal) const {
    if (auto found = paths_.find(std::make_pair(security.id, ordinal))) return quoteOfPath(**found, kSlotsPerDay);
    return quoteOfPath(*computePath(security, ordinal), kSlotsPerDay);
}

void QuoteModel::prepareDays(const Security& security, int64_t first, int64_t last) const {
    // Its days that draw their own minutes between those closes are quick one by one: they are read
    // in passing, not kept.
    if (const Composite* composite = compositeOf(security)) composites_->prepare(*composite, first, last);
}

void QuoteModel::prepareAllInBackground(int64_t first, int64_t last) {
    if (composites_) composites_->prepareAllInBackground(first, last);
}

}  // namespace zt::server
