/*
 * Builds the history of each security that has member stocks and is not a stock itself, from the
 * prices of its members weighted by their total shares and scaled to its base price. Closes are
 * made in blocks of kBlockDays per composite and kept in closes_. Whole days, summed minute by
 * minute and turned into day quotes, are kept in days_. A request makes what it lacks through
 * closeOf, summedDay or prepare. prepareAllInBackground fills both tables for every composite at
 * idle priority, reading each member stock once for all of them through allParts_, and it pauses
 * in goOn whenever a prepare call is running.
 */
#include "CompositeHistory.h"

#include "Market.h"
#include "SeveralAtOnce.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace zt::server {

namespace {

// Floor division, so that a negative ordinal falls in the block before zero. With blocks of 10
// days, -1 gives -1/10 = 0 minus 1 = block -1, and 25 gives block 2.
int64_t blockOf(int64_t ordinal) {
    const int64_t days = CompositeHistory::kBlockDays;
    return ordinal / days - ((ordinal % days != 0) && (ordinal < 0));
}

}  // namespace

// A security is skipped when none of its members is a known stock or when their base value is not
// positive. Slots are taken from composites_.size() before the push, so each slot equals the
// composite's index.
CompositeHistory::CompositeHistory(const Market& market, const PriceWalk& walk) : walk_(walk) {
    for (const auto& security : market.securities()) {
        if (security.isStock() || security.members.empty()) continue;
        Composite composite;
        composite.security = &security;
        composite.slot = composites_.size();
        double baseValue = 0, spread = 0;
        for (uint32_t id : security.members) {
            const Security* member = market.find(id);
            if (!member || !member->isStock()) continue;
            // At least 1 share, so a member with a totalShares of zero still counts.
            const double shares = static_cast<double>(std::max<uint64_t>(member->totalShares, 1));
            // A composite's own parts carry slot 0, so a one-composite sum writes into values[0].
            // The copies in allParts_ carry the composite's real slot.
            composite.parts.push_back({member, 0, shares});
            baseValue += shares * member->basePrice;
            // A still member's minutes do not move.
            if (member->stillness == Security::Stillness::None) spread += std::pow(shares * member->basePrice * member->volatility, 2);
        }
        if (composite.parts.empty() || baseValue <= 0) continue;
        // Maps the weighted sum back to the composite's price: a base value of 2,000,000 and a
        // base price of 1,000 give a scale of 0.0005, so on base prices the composite stands at
        // its base.
        composite.scale = security.basePrice / baseValue;
        // The root of the summed squared weighted volatilities of the members that move, taken
        // relative to the base value.
        composite.spread = std::sqrt(spread) / baseValue;
        for (const Part& part : composite.parts) allParts_.push_back({part.stock, composite.slot, part.shares});
        slotOf_.emplace(security.id, composite.slot);
        composites_.push_back(std::move(composite));
    }
    // Each composite's parts keep their order (ascending by id) among the others'.
    std::stable_sort(allParts_.begin(), allParts_.end(), [](const Part& a, const Part& b) { return a.stock->id < b.stock->id; });
}

CompositeHistory::~CompositeHistory() = default;

// Null for any id that is not a kept composite.
const CompositeHistory::Composite* CompositeHistory::find(uint32_t id) const {
    auto found = slotOf_.find(id);
    return found == slotOf_.end() ? nullptr : &composites_[found->second];
}

// Days before a fixed first trading day are not summed from members. runsOf stops at them, so
// neither prepare nor prepareAll makes their days.
bool CompositeHistory::sumsMembers(int64_t ordinal) {
    static const int64_t first = tradingOrdinal(Days{std::chrono::year{2026} / 1 / 1});
    return ordinal >= first;
}

// ---- closes

bool CompositeHistory::sumCloses(int64_t block, const std::vector<Part>& parts, std::vector<Closes>& values,
                                 std::stop_token stop) const {
    std::array<uint32_t, kBlockDays> closes;
    const Security* drawn = nullptr;
    for (const Part& part : parts) {
        // Parts are sorted by stock, so a stock shared by several composites is drawn once and
        // added to each of them.
        if (part.stock != drawn) {
            // Checked before each new stock is read. On a stop the caller offers nothing, so no
            // partial sum is ever stored.
            if (!goOn(stop)) return false;
            walk_.closesOf(*(drawn = part.stock), block * kBlockDays, kBlockDays, closes.data());
        }
        Closes& value = values[part.slot];
        for (size_t day = 0; day < kBlockDays; ++day) value[day] += part.shares * closes[day];
    }
    return true;
}

std::vector<uint32_t> CompositeHistory::closesOf(const Composite& composite, const Closes& values) const {
    std::vector<uint32_t> closes(kBlockDays);
    for (size_t day = 0; day < kBlockDays; ++day) closes[day] = toTick(values[day] * composite.scale);
    return closes;
}

uint32_t CompositeHistory::closeOf(const Composite& composite, int64_t ordinal) const {
    const int64_t block = blockOf(ordinal);
    // Made on a miss with the default token, for which goOn returns true at once, so a request
    // never waits for the background.
    const auto& closes = closes_.get({composite.slot, block}, [&] {
        std::vector<Closes> values(1, Closes{});
        sumCloses(block, composite.parts, values);
        return closesOf(composite, values[0]);
    });
    // The day's place within its block: ordinal 25 with blocks of 10 days reads index 5 of block
    // 2.
    return closes[static_cast<size_t>(ordinal - block * kBlockDays)];
}

void CompositeHistory::makeAllCloses(int64_t block, std::stop_token stop) const {
    std::vector<Closes> values(composites_.size(), Closes{});
    if (!sumCloses(block, allParts_, values, stop)) return;
    for (const auto& composite : composites_) closes_.offer({composite.slot, block}, closesOf(composite, values[composite.slot]));
}

// ---- days summed from the members

bool CompositeHistory::sumMinutes(Run run, const std::vector<Part>& parts, std::vector<Minutes>& values,
                                  std::stop_token stop) const {
    // A run holds at most kRunDays days. The closes include the one before the run, since each
    // day's minutes go from the previous close to that day's close.
    const auto days = static_cast<size_t>(run.last - run.first + 1);
    std::array<uint32_t, kRunDays + 1> closes;
    std::array<std::array<uint32_t, kSlotsPerDay>, kRunDays> prices;
    const Security* drawn = nullptr;
    for (const Part& part : parts) {
        if (part.stock != drawn) {
            if (!goOn(stop)) return false;
            drawn = part.stock;
            walk_.closesOf(*drawn, run.first - 1, days + 1, closes.data());
            for (size_t day = 0; day < days; ++day)
                walk_.fillPrices(*drawn, run.first + static_cast<int64_t>(day), closes[day], closes[day + 1], drawn->volatility,
                                 prices[day]);
        }
        for (size_t day = 0; day < days; ++day) {
            // Values are laid out composite by composite: slot times days, plus the day.
            Minutes& value = values[part.slot * days + day];
            for (int i = 0; i < kSlotsPerDay; ++i) value[i] += part.shares * prices[day][i];
        }
    }
    return true;
}

std::shared_ptr<DayPath> CompositeHistory::pathOf(const Composite& composite, int64_t ordinal, const Minutes& values) const {
    auto path = std::make_shared<DayPath>();
    // Reads the previous day's close, which is why prepare also covers the block of the day before
    // `first`.
    path->prevClose = closeOf(composite, ordinal - 1);
    // The members' last prices are their closes, so the path ends at the composite's close.
    for (int i = 0; i < kSlotsPerDay; ++i) path->price[i] = toTick(values[i] * composite.scale);
    // Volume and turnover are its own, as on the days before, so that they compare across days.
    walk_.fillVolumes(*composite.security, ordinal, *path);
    return path;
}

std::shared_ptr<const DayPath> CompositeHistory::summedPath(const Composite& composite, int64_t ordinal) const {
    std::vector<Minutes> values(1, Minutes{});
    sumMinutes({ordinal, ordinal}, composite.parts, values);
    return pathOf(composite, ordinal, values[0]);
}

DayQuote CompositeHistory::summedDay(const Composite& composite, int64_t ordinal) const {
    return days_.get({composite.slot, ordinal}, [&] { return quoteOfPath(*summedPath(composite, ordinal), kSlotsPerDay); });
}

// Makes only the keys that claim hands back. The first and last of these bound the days summed,
// and all are fulfilled in order.
void CompositeHistory::makeDays(const Composite& composite, Run run) const {
    std::vector<std::pair<size_t, int64_t>> keys;
    for (int64_t ordinal = run.first; ordinal <= run.last; ++ordinal) keys.emplace_back(composite.slot, ordinal);
    const auto claimed = days_.claim(keys);
    if (claimed.empty()) return;
    size_t kept = 0;
    try {
        const Run mine{claimed.front().second, claimed.back().second};
        std::vector<Minutes> values(static_cast<size_t>(mine.last - mine.first + 1), Minutes{});
        sumMinutes(mine, composite.parts, values);
        for (; kept < claimed.size(); ++kept) {
            const int64_t ordinal = claimed[kept].second;
            days_.fulfil(claimed[kept], quoteOfPath(*pathOf(composite, ordinal, values[static_cast<size_t>(ordinal - mine.first)]),
                                                    kSlotsPerDay));
        }
    } catch (...) {
        // Gives up the claims not yet fulfilled, so they do not stay claimed after the exception
        // is rethrown.
        for (; kept < claimed.size(); ++kept) days_.forgo(claimed[kept]);
        throw;
    }
}

void CompositeHistory::makeAllDays(Run run, std::stop_token stop) const {
    const auto days = static_cast<size_t>(run.last - run.first + 1);
    std::vector<Minutes> values(composites_.size() * days, Minutes{});
    if (!sumMinutes(run, allParts_, values, stop)) return;
    for (const auto& composite : composites_)
        for (size_t day = 0; day < days; ++day) {
            const int64_t ordinal = run.first + static_cast<int64_t>(day);
            days_.offer({composite.slot, ordinal},
                        quoteOfPath(*pathOf(composite, ordinal, values[composite.slot * days + day]), kSlotsPerDay));
        }
}

// ---- made ahead

template <class Lacking>
std::vector<CompositeHistory::Run> CompositeHistory::runsOf(int64_t first, int64_t last, Lacking&& lacking) {
    // Walks back from `last`, joining adjacent lacking days into runs of at most kRunDays. With
    // runs of 4, lacking days 3 to 10 give {7..10} and then {3..6}; a day already made starts a
    // new run.
    std::vector<Run> runs;
    for (int64_t ordinal = last; ordinal >= first && sumsMembers(ordinal); --ordinal) {
        if (!lacking(ordinal)) continue;
        if (!runs.empty() && runs.back().first == ordinal + 1 && runs.back().last - ordinal < kRunDays)
            runs.back().first = ordinal;
        else
            runs.push_back({ordinal, ordinal});
    }
    return runs;
}

bool CompositeHistory::goOn(std::stop_token stop) const {
    if (!stop.stop_possible()) return true;
    // A lock-free look first. The wait's predicate reads the count again under the mutex, and the
    // wait ends early on a stop request.
    if (asking_.load(std::memory_order_relaxed) != 0) {
        std::unique_lock lock(askingMutex_);
        askedNone_.wait(lock, stop, [this] { return asking_.load(std::memory_order_relaxed) == 0; });
    }
    return !stop.stop_requested();
}

void CompositeHistory::prepare(const Composite& composite, int64_t first, int64_t last) const {
    std::vector<std::function<void()>> jobs;
    for (int64_t block = blockOf(first - 1); block <= blockOf(last); ++block)
        if (!closes_.has({composite.slot, block}))
            jobs.push_back([this, &composite, block] { closeOf(composite, block * kBlockDays); });
    for (Run run : runsOf(first, last, [&](int64_t ordinal) { return !days_.has({composite.slot, ordinal}); }))
        jobs.push_back([this, &composite, run] { makeDays(composite, run); });
    // Only a chart with pieces to make holds the background back: charts of what is made, however
    // many, do not, and each piece is made once.
    if (jobs.empty()) return;
    // Counts the prepare calls in progress. Changing the count under the mutex means a waiter in
    // goOn cannot miss the wake at zero, and the destructor lowers it even if a job throws.
    struct Asking {
        const CompositeHistory& history;
        explicit Asking(const CompositeHistory& h) : history(h) {
            std::lock_guard lock(history.askingMutex_);
            ++history.asking_;
        }
        ~Asking() {
            std::lock_guard lock(history.askingMutex_);
            if (--history.asking_ == 0) history.askedNone_.notify_all();
        }
    } asking(*this);
    runSeveralAtOnce(jobs);
}

void CompositeHistory::prepareAll(int64_t first, int64_t last, std::stop_token stop) const {
    // A key counts as missing when any composite lacks it, so one job makes it for all of them.
    auto missing = [this](const auto& table, int64_t at) {
        return std::any_of(composites_.begin(), composites_.end(), [&](const Composite& c) { return !table.has({c.slot, at}); });
    };
    std::vector<std::function<void()>> closes, days;
    for (int64_t block = blockOf(first - 1); block <= blockOf(last); ++block)
        if (missing(closes_, block)) closes.push_back([this, block, stop] { makeAllCloses(block, stop); });
    for (Run run : runsOf(first, last, [&](int64_t ordinal) { return missing(days_, ordinal); }))
        days.push_back([this, run, stop] { makeAllDays(run, stop); });
    // The closes first: every summed day reads the close before it.
    runSeveralAtOnce(closes, stop);
    // Runs only after every close job has finished.
    runSeveralAtOnce(days, stop);
}

void CompositeHistory::prepareAllInBackground(int64_t first, int64_t last) {
    // Assigning to a jthread that already runs requests a stop and joins it first. Destroying the
    // history does the same.
    background_ = std::jthread([this, first, last](std::stop_token stop) {
        // Only while nothing else wants a processor (its helpers inherit it): no request waits for
        // this work, since the pieces are offered once made and a request makes what it lacks.
        const sched_param none{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
        try {
            // A stop request ends the work between stocks.
            prepareAll(first, last, stop);
        } catch (...) {
            // What it could not make is made when asked for.
        }
    });
}

}  // namespace zt::server
