/*
 * Exercises GoodsTableDBHelper, a SQLite goods table with a version table, installed by copying a
 * template database into a documents directory. Reads are checked directly. Writes go through a
 * database queue and report back on the main loop, so tests pump MainLoop::shared() until a result
 * arrives. A trigger added through a second connection makes any insert of a row named FAIL abort.
 * That shows where the 100-row transaction batches begin and end, and which batches are kept or
 * rolled back.
 */
#include "services/GoodsTableDBHelper.h"

#include "TestStore.h"
#include "foundation/MainLoop.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <thread>

using namespace zt;
namespace fs = std::filesystem;

namespace {

// Zero-pads to seven digits, so 600000 gives 0600000. Sixteen bytes hold any 32-bit value.
std::string sevenDigits(std::uint32_t id) {
    char code[16];
    std::snprintf(code, sizeof code, "%07u", id);
    return code;
}

// Each row's code is its id in seven digits, which is the text the code search matches.
GoodsTableRow row(std::uint32_t id, std::string name, std::string spell) {
    return {id, std::move(name), std::move(spell), sevenDigits(id)};
}

// An absent list and an empty one both give no ids, so tests that must tell them apart compare the
// optional itself.
std::vector<std::uint32_t> idsOf(const std::optional<GoodsModelList>& models) {
    std::vector<std::uint32_t> ids;
    if (models)
        for (const auto& model : *models) ids.push_back(model->goodsId());
    return ids;
}

// Runs SQL on the store's file through a connection of the test's own.
void runSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    // ASSERT_EQ in a void helper returns only from the helper. After a failed open the test keeps
    // running, and its later expectations fail instead.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

std::int64_t countRows(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    // A fresh connection sees only committed rows, not a transaction the store still has open.
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM tbl_goods", -1, &statement, nullptr);
    sqlite3_step(statement);
    const std::int64_t count = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

class GoodsTableStore : public ::testing::Test {
protected:
    // Each test's store gets locations named after the running test, so tests do not share a
    // database file.
    GoodsTableStore() : store(test::testLocations(::testing::UnitTest::GetInstance()->current_test_info()->name())) {}

    // 250 stocks 600000.. and three sectors.
    void fillSample() {
        std::vector<GoodsTableRow> rows;
        // 253 rows in all: ids 600000 to 600249, then three whose spell lists several
        // comma-separated forms.
        for (std::uint32_t i = 0; i < 250; ++i) rows.push_back(row(600000 + i, "股票" + std::to_string(i), "gp"));
        rows.push_back(row(1000001, "平安银行", "payh,payx"));
        rows.push_back(row(2001005, "黄金概念", "hjgn,bk1005"));
        rows.push_back(row(2002001, "银行", "yh,yx,bk2001"));
        ASSERT_TRUE(test::writeAndWait(store, rows));
    }

    GoodsTableDBHelper store;
};

TEST_F(GoodsTableStore, VersionIsWrittenWithTheRowsOnlyWhenEveryBatchIsIn) {
    // Completion means success and an error means failure. The main loop is pumped until one of
    // them arrives.
    auto write = [&](std::vector<GoodsTableRow> rows, std::uint32_t version) {
        std::optional<bool> ok;
        store.updateGoodsTable(std::move(rows), {}, version)
            .subscribe([](Unit) {}, [&](const Error&) { ok = false; }, [&] { ok = true; });
        EXPECT_TRUE(MainLoop::shared().runUntil([&] { return ok.has_value(); }));
        return ok.value_or(false);
    };
    EXPECT_TRUE(write({row(600000, "浦发银行", "pfyh")}, 20260301));
    EXPECT_EQ(store.getLatestVersion(), 20260301u);

    runSql(store.databasePath(),
           "CREATE TRIGGER fail_on_name BEFORE INSERT ON tbl_goods WHEN NEW.name = 'FAIL' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // The second row aborts, so the whole write fails and the stored version stays at the last
    // successful one.
    EXPECT_FALSE(write({row(600001, "名", "m"), row(600002, "FAIL", "f")}, 20260302));
    EXPECT_EQ(store.getLatestVersion(), 20260301u);
}

}  // namespace

TEST_F(GoodsTableStore, CopiesTheTemplateOnceAndKeepsAnInstalledTable) {
    // Constructing the store has already copied the template into the documents directory.
    EXPECT_TRUE(fs::exists(store.databasePath()));
    EXPECT_EQ(fs::path(store.databasePath()).filename(), "Zentar.sqlite");
    ASSERT_TRUE(test::writeAndWait(store, {row(600000, "浦发银行", "pfyh")}));
    ASSERT_TRUE(store.setLatestVersion(7));

    const std::string documents = fs::path(store.databasePath()).parent_path().string();
    // A second helper on the same documents directory sees the version and the one row, so the
    // template does not replace an installed database.
    GoodsTableDBHelper reopened({documents, ZT_SERVICES_RESOURCES_DIR});
    EXPECT_EQ(reopened.getLatestVersion(), 7u);
    EXPECT_EQ(countRows(reopened.databasePath()), 1);
}

TEST_F(GoodsTableStore, MissingTemplateLeavesEmptyResults) {
    const auto documents = test::scratchDirectory("no-template") / "Documents";
    // The resources path points at a directory without the template, so nothing is installed.
    // Reads give 0, none or empty lists, and writes fail.
    GoodsTableDBHelper broken({documents.string(), (test::scratchDirectory("no-template") / "none").string()});
    EXPECT_FALSE(fs::exists(broken.databasePath()));
    EXPECT_EQ(broken.getLatestVersion(), 0u);
    EXPECT_FALSE(broken.setLatestVersion(3));
    EXPECT_EQ(broken.getGoodsInfoWithGoodsId(600000), std::nullopt);
    EXPECT_EQ(broken.getGoodsBeansWithGoodsIds({600000}), std::nullopt);
    EXPECT_EQ(broken.filterGoodsByCode("600"), GoodsModelList{});
    EXPECT_EQ(broken.queryGoodsWithLimit(10, 0), GoodsModelList{});
    EXPECT_FALSE(test::writeAndWait(broken, {row(600000, "浦发银行", "pfyh")}));
}

TEST_F(GoodsTableStore, VersionIsInsertedThenUpdated) {
    EXPECT_EQ(store.getLatestVersion(), 0u);
    ASSERT_TRUE(store.setLatestVersion(20260301));
    EXPECT_EQ(store.getLatestVersion(), 20260301u);
    // 4294967295 is the largest 32-bit value, so the version round-trips at full width.
    ASSERT_TRUE(store.setLatestVersion(4294967295u));
    EXPECT_EQ(store.getLatestVersion(), 4294967295u);
    // The version table holds one row: the second set updates it instead of inserting another.
    sqlite3* db = nullptr;
    sqlite3_open(store.databasePath().c_str(), &db);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM tbl_goods_version", -1, &count, nullptr);
    sqlite3_step(count);
    EXPECT_EQ(sqlite3_column_int(count, 0), 1);
    sqlite3_finalize(count);
    sqlite3_close(db);
}

TEST_F(GoodsTableStore, SingleAndOrderedLookups) {
    fillSample();
    const auto info = store.getGoodsInfoWithGoodsId(1000001);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->id, 1000001);
    EXPECT_EQ(info->name, "平安银行");
    EXPECT_EQ(info->spell, "payh,payx");
    EXPECT_EQ(store.getGoodsInfoWithGoodsId(1), std::nullopt);

    // Models come back in the order the ids were asked for, with unknown ids and repeats dropped.
    // An empty request gives none.
    EXPECT_EQ(idsOf(store.getGoodsBeansWithGoodsIds({600003, 600001, 600002})),
              (std::vector<std::uint32_t>{600003, 600001, 600002}));
    EXPECT_EQ(idsOf(store.getGoodsBeansWithGoodsIds({2001005, 42, 600000, 2001005})),
              (std::vector<std::uint32_t>{2001005, 600000}));
    EXPECT_EQ(store.getGoodsBeansWithGoodsIds({}), std::nullopt);

    const auto models = store.getGoodsBeansWithGoodsIds({1000001});
    ASSERT_EQ(models->size(), 1u);
    EXPECT_EQ(models->front()->storedGoodsName(), "平安银行");
    EXPECT_EQ(models->front()->spell(), "payh,payx");

    // More ids than one statement binds.
    std::vector<std::uint32_t> many;
    // 250 real ids in descending order plus 600 copies of an unknown one. The result still follows
    // request order, so the first model is 600249.
    for (std::uint32_t i = 250; i-- > 0;) many.push_back(600000 + i);
    for (int i = 0; i < 600; ++i) many.push_back(7);
    EXPECT_EQ(store.getGoodsBeansWithGoodsIds(many)->size(), 250u);
    EXPECT_EQ(store.getGoodsBeansWithGoodsIds(many)->front()->goodsId(), 600249u);
}

TEST_F(GoodsTableStore, SearchesMatchSubstringsAndStopAtTwenty) {
    fillSample();
    // Empty search text gives none rather than every row.
    EXPECT_EQ(store.filterGoodsByCode(""), std::nullopt);
    EXPECT_EQ(store.filterGoodsBySpell(""), std::nullopt);

    const auto byCode = store.filterGoodsByCode("600");
    ASSERT_TRUE(byCode);
    EXPECT_EQ(byCode->size(), 20u);
    EXPECT_EQ(byCode->front()->goodsId(), 600000u);  // storage order
    // Codes are matched as substrings of the seven-digit text, and 0600001 and 1000001 both
    // contain 00001.
    EXPECT_EQ(idsOf(store.filterGoodsByCode("00001")), (std::vector<std::uint32_t>{600001, 1000001}));
    EXPECT_EQ(idsOf(store.filterGoodsBySpell("bk1005")), (std::vector<std::uint32_t>{2001005}));
    // Spell search ignores case, and yx matches one of several comma-separated forms.
    EXPECT_EQ(idsOf(store.filterGoodsBySpell("PAYX")), (std::vector<std::uint32_t>{1000001}));
    EXPECT_EQ(idsOf(store.filterGoodsBySpell("yx")), (std::vector<std::uint32_t>{1000001, 2002001}));
}

TEST_F(GoodsTableStore, SearchTextCannotChangeTheQuery) {
    fillSample();
    ASSERT_TRUE(test::writeAndWait(store, {row(600999, "百分", "b%f_"), row(601000, "反斜", "a\\b")}));
    // Wildcards in the text match only themselves.
    EXPECT_EQ(idsOf(store.filterGoodsBySpell("%")), (std::vector<std::uint32_t>{600999}));
    EXPECT_EQ(idsOf(store.filterGoodsBySpell("_")), (std::vector<std::uint32_t>{600999}));
    EXPECT_EQ(idsOf(store.filterGoodsBySpell("\\")), (std::vector<std::uint32_t>{601000}));
    // 06%1 finds nothing, so % is literal in the code search too.
    EXPECT_EQ(idsOf(store.filterGoodsByCode("06%1")), (std::vector<std::uint32_t>{}));
    // SQL in the text is only text.
    EXPECT_EQ(idsOf(store.filterGoodsByCode("' OR '1'='1")), (std::vector<std::uint32_t>{}));
    EXPECT_EQ(idsOf(store.filterGoodsBySpell("x'); DROP TABLE tbl_goods; --")), (std::vector<std::uint32_t>{}));
    // 253 sample rows plus the two written above: the injection text dropped nothing.
    EXPECT_EQ(countRows(store.databasePath()), 255);
}

TEST_F(GoodsTableStore, PagesInStorageOrder) {
    fillSample();
    // A limit of zero or below gives none.
    EXPECT_EQ(store.queryGoodsWithLimit(0, 0), std::nullopt);
    EXPECT_EQ(store.queryGoodsWithLimit(-5, 0), std::nullopt);
    // Paging follows storage order, so offset 100 starts at the 101st sample id, 600100.
    const auto page = store.queryGoodsWithLimit(50, 100);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->size(), 50u);
    EXPECT_EQ(page->front()->goodsId(), 600100u);
    EXPECT_EQ(page->back()->goodsId(), 600149u);
    // Offset 250 of 253 rows leaves the last three.
    EXPECT_EQ(store.queryGoodsWithLimit(10, 250)->size(), 3u);
}

TEST_F(GoodsTableStore, AdditionsAreWrittenBeforeDeletionsAndReplaceById) {
    fillSample();
    // 600001 is both added (renamed) and deleted: the deletion wins.
    ASSERT_TRUE(test::writeAndWait(store, {row(600001, "新名", "xm"), row(600002, "改名", "gm")}, {600001, 600003}));
    EXPECT_EQ(store.getGoodsInfoWithGoodsId(600001), std::nullopt);
    EXPECT_EQ(store.getGoodsInfoWithGoodsId(600003), std::nullopt);
    EXPECT_EQ(store.getGoodsInfoWithGoodsId(600002)->name, "改名");
    // 253 rows minus the two deleted ids. The renamed 600002 replaced its row instead of adding
    // one.
    EXPECT_EQ(countRows(store.databasePath()), 251);
}

TEST_F(GoodsTableStore, UpdateCompletesOnTheMainThreadOrAtOnceWhenEmpty) {
    bool calledAtOnce = false;
    // With nothing to write, the completion runs at once, before updateGoodsTable returns.
    store.updateGoodsTable({}, {}, [&](bool ok) { calledAtOnce = ok; });
    EXPECT_TRUE(calledAtOnce);

    std::optional<bool> onMain;
    store.updateGoodsTable({row(600000, "浦发银行", "pfyh")}, {}, [&](bool) { onMain = isMainThread(); });
    // Otherwise the completion arrives later on the main thread, and only while the main loop is
    // being pumped.
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return onMain.has_value(); }));
    EXPECT_TRUE(*onMain);
}

TEST_F(GoodsTableStore, AFailedBatchIsRolledBackAndReported) {
    // A row named "FAIL" makes its statement fail, as a full disk or a broken file would.
    runSql(store.databasePath(),
           "CREATE TRIGGER fail_on_name BEFORE INSERT ON tbl_goods WHEN NEW.name = 'FAIL' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    std::vector<GoodsTableRow> rows;
    for (std::uint32_t i = 0; i < 250; ++i) rows.push_back(row(600000 + i, i == 150 ? "FAIL" : "名", "m"));

    EXPECT_FALSE(test::writeAndWait(store, rows));
    // Batch two (rows 100..199) is rolled back whole; batches one and three are kept.
    EXPECT_EQ(countRows(store.databasePath()), 150);
    EXPECT_TRUE(store.getGoodsInfoWithGoodsId(600099));
    EXPECT_FALSE(store.getGoodsInfoWithGoodsId(600100));
    EXPECT_FALSE(store.getGoodsInfoWithGoodsId(600199));
    EXPECT_TRUE(store.getGoodsInfoWithGoodsId(600200));

    // Written again without the faulty row, the table is complete and the write reports success.
    rows[150].name = "名";
    // Rows already stored are replaced by id, so the second write ends with exactly 250 rows.
    EXPECT_TRUE(test::writeAndWait(store, rows));
    EXPECT_EQ(countRows(store.databasePath()), 250);
}

TEST_F(GoodsTableStore, BatchWritersKeepOrDropWholeBatchesOfAHundredRows) {
    // A failing row shows where the batches begin and end.
    runSql(store.databasePath(),
           "CREATE TRIGGER fail_on_name BEFORE INSERT ON tbl_goods WHEN NEW.name = 'FAIL' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    std::vector<GoodsTableRow> rows;
    for (std::uint32_t i = 0; i < 250; ++i) rows.push_back(row(600000 + i, i == 200 ? "FAIL" : "名", "m"));
    std::optional<bool> result;
    store.insertRecordsWithQueue(rows, [&](bool ok) { result = ok; });
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    // Rows 0..199 in two batches of 100; the last batch (200..249) is the one rolled back.
    EXPECT_EQ(countRows(store.databasePath()), 200);

    result.reset();
    store.deleteGoodsTableWithQueue({600000, 600001, 42}, [&](bool ok) { result = ok; });
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    // The unknown id 42 deletes nothing and does not fail the call, so 200 - 2 = 198 rows remain.
    EXPECT_EQ(countRows(store.databasePath()), 198);
}

TEST_F(GoodsTableStore, ReadersOnSeveralThreadsWhileATableUpdateRuns) {
    fillSample();
    std::vector<GoodsTableRow> more;
    for (std::uint32_t i = 0; i < 1000; ++i) more.push_back(row(300000 + i, "创业", "cy"));
    std::optional<bool> written;
    store.updateGoodsTable(more, {}, [&](bool ok) { written = ok; });

    std::atomic<int> wrongResults{0};
    std::vector<std::thread> readers;
    // Four readers run 50 lookup rounds each while the 1000-row update is being written. Every
    // lookup must still find the sample rows.
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                if (idsOf(store.filterGoodsBySpell("bk1005")) != std::vector<std::uint32_t>{2001005}) ++wrongResults;
                if (!store.getGoodsInfoWithGoodsId(1000001)) ++wrongResults;
            }
        });
    for (auto& reader : readers) reader.join();
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return written.has_value(); }));
    EXPECT_TRUE(*written);
    EXPECT_EQ(wrongResults, 0);
    // 253 sample rows plus 1000 new ones.
    EXPECT_EQ(countRows(store.databasePath()), 1253);
}

TEST_F(GoodsTableStore, UpdateSignalCompletesAfterWritingOrFailsOnAFailedBatch) {
    bool completed = false;
    int values = 0;
    // Deleting 600001, which is not stored, does not keep the write from completing.
    const auto signal = store.updateGoodsTable({row(600000, "浦发银行", "pfyh")}, {600001});
    EXPECT_EQ(countRows(store.databasePath()), 0);  // cold: nothing before the subscription
    signal.subscribe([&](Unit) { ++values; }, [](const Error&) { ADD_FAILURE(); }, [&] { completed = true; });
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return completed; }));
    // The signal completes without emitting any value.
    EXPECT_EQ(values, 0);
    EXPECT_EQ(countRows(store.databasePath()), 1);

    runSql(store.databasePath(),
           "CREATE TRIGGER fail_on_name BEFORE INSERT ON tbl_goods WHEN NEW.name = 'FAIL' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    std::optional<Error> failure;
    // A failing batch ends the signal with an error, never with completion.
    store.updateGoodsTable({row(600002, "FAIL", "f")}, {})
        .subscribe([](Unit) {}, [&](const Error& error) { failure = error; }, [] { ADD_FAILURE(); });
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->domain(), GoodsTableDBHelper::kErrorDomain);
}

// A paged write: rows appended page by page stay invisible until finish() commits them with the
// deletions and the version; a write dropped unfinished leaves nothing; a failed batch keeps the
// version; the others still commit.
TEST_F(GoodsTableStore, PagedWriteCommitsEveryPageAtFinishAndNothingWhenDropped) {
    auto page = [](std::uint32_t first, std::uint32_t count, const char* name = "股票") {
        auto rows = std::make_shared<std::vector<GoodsTableRow>>();
        for (std::uint32_t id = first; id < first + count; ++id) rows->push_back(row(id, name, "gp"));
        return rows;
    };
    // Like the write lambda above: true on completion, false on error.
    auto finish = [](GoodsTableDBHelper::PagedWrite& write, std::vector<std::uint32_t> deleted, std::uint32_t version) {
        std::optional<bool> ok;
        write.finish(std::move(deleted), version).subscribe([](Unit) {}, [&](const Error&) { ok = false; }, [&] { ok = true; });
        EXPECT_TRUE(MainLoop::shared().runUntil([&] { return ok.has_value(); }));
        return ok.value_or(false);
    };
    auto waitForQueue = [&] {
        // The batch writer answers on the database queue, after the tasks queued before it.
        std::atomic<bool> done = false;
        store.insertRecordsWithQueue({}, [&](bool) { done = true; });
        EXPECT_TRUE(MainLoop::shared().runUntil([&] { return done.load(); }));
    };

    {
        // This write is destroyed at the end of the block without finish, so none of its 6150 rows
        // may remain.
        auto dropped = store.beginPagedWrite();
        dropped->append(page(600000, 150));
        // Far more than the write keeps in memory: its pages go to the log before any commit.
        dropped->append(page(800000, 6000, "一个长得足以让这一页的行占满许多数据库页的名字"));
        waitForQueue();
        EXPECT_EQ(store.queryGoodsWithLimit(10, 0)->size(), 0u);  // readers go on, and see nothing yet
    }
    auto write = store.beginPagedWrite();
    // Pages whose last batches are short, of different lengths, between full ones.
    write->append(page(600000, 150));
    write->append(page(600150, 150));
    write->append(page(600300, 120));
    write->append(page(600420, 100));
    waitForQueue();
    // Every page has reached the queue, yet neither the rows nor the version are visible before
    // finish.
    EXPECT_EQ(countRows(store.databasePath()), 0);
    EXPECT_EQ(store.getLatestVersion(), 0u);
    ASSERT_TRUE(finish(*write, {600001}, 20260301));
    // 150 + 150 + 120 + 100 = 520 appended rows, minus the deleted 600001.
    EXPECT_EQ(countRows(store.databasePath()), 519);
    EXPECT_TRUE(store.getGoodsInfoWithGoodsId(600519).has_value());
    EXPECT_FALSE(store.getGoodsInfoWithGoodsId(600001).has_value());
    EXPECT_EQ(store.getLatestVersion(), 20260301u);

    runSql(store.databasePath(),
           "CREATE TRIGGER fail_on_name BEFORE INSERT ON tbl_goods WHEN NEW.name = 'FAIL' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    auto failing = store.beginPagedWrite();
    failing->append(page(700000, 100));
    failing->append(page(700100, 100, "FAIL"));
    // The first page's batch commits but the FAIL page's batch does not, so 519 + 100 = 619 rows,
    // and the version keeps its old value.
    EXPECT_FALSE(finish(*failing, {}, 20260302));
    EXPECT_EQ(countRows(store.databasePath()), 619);
    EXPECT_EQ(store.getLatestVersion(), 20260301u);
}
