// The store of what users write: transactions from many threads at once, committed together but
// each whole or not at all, and reads beside them.

#include "store/StateStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zt::server {
namespace {

// Removes whatever an earlier run left at the path, without creating the folder, so each test
// opens its store from nothing.
std::filesystem::path storeFolder(const std::string& name) {
    const char* root = std::getenv("ZT_TEST_TMPDIR");
    auto path = std::filesystem::path(root ? root : "/tmp") / ("state-store-" + name);
    std::filesystem::remove_all(path);
    return path;
}

// `where` is spliced into the SQL text; the default "1" is always true, so the default counts
// every row.
int64_t rowsOf(StateStore& store, const std::string& where = "1") {
    return storeInteger(*store.read([&](StateStore::Connection& db) { return db.scalar("SELECT COUNT(*) FROM item WHERE " + where); }));
}

TEST(StateStore, TransactionsAtOnceEachCommitWholeOrNotAtAll) {
    constexpr int kThreads = 8;
    constexpr int kEach = 20;
    auto folder = storeFolder("together");
    StateStore store(folder);
    store.ensureSchema("CREATE TABLE item(writer INTEGER, n INTEGER, UNIQUE(writer, n))");
    std::vector<int> refused(kThreads, 0);
    std::vector<std::thread> writers;
    for (int w = 0; w < kThreads; ++w) {
        writers.emplace_back([&, w] {
            for (int n = 0; n < kEach; ++n) {
                try {
                    store.transaction([&](StateStore::Connection& db) {
                        db.run("INSERT INTO item VALUES(?, ?)", {int64_t(w), int64_t(n)});
                        // Adding 1000 keeps the second row distinct under UNIQUE(writer, n) while
                        // keeping n % 5 the same, so the filter in the later count catches both
                        // rows of a refused transaction.
                        db.run("INSERT INTO item VALUES(?, ?)", {int64_t(w), int64_t(n + 1000)});
                        // Every fifth fails after writing: its rows go, its neighbours' stay.
                        if (n % 5 == 4) throw std::runtime_error("refused");
                        // A statement that fails inside the work is that work's failure alone.
                        if (n % 5 == 3) db.run("INSERT INTO item VALUES(?, ?)", {int64_t(w), int64_t(n)});
                    });
                } catch (const std::exception&) {
                    // Each writer thread only touches its own slot, so the counts need no lock.
                    ++refused[w];
                }
            }
        });
    }
    for (auto& writer : writers) writer.join();
    // With kEach 20, refusals come at n % 5 == 3 (duplicate row) and n % 5 == 4 (throw): n = 3, 4,
    // 8, 9, 13, 14, 18, 19, which makes 8 = 2 * 20 / 5.
    for (int w = 0; w < kThreads; ++w) EXPECT_EQ(refused[w], 2 * kEach / 5) << "writer " << w;
    // Each writer commits 12 transactions of 2 rows each, 24 rows; across 8 writers that is 192 =
    // 2 * 8 * 20 * 3 / 5.
    EXPECT_EQ(rowsOf(store), int64_t(2 * kThreads * kEach * 3 / 5));
    EXPECT_EQ(rowsOf(store, "n % 5 IN (3, 4)"), 0);
    // Committed means on disk: a store opened afresh finds every row.
    StateStore reopened(folder);
    EXPECT_EQ(rowsOf(reopened), int64_t(2 * kThreads * kEach * 3 / 5));
}

TEST(StateStore, ReadsSeeTheLastCommitAndWriteNothing) {
    for (bool persistent : {true, false}) {
        SCOPED_TRACE(persistent ? "state folder" : "temporary");
        // An empty path asks for a temporary store, so both kinds are checked the same way.
        StateStore store(persistent ? storeFolder("reads") : std::filesystem::path());
        store.ensureSchema("CREATE TABLE item(writer INTEGER, n INTEGER)");
        store.transaction([](StateStore::Connection& db) { db.run("INSERT INTO item VALUES(1, 1)"); });
        EXPECT_EQ(rowsOf(store), 1);
        store.transaction([](StateStore::Connection& db) { db.run("INSERT INTO item VALUES(1, 2)"); });
        EXPECT_EQ(rowsOf(store), 2);
        // A snapshot that tries to write must throw StoreError and leave both committed rows in
        // place.
        EXPECT_THROW(store.snapshot([](StateStore::Connection& db) { db.run("DELETE FROM item"); }), StoreError);
        EXPECT_EQ(rowsOf(store), 2);
    }
}

TEST(StateStore, ReadsAreAnsweredWhileAWriteIsInHand) {
    for (bool persistent : {true, false}) {
        SCOPED_TRACE(persistent ? "state folder" : "temporary");
        StateStore store(persistent ? storeFolder("beside") : std::filesystem::path());
        store.ensureSchema("CREATE TABLE item(writer INTEGER, n INTEGER)");
        store.transaction([](StateStore::Connection& db) { db.run("INSERT INTO item VALUES(1, 1)"); });
        std::promise<void> writing, letGo;
        std::thread writer([&] {
            store.transaction([&](StateStore::Connection& db) {
                db.run("INSERT INTO item VALUES(2, 2)");
                // Signals only after the insert, so the read below starts while this transaction
                // is still open.
                writing.set_value();
                letGo.get_future().wait();
            });
        });
        writing.get_future().wait();
        // The read sees the last commit, not the write in hand, and waits for nothing.
        auto read = std::async(std::launch::async, [&] { return rowsOf(store); });
        const bool answered = read.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        // Releasing the writer before ASSERT_TRUE can return means the writer thread is always
        // joinable and joined, even when the read hung.
        letGo.set_value();
        writer.join();
        ASSERT_TRUE(answered);
        EXPECT_EQ(read.get(), 1);
        EXPECT_EQ(rowsOf(store), 2);
    }
}

TEST(StateStore, ATemporaryStoreLeavesNothingBehind) {
    const auto temporary = storeFolder("temporary-root");
    std::filesystem::create_directories(temporary);
    const char* before = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer getenv returned.
    const std::string kept = before ? before : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    {
        StateStore store{std::filesystem::path()};
        store.ensureSchema("CREATE TABLE item(writer INTEGER, n INTEGER)");
        store.transaction([](StateStore::Connection& db) { db.run("INSERT INTO item VALUES(1, 1)"); });
        EXPECT_EQ(rowsOf(store), 1);
        EXPECT_FALSE(store.isPersistent());
        // While the store is open, its temporary data is exactly one entry in TMPDIR.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temporary), {}), 1);
    }
    // TMPDIR is restored before the final check, so a failure there cannot leak the change into
    // later tests.
    if (before) ::setenv("TMPDIR", kept.c_str(), 1);
    else ::unsetenv("TMPDIR");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temporary), {}), 0);
}

}  // namespace
}  // namespace zt::server
