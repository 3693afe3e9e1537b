#pragma once
// Indices and sectors as composites of their member stocks. A composite's close is its members'
// market value (total shares times close) scaled to its base level, so that its change is its
// members' changes weighted by their market value. From the first trading day of 2026 on, its
// minute prices are its members' summed minute by minute; before it, it draws its own minutes
// between its closes, as widely as its members' minutes spread when summed (each member's spread
// weighted by its market value), so that its bars are alike on both sides of the date: summing the
// members' minutes for the twenty years a month chart reaches would take minutes. The date alone
// decides, so a past day is the same whenever the server started.
//
// What costs is kept once made: a composite's closes of a block of days, and its quote of each
// summed day; no chart reaches further back than oldestChartDay (Bars.h), so what is kept is what
// that reach holds, however many bars clients ask for. Whoever needs a piece first makes it while
// others that need it wait; a chart that needs many makes them several at a time. The server may make every composite's pieces of a whole
// chart's reach ahead, in the background, where a stock's walk is drawn once for all the composites
// it belongs to. A composite's sums run over its members in ascending id either way, so a piece is
// the same whoever made it. Safe from any thread.

#include "MadeOnce.h"
#include "PriceWalk.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zt::server {

class Market;

class CompositeHistory {
public:
    // A member's part in a composite's sums: its total shares, added to the composite's `slot`.
    struct Part {
        const Security* stock = nullptr;
        size_t slot = 0;
        double shares = 0;
    };
    struct Composite {
        const Security* security = nullptr;
        size_t slot = 0;          // its place among the composites
        std::vector<Part> parts;  // its members ascending by id, each in slot 0
        double scale = 0;         // base level over base market value
        double spread = 0;        // the volatility its own minutes move with, as its members' summed would
    };

    static constexpr int64_t kBlockDays = 256;

    CompositeHistory(const Market& market, const PriceWalk& walk);
    // Stops a preparation in the background and waits for the piece it is making.
    ~CompositeHistory();
    CompositeHistory(const CompositeHistory&) = delete;
    CompositeHistory& operator=(const CompositeHistory&) = delete;

    // The composite of an index or sector; none for a stock or one without stock members.
    const Composite* find(uint32_t id) const;
    // Whether composites' minutes of that day are their members' summed.
    static bool sumsMembers(int64_t ordinal);

    uint32_t closeOf(const Composite& composite, int64_t ordinal) const;
    // A day that sums its members: their minute prices summed, with the composite's own volume.
    std::shared_ptr<const DayPath> summedPath(const Composite& composite, int64_t ordinal) const;
    // Such a day whole, as summedPath gives it.
    DayQuote summedDay(const Composite& composite, int64_t ordinal) const;

    // Makes the composite's closes and summed days from `first` to `last` ready, several at once.
    void prepare(const Composite& composite, int64_t first, int64_t last) const;
    // Every composite's, drawing each stock's walk once for all the composites it belongs to.
    void prepareAll(int64_t first, int64_t last, std::stop_token stop = {}) const;
    // The same in the background; a later call replaces it. It stands aside while a request makes
    // pieces (prepare), whose processors it would share whatever its priority.
    void prepareAllInBackground(int64_t first, int64_t last);

    // The pieces kept: blocks of closes and summed days, of all composites together.
    struct Kept {
        size_t closeBlocks = 0;
        size_t summedDays = 0;
    };
    Kept kept() const { return {closes_.size(), days_.size()}; }

private:
    using Closes = std::array<double, kBlockDays>;
    using Minutes = std::array<double, kSlotsPerDay>;
    // Summed days are made in runs of consecutive days, so that each member's closes around them
    // are drawn in one pass rather than day by day.
    static constexpr int64_t kRunDays = 4;
    struct Run {
        int64_t first = 0, last = 0;
    };

    // Each part's stock's closes of the block, or its minute prices of the run's days, times its
    // shares, added to the values of the part's slot (and day: slot times the run's days plus the
    // day): stock after stock, in the order of `parts`. False when stopped on the way; a sum that can
    // be stopped is the background's, and waits between stocks while a request makes pieces.
    bool sumCloses(int64_t block, const std::vector<Part>& parts, std::vector<Closes>& values, std::stop_token stop = {}) const;
    bool sumMinutes(Run run, const std::vector<Part>& parts, std::vector<Minutes>& values, std::stop_token stop = {}) const;
    std::vector<uint32_t> closesOf(const Composite& composite, const Closes& values) const;
    std::shared_ptr<DayPath> pathOf(const Composite& composite, int64_t ordinal, const Minutes& values) const;
    // The days from `first` to `last` that sum their members and `lacking` says are not kept, in
    // runs, the latest first.
    template <class Lacking>
    static std::vector<Run> runsOf(int64_t first, int64_t last, Lacking&& lacking);
    // The composite's summed days of the run that nobody has made or is making.
    void makeDays(const Composite& composite, Run run) const;
    // Every composite's closes of a block, or quotes of a run of days, offered to the tables.
    void makeAllCloses(int64_t block, std::stop_token stop) const;
    void makeAllDays(Run run, std::stop_token stop) const;
    // Whether a sum goes on with its next stock, as sumCloses and sumMinutes say.
    bool goOn(std::stop_token stop) const;

    const PriceWalk& walk_;
    std::vector<Composite> composites_;
    std::unordered_map<uint32_t, size_t> slotOf_;
    std::vector<Part> allParts_;  // every composite's, ascending by stock id
    mutable MadeOnce<std::pair<size_t, int64_t>, std::vector<uint32_t>> closes_;  // by slot and block
    mutable MadeOnce<std::pair<size_t, int64_t>, DayQuote> days_;                 // by slot and day
    mutable std::mutex askingMutex_;
    mutable std::condition_variable_any askedNone_;
    mutable std::atomic<int> asking_{0};  // requests making pieces now; changed under askingMutex_
    std::jthread background_;  // last: stopped before the tables go
};

}  // namespace zt::server
