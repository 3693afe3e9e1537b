/*
 * Answers quote fields for one market moment. QuoteSnapshot fetches each security's day quote from
 * the quote model on first use and keeps it by id. value() then derives each field from that
 * quote, the security's fixed data and hashes of the security and day. Sector fields walk their
 * members through the same cache, so a member shared by several sectors is computed once.
 */
#include "QuoteFields.h"

#include "Random.h"

#include <cmath>

namespace zt::server {

namespace {

FieldValue number(int64_t value) { return {false, value, {}}; }
FieldValue text(std::string value) { return {true, 0, std::move(value)}; }

// Change in hundredths of a percent, rounded: 10520 against 10000 gives 520; a zero base gives 0.
int64_t percentBetween(int64_t now, int64_t before) {
    if (before == 0) return 0;
    return static_cast<int64_t>(std::llround(static_cast<double>(now - before) * 10000.0 / static_cast<double>(before)));
}

}  // namespace

int64_t shownChangePercent(const DayQuote& day) { return percentBetween(day.price, day.prevClose); }

int64_t shownTurnoverRate(const Security& security, const DayQuote& day) {
    if (!security.isStock() || security.floatShares == 0) return 0;
    // Hundredths of a percent of the float shares; non-stocks and a zero float give 0.
    return static_cast<int64_t>(day.volume * 10000 / security.floatShares);
}

QuoteSnapshot::QuoteSnapshot(const Market& market, const QuoteModel& quotes, MarketMoment moment)
    : market_(market), quotes_(quotes), moment_(moment) {}

// Later calls return the cached quote, so all fields of one snapshot agree on the moment.
const DayQuote& QuoteSnapshot::quote(const Security& security) {
    auto found = cache_.find(security.id);
    if (found != cache_.end()) return found->second;
    return cache_.emplace(security.id, quotes_.dayQuote(security, moment_.ordinal, moment_.points)).first->second;
}

int64_t QuoteSnapshot::changePercent(const Security& security) { return shownChangePercent(quote(security)); }

// Finds the highest change among members the market has. The first member found starts as leader
// even when it is falling, ties keep the earlier one, and finding no member gives null.
const Security* QuoteSnapshot::leaderOf(const Security& sector) {
    const Security* leader = nullptr;
    int64_t best = 0;
    for (uint32_t id : sector.members) {
        const Security* member = market_.find(id);
        if (!member) continue;
        int64_t percent = changePercent(*member);
        if (!leader || percent > best) {
            leader = member;
            best = percent;
        }
    }
    return leader;
}

FieldValue QuoteSnapshot::value(const Security& security, int32_t fieldId) {
    const DayQuote& day = quote(security);
    // Depends only on the id and the ordinal, not the seed, so the day signal and inflow share are
    // fixed per security and day.
    uint64_t daySeed = hashOf(security.id, static_cast<uint64_t>(moment_.ordinal));
    switch (fieldId) {
    case field::kPrevClose: return number(day.prevClose);
    case field::kOpen: return number(day.open);
    case field::kHigh: return number(day.high);
    case field::kLow: return number(day.low);
    case field::kPrice: return number(day.price);
    case field::kName: return text(security.name);
    case field::kGoodsId: return number(security.id);
    case field::kChange: return number(static_cast<int64_t>(day.price) - day.prevClose);
    case field::kChangePercent: return number(changePercent(security));
    case field::kChangePercent5Days:
        // Compares the current price with the close five ordinals back.
        return number(percentBetween(day.price, quotes_.closeOf(security, moment_.ordinal - 5)));
    case field::kDaySignal: {
        static const char* const kSignals[] = {"1", "-1", "0", "0"};
        return text(kSignals[daySeed % 4]);
    }
    case field::kEarningsRatio:
    case field::kBookRatio: {
        if (!security.isStock()) return number(0);
        double ratio = fieldId == field::kEarningsRatio ? security.baseEarningsRatio : security.baseBookRatio;
        // The base ratio moves with price over base price and is shown times 100: a ratio of 20 at
        // 1.1 times the base price gives 2200.
        return number(std::llround(ratio * day.price / security.basePrice * 100.0));
    }
    case field::kTurnoverRate: return number(shownTurnoverRate(security, day));
    case field::kMainNetInflow: {
        // (unitOf - 0.5) × 0.3 of the day's amount: a unit value of 0.8 gives 9%.
        double share = (unitOf(mix64(daySeed)) - 0.5) * 0.3;
        return number(std::llround(static_cast<double>(day.amount) * share));
    }
    case field::kRisingCount:
    case field::kFallingCount: {
        int64_t count = 0;
        for (uint32_t id : security.members)
            if (const Security* member = market_.find(id)) {
                int64_t percent = changePercent(*member);
                // Unchanged members count in neither.
                if (fieldId == field::kRisingCount ? percent > 0 : percent < 0) ++count;
            }
        return number(count);
    }
    case field::kTotalValue:
        // Price is in thousandths, so shares / 1000 × price is in yuan: 1,000,000 shares at 10520
        // give 10,520,000. Any remainder below 1000 shares is dropped.
        return number(security.isStock() ? static_cast<int64_t>(security.totalShares / 1000 * day.price) : 0);
    case field::kIndustrySector: return number(security.industry);
    case field::kVolume: return number(static_cast<int64_t>(day.volume));
    case field::kAmount: return number(static_cast<int64_t>(day.amount) * 1000);
    case field::kLeaderId:
    case field::kLeaderName:
    case field::kLeaderChangePercent: {
        // Only sectors have a leader; other kinds get 0, an empty name and 0.
        const Security* leader = security.kind == SecurityKind::Sector ? leaderOf(security) : nullptr;
        if (fieldId == field::kLeaderId) return number(leader ? leader->id : 0);
        if (fieldId == field::kLeaderName) return text(leader ? leader->name : "");
        return number(leader ? changePercent(*leader) : 0);
    }
    // Unknown field ids read as the text "--".
    default: return text("--");
    }
}

}  // namespace zt::server
