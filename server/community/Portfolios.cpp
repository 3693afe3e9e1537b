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

constexpr std::string_view kNameHeads[] = {"稳健"sv, "价值"sv, "成长"sv, "趋势"sv, "红利"sv, "科技"sv, "消费"sv, "蓝筹"sv,
                                           "龙头"sv, "低估"sv, "量化"sv, "逆向"sv, "均衡"sv, "进取"sv, "长线"sv, "行稳"sv};
constexpr std::string_view kNameTails[] = {"先锋"sv, "精选"sv, "掘金"sv, "优选"sv, "动力"sv, "配置"sv, "之道"sv,
                                           "策略"sv, "组合"sv, "致远"sv};
// Creators who have no account here; one name holds the separator of the creator field.
constexpr std::string_view kCreatorNames[] = {"股海老兵"sv, "小李飞刀"sv, "价投阿明"sv, "A|股达人"sv, "晨曦"sv,
                                              "量化小王"sv, "慢牛张"sv, "东方不败"sv, "长线持有者"sv, "追风少年"sv,
                                              "静水流深"sv, "老周说股"sv};
constexpr int64_t kFirstCreatorId = 80001;
constexpr std::string_view kReasons[] = {"业绩超预期，估值合理"sv, "行业景气度回升"sv, "技术面突破平台"sv,
                                         "获利了结，控制仓位"sv, "调仓换股"sv, "分红在即，逢低布局"sv};
constexpr std::string_view kInvestmentSentences[] = {
    "本组合坚持价值投资，重点配置估值合理、现金流稳定的行业龙头。"sv,
    "仓位控制在五到八成之间，遇到系统性风险时及时降低仓位。"sv,
    "选股看重公司治理、分红能力和所处行业的长期空间，不追逐短期热点。"sv,
    "单只个股不超过总资产的三成，分散在多个行业以降低波动。"sv,
    "每季度复盘一次，对逻辑改变的个股坚决调出。"sv,
    "欢迎大家讨论交流，投资有风险，入市需谨慎。"sv};
constexpr int64_t kTwoYearsOfTradingDays = 500;
constexpr int kOpeningMinute = 9 * 60 + 30;
constexpr int kTradingMinutesSpan = 330;  // 09:30 to 15:00

int64_t lotsFor(int64_t cashCents, uint32_t price) {
    // Value in hundredths of a yuan is volume × price (thousandths) / 10.
    int64_t volume = price == 0 ? 0 : cashCents * 10 / price / 100 * 100;
    return std::max<int64_t>(volume, 100);
}

int32_t ratioToReturn(double value, double base) {
    if (base <= 0) return 0;
    return static_cast<int32_t>(std::lround((value / base - 1.0) * 10000.0));
}

constexpr int64_t kAnchorDays = 40;

}  // namespace

int64_t portfolioAnchorOrdinal(uint64_t seed) {
    static const int64_t firstOf2026 = tradingOrdinal(Days{std::chrono::year{2026} / 1 / 1});
    return firstOf2026 + static_cast<int64_t>(hashOf(seed, 0xA4C0) % kAnchorDays);
}

bool PortfolioBook::hasCome(int64_t ordinal, int minuteOfDay, const MarketMoment& now) {
    if (ordinal != now.ordinal) return ordinal < now.ordinal;
    // The market's day is behind a later calendar day (before the open, a weekend) as a whole.
    if (now.sysDate != dateNumber(dayOfOrdinal(ordinal))) return true;
    const int nowMinute = static_cast<int>(now.sysTime / 10000 * 60 + now.sysTime / 100 % 100);
    return minuteOfDay <= nowMinute;
}

PortfolioBook::PortfolioBook(const Market& market, const QuoteModel& quotes, uint64_t seed, uint32_t count,
                             const std::vector<CommunityMember>& accounts)
    : market_(market), quotes_(quotes) {
    const int64_t anchor = portfolioAnchorOrdinal(seed);
    // A close of the history, the same whatever day it is now.
    auto closeOf = [&](uint32_t goodsId, int64_t ordinal) -> uint32_t {
        const Security* security = market.find(goodsId);
        return security ? quotes.closeOf(*security, ordinal) : 0;
    };
    std::map<uint32_t, std::vector<uint32_t>> stocksByIndustry;
    for (const Security& security : market.securities())
        if (security.isStock() && security.industry != 0) stocksByIndustry[security.industry].push_back(security.id);
    std::vector<uint32_t> industries;
    for (const auto& [industry, stocks] : stocksByIndustry) industries.push_back(industry);
    if (industries.empty()) count = 0;

    std::set<std::string> names;
    portfolios_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        SeededRandom random(hashOf(seed, 0xC0A1, i));
        Portfolio portfolio;
        portfolio.id = kFirstPortfolioId + i;
        std::string name = std::string(kNameHeads[random.below(std::size(kNameHeads))]) +
                           std::string(kNameTails[random.below(std::size(kNameTails))]);
        for (int n = 2; !names.insert(name).second; ++n) name = name.substr(0, name.find("·")) + "·" + std::to_string(n);
        portfolio.name = name;
        if (!accounts.empty() && i % 6 == 1) {
            portfolio.creator = accounts[(i / 6) % accounts.size()];
        } else {
            size_t creator = random.below(std::size(kCreatorNames));
            portfolio.creator = {kFirstCreatorId + static_cast<int64_t>(creator), std::string(kCreatorNames[creator])};
        }
        // One portfolio opened on the anchor day; the others on trading days of the two years before.
        portfolio.createdOrdinal =
            i == 0 ? anchor : anchor - 1 - static_cast<int64_t>(random.below(kTwoYearsOfTradingDays - 1));
        portfolio.createdMinute = i == 0 ? kOpeningMinute : kOpeningMinute + static_cast<int>(random.below(kTradingMinutesSpan));
        portfolio.startCash = static_cast<int64_t>(std::round(random.logUniform(50000, 1000000) / 1000)) * 1000 * 100;
        portfolio.golden = i % 9 == 4;
        portfolio.recommended = i % 13 == 5;
        portfolio.seedFollowers =
            i % 17 == 3 ? 10000 + static_cast<int64_t>(random.below(300000)) : static_cast<int64_t>(random.below(3000));
        portfolio.seedPraises = static_cast<int64_t>(random.below(800));
        constexpr int kSeedComments[] = {0, 3, 12, 25};
        portfolio.seedComments = kSeedComments[i % 4];
        // Every portfolio states its idea, in one to six sentences. A fourth of them count theirs by
        // their place instead of drawing from `random`, so that their positions and trades, drawn
        // next, do not depend on it.
        {
            std::string text;
            const size_t sentences =
                1 + (i % 4 == 2 ? i / 4 % std::size(kInvestmentSentences) : random.below(std::size(kInvestmentSentences)));
            for (size_t k = 0; k < sentences; ++k) text += kInvestmentSentences[(i + k) % std::size(kInvestmentSentences)];
            portfolio.investment = text;
        }

        // Positions: cash only, one to three stocks, or six stocks of six industries.
        size_t stockCount = i % 10 == 3 ? 0 : i % 10 == 7 ? 6 : 1 + random.below(3);
        std::vector<uint32_t> chosen;
        size_t firstIndustry = random.below(industries.size());
        for (size_t k = 0; k < stockCount; ++k) {
            const auto& stocks = stocksByIndustry[industries[(firstIndustry + k * 7) % industries.size()]];
            uint32_t id = stocks[random.below(stocks.size())];
            if (std::find(chosen.begin(), chosen.end(), id) == chosen.end()) chosen.push_back(id);
        }
        int64_t created = portfolio.createdOrdinal;
        auto trade = [&](int64_t ordinal, uint32_t goodsId, int64_t volume, int type) {
            int minute = ordinal == created ? portfolio.createdMinute
                                            : kOpeningMinute + static_cast<int>(random.below(kTradingMinutesSpan));
            portfolio.trades.push_back({0, ordinal, minute, goodsId, volume, type,
                                        std::string(kReasons[random.below(std::size(kReasons))])});
        };
        int64_t share = chosen.empty() ? 0 : portfolio.startCash * 85 / 100 / static_cast<int64_t>(chosen.size());
        for (uint32_t id : chosen) trade(created, id, lotsFor(share, closeOf(id, created)), kTradeOpen);

        // Later changes for portfolios old enough to have a history by the anchor day.
        int64_t span = anchor - created;
        if (!chosen.empty() && span >= 12) {
            int64_t small = portfolio.startCash * 4 / 100;
            if (i % 3 == 0) {
                int64_t day = created + span / 3;
                trade(day, chosen.front(), lotsFor(small, closeOf(chosen.front(), day)), kTradeAdd);
            }
            if (i % 4 == 1 && chosen.size() >= 2) {
                int64_t held = portfolio.trades[chosen.size() - 1].volume;
                if (held >= 200) trade(created + span / 2, chosen.back(), -(held / 200 * 100), kTradeReduce);
            }
            if (i % 5 == 2) {
                const auto& stocks = stocksByIndustry[industries[(firstIndustry + 3) % industries.size()]];
                uint32_t extra = stocks[random.below(stocks.size())];
                if (std::find(chosen.begin(), chosen.end(), extra) == chosen.end()) {
                    int64_t opened = created + span / 4;
                    int64_t volume = lotsFor(small, closeOf(extra, opened));
                    trade(opened, extra, volume, kTradeOpen);
                    trade(created + span * 2 / 3, extra, -volume, kTradeClose);
                }
            }
        }
        std::stable_sort(portfolio.trades.begin(), portfolio.trades.end(), [](const auto& a, const auto& b) {
            return std::tie(a.ordinal, a.minuteOfDay) < std::tie(b.ordinal, b.minuteOfDay);
        });
        for (size_t k = 0; k < portfolio.trades.size(); ++k)
            portfolio.trades[k].recordId = i * 20 + static_cast<uint32_t>(k) + 1;
        portfolios_.push_back(std::move(portfolio));
    }
}

const Portfolio* PortfolioBook::find(uint32_t id) const {
    if (id < kFirstPortfolioId || id - kFirstPortfolioId >= portfolios_.size()) return nullptr;
    return &portfolios_[id - kFirstPortfolioId];
}

uint32_t PortfolioBook::closeOn(uint32_t goodsId, int64_t ordinal, const MarketMoment& now) const {
    const Security* security = market_.find(goodsId);
    if (!security) return 0;
    if (ordinal >= now.ordinal) return quotes_.dayQuote(*security, now.ordinal, now.points).price;
    return quotes_.closeOf(*security, ordinal);
}

int64_t PortfolioBook::cashOn(const Portfolio& portfolio, int64_t ordinal, const MarketMoment& now) const {
    int64_t cash = portfolio.startCash;
    for (const PortfolioTrade& trade : portfolio.trades) {
        if (trade.ordinal > ordinal || !hasCome(trade.ordinal, trade.minuteOfDay, now)) break;
        cash -= trade.volume * closeOn(trade.goodsId, trade.ordinal, now) / 10;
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
        int64_t amount = trade.volume * closeOn(trade.goodsId, trade.ordinal, now) / 10;
        if (held == positions.end()) {
            if (trade.volume <= 0) continue;
            positions.push_back({trade.goodsId, trade.volume, amount, trade.ordinal, trade.minuteOfDay});
            continue;
        }
        if (trade.volume > 0) {
            held->cost += amount;
        } else {
            held->cost = held->volume + trade.volume <= 0 ? 0 : held->cost * (held->volume + trade.volume) / held->volume;
        }
        held->volume += trade.volume;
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

std::vector<ReturnPoint> PortfolioBook::returnLine(const Portfolio& portfolio, const MarketMoment& now) const {
    std::vector<ReturnPoint> line;
    int64_t created = portfolio.createdOrdinal;
    if (!exists(portfolio, now)) return line;
    double base = static_cast<double>(valueOn(portfolio, created, now));
    double indexBase = closeOn(kCsi300Id, created, now);
    // Replays the trades once while walking the days.
    int64_t cash = portfolio.startCash;
    std::map<uint32_t, int64_t> held;
    size_t next = 0;
    for (int64_t day = created; day <= now.ordinal; ++day) {
        for (; next < portfolio.trades.size() && portfolio.trades[next].ordinal <= day &&
               hasCome(portfolio.trades[next].ordinal, portfolio.trades[next].minuteOfDay, now);
             ++next) {
            const PortfolioTrade& trade = portfolio.trades[next];
            cash -= trade.volume * closeOn(trade.goodsId, trade.ordinal, now) / 10;
            if ((held[trade.goodsId] += trade.volume) <= 0) held.erase(trade.goodsId);
        }
        int64_t value = cash;
        for (const auto& [goodsId, volume] : held) value += volume * closeOn(goodsId, day, now) / 10;
        ReturnPoint point;
        point.date = dateNumber(dayOfOrdinal(day));
        if (day != created) {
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
    int64_t today = std::max(now.ordinal, created);
    result.value = valueOn(portfolio, today, now);
    double latest = static_cast<double>(result.value);
    auto since = [&](int64_t days) {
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
