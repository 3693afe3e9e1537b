/*
 * Generates model portfolios from the market's seed and answers questions about them by replaying
 * their trades. The constructor builds the first portfolios, each from its own seeded stream, with
 * opening trades and a few more up to the anchor day. through() then adds one trading day at a
 * time under daysMutex_: nextDay copies the day before, lets portfolios trade via laterTrade and
 * now and then opens one via open. The queries walk a portfolio's trades oldest first and stop at
 * the first that hasCome says has not happened by the given moment.
 */
#include "Portfolios.h"

#include "market/Random.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string_view>

namespace zt::server {

namespace {

using namespace std::string_view_literals;

// 16 heads and 10 tails give 160 base names; open adds a "·n" suffix to a taken one.
constexpr std::string_view kNameHeads[] = {"稳健"sv, "价值"sv, "成长"sv, "趋势"sv, "红利"sv, "科技"sv, "消费"sv, "蓝筹"sv,
                                           "龙头"sv, "低估"sv, "量化"sv, "逆向"sv, "均衡"sv, "进取"sv, "长线"sv, "行稳"sv};
constexpr std::string_view kNameTails[] = {"先锋"sv, "精选"sv, "掘金"sv, "优选"sv, "动力"sv, "配置"sv, "之道"sv,
                                           "策略"sv, "组合"sv, "致远"sv};
// Creators who have no account here; one name holds the separator of the creator field.
constexpr std::string_view kCreatorNames[] = {"股海老兵"sv, "小李飞刀"sv, "价投阿明"sv, "A|股达人"sv, "晨曦"sv,
                                              "量化小王"sv, "慢牛张"sv, "东方不败"sv, "长线持有者"sv, "追风少年"sv,
                                              "静水流深"sv, "老周说股"sv};
constexpr int64_t kFirstCreatorId = 80001;
// What a trade states as its reason: one that buys a reason to buy, one that sells a reason to sell.
constexpr std::string_view kBuyReasons[] = {"业绩超预期，估值合理"sv, "行业景气度回升"sv, "技术面突破平台"sv,
                                            "调仓换股"sv, "分红在即，逢低布局"sv};
constexpr std::string_view kSellReasons[] = {"获利了结，控制仓位"sv, "调仓换股"sv, "估值偏高，逢高减持"sv,
                                             "趋势转弱，止损离场"sv};
constexpr std::string_view kInvestmentSentences[] = {
    "本组合坚持价值投资，重点配置估值合理、现金流稳定的行业龙头。"sv,
    "仓位控制在五到八成之间，遇到系统性风险时及时降低仓位。"sv,
    "选股看重公司治理、分红能力和所处行业的长期空间，不追逐短期热点。"sv,
    "单只个股不超过总资产的三成，分散在多个行业以降低波动。"sv,
    "每季度复盘一次，对逻辑改变的个股坚决调出。"sv,
    "欢迎大家讨论交流，投资有风险，入市需谨慎。"sv};
constexpr int64_t kTwoYearsOfTradingDays = 500;
constexpr int64_t kAnchorDays = 40;
// After the anchor: how often a portfolio trades on a day, and how many days an opening comes in.
constexpr uint64_t kTradesInAHundredDays = 4;
// nextDay lets a portfolio trade when a hash of seed, day and id is below 4 modulo 100, and opens
// one when another hash is 0 modulo 6.
constexpr uint64_t kDaysPerOpening = 6;
// Record ids of the trades after the anchor: above the first portfolios' (index × 20 + n), rising
// with the day, then with the day's trades in turn.
constexpr uint32_t kLaterRecordBase = 10'000'000;
// Day d after the anchor numbers its records from 10,000,000 + d × 10,000 (day 3: 10,030,000); the
// first portfolios' ids, index × 20 + k + 1, stay below that while index × 20 + 20 does.
constexpr uint32_t kLaterRecordsPerDay = 10000;

// Whole lots of 100 shares, rounded down, but never fewer than 100, even at a zero price or with
// too little cash: 4,000,000 at price 12,345 gives 3240, so 3200 shares.
int64_t lotsFor(int64_t cashCents, uint32_t price) {
    // Value in hundredths of a yuan is volume × price (thousandths) / 10.
    int64_t volume = price == 0 ? 0 : cashCents * 10 / price / 100 * 100;
    return std::max<int64_t>(volume, 100);
}

// The reason of a trade of `type`, by a number drawn from the seed.
std::string reasonFor(int type, uint64_t drawn) {
    // Reduce and close take a sell reason, any other type a buy reason, by the drawn number modulo
    // the list's length.
    if (type == kTradeReduce || type == kTradeClose) return std::string(kSellReasons[drawn % std::size(kSellReasons)]);
    return std::string(kBuyReasons[drawn % std::size(kBuyReasons)]);
}

// Rounded hundredths of a percent: 105,000 over 100,000 gives 500; a base of zero or less gives 0.
int32_t ratioToReturn(double value, double base) {
    if (base <= 0) return 0;
    return static_cast<int32_t>(std::lround((value / base - 1.0) * 10000.0));
}

// The minute slot (0 to 239) of a minute of the sessions.
int slotOfMinute(int minuteOfDay) {
    constexpr int kMorningOpen = 9 * 60 + 30, kAfternoonOpen = 13 * 60, kSlotsPerSession = 120;
    return minuteOfDay < kAfternoonOpen ? minuteOfDay - kMorningOpen : kSlotsPerSession + minuteOfDay - kAfternoonOpen;
}

}  // namespace

int64_t portfolioAnchorOrdinal(uint64_t seed) {
    static const int64_t firstOf2026 = tradingOrdinal(Days{std::chrono::year{2026} / 1 / 1});
    return firstOf2026 + static_cast<int64_t>(hashOf(seed, 0xA4C0) % kAnchorDays);
}

bool PortfolioBook::hasCome(int64_t ordinal, int minuteOfDay, const MarketMoment& now) {
    if (ordinal != now.ordinal) return ordinal < now.ordinal;
    // The market's day is behind a later calendar day (before the open, a weekend) as a whole.
    if (now.sysDate != dateNumber(dayOfOrdinal(ordinal))) return true;
    // sysTime is read as hhmmss: 143015 gives 14 × 60 + 30 = 870, so a trade at minute 870 has
    // come.
    const int nowMinute = static_cast<int>(now.sysTime / 10000 * 60 + now.sysTime / 100 % 100);
    return minuteOfDay <= nowMinute;
}

const Portfolio* PortfolioDay::find(uint32_t id) const {
    // A portfolio sits at its id's offset from kFirstPortfolioId, as portfolios are appended in
    // index order; the first test keeps the unsigned subtraction from wrapping.
    if (id < kFirstPortfolioId || id - kFirstPortfolioId >= portfolios.size()) return nullptr;
    return portfolios[id - kFirstPortfolioId].get();
}

PortfolioBook::PortfolioBook(const Market& market, const QuoteModel& quotes, uint64_t seed, uint32_t count,
                             const std::vector<CommunityMember>& accounts)
    : market_(market), quotes_(quotes), seed_(seed), anchor_(portfolioAnchorOrdinal(seed)), accounts_(accounts) {
    // stocksByIndustry_ is ordered, so industries_ lists industry codes ascending and a drawn
    // index picks the same industry for the same market.
    for (const Security& security : market.securities())
        if (security.isStock() && security.industry != 0) stocksByIndustry_[security.industry].push_back(security.id);
    for (const auto& [industry, stocks] : stocksByIndustry_) industries_.push_back(industry);
    // open takes indices modulo industries_.size(), so without any stock of an industry no
    // portfolio is made.
    if (industries_.empty()) count = 0;

    std::set<std::string> names;
    first_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Each portfolio's own stream, keyed by its index, so its draws do not depend on the
        // others; nextDay keys a later opening the same way.
        SeededRandom random(hashOf(seed, 0xC0A1, i));
        // One portfolio opened on the anchor day at the open; the others on trading days of the two years before.
        const int64_t created = i == 0 ? anchor_ : anchor_ - 1 - static_cast<int64_t>(random.below(kTwoYearsOfTradingDays - 1));
        const int createdSlot = i == 0 ? 0 : static_cast<int>(random.below(kSlotsPerDay));
        std::vector<uint32_t> chosen;
        // open leaves in chosen the stocks it bought, in the order of their opening trades, so
        // trades[k] opens chosen[k].
        Portfolio portfolio = open(i, created, createdSlot, random, chosen, names);

        // Later changes for portfolios old enough to have a history by the anchor day.
        auto trade = [&](int64_t ordinal, uint32_t goodsId, int64_t volume, int type) {
            const int slot = static_cast<int>(random.below(kSlotsPerDay));
            portfolio.trades.push_back(tradeAt(ordinal, slot, goodsId, volume, type, reasonFor(type, random.next())));
        };
        const int64_t span = anchor_ - created;
        // Only portfolios created at least 12 trading days before the anchor and holding some
        // stock get extra trades; portfolio 0 never does.
        if (!chosen.empty() && span >= 12) {
            const int64_t small = portfolio.startCash * 4 / 100;
            if (i % 3 == 0) {
                const int64_t day = created + span / 3;
                // Sized at that day's close but priced by tradeAt at a drawn minute, so the amount
                // spent can differ from the budget.
                trade(day, chosen.front(), lotsFor(small, quotes_.closeOf(*market.find(chosen.front()), day)), kTradeAdd);
            }
            if (i % 4 == 1 && chosen.size() >= 2) {
                // The add above touches only chosen.front(), so this opening volume is still what
                // chosen.back() holds; half is sold in whole lots: 700 gives 300.
                const int64_t held = portfolio.trades[chosen.size() - 1].volume;
                if (held >= 200) trade(created + span / 2, chosen.back(), -(held / 200 * 100), kTradeReduce);
            }
            if (i % 5 == 2) {
                const auto& stocks = stocksByIndustry_[industries_[random.below(industries_.size())]];
                const uint32_t extra = stocks[random.below(stocks.size())];
                if (std::find(chosen.begin(), chosen.end(), extra) == chosen.end()) {
                    const int64_t opened = created + span / 4;
                    const int64_t volume = lotsFor(small, quotes_.closeOf(*market.find(extra), opened));
                    trade(opened, extra, volume, kTradeOpen);
                    trade(created + span * 2 / 3, extra, -volume, kTradeClose);
                }
            }
        }
        // Stable, so trades of the same minute keep their order; ids are given after sorting so
        // they rise with time: portfolio 3's run 61, 62, and so on.
        std::stable_sort(portfolio.trades.begin(), portfolio.trades.end(), [](const auto& a, const auto& b) {
            return std::tie(a.ordinal, a.minuteOfDay) < std::tie(b.ordinal, b.minuteOfDay);
        });
        for (size_t k = 0; k < portfolio.trades.size(); ++k) portfolio.trades[k].recordId = i * 20 + static_cast<uint32_t>(k) + 1;
        first_.push_back(std::move(portfolio));
    }

    // The book as it starts: its portfolios, owned by it.
    auto start = std::make_shared<PortfolioDay>();
    start->ordinal = anchor_;
    // An aliasing shared_ptr with no owner points into first_, which is reserved and filled
    // beforehand and not changed after.
    for (const Portfolio& portfolio : first_) start->portfolios.emplace_back(std::shared_ptr<const Portfolio>(), &portfolio);
    days_.push_back(std::move(start));
}

Portfolio PortfolioBook::open(uint32_t index, int64_t created, int createdSlot, SeededRandom& random,
                              std::vector<uint32_t>& chosen, std::set<std::string>& takenNames) const {
    Portfolio portfolio;
    portfolio.id = kFirstPortfolioId + index;
    std::string name = std::string(kNameHeads[random.below(std::size(kNameHeads))]) +
                       std::string(kNameTails[random.below(std::size(kNameTails))]);
    // Base names hold no "·", so the first retry keeps the whole name and later ones replace the
    // suffix: 价值精选, 价值精选·2, 价值精选·3.
    for (int n = 2; !takenNames.insert(name).second; ++n) name = name.substr(0, name.find("·")) + "·" + std::to_string(n);
    portfolio.name = name;
    // Indices 1, 7, 13 and so on take accounts in turn; only the other branch draws, so their
    // later draws shift with whether accounts_ is empty.
    if (!accounts_.empty() && index % 6 == 1) {
        portfolio.creator = accounts_[(index / 6) % accounts_.size()];
    } else {
        size_t creator = random.below(std::size(kCreatorNames));
        portfolio.creator = {kFirstCreatorId + static_cast<int64_t>(creator), std::string(kCreatorNames[creator])};
    }
    portfolio.createdOrdinal = created;
    portfolio.createdMinute = slotStartMinute(createdSlot);
    // Rounded to whole thousands of yuan, in hundredths: 123,456.7 gives 12,300,000.
    portfolio.startCash = static_cast<int64_t>(std::round(random.logUniform(50000, 1000000) / 1000)) * 1000 * 100;
    portfolio.golden = index % 9 == 4;
    portfolio.recommended = index % 13 == 5;
    portfolio.seedFollowers =
        index % 17 == 3 ? 10000 + static_cast<int64_t>(random.below(300000)) : static_cast<int64_t>(random.below(3000));
    portfolio.seedPraises = static_cast<int64_t>(random.below(800));
    constexpr int kSeedComments[] = {0, 3, 12, 25};
    portfolio.seedComments = kSeedComments[index % 4];
    // Every portfolio states its idea, in one to six sentences. A fourth of them count theirs by
    // their place instead of drawing from `random`, so that their positions and trades, drawn
    // next, do not depend on it.
    {
        std::string text;
        const size_t sentences =
            1 + (index % 4 == 2 ? index / 4 % std::size(kInvestmentSentences) : random.below(std::size(kInvestmentSentences)));
        // Starts at sentence index % 6 and wraps: index 5 with three sentences takes 5, 0 and 1.
        for (size_t k = 0; k < sentences; ++k) text += kInvestmentSentences[(index + k) % std::size(kInvestmentSentences)];
        portfolio.investment = text;
    }

    // Positions: cash only, one to three stocks, or six stocks of six industries.
    const size_t stockCount = index % 10 == 3 ? 0 : index % 10 == 7 ? 6 : 1 + random.below(3);
    const size_t firstIndustry = random.below(industries_.size());
    for (size_t k = 0; k < stockCount; ++k) {
        // Industries step by 7 from a drawn start (10 industries from 2: 2, 9, 6, 3, 0, 7); a
        // repeated stock is kept once, so chosen may be shorter than stockCount.
        const auto& stocks = stocksByIndustry_.at(industries_[(firstIndustry + k * 7) % industries_.size()]);
        uint32_t id = stocks[random.below(stocks.size())];
        if (std::find(chosen.begin(), chosen.end(), id) == chosen.end()) chosen.push_back(id);
    }
    // 85% of the start cash split evenly, the rest kept as cash: 12,300,000 over three stocks
    // gives 3,485,000 each.
    const int64_t share = chosen.empty() ? 0 : portfolio.startCash * 85 / 100 / static_cast<int64_t>(chosen.size());
    for (uint32_t id : chosen) {
        const int64_t volume = lotsFor(share, priceAt(id, created, createdSlot));
        portfolio.trades.push_back(tradeAt(created, createdSlot, id, volume, kTradeOpen, reasonFor(kTradeOpen, random.next())));
    }
    return portfolio;
}

uint32_t PortfolioBook::priceAt(uint32_t goodsId, int64_t ordinal, int slot) const {
    const Security* security = market_.find(goodsId);
    if (!security) return 0;
    // A slot outside 0 to kSlotsPerDay − 1 is clamped to the nearer end; an unknown security gives
    // 0.
    return quotes_.dayPath(*security, ordinal)->price[static_cast<size_t>(std::clamp(slot, 0, kSlotsPerDay - 1))];
}

PortfolioTrade PortfolioBook::tradeAt(int64_t ordinal, int slot, uint32_t goodsId, int64_t volume, int type,
                                      std::string reason) const {
    return {0, ordinal, slotStartMinute(slot), goodsId, volume, type, std::move(reason), priceAt(goodsId, ordinal, slot)};
}

std::shared_ptr<const PortfolioDay> PortfolioBook::through(int64_t ordinal) const {
    std::lock_guard lock(daysMutex_);
    if (ordinal <= anchor_) return days_.front();
    while (days_.back()->ordinal < ordinal) days_.push_back(nextDay(*days_.back()));
    return days_[static_cast<size_t>(ordinal - anchor_)];
}

std::shared_ptr<const PortfolioDay> PortfolioBook::nextDay(const PortfolioDay& before) const {
    // A shallow copy: portfolios that do not trade stay shared with the day before, and one that
    // trades is copied and replaced in this day only.
    auto day = std::make_shared<PortfolioDay>(before);
    day->ordinal = before.ordinal + 1;
    uint32_t recordId = kLaterRecordBase + static_cast<uint32_t>(day->ordinal - anchor_) * kLaterRecordsPerDay;
    // Once the day's trades reach the ids kept back for the opening, the remaining portfolios make
    // no trade that day.
    const uint32_t lastRecordId = recordId + kLaterRecordsPerDay - kSlotsPerDay;  // room for an opening's trades
    for (auto& portfolio : day->portfolios) {
        if (recordId >= lastRecordId) break;
        // Keyed by seed, day and id, so one portfolio's trading does not depend on the others'
        // until that limit is reached.
        const uint64_t hash = hashOf(seed_, 0x7EAD, static_cast<uint64_t>(day->ordinal), portfolio->id);
        if (hash % 100 >= kTradesInAHundredDays) continue;
        auto trade = laterTrade(*portfolio, day->ordinal, hash >> 8, recordId);
        if (!trade) continue;
        ++recordId;
        auto traded = std::make_shared<Portfolio>(*portfolio);
        traded->trades.push_back(std::move(*trade));
        portfolio = std::move(traded);
    }
    const uint64_t opening = hashOf(seed_, 0x0BE4, static_cast<uint64_t>(day->ordinal));
    if (opening % kDaysPerOpening == 0 && !industries_.empty()) {
        // The new index is the count, giving id kFirstPortfolioId + count for PortfolioDay::find
        // and the same stream key the constructor would use for it.
        const auto index = static_cast<uint32_t>(day->portfolios.size());
        SeededRandom random(hashOf(seed_, 0xC0A1, index));
        std::set<std::string> names;
        for (const auto& portfolio : day->portfolios) names.insert(portfolio->name);
        std::vector<uint32_t> chosen;
        auto portfolio = std::make_shared<const Portfolio>([&] {
            Portfolio made = open(index, day->ordinal, static_cast<int>((opening >> 16) % kSlotsPerDay), random, chosen, names);
            for (auto& trade : made.trades) trade.recordId = recordId++;
            return made;
        }());
        opened_.emplace(portfolio->id, portfolio);
        day->portfolios.push_back(std::move(portfolio));
    }
    return day;
}

std::optional<PortfolioTrade> PortfolioBook::laterTrade(const Portfolio& portfolio, int64_t ordinal, uint64_t hash,
                                                        uint32_t recordId) const {
    // A portfolio that started in cash stays so.
    if (portfolio.trades.empty() || industries_.empty()) return std::nullopt;
    int64_t cash = portfolio.startCash;
    std::map<uint32_t, int64_t> held;
    // Replays every trade so far into cash and holdings; a position sold to zero is erased.
    for (const PortfolioTrade& trade : portfolio.trades) {
        cash -= trade.volume * trade.price / 10;
        if ((held[trade.goodsId] += trade.volume) <= 0) held.erase(trade.goodsId);
    }
    SeededRandom random(hash);
    // Drawn in this fixed order before any branch, so each branch's later draws start at the same
    // point of the stream.
    const int slot = static_cast<int>(random.below(kSlotsPerDay));
    const uint64_t kind = random.below(100);
    const uint64_t reasonDrawn = random.next();
    auto made = [&](uint32_t goodsId, int64_t volume, int type) -> std::optional<PortfolioTrade> {
        PortfolioTrade trade = tradeAt(ordinal, slot, goodsId, volume, type, reasonFor(type, reasonDrawn));
        if (trade.price == 0) return std::nullopt;
        trade.recordId = recordId;
        return trade;
    };
    // The portfolio's value at the trade's minute, which the records' shares are parts of.
    auto value = [&] {
        double total = static_cast<double>(cash);
        for (const auto& [goodsId, volume] : held) total += static_cast<double>(volume) * (priceAt(goodsId, ordinal, slot) / 10.0);
        return total;
    };
    // A purchase comes to at least a hundredth of the portfolio, so that the records and the
    // positions show it (in whole percent) as more than nothing: what is left of the cash may not.
    auto buy = [&](uint32_t goodsId, int64_t budget, int type) -> std::optional<PortfolioTrade> {
        const uint32_t price = priceAt(goodsId, ordinal, slot);
        const int64_t volume = price == 0 ? 0 : std::min(budget, cash) * 10 / price / 100 * 100;
        // With a value of 10,000,000 a buy must come to at least 100,000; the budget is capped by
        // the cash left.
        if (volume < 100 || static_cast<double>(volume) * (price / 10.0) * 100 < value()) return std::nullopt;
        return made(goodsId, volume, type);
    };
    // Kind below 30 adds to a drawn holding, below 55 sells half of it if it holds 200 shares or
    // more, otherwise below 70 closes it; 70 and up, or no holding, tries a new stock.
    if (!held.empty() && kind < 70) {
        const auto position = std::next(held.begin(), static_cast<std::ptrdiff_t>(random.below(held.size())));
        if (kind < 30)
            return buy(position->first, portfolio.startCash * static_cast<int64_t>(3 + random.below(6)) / 100, kTradeAdd);
        if (kind < 55 && position->second >= 200) return made(position->first, -(position->second / 200 * 100), kTradeReduce);
        return made(position->first, -position->second, kTradeClose);
    }
    // A stock it does not hold, of any industry.
    const auto& stocks = stocksByIndustry_.at(industries_[random.below(industries_.size())]);
    const uint32_t goodsId = stocks[random.below(stocks.size())];
    if (held.contains(goodsId)) return std::nullopt;
    return buy(goodsId, portfolio.startCash * static_cast<int64_t>(10 + random.below(16)) / 100, kTradeOpen);
}

const Portfolio* PortfolioBook::find(uint32_t id) const {
    // first_ never changes after construction, so it is read without the lock; later portfolios
    // are found only once their opening day has been made.
    if (id >= kFirstPortfolioId && id - kFirstPortfolioId < first_.size()) return &first_[id - kFirstPortfolioId];
    std::lock_guard lock(daysMutex_);
    auto found = opened_.find(id);
    return found == opened_.end() ? nullptr : found->second.get();
}

uint32_t PortfolioBook::closeOn(uint32_t goodsId, int64_t ordinal, const MarketMoment& now) const {
    const Security* security = market_.find(goodsId);
    if (!security) return 0;
    // On or after now's day: the latest quote at now.points; before it: the day's close; unknown
    // securities give 0.
    if (ordinal >= now.ordinal) return quotes_.dayQuote(*security, now.ordinal, now.points).price;
    return quotes_.closeOf(*security, ordinal);
}

int64_t PortfolioBook::cashOn(const Portfolio& portfolio, int64_t ordinal, const MarketMoment& now) const {
    int64_t cash = portfolio.startCash;
    for (const PortfolioTrade& trade : portfolio.trades) {
        // Trades are oldest first, so the first one after ordinal or not yet come ends the walk;
        // the same holds in positionsOn.
        if (trade.ordinal > ordinal || !hasCome(trade.ordinal, trade.minuteOfDay, now)) break;
        // Sales have negative volume and add cash back; buying 3200 at 12,345 costs 3,950,400.
        cash -= trade.volume * trade.price / 10;
    }
    return cash;
}

std::vector<PortfolioPosition> PortfolioBook::positionsOn(const Portfolio& portfolio, int64_t ordinal,
                                                          const MarketMoment& now) const {
    std::vector<PortfolioPosition> positions;
    for (const PortfolioTrade& trade : portfolio.trades) {
        if (trade.ordinal > ordinal || !hasCome(trade.ordinal, trade.minuteOfDay, now)) break;
        auto held = std::find_if(positions.begin(), positions.end(),
                                 [&](const PortfolioPosition& p) { return p.goodsId == trade.goodsId; });
        const int64_t amount = trade.volume * trade.price / 10;
        if (held == positions.end()) {
            if (trade.volume <= 0) continue;
            positions.push_back({trade.goodsId, trade.volume, amount, trade.ordinal, trade.minuteOfDay});
            continue;
        }
        if (trade.volume > 0) {
            held->cost += amount;
        } else {
            // A sale keeps cost in proportion to the shares left: 300 costing 360,000, selling
            // 100, leaves 240,000; selling all leaves 0.
            held->cost = held->volume + trade.volume <= 0 ? 0 : held->cost * (held->volume + trade.volume) / held->volume;
        }
        held->volume += trade.volume;
        // An emptied position is dropped, so a later buy opens a new one with its own opening day.
        if (held->volume <= 0) positions.erase(held);
    }
    return positions;
}

int64_t PortfolioBook::valueOn(const Portfolio& portfolio, int64_t ordinal, const MarketMoment& now) const {
    int64_t value = cashOn(portfolio, ordinal, now);
    for (const PortfolioPosition& position : positionsOn(portfolio, ordinal, now))
        value += position.volume * closeOn(position.goodsId, ordinal, now) / 10;
    return value;
}

TradeShares PortfolioBook::sharesAround(const Portfolio& portfolio, size_t index) const {
    if (index >= portfolio.trades.size()) return {};
    const PortfolioTrade& traded = portfolio.trades[index];
    // Other holdings are valued at the trade's minute slot, found back from its minute; the traded
    // stock at the trade's price.
    const int slot = slotOfMinute(traded.minuteOfDay);
    int64_t cash = portfolio.startCash;
    std::map<uint32_t, int64_t> held;
    for (size_t k = 0; k <= index; ++k) {
        const PortfolioTrade& trade = portfolio.trades[k];
        cash -= trade.volume * trade.price / 10;
        if ((held[trade.goodsId] += trade.volume) <= 0) held.erase(trade.goodsId);
    }
    int64_t value = cash;
    for (const auto& [goodsId, volume] : held)
        value += volume * (goodsId == traded.goodsId ? traded.price : priceAt(goodsId, traded.ordinal, slot)) / 10;
    auto share = [&](int64_t volume) -> int64_t {
        if (value <= 0) return 0;
        return std::lround(static_cast<double>(volume) * (traded.price / 10.0) / static_cast<double>(value) * 10000);
    };
    const auto after = held.find(traded.goodsId);
    const int64_t heldAfter = after == held.end() ? 0 : after->second;
    // Before is after less the trade: buying 1000 onto 2000 gives the worth of 2000 and 3000
    // shares over the same value; a value of zero or less gives 0.
    return {share(heldAfter - traded.volume), share(heldAfter)};
}

std::vector<ReturnPoint> PortfolioBook::returnLine(const Portfolio& portfolio, const MarketMoment& now) const {
    std::vector<ReturnPoint> line;
    int64_t created = portfolio.createdOrdinal;
    if (!exists(portfolio, now)) return line;
    // Both bases are closes of the creation day, so the line starts from the creation day's
    // closing value rather than the start cash.
    double base = static_cast<double>(valueOn(portfolio, created, now));
    double indexBase = closeOn(kCsi300Id, created, now);
    // Replays the trades once while walking the days.
    int64_t cash = portfolio.startCash;
    std::map<uint32_t, int64_t> held;
    size_t next = 0;
    for (int64_t day = created; day <= now.ordinal; ++day) {
        // Applies the trades of days up to this one that have come by now, stopping at the first
        // that has not.
        for (; next < portfolio.trades.size() && portfolio.trades[next].ordinal <= day &&
               hasCome(portfolio.trades[next].ordinal, portfolio.trades[next].minuteOfDay, now);
             ++next) {
            const PortfolioTrade& trade = portfolio.trades[next];
            cash -= trade.volume * trade.price / 10;
            if ((held[trade.goodsId] += trade.volume) <= 0) held.erase(trade.goodsId);
        }
        int64_t value = cash;
        for (const auto& [goodsId, volume] : held) value += volume * closeOn(goodsId, day, now) / 10;
        ReturnPoint point;
        point.date = dateNumber(dayOfOrdinal(day));
        if (day != created) {
            // A base of 10,000,000 and a value of 10,250,000 give 250, that is 2.50%.
            point.groupInvestment = ratioToReturn(static_cast<double>(value), base);
            point.hs300Investment = ratioToReturn(closeOn(kCsi300Id, day, now), indexBase);
        }
        line.push_back(point);
    }
    return line;
}

PortfolioReturns PortfolioBook::returns(const Portfolio& portfolio, const MarketMoment& now) const {
    PortfolioReturns result;
    int64_t created = portfolio.createdOrdinal;
    // A portfolio created after now's day is valued on its creation day and all its returns are 0.
    int64_t today = std::max(now.ordinal, created);
    result.value = valueOn(portfolio, today, now);
    double latest = static_cast<double>(result.value);
    auto since = [&](int64_t days) {
        // Days count back in trading days, capped at creation: created three days ago, week and
        // month returns equal the total.
        int64_t from = std::max(created, today - days);
        return from == today ? 0 : ratioToReturn(latest, static_cast<double>(valueOn(portfolio, from, now)));
    };
    result.day = since(1);
    result.week = since(5);
    result.month = since(20);
    result.total = today == created ? 0 : ratioToReturn(latest, static_cast<double>(valueOn(portfolio, created, now)));
    return result;
}

}  // namespace zt::server
