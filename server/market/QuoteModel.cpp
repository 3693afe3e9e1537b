/*
 * Answers every price question for a security from one seeded walk, sending indices and sectors to
 * their composite history when a market was given. dayPath keeps minute paths in an LRU cache
 * keyed by security id and day ordinal, and dayQuote cuts a day's values from them. wholeDays
 * reuses kept paths but draws the rest without keeping them, in slices spread over several
 * threads.
 */
#include "QuoteModel.h"

#include "Market.h"
#include "SeveralAtOnce.h"

#include <algorithm>
#include <functional>

namespace zt::server {

QuoteModel::QuoteModel(uint64_t seed, const Market* market)
    : walk_(seed), composites_(market ? std::make_unique<CompositeHistory>(*market, walk_) : nullptr) {}

const QuoteModel::Composite* QuoteModel::compositeOf(const Security& security) const {
    // A stock is never a composite, even with a market; null here sends every caller to the
    // security's own walk.
    return composites_ && !security.isStock() ? composites_->find(security.id) : nullptr;
}

uint32_t QuoteModel::closeOf(const Security& security, int64_t ordinal) const {
    const Composite* composite = compositeOf(security);
    return composite ? composites_->closeOf(*composite, ordinal) : walk_.closeOf(security, ordinal);
}

std::shared_ptr<const DayPath> QuoteModel::dayPath(const Security& security, int64_t ordinal) const {
    const auto key = std::make_pair(security.id, ordinal);
    // The find and the insert are separate cache calls, so two threads missing the same key may
    // both compute the path.
    if (auto found = paths_.find(key)) return *found;
    return paths_.insert(key, computePath(security, ordinal));
}

std::shared_ptr<const DayPath> QuoteModel::computePath(const Security& security, int64_t ordinal) const {
    // Counted even when the path is summed from members rather than drawn.
    pathsDrawn_.fetch_add(1, std::memory_order_relaxed);
    const Composite* composite = compositeOf(security);
    if (composite && CompositeHistory::sumsMembers(ordinal)) return composites_->summedPath(*composite, ordinal);
    auto path = std::make_shared<DayPath>();
    // prevClose comes from closeOf of the previous ordinal, so consecutive days share the same
    // closes.
    drawPath(security, ordinal, closeOf(security, ordinal - 1), closeOf(security, ordinal), *path);
    return path;
}

void QuoteModel::drawPath(const Security& security, int64_t ordinal, uint32_t prevClose, uint32_t close, DayPath& path) const {
    const Composite* composite = compositeOf(security);
    path.prevClose = prevClose;
    // A composite's minutes take its spread where any other security takes its volatility.
    walk_.fillPrices(security, ordinal, prevClose, close, composite ? composite->spread : security.volatility, path.price);
    walk_.fillVolumes(security, ordinal, path);
}

DayQuote QuoteModel::dayQuote(const Security& security, int64_t ordinal, int points) const {
    // Out-of-range counts are pulled in: 0 becomes 1 and 300 becomes 240.
    points = std::clamp(points, 1, kSlotsPerDay);
    const Composite* composite = compositeOf(security);
    // Only a whole summed day skips the path; a partial one is cut from the summed path that
    // dayPath keeps.
    if (points == kSlotsPerDay && composite && CompositeHistory::sumsMembers(ordinal))
        return composites_->summedDay(*composite, ordinal);
    return quoteOfPath(*dayPath(security, ordinal), points);
}

std::vector<DayQuote> QuoteModel::wholeDays(const Security& security, int64_t first, int64_t last) const {
    if (last < first) return {};
    const size_t count = static_cast<size_t>(last - first + 1);
    std::vector<DayQuote> days(count);
    const Composite* composite = compositeOf(security);
    // A stock's closes from one pass over its returns; a composite's are kept in blocks.
    std::vector<uint32_t> closes;
    if (!composite) {
        closes.resize(count + 1);
        // Holds count + 1 closes from first - 1 on, so for first 100 and last 102, closes[0] is
        // day 99's close and closes[3] is day 102's.
        walk_.closesOf(security, first - 1, count + 1, closes.data());
    }
    auto closeOn = [&](int64_t ordinal) {
        return composite ? composites_->closeOf(*composite, ordinal) : closes[static_cast<size_t>(ordinal - first + 1)];
    };
    auto fill = [&](int64_t from, int64_t to) {
        // One scratch path for each fill call, and so for each slice, reused day after day and
        // never put in the cache.
        DayPath drawn;
        for (int64_t ordinal = from; ordinal <= to; ++ordinal) {
            DayQuote& day = days[static_cast<size_t>(ordinal - first)];
            if (composite && CompositeHistory::sumsMembers(ordinal)) {
                day = composites_->summedDay(*composite, ordinal);
            } else if (auto kept = paths_.find(std::make_pair(security.id, ordinal))) {
                day = quoteOfPath(**kept, kSlotsPerDay);
            } else {
                pathsDrawn_.fetch_add(1, std::memory_order_relaxed);
                drawPath(security, ordinal, closeOn(ordinal - 1), closeOn(ordinal), drawn);
                day = quoteOfPath(drawn, kSlotsPerDay);
            }
        }
    };
    // The years a month chart reaches are drawn a slice each on several threads; a slice a helper
    // could not finish is drawn here.
    constexpr int64_t kSliceDays = 512;
    // Rounded up: 1200 days make slices of 512, 512 and 176.
    const size_t sliceCount = (count + kSliceDays - 1) / kSliceDays;
    std::vector<char> drawnSlice(sliceCount, false);  // each by the thread that drew it
    auto slice = [&](size_t i) {
        const int64_t from = first + static_cast<int64_t>(i) * kSliceDays;
        fill(from, std::min(last, from + kSliceDays - 1));
        // Set only after fill returns, so a slice whose job threw or never started stays false.
        drawnSlice[i] = true;
    };
    std::vector<std::function<void()>> slices;
    // Each slice writes its own range of days and its own flag, so the slices share nothing they
    // write.
    for (size_t i = 0; i < sliceCount; ++i) slices.push_back([&slice, i] { slice(i); });
    runSeveralAtOnce(slices);
    for (size_t i = 0; i < sliceCount; ++i)
        if (!drawnSlice[i]) slice(i);
    return days;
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
