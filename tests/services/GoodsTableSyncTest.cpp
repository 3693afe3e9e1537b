// The securities-table sync end to end: lookup, stored server, paged sync into the SQLite table.

#include "NetTestSupport.h"

#include "services/GoodsTableManager.h"
#include "services/ServiceCatalogue.h"
#include "services/SocketService.h"
#include "services/StockConstants.h"
#include "services/PinyinUtil.h"

#include <sqlite3.h>

namespace zt::test {
namespace {

class GoodsTableSyncTest : public NetTest {
protected:
    GoodsTableSyncTest() : NetTest(pagesOf700()) {}
    // Static so it can run in the constructor's initializer list, before the object exists, and
    // hand NetTest a server that answers the goods table 700 rows per page. Every recvPos and page
    // count below is a multiple of 700.
    static server::ServerOptions pagesOf700() {
        server::ServerOptions options;
        options.goodsTablePageSize = 700;
        return options;
    }

    void SetUp() override {
        NetTest::SetUp();
        // A new store for each test, so each test starts from a table with no rows and version 0.
        store = std::make_unique<GoodsTableDBHelper>(testLocations("SyncStore"));
    }

    // Runs one sync; true when it reported the table current. A failed sync reports nothing, so
    // when none is expected the test waits for the first page and a moment more.
    bool sync(bool expectComplete = true) {
        bool complete = false;
        // A new manager for each call that shares the fixture's store, so each sync starts from
        // whatever version and rows the store already holds.
        GoodsTableManager manager(std::make_shared<GoodsTableViewModel>(*store));
        manager.setStartupCompleteHandler([&] { complete = true; });
        // The count taken before update lets the no-completion branch wait for a request from this
        // sync, not one already in the journal from an earlier sync.
        std::size_t before = pages();
        manager.update();
        if (expectComplete) return waitFor([&] { return complete; }, std::chrono::seconds(60));
        waitFor([&] { return pages() > before; });
        // The half second gives a sync that should stay silent the time to report anyway before
        // complete is read.
        settle(std::chrono::milliseconds(500));
        return complete;
    }

    // Counts goods-table requests in the server's journal. Each page of a sync is one request, and
    // entries pile up across syncs until the journal is cleared.
    std::size_t pages() { return server().journal().entriesFor(kServiceGoodsTable).size(); }

    // The server's rows at its current version: the table a full first sync should reproduce row
    // for row.
    std::vector<server::TableRow> currentTable() { return server().market().tableAt(server::Market::kCurrentVersion); }

    // Runs SQL on the store's database file through a separate connection, to change rows or add
    // triggers behind the helper's back. A failed open ends only this helper, not the calling
    // test, because ASSERT returns from the function it is in.
    void execute(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store->databasePath().c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    std::unique_ptr<GoodsTableDBHelper> store;
};

TEST_F(GoodsTableSyncTest, LookupThenAPagedFirstSyncFillsTheTableThenSetsTheVersion) {
    // The lookup names the server, and the start-up sequence stores it.
    auto lookup = std::make_shared<SocketService>();
    // Listens for the lookup's notification before readBaseURL, so an answer that arrives quickly
    // is not missed.
    NotificationLog got(kDidGotLBHostAndIpNotification);
    lookup->readBaseURL();
    ASSERT_TRUE(waitFor([&] { return !got.notifications.empty(); }));
    Value answer = got.notifications.front().userInfo;
    auto& defaults = StandardUserDefaultsManager::sharedStandardUserDefaultsManager();
    ASSERT_TRUE(defaults.setUserData(answer, "lastLBServer"));
    // The browser server is stored as ip/port built from the lookup's host and port, and is then
    // checked to point at the test server's port.
    ASSERT_TRUE(defaults.setUserData(Value{{"ip", answer["host"]}, {"port", answer["port"]}}, "bs"));
    EXPECT_EQ(defaults.getLastLBServer(), answer);
    EXPECT_EQ(defaults.getBrowerServer()->at("port"), server().port());
    lookup->disconnected();

    // A new store reports version 0, which is the lastModDateVer every page of the first sync
    // sends.
    EXPECT_EQ(store->getLatestVersion(), 0u);
    ASSERT_TRUE(sync());

    auto table = currentTable();
    // Ceiling division: 1500 rows give (1500 + 699) / 700 = 3 pages, one request each.
    std::size_t expectedPages = (table.size() + 699) / 700;
    auto requests = server().journal().entriesFor(kServiceGoodsTable);
    ASSERT_EQ(requests.size(), expectedPages);
    // At least three pages, so the offsets checked below include two steps of 700.
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0].body, "lastModDateVer: 0 recvPos: 0");
    EXPECT_EQ(requests[1].body, "lastModDateVer: 0 recvPos: 700");
    EXPECT_EQ(requests[2].body, "lastModDateVer: 0 recvPos: 1400");
    EXPECT_EQ(store->getLatestVersion(), server::Market::kCurrentVersion);

    // A limit 10 above the table size, so a store holding extra rows would show up as a larger
    // result.
    auto all = store->queryGoodsWithLimit(static_cast<std::int32_t>(table.size() + 10), 0);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), table.size());
    bool sawSector = false, sawTwoReadings = false;
    for (const auto& row : table) {
        auto info = store->getGoodsInfoWithGoodsId(row.id);
        ASSERT_TRUE(info) << row.id;
        EXPECT_EQ(info->name, row.name);
        // The expected spell is built the same way the store should build it. A comma in the
        // first-letter string marks a name with more than one reading. For a sector id, ",bk" is
        // added with the id's digits from the fourth on, so 2001005 adds ",bk1005".
        std::string spell = PinyinUtil::getAllMultiFirstPinyinString(row.name);
        sawTwoReadings |= spell.find(',') != std::string::npos;
        if (StockConstants::isBK(static_cast<std::int32_t>(row.id))) {
            spell += ",bk" + std::to_string(row.id).substr(3);
            sawSector = true;
        }
        EXPECT_EQ(info->spell, spell) << row.id;
    }
    // Both flags make sure the server's table really exercised the sector branch and the
    // multi-reading branch.
    EXPECT_TRUE(sawSector);
    EXPECT_TRUE(sawTwoReadings);
    // The code column: the id in seven digits.
    char code[16];
    // Zero-padded to seven digits: an id of 600000 becomes "0600000".
    std::snprintf(code, sizeof code, "%07u", table.front().id);
    auto byCode = store->filterGoodsByCode(code);
    ASSERT_TRUE(byCode);
    ASSERT_FALSE(byCode->empty());
    EXPECT_EQ(byCode->front()->goodsId(), table.front().id);
}

TEST_F(GoodsTableSyncTest, ASecondSyncWithNothingNewWritesNothing) {
    storeLocalServer();
    ASSERT_TRUE(sync());
    std::uint32_t someId = currentTable().front().id;
    // Marks one row by hand. If the second sync rewrote the table, the name would go back to the
    // server's value.
    execute("UPDATE tbl_goods SET name = 'marker' WHERE id = " + std::to_string(someId));
    // Cleared so that only the second sync's requests are counted.
    server().journal().clear();

    ASSERT_TRUE(sync());
    auto requests = server().journal().entriesFor(kServiceGoodsTable);
    ASSERT_EQ(requests.size(), 1u);
    // The second sync sends the stored version with offset 0, and a single page answers it. So
    // nothing new means one request and no writes.
    EXPECT_EQ(requests[0].body, "lastModDateVer: " + std::to_string(server::Market::kCurrentVersion) + " recvPos: 0");
    EXPECT_EQ(store->getGoodsInfoWithGoodsId(someId)->name, "marker");
    EXPECT_EQ(store->getLatestVersion(), server::Market::kCurrentVersion);
}

TEST_F(GoodsTableSyncTest, AFailedPageEndsTheSyncWithoutWritingOrReporting) {
    storeLocalServer();
    // With this fault set on the goods-table service, the sync goes no further than its first
    // request, as the page count then shows.
    server().faults().set(kServiceGoodsTable, {.missingRequiredField = true});
    EXPECT_FALSE(sync(false));
    EXPECT_EQ(pages(), 1u);
    EXPECT_EQ(store->getLatestVersion(), 0u);
    EXPECT_EQ(store->queryGoodsWithLimit(10, 0)->size(), 0u);
}

// Pages that arrived before a failed one are not kept either: the rows are written only once the
// last page is in, so a failure part-way leaves the table as it was.
TEST_F(GoodsTableSyncTest, APageFailingAfterAnotherArrivedWritesNothing) {
    storeLocalServer();
    // The delay holds each reply long enough for the fault to be switched before the second
    // request is answered.
    server().faults().set(kServiceGoodsTable, {.delay = std::chrono::milliseconds(300)});
    bool complete = false;
    GoodsTableManager manager(std::make_shared<GoodsTableViewModel>(*store));
    manager.setStartupCompleteHandler([&] { complete = true; });
    manager.update();
    // The first page is held by the server; the next one is refused.
    ASSERT_TRUE(waitFor([&] { return pages() == 1; }));
    server().faults().set(kServiceGoodsTable, {.refuse = true});
    // A second request means the first page arrived and the next was asked for, so the failure
    // lands part-way through the sync.
    ASSERT_TRUE(waitFor([&] { return pages() == 2; }));
    settle(std::chrono::milliseconds(500));
    EXPECT_FALSE(complete);
    EXPECT_EQ(store->getLatestVersion(), 0u);
    EXPECT_EQ(store->queryGoodsWithLimit(10, 0)->size(), 0u);
}

TEST_F(GoodsTableSyncTest, AFailedWriteLeavesTheVersionAlone) {
    storeLocalServer();
    // A table that refuses every row: the batches fail and the version must stay 0.
    execute("CREATE TRIGGER refuse BEFORE INSERT ON tbl_goods BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // sync(false), because a failed write never reports completion, and waiting for completion
    // would only time out.
    EXPECT_FALSE(sync(false));
    EXPECT_EQ(store->getLatestVersion(), 0u);
}

TEST_F(GoodsTableSyncTest, AFailedWriteKeepsThePagesRowsForAnotherTry) {
    // Three rows with ids from firstId to firstId+2, version 7, and `remain` rows still to come.
    // Remain 3 makes the first call a middle page and remain 0 makes the second the last.
    auto page = [](std::uint32_t firstId, std::uint32_t remain) {
        auto builder = GoodsTable_Reply::builder();
        for (std::uint32_t id = firstId; id < firstId + 3; ++id)
            builder.addItemMod(GoodsTable_ReplyGoodsTable::builder().setGoodsId(id).setGoodsName("浦发银行").build());
        return builder.setCurModDateVer(7).setCurUpdateMarketDate(20160301).setRemainSize(remain).build();
    };
    // Waits for the signal to either fail or complete, and gives true only when it completed
    // without an error.
    auto run = [&](Signal<Unit> signal) {
        bool done = false;
        bool failed = false;
        signal.subscribe({}, [&](const Error&) { failed = done = true; }, [&] { done = true; });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return !failed;
    };
    execute("CREATE TRIGGER refuse BEFORE INSERT ON tbl_goods BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto viewModel = std::make_shared<GoodsTableViewModel>(*store);
    // A middle page only collects rows, so it succeeds even though the trigger refuses inserts.
    EXPECT_TRUE(run(viewModel->applyPage(page(600000, 3))));
    // The last page starts the write, which the trigger aborts, so the signal fails.
    EXPECT_FALSE(run(viewModel->applyPage(page(600003, 0))));
    EXPECT_EQ(store->getLatestVersion(), 0u);
    // The rows of both pages stay in rowsAdded in arrival order, ready for another insert.
    ASSERT_EQ(viewModel->rowsAdded().size(), 6u);
    for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(viewModel->rowsAdded()[i].id, 600000 + i);

    execute("DROP TRIGGER refuse");
    // With the trigger gone, the retry writes all six rows, empties rowsAdded and stores the
    // pages' version 7.
    EXPECT_TRUE(run(viewModel->insertIntoDB()));
    EXPECT_TRUE(viewModel->rowsAdded().empty());
    EXPECT_EQ(store->queryGoodsWithLimit(10, 0)->size(), 6u);
    EXPECT_EQ(store->getLatestVersion(), 7u);
}

TEST(GoodsTableRows, SpellAndCode) {
    auto item = [](std::uint32_t id, const char* name) {
        return GoodsTable_ReplyGoodsTable::builder().setGoodsId(id).setGoodsName(name).build();
    };
    // makeRows needs no store: it derives each row's spell and code from the item's id and name
    // alone.
    auto rows = GoodsTableViewModel::makeRows({item(2001005, "黄金"), item(600000, "浦发银行"), item(1000001, "平安银行")});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].spell, "hj,bk1005");
    // Seven-digit ids are kept as they are, while 600000 is padded to "0600000".
    EXPECT_EQ(rows[0].code, "2001005");
    EXPECT_EQ(rows[1].spell, "pfyh,pfyx");
    EXPECT_EQ(rows[1].code, "0600000");
    EXPECT_EQ(rows[2].code, "1000001");
    // Only sector ids get a bk string, so 600000 gets nullopt and its spell has no bk part.
    EXPECT_EQ(GoodsTableViewModel::getBKString(2001005), "bk1005");
    EXPECT_EQ(GoodsTableViewModel::getBKString(600000), std::nullopt);
}

}  // namespace
}  // namespace zt::test
