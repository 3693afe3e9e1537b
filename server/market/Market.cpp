/*
 * Builds the whole simulated market from one seed and then serves it read-only. A private builder
 * draws, in a fixed order, the sectors, the stock codes of five code pools, each stock's name,
 * sector links and figures, the indices and their members, and last the history of the securities
 * table: renamed, added and removed stocks. Every draw comes from the one seeded generator in that
 * order, so a change to the order, a count or a word list changes everything drawn after it.
 * Market takes the builder's results, indexes them by id, gives three added stocks special roles,
 * and answers lookups, each version's table and the changes between versions.
 */
#include "Market.h"

#include "NameTable.h"
#include "Random.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace zt::server {

namespace {

// Stocks per exchange or board. build() splits the Shanghai count into two thirds (800 codes from
// 600000-601999) and one third (400 from 603000-603999).
constexpr size_t kShanghaiStocks = 1200;
constexpr size_t kShenzhenMainStocks = 500;
constexpr size_t kSmeStocks = 600;
constexpr size_t kChiNextStocks = 400;
// Sizes of the table history: 10 current stocks carry another name in the template, 15 are absent
// from it, and 12 template rows are listed no more.
constexpr size_t kRenamedSinceTemplate = 10;
constexpr size_t kAddedSinceTemplate = 15;
constexpr size_t kRemovedSinceTemplate = 12;

// Inclusive bounds: both first and last can be drawn.
struct CodePool {
    uint32_t first;
    uint32_t last;
};

struct IndexDefinition {
    uint32_t id;
    std::string_view name;
    uint32_t basePrice;  // thousandths of a point
    uint32_t boards;     // members drawn from the stocks of these boards
    size_t sample;       // 0: all of them
};

using namespace std::string_view_literals;

// Ids are fixed here. Members are the stocks sharing any board bit with `boards`. The sampling
// draws for each definition in turn, so this order is part of what a seed produces.
constexpr IndexDefinition kIndices[] = {
    {1, "上证指数"sv, 3200000, kBoardShanghai, 0},
    {2, "A股指数"sv, 3350000, kBoardShanghai, 0},
    {3, "B股指数"sv, 250000, kBoardShanghai, 50},
    {9, "上证380"sv, 5000000, kBoardShanghai, 380},
    {10, "上证180"sv, 8000000, kBoardShanghai, 180},
    {16, "上证50"sv, 2400000, kBoardShanghai, 50},
    {300, "沪深300"sv, 3800000, kBoardShanghai | kBoardShenzhen, 300},
    {905, "中证500"sv, 5800000, kBoardShanghai | kBoardShenzhen, 500},
    {880001, "两市综指"sv, 4000000, kBoardShanghai | kBoardShenzhen, 0},
    {880002, "次新股指"sv, 1500000, kBoardShanghai | kBoardShenzhen, 60},
    {1399001, "深证成指"sv, 10500000, kBoardShenzhen, 500},
    {1399003, "成份B指"sv, 6000000, kBoardShenzhen, 40},
    {1399004, "深证100R"sv, 6200000, kBoardShenzhen, 100},
    {1399005, "中小板指"sv, 6800000, kBoardSME, 100},
    {1399006, "创业板指"sv, 2100000, kBoardChiNext, 100},
    {1399102, "创业板综"sv, 2600000, kBoardChiNext, 0},
    {1399106, "深证综指"sv, 1900000, kBoardShenzhen, 0},
    {5500001, "沪深基金"sv, 6000000, kBoardShanghai | kBoardShenzhen, 30},
};

// `count` distinct codes of the pool, ascending; codes in `taken` are skipped.
std::vector<uint32_t> drawCodes(SeededRandom& random, CodePool pool, size_t count, std::set<uint32_t>& taken) {
    std::vector<uint32_t> codes;
    for (uint32_t code = pool.first; code <= pool.last; ++code)
        if (!taken.count(code)) codes.push_back(code);
    // Partial Fisher-Yates shuffle: after step i the first i + 1 entries are distinct free codes.
    // When fewer codes are free than asked, every free code is returned.
    for (size_t i = 0; i < count && i < codes.size(); ++i) std::swap(codes[i], codes[i + random.below(codes.size() - i)]);
    codes.resize(std::min(count, codes.size()));
    // Ascending, so including() can binary-search the list and stocks are added in code order.
    std::sort(codes.begin(), codes.end());
    // Recorded so that later draws on the same set, the removed codes in drawHistory, never reuse
    // a listed code.
    taken.insert(codes.begin(), codes.end());
    return codes;
}

// `codes` (ascending, drawn from a pool) with `code` among them: it takes the place of the drawn code
// nearest above it, so the count stays. The securities that examples name (600000, 000001) are
// always listed this way.
std::vector<uint32_t> including(std::vector<uint32_t> codes, uint32_t code, std::set<uint32_t>& taken) {
    // A code already drawn needs nothing. An empty draw stays empty, and then the code is not
    // listed either.
    if (codes.empty() || std::binary_search(codes.begin(), codes.end(), code)) return codes;
    // Example: with codes {3, 7, 9}, code 5 replaces 7, giving {3, 5, 9}; code 10, above them all,
    // replaces the last one, 9. For 600000 and 1, the lowest codes of their pools, the smallest
    // drawn code is replaced.
    auto replaced = std::lower_bound(codes.begin(), codes.end(), code);
    if (replaced == codes.end()) --replaced;
    // The replaced code becomes free again, so it can later serve as a removed stock's code.
    taken.erase(*replaced);
    *replaced = code;
    taken.insert(code);
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Rounds to a multiple of 10 thousandths, halves away from zero, with 10 as the floor: 12345 gives
// 12350, and 3 gives 10 rather than 0.
uint32_t roundToTick(double thousandths) { return static_cast<uint32_t>(std::max(10.0, std::round(thousandths / 10.0) * 10.0)); }

// Holds the draw state. build() runs once; its public members are the results that Market moves
// out.
class Builder {
public:
    explicit Builder(uint64_t seed) : random_(seed) {}

    std::vector<Security> securities;
    std::vector<TableRow> removed;
    std::unordered_map<uint32_t, std::string> renamed;
    std::vector<uint32_t> added;

    void build() {
        // Sectors come first because makeStock picks from their id lists.
        addSectors();
        std::set<uint32_t> takenShanghai, takenShenzhen;
        // Each exchange keeps its own taken set. Shenzhen ids are its codes plus kShenzhenOffset,
        // so codes from the two exchanges never clash as ids.
        addStocks(including(drawCodes(random_, {600000, 601999}, kShanghaiStocks * 2 / 3, takenShanghai), 600000, takenShanghai),
                  0, kBoardShanghai);
        addStocks(drawCodes(random_, {603000, 603999}, kShanghaiStocks / 3, takenShanghai), 0, kBoardShanghai);
        addStocks(including(drawCodes(random_, {1, 1999}, kShenzhenMainStocks, takenShenzhen), 1, takenShenzhen),
                  kShenzhenOffset, kBoardShenzhen);
        addStocks(drawCodes(random_, {2001, 2999}, kSmeStocks, takenShenzhen), kShenzhenOffset, kBoardShenzhen | kBoardSME);
        addStocks(drawCodes(random_, {300001, 300999}, kChiNextStocks, takenShenzhen), kShenzhenOffset,
                  kBoardShenzhen | kBoardChiNext);
        // Indices come after every stock, since their members are drawn from the stocks already
        // added.
        addIndices();
        // Sector members can be filled only now, once every stock and its sector links exist.
        fillSectorMembers();
        // Sorted so that securities ends ascending by id, as Market's accessor states, and so the
        // positions drawHistory shuffles are in id order.
        std::sort(securities.begin(), securities.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        drawHistory(takenShanghai, takenShenzhen);
    }

private:
    // The only source of randomness; the order of calls on it below is part of what a seed
    // produces.
    SeededRandom random_;
    // Every stock name handed out so far, current and removed alike; it only grows.
    std::set<std::string> names_;
    // Sector ids in creation order. An industry's position in industries() is also its position in
    // industryIds_.
    std::vector<uint32_t> industryIds_, regionIds_, conceptIds_;

    // Appends to securities and returns a reference into it, valid only until the next append;
    // callers copy the id at once.
    Security& addSector(uint32_t id, std::string name) {
        Security& sector = securities.emplace_back();
        sector.id = id;
        sector.name = std::move(name);
        sector.kind = SecurityKind::Sector;
        sector.basePrice = roundToTick(random_.logUniform(600000, 3000000));
        sector.volatility = 0.012 + 0.008 * random_.unit();
        return sector;
    }

    // Ids run from each base + 1 in list order, so the first concept's id is kConceptSectorBase +
    // 1.
    void addSectors() {
        uint32_t id = kConceptSectorBase + 1;
        for (auto name : conceptNames()) conceptIds_.push_back(addSector(id++, std::string(name)).id);
        id = kIndustrySectorBase + 1;
        for (const auto& industry : industries()) industryIds_.push_back(addSector(id++, std::string(industry.sectorName)).id);
        id = kRegionSectorBase + 1;
        // The word is added to the sector's name only. makeStock compares prefixes with the bare
        // region names.
        for (auto name : regionNames()) regionIds_.push_back(addSector(id++, std::string(name) + "板块").id);
    }

    // Draws a prefix and an industry suffix until the name is new. After 50 tries a fixed word is
    // appended. After 100 tries the name is the prefix plus the set's size in digits. Such a name
    // cannot be taken: it enters the set only when the set has that size, and the set then grows.
    // So the 102nd try at the latest ends the loop. prefixOut returns the prefix for region
    // matching.
    std::string uniqueStockName(size_t industry, std::string& prefixOut) {
        auto suffixes = industries()[industry].stockSuffixes;
        auto prefixes = namePrefixes();
        for (int attempt = 0;; ++attempt) {
            std::string prefix(prefixes[random_.below(prefixes.size())]);
            std::string name = prefix + std::string(suffixes[random_.below(suffixes.size())]);
            if (attempt > 50) name += "股份";
            if (attempt > 100) name = prefix + std::to_string(names_.size());
            if (names_.insert(name).second) {
                prefixOut = prefix;
                return name;
            }
        }
    }

    Security makeStock(uint32_t id, uint32_t boards) {
        Security stock;
        stock.id = id;
        stock.boards = boards;
        size_t industry = random_.below(industries().size());
        std::string prefix;
        stock.name = uniqueStockName(industry, prefix);
        stock.industry = industryIds_[industry];
        auto regions = regionNames();
        // A stock whose prefix is itself a region name belongs to that region's sector; any other
        // stock gets a drawn region.
        auto sameRegion = std::find(regions.begin(), regions.end(), prefix);
        stock.region = sameRegion != regions.end() ? regionIds_[sameRegion - regions.begin()]
                                                   : regionIds_[random_.below(regionIds_.size())];
        // Up to three draws, and a repeated concept is dropped, so a stock has 0 to 3 concepts.
        size_t conceptCount = random_.below(4);
        for (size_t i = 0; i < conceptCount; ++i) {
            uint32_t conceptId = conceptIds_[random_.below(conceptIds_.size())];
            if (std::find(stock.concepts.begin(), stock.concepts.end(), conceptId) == stock.concepts.end())
                stock.concepts.push_back(conceptId);
        }
        // One outcome of below(100) picks the high price range (100000 to 800000 thousandths); the
        // rest use 3000 to 60000.
        bool highPriced = random_.below(100) == 0;
        stock.basePrice = roundToTick(highPriced ? random_.logUniform(100000, 800000) : random_.logUniform(3000, 60000));
        stock.volatility = 0.015 + 0.02 * random_.unit();
        // Share counts are floored: the total to a multiple of 10000, and the float and daily
        // volume to multiples of 100. The float is the total scaled by 0.5 + 0.5 * unit(). The
        // added 100 keeps the daily volume above zero even when the product floors to 0.
        stock.totalShares = static_cast<uint64_t>(random_.logUniform(1.5e8, 2e10)) / 10000 * 10000;
        stock.floatShares = static_cast<uint64_t>(stock.totalShares * (0.5 + 0.5 * random_.unit())) / 100 * 100;
        stock.dailyVolume = static_cast<uint64_t>(stock.floatShares * random_.logUniform(0.003, 0.06)) / 100 * 100 + 100;
        // Negative for 8 of the 100 outcomes of below(100).
        stock.baseEarningsRatio = random_.logUniform(6, 150) * (random_.below(100) < 8 ? -1 : 1);
        stock.baseBookRatio = random_.logUniform(0.7, 12);
        return stock;
    }

    // `offset` turns a code into a security id. Every stock of one call gets the same board bits.
    void addStocks(const std::vector<uint32_t>& codes, uint32_t offset, uint32_t boards) {
        for (uint32_t code : codes) securities.push_back(makeStock(code + offset, boards));
    }

    // A stock qualifies when any bit of `boards` is among its own. Every stock has the Shanghai or
    // the Shenzhen bit, so Shanghai | Shenzhen takes them all.
    std::vector<uint32_t> stocksOf(uint32_t boards) const {
        std::vector<uint32_t> ids;
        for (const auto& security : securities)
            if (security.isStock() && (security.boards & boards)) ids.push_back(security.id);
        return ids;
    }

    void addIndices() {
        for (const auto& definition : kIndices) {
            auto members = stocksOf(definition.boards);
            // A sample of 0, or one no smaller than the stocks available, keeps every member.
            // Otherwise the same partial shuffle as drawCodes picks the sample, e.g. 300 of the
            // 2900 stocks for id 300.
            if (definition.sample && definition.sample < members.size()) {
                for (size_t i = 0; i < definition.sample; ++i)
                    std::swap(members[i], members[i + random_.below(members.size() - i)]);
                members.resize(definition.sample);
                // Sorted to match the ascending order of the unsampled lists.
                std::sort(members.begin(), members.end());
            }
            Security index;
            index.id = definition.id;
            index.name = std::string(definition.name);
            index.kind = SecurityKind::Index;
            index.basePrice = definition.basePrice;
            index.volatility = 0.010 + 0.006 * random_.unit();
            index.members = std::move(members);
            securities.push_back(std::move(index));
        }
    }

    void fillSectorMembers() {
        std::unordered_map<uint32_t, Security*> byId;
        // These pointers into securities stay valid because nothing is appended while they are in
        // use.
        for (auto& security : securities) byId[security.id] = &security;
        for (const auto& stock : securities) {
            if (!stock.isStock()) continue;
            // The industry and region ids were taken from the sector lists, so they are always
            // found here.
            byId[stock.industry]->members.push_back(stock.id);
            byId[stock.region]->members.push_back(stock.id);
            for (uint32_t conceptId : stock.concepts) byId[conceptId]->members.push_back(stock.id);
        }
        // Indices are not stocks, so they pass through here too: their members are re-sorted and
        // their volumes summed the same way.
        for (auto& security : securities) {
            if (security.isStock()) continue;
            std::sort(security.members.begin(), security.members.end());
            uint64_t volume = 0;
            for (uint32_t member : security.members) volume += byId[member]->dailyVolume;
            // An aggregate's volume is its members' sum with 1000000 as the floor, so a concept
            // that drew no members still trades.
            security.dailyVolume = std::max<uint64_t>(volume, 1000000);
        }
    }

    void drawHistory(std::set<uint32_t>& takenShanghai, std::set<uint32_t>& takenShenzhen) {
        std::vector<size_t> stockPositions;
        for (size_t i = 0; i < securities.size(); ++i)
            if (securities[i].isStock()) stockPositions.push_back(i);
        // Partial shuffle of the first 25 stock positions: 10 for renamed stocks, then 15 for
        // added ones, so no stock is both.
        for (size_t i = 0; i < kRenamedSinceTemplate + kAddedSinceTemplate; ++i)
            std::swap(stockPositions[i], stockPositions[i + random_.below(stockPositions.size() - i)]);
        for (size_t i = 0; i < kRenamedSinceTemplate; ++i) {
            const auto& stock = securities[stockPositions[i]];
            renamed[stock.id] = "*ST" + stock.name.substr(0, 6);  // the first two characters
        }
        for (size_t i = kRenamedSinceTemplate; i < kRenamedSinceTemplate + kAddedSinceTemplate; ++i)
            added.push_back(securities[stockPositions[i]].id);
        // Sorted because Market binary-searches this list.
        std::sort(added.begin(), added.end());

        // Six removed codes come from free Shanghai main-board codes, the rest from free SME
        // codes. The taken sets keep every removed id apart from all current ids.
        auto gone = drawCodes(random_, {600000, 601999}, kRemovedSinceTemplate / 2, takenShanghai);
        for (uint32_t code : drawCodes(random_, {2001, 2999}, kRemovedSinceTemplate - gone.size(), takenShenzhen))
            gone.push_back(code + kShenzhenOffset);
        for (uint32_t id : gone) {
            std::string prefix;
            // Removed names go through the same name set, so they never equal a current name or
            // each other.
            removed.push_back({id, uniqueStockName(random_.below(industries().size()), prefix)});
        }
        // Sorted by id; Market appends these rows to the template table and sorts that table
        // again.
        std::sort(removed.begin(), removed.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    }
};

}  // namespace

Market::Market(uint64_t seed) {
    Builder builder(seed);
    builder.build();
    securities_ = std::move(builder.securities);
    templateOnly_ = std::move(builder.removed);
    renamed_ = std::move(builder.renamed);
    addedSinceTemplate_ = std::move(builder.added);
    // Maps each id to its position. securities_ is never reordered or resized after this, so the
    // positions stay valid.
    for (size_t i = 0; i < securities_.size(); ++i) index_[securities_[i].id] = i;
    // The newest of the stocks added since the template is the one listed a month ago; the two
    // before it are the suspended and the flat one.
    uint32_t* roles[] = {&newListingId_, &suspendedId_, &flatId_};
    size_t role = 0;
    // Walks the added ids from the largest down. All of them are stocks, so the first three found
    // take the roles in the order of roles[].
    for (auto id = addedSinceTemplate_.rbegin(); id != addedSinceTemplate_.rend() && role < 3; ++id) {
        auto& security = securities_[index_[*id]];
        if (!security.isStock()) continue;
        if (role == 0) security.listedDays = kNewListingDays;
        if (role == 1) security.stillness = Security::Stillness::Suspended;
        if (role == 2) security.stillness = Security::Stillness::Flat;
        *roles[role++] = security.id;
    }
}

// nullptr for any id not in the current version, including the ids of template-only rows.
const Security* Market::find(uint32_t id) const {
    auto found = index_.find(id);
    return found == index_.end() ? nullptr : &securities_[found->second];
}

// Same rule as the builder: any shared bit qualifies. The ids come out ascending because
// securities_ is sorted.
std::vector<uint32_t> Market::stocksOfBoards(uint32_t boardBits) const {
    std::vector<uint32_t> ids;
    for (const auto& security : securities_)
        if (security.isStock() && (security.boards & boardBits)) ids.push_back(security.id);
    return ids;
}

// sectorKindOf reads the kind from the id. A sector is listed only when that call succeeds and the
// kind matches.
std::vector<uint32_t> Market::sectorsOfKind(SectorKind kind) const {
    std::vector<uint32_t> ids;
    SectorKind found;
    for (const auto& security : securities_)
        if (security.kind == SecurityKind::Sector && sectorKindOf(security.id, found) && found == kind)
            ids.push_back(security.id);
    return ids;
}

std::vector<TableRow> Market::tableAt(uint32_t version) const {
    std::vector<TableRow> rows;
    // Rebuilds the template table: the current securities minus the added ones, renamed ones under
    // their template names, plus the template-only rows. Those rows are appended at the end, hence
    // the final sort.
    if (version == kTemplateVersion) {
        for (const auto& security : securities_) {
            if (std::binary_search(addedSinceTemplate_.begin(), addedSinceTemplate_.end(), security.id)) continue;
            auto old = renamed_.find(security.id);
            rows.push_back({security.id, old == renamed_.end() ? security.name : old->second});
        }
        rows.insert(rows.end(), templateOnly_.begin(), templateOnly_.end());
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    } else {
        for (const auto& security : securities_) rows.push_back({security.id, security.name});
    }
    return rows;
}

TableChanges Market::changesSince(uint32_t version) const {
    TableChanges changes;
    if (version == kCurrentVersion) return changes;
    if (version != kTemplateVersion) {
        // An unknown version gets every current row as modified and no removals, so the client
        // replaces its whole table.
        changes.modified = tableAt(kCurrentVersion);
        return changes;
    }
    // Rows come out ascending by id and carry current names. Applying them and the removals to
    // tableAt(kTemplateVersion) gives tableAt(kCurrentVersion).
    for (const auto& security : securities_)
        if (renamed_.count(security.id) ||
            std::binary_search(addedSinceTemplate_.begin(), addedSinceTemplate_.end(), security.id))
            changes.modified.push_back({security.id, security.name});
    changes.removed = templateOnly_;
    return changes;
}

}  // namespace zt::server
