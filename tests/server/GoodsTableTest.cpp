// The paged securities-table sync: page arithmetic over several pages, and that applying the pages
// to a client's table brings it to the current version.

#include "GoodsTableReply.pb.h"
#include "GoodsTableRequest.pb.h"
#include "ServerTestSupport.h"
#include "services/ServiceCatalogue.h"

#include <map>

namespace zt::server::test {
namespace {

// The server is built with pages of 8 items instead of the default, so a few dozen changes span
// several pages and the page arithmetic in sync is exercised on every page, including a short last
// one.
class GoodsTableTest : public ServerTest {
protected:
    static ServerOptions smallPages() {
        ServerOptions options = defaultOptions();
        options.goodsTablePageSize = 8;
        return options;
    }
    GoodsTableTest() : ServerTest(smallPages()) {}

    // One request of the sync: the changes since `version`, starting after the `received` items
    // already taken. The reply's counts are checked by the caller.
    zt_pb::GoodsTable_Reply page(uint32_t version, uint32_t received) {
        zt_pb::GoodsTable_Request request;
        request.set_lastmoddatever(version);
        request.set_recvpos(received);
        return call<zt_pb::GoodsTable_Reply>(kServiceGoodsTable, request);
    }

    // Runs a whole sync as the application does, checking each page's arithmetic.
    std::map<uint32_t, std::string> sync(uint32_t version, std::map<uint32_t, std::string> table, size_t total) {
        // The position sent as recvpos; it grows by each page's item count, whether the items are
        // modified or deleted.
        uint32_t received = 0;
        std::vector<zt_pb::GoodsTable_Reply::GoodsTable> added, removed;
        for (int pages = 0;; ++pages) {
            EXPECT_LT(pages, 10000) << "the sync never ends";
            auto reply = page(version, received);
            size_t items = static_cast<size_t>(reply.itemmod_size() + reply.itemdel_size());
            EXPECT_EQ(reply.curmoddatever(), Market::kCurrentVersion);
            EXPECT_EQ(reply.curupdatemarketdate(), 20260302u);
            // A page holds min(8, total - received) items. For example, with total 37 and received
            // 32 it holds 5, and remainsize is 37 - 32 - 5 = 0.
            EXPECT_EQ(items, std::min<size_t>(8, total - received));
            EXPECT_EQ(reply.remainsize(), total - received - items);
            added.insert(added.end(), reply.itemmod().begin(), reply.itemmod().end());
            removed.insert(removed.end(), reply.itemdel().begin(), reply.itemdel().end());
            // The loop ends on remainsize 0, before received is advanced, so the last page is
            // never requested again.
            if (reply.remainsize() == 0) break;
            received += static_cast<uint32_t>(items);
        }
        // Additions and renames are applied before removals, so an id that is both modified and
        // removed ends up absent from the table.
        for (const auto& item : added) table[item.goodsid()] = item.goodsname();
        for (const auto& item : removed) table.erase(item.goodsid());
        return table;
    }

    static std::map<uint32_t, std::string> asMap(const std::vector<TableRow>& rows) {
        std::map<uint32_t, std::string> map;
        for (const auto& row : rows) map[row.id] = row.name;
        return map;
    }
};

TEST_F(GoodsTableTest, FromTheTemplateVersionPagesThroughAddedRenamedAndRemoved) {
    const Market& market = server.market();
    auto changes = market.changesSince(Market::kTemplateVersion);
    // These 25 modified and 12 removed items make the 37 that sync is told to expect across five
    // pages of 8.
    EXPECT_EQ(changes.modified.size(), 25u);  // 15 added, 10 renamed
    EXPECT_EQ(changes.removed.size(), 12u);
    auto table = sync(Market::kTemplateVersion, asMap(market.tableAt(Market::kTemplateVersion)), 37);
    EXPECT_EQ(table, asMap(market.tableAt(Market::kCurrentVersion)));
}

TEST_F(GoodsTableTest, WithoutAVersionTheWholeTableArrives) {
    auto current = asMap(server.market().tableAt(Market::kCurrentVersion));
    // With version 0 every current row arrives as an addition, so the expected total is the size
    // of the current table.
    EXPECT_EQ(sync(0, {}, current.size()), current);
}

TEST_F(GoodsTableTest, CurrentVersionHasNothingToChange) {
    auto reply = page(Market::kCurrentVersion, 0);
    EXPECT_EQ(reply.itemmod_size() + reply.itemdel_size(), 0);
    EXPECT_EQ(reply.remainsize(), 0u);
}

// A position of 1000, beyond the 37 changes, yields no items and remainsize 0, so a client's loop
// stops there.
TEST_F(GoodsTableTest, PositionPastTheEndGivesAnEmptyLastPage) {
    auto reply = page(Market::kTemplateVersion, 1000);
    EXPECT_EQ(reply.itemmod_size() + reply.itemdel_size(), 0);
    EXPECT_EQ(reply.remainsize(), 0u);
}

// The default page size with a full table: pages of 500 until the rest.
using GoodsTableDefaultPagesTest = ServerTest;

// The page count is the ceiling of total / 500. For example, 1200 securities give remainsize 700,
// 200 and then 0 over three pages.
TEST_F(GoodsTableDefaultPagesTest, PagesOfFiveHundred) {
    size_t total = server.market().securities().size();
    std::vector<uint32_t> remains;
    for (uint32_t received = 0;;) {
        zt_pb::GoodsTable_Request request;
        request.set_lastmoddatever(0);
        request.set_recvpos(received);
        auto reply = call<zt_pb::GoodsTable_Reply>(kServiceGoodsTable, request);
        remains.push_back(reply.remainsize());
        if (reply.remainsize() == 0) break;
        EXPECT_EQ(reply.itemmod_size(), 500);
        received += 500;
    }
    ASSERT_EQ(remains.size(), (total + 499) / 500);
    EXPECT_EQ(remains.front(), total - 500);
}

}  // namespace
}  // namespace zt::server::test
