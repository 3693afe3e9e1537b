#pragma once
// The server's store of what users write (accounts, tokens, and the tables later services add),
// in one SQLite database: <state folder>/state.sqlite, or, when no folder is given, one in a private
// temporary folder removed with the store. Every write to a kept store is committed
// (synchronous=FULL) before the call returns, so a reply sent after it is never lost by a restart
// or a kill. Safe from any thread: one writing connection,
// on which the transactions that arrive while one commits are committed together after it (each in a
// savepoint of its own, so one that fails leaves the others), so that a burst of writes waits for one
// sync of the disk instead of one each. Reads that write nothing go through read(), on connections of
// their own that see the last commit and wait for no write.
//
// A service that keeps data of its own adds its tables once with ensureSchema() and then reads
// and writes inside transaction():
//
//     store.ensureSchema("CREATE TABLE IF NOT EXISTS watchlist(user_id INTEGER, goods TEXT)");
//     store.transaction([&](StateStore::Connection& db) {
//         db.run("INSERT INTO watchlist VALUES(?, ?)", {userId, text});
//         auto rows = db.query("SELECT goods FROM watchlist WHERE user_id = ?", {userId});
//     });

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace zt::server {

// A bound parameter or a column: NULL, integer, real or text.
using StoreValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using StoreRow = std::vector<StoreValue>;

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class StateStore {
public:
    // What the statements run so far have done (see stepsTaken() and statementsRun()).
    struct Work {
        std::atomic<std::uint64_t> statements{0};
        std::atomic<std::uint64_t> steps{0};
    };

    // Statements of one transaction; only valid inside transaction().
    class Connection {
    public:
        // `work`, when given, adds up what its statements did.
        explicit Connection(sqlite3* db, Work* work = nullptr) : db_(db), work_(work) {}
        // Runs one statement; returns the number of rows it changed.
        int run(const std::string& sql, const std::vector<StoreValue>& parameters = {});
        std::vector<StoreRow> query(const std::string& sql, const std::vector<StoreValue>& parameters = {});
        // The first column of the first row, if any.
        std::optional<StoreValue> scalar(const std::string& sql, const std::vector<StoreValue>& parameters = {});
        std::int64_t lastInsertId() const;
        // Adds `column` to `table` unless the table has it (a store made before the column was):
        // older rows take the declaration's default. The names are the code's own, never input.
        void addColumnIfMissing(const std::string& table, const std::string& column, const std::string& declaration);

    private:
        sqlite3* db_;
        Work* work_;
    };

    // Opens (or creates) the database in `folder`; an empty path gives a temporary database, whose
    // commits are not synced to the disk.
    // Throws StoreError when it cannot be opened.
    explicit StateStore(const std::filesystem::path& folder);
    ~StateStore();
    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;

    // Whether the data outlives the process.
    bool isPersistent() const { return persistent_; }

    // The work every statement run so far has done, in SQLite's virtual-machine steps: a read that
    // goes through an index takes steps for the rows it returns, a scan for every row it passes.
    std::uint64_t stepsTaken() const { return work_.steps.load(); }
    // The statements run so far, each counted once however many rows it passes.
    std::uint64_t statementsRun() const { return work_.statements.load(); }

    // Runs `sql` (one or more statements) once; meant for CREATE ... IF NOT EXISTS.
    void ensureSchema(const std::string& sql);

    // Runs `work` in one transaction, committed before it returns (rolled back on an exception,
    // which is passed on).
    void transaction(const std::function<void(Connection&)>& work);

    // One transaction that produces a value.
    template <class F>
    auto with(F work) -> decltype(work(std::declval<Connection&>())) {
        std::optional<decltype(work(std::declval<Connection&>()))> result;
        transaction([&](Connection& db) { result.emplace(work(db)); });
        return std::move(*result);
    }

    // Runs `work`, whose statements only read, on what was last committed, beside writes and other
    // reads (a statement that writes fails with StoreError).
    void snapshot(const std::function<void(Connection&)>& work);

    // One read that produces a value.
    template <class F>
    auto read(F work) -> decltype(work(std::declval<Connection&>())) {
        std::optional<decltype(work(std::declval<Connection&>()))> result;
        snapshot([&](Connection& db) { result.emplace(work(db)); });
        return std::move(*result);
    }

private:
    struct Pending;  // one caller's transaction waiting for its commit
    void commitTogether(const std::vector<Pending*>& batch);
    sqlite3* takeReader();
    void removeTemporaryFolder();

    std::mutex writerMutex_;  // the writing connection
    sqlite3* db_ = nullptr;
    std::mutex queueMutex_;
    std::condition_variable committed_;
    std::vector<Pending*> queue_;  // transactions for the next commit
    bool committing_ = false;      // a caller is committing a batch
    std::mutex readersMutex_;
    std::vector<sqlite3*> readers_;  // read connections not in use
    std::string path_;
    std::filesystem::path temporaryFolder_;  // a temporary store's own, removed with it
    bool persistent_ = false;
    Work work_;
};

// Column helpers.
std::int64_t storeInteger(const StoreValue& value);
std::string storeText(const StoreValue& value);

}  // namespace zt::server
