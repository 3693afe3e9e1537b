// The watchlist's category map and the server's copy of a watchlist under the same changes: each
// change is accepted or refused by both, and leaves both with the same categories and entries.

#include "watchlist/OptionalStockNames.h"

#include "server/services/WatchlistBook.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace zt {
namespace {

using server::WatchlistBook;
using server::WatchlistEntry;

// Builds a shared record with a fixed name; volume and cost default to zero, which is what every
// entry outside 持仓 is expected to carry at the end (record(2) reads "2#0#0").
GoodsModelPtr record(std::uint32_t goodsId, std::int64_t vol = 0, float cost = 0) {
    auto r = std::make_shared<GoodsModel>();
    r->setGoodsId(goodsId);
    r->setVol(vol);
    r->setChiCangCostPrice(cost);
    r->setGoodsName(std::string("名"));
    return r;
}

// Maps the map's name for 所有自选 to the book's name, so both contents compare under one name; the
// final expectation shows that name as ".". Every other name passes through unchanged.
std::string serverName(const std::string& name) { return name == kAllOptionalStocksTypeName ? WatchlistBook::kAll : name; }

// Formats one entry as "id#vol#cost". %g prints the shortest form, so 12.5 gives "12.5" and zero
// gives "0". The volume is cast to long long to match %lld, and snprintf cuts anything past 63
// characters.
std::string entryText(std::uint32_t goodsId, std::int64_t vol, double cost) {
    char text[64];
    std::snprintf(text, sizeof text, "%u#%lld#%g", goodsId, static_cast<long long>(vol), cost);
    return text;
}

using Contents = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Keeps the map's own category order, since Contents is a vector and comparing two of them also
// compares their order.
Contents contents(const OptionalStockTypeMap& map) {
    Contents result;
    for (const auto& [name, list] : map.entries()) {
        std::vector<std::string> entries;
        for (const auto& r : list) entries.push_back(entryText(r->goodsId(), r->vol(), r->chiCangCostPrice()));
        result.emplace_back(serverName(name), entries);
    }
    return result;
}

// The book's side reads names exactly as the book stores them; the client side's names are the
// ones that get translated.
Contents contents(const WatchlistBook& book) {
    Contents result;
    for (const auto& category : book.categories()) {
        std::vector<std::string> entries;
        for (const auto& e : category.entries) entries.push_back(entryText(e.goodsId, e.vol, e.cost));
        result.emplace_back(category.name, entries);
    }
    return result;
}

// Runs each change on both sides, then compares contents after every step, so the first step where
// the two sides differ is the one reported.
TEST(TypeMapRules, TheMapAndTheServerAcceptRefuseAndChangeAlike) {
    // what only labels the trace. client and server each return whether their side accepted the
    // change, and accepted is what both must return.
    struct Change {
        const char* what;
        std::function<bool(OptionalStockTypeMap&)> client;
        std::function<bool(WatchlistBook&)> server;
        bool accepted;
    };
    // Builds the book's entries from the same records before the lambdas capture them by value, so
    // both sides get the same id, volume and cost. The copies also outlive this factory call.
    auto add = [](std::string name, std::vector<GoodsModelPtr> stocks, bool accepted) {
        std::vector<WatchlistEntry> entries;
        for (const auto& s : stocks) entries.push_back({s->goodsId(), s->vol(), s->chiCangCostPrice()});
        return Change{"add", [=](OptionalStockTypeMap& m) { return m.add(name, stocks); },
                      [=](WatchlistBook& b) { return b.add(serverName(name), entries); }, accepted};
    };
    auto remove = [](std::string name, std::vector<std::uint32_t> ids, bool accepted) {
        return Change{"remove", [=](OptionalStockTypeMap& m) { return m.remove(name, ids); },
                      [=](WatchlistBook& b) { return b.remove(serverName(name), ids); }, accepted};
    };
    auto move = [](std::string name, std::vector<std::uint32_t> ids, bool accepted) {
        return Change{"move", [=](OptionalStockTypeMap& m) { return m.moveToFront(name, ids); },
                      [=](WatchlistBook& b) { return b.moveToFront(serverName(name), ids); }, accepted};
    };
    // alterHoldings takes no category name on either side; which entries it changes is left to
    // each side's own rules.
    auto holdings = [](std::vector<GoodsModelPtr> stocks, bool accepted) {
        std::vector<WatchlistEntry> entries;
        for (const auto& s : stocks) entries.push_back({s->goodsId(), s->vol(), s->chiCangCostPrice()});
        return Change{"holdings", [=](OptionalStockTypeMap& m) { return m.alterHoldings(stocks); },
                      [=](WatchlistBook& b) { return b.alterHoldings(entries); }, accepted};
    };
    // On the map, 1 adds, 2 removes and any other number renames. The book gets the number as it
    // is, so the table uses only 1, 2 and 3.
    auto category = [](int operation, std::string name, std::string newName, bool accepted) {
        return Change{"category",
                      [=](OptionalStockTypeMap& m) {
                          if (operation == 1) return m.addCategory(name);
                          if (operation == 2) return m.removeCategory(name);
                          return m.renameCategory(name, newName);
                      },
                      [=](WatchlistBook& b) { return b.alterCategory(operation, name, newName); }, accepted};
    };
    // The order is load-bearing because each step depends on what earlier steps left. For example,
    // removing from 科技 is refused only because 科技 was renamed to 银行 before it.
    const Change changes[] = {
        category(1, "科技", "", true),
        category(1, "科技", "", false),        // a name held
        category(1, "持仓", "", false),        // the fixed names
        category(1, "所有自选", "", false),
        category(1, ".", "", false),
        category(1, "", "", false),
        add("科技", {record(1), record(2), record(1)}, true),  // a repeat in the request is added once
        add("科技", {record(2), record(3)}, true),             // only 3 is new, here and in 所有自选
        add("银行", {record(4)}, false),                       // no such category
        add("持仓", {record(1, 1000, 12.5f)}, true),           // only holdings keep volume and cost
        add("持仓", {record(1, 5, 1.0f)}, true),               // held already: kept as it was
        add("所有自选", {record(5, 7, 7.0f)}, true),
        holdings({record(1, 2000, 20.0f), record(3, 5, 1.0f)}, true),  // 3 is not held: not added
        move("科技", {3, 9, 2}, true),                         // 9 is not there
        move("银行", {1}, false),
        category(3, "科技", "银行", true),
        category(3, "银行", "持仓", false),
        category(3, "持仓", "仓", false),
        category(3, "不存在", "仓", false),
        category(3, "银行", "", false),
        remove("银行", {1}, true),                             // from that category only
        remove("科技", {2}, false),                            // renamed away
        remove("所有自选", {3}, true),                         // from every category
        category(2, "持仓", "", false),
        category(2, "所有自选", "", false),
        category(2, "银行", "", true),
        category(2, "银行", "", false),
        remove("所有自选", {1}, true),
    };
    // The map is given the two fixed categories before the first change; the book gets no such
    // setup.
    OptionalStockTypeMap map;
    map.set(kAllOptionalStocksTypeName, {});
    map.set(kChiCangTypeName, {});
    WatchlistBook book;
    int step = 0;
    for (const auto& change : changes) {
        // Failures carry the step number and the kind of change, for example "16: category".
        SCOPED_TRACE(std::to_string(++step) + ": " + change.what);
        EXPECT_EQ(change.client(map), change.accepted);
        EXPECT_EQ(change.server(book), change.accepted);
        EXPECT_EQ(contents(map), contents(book));
    }
    // 科技, renamed to 银行, is later deleted, and 3 and 1 are removed from every category. That
    // leaves 2 and 5 in 所有自选 with zero volume and cost, and 持仓 empty.
    EXPECT_EQ(contents(map), (Contents{{".", {"2#0#0", "5#0#0"}}, {"持仓", {}}}));
}

// The map keeps its own copies of added records, and it keeps the stored name with them.
TEST(TypeMapRules, TheMapKeepsItsOwnRecords) {
    OptionalStockTypeMap map;
    map.set(kAllOptionalStocksTypeName, {});
    map.set(kChiCangTypeName, {});
    auto caller = record(600000, 1000, 12.5f);
    ASSERT_TRUE(map.add(kChiCangTypeName, {caller}));
    caller->setVol(1);  // the caller's record changes later: the map's does not
    EXPECT_EQ(map.find(kChiCangTypeName)->front()->vol(), 1000);
    EXPECT_EQ(map.find(kChiCangTypeName)->front()->storedGoodsName(), std::optional<std::string>("名"));
    // Adding to 持仓 also put the stock into 所有自选, but that entry carries no volume: 0, not 1000.
    EXPECT_EQ(map.find(kAllOptionalStocksTypeName)->front()->vol(), 0);
}

}  // namespace
}  // namespace zt
