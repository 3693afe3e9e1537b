#include "StateStore.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zt::server {

namespace {

struct Statement {
    Statement(sqlite3* db, const std::string& sql, StateStore::Work* work) : db(db), work(work) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            throw StoreError(std::string("store: ") + sqlite3_errmsg(db));
        }
        if (work) ++work->statements;
    }
    ~Statement() {
        if (work) work->steps += static_cast<std::uint64_t>(sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_VM_STEP, 0));
        sqlite3_finalize(statement);
    }

    void bind(const std::vector<StoreValue>& parameters) {
        for (size_t i = 0; i < parameters.size(); ++i) {
            int index = static_cast<int>(i + 1);
            const StoreValue& value = parameters[i];
            int rc = SQLITE_OK;
            if (auto* integer = std::get_if<std::int64_t>(&value)) rc = sqlite3_bind_int64(statement, index, *integer);
            else if (auto* real = std::get_if<double>(&value)) rc = sqlite3_bind_double(statement, index, *real);
            else if (auto* text = std::get_if<std::string>(&value))
                rc = sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
            else rc = sqlite3_bind_null(statement, index);
            if (rc != SQLITE_OK) throw StoreError(std::string("store: ") + sqlite3_errmsg(db));
        }
    }

    bool step() {
        int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StoreError(std::string("store: ") + sqlite3_errmsg(db));
    }

    StoreRow row() const {
        StoreRow values;
        int count = sqlite3_column_count(statement);
        for (int i = 0; i < count; ++i) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER: values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, i))); break;
            case SQLITE_FLOAT: values.emplace_back(sqlite3_column_double(statement, i)); break;
            case SQLITE_NULL: values.emplace_back(std::monostate{}); break;
            default: {
                auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                values.emplace_back(std::string(text ? text : "", sqlite3_column_bytes(statement, i)));
            }
            }
        }
        return values;
    }

    sqlite3* db;
    StateStore::Work* work;
    sqlite3_stmt* statement = nullptr;
};

void execute(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw StoreError("store: " + text);
    }
}

// The folder and the database files are the server's alone: the folder 0700, the files 0600 (SQLite
// gives its -wal and -shm files the database file's mode). A store made before is tightened too;
// a folder of someone else's (a shared one named by mistake) is left as it is, its files are not.
void makePrivate(const std::filesystem::path& folder, const std::filesystem::path& database) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0 && status.st_uid == ::geteuid()) ::chmod(folder.c_str(), S_IRWXU);
    int fd = ::open(database.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) throw StoreError("store: cannot create " + database.string());
    const bool tightened = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    if (!tightened) throw StoreError("store: cannot make " + database.string() + " private");
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        auto companion = database.string() + suffix;
        if (std::filesystem::exists(companion, error)) ::chmod(companion.c_str(), S_IRUSR | S_IWUSR);
    }
}

}  // namespace

int StateStore::Connection::run(const std::string& sql, const std::vector<StoreValue>& parameters) {
    Statement statement(db_, sql, work_);
    statement.bind(parameters);
    while (statement.step()) {
    }
    return sqlite3_changes(db_);
}

std::vector<StoreRow> StateStore::Connection::query(const std::string& sql, const std::vector<StoreValue>& parameters) {
    Statement statement(db_, sql, work_);
    statement.bind(parameters);
    std::vector<StoreRow> rows;
    while (statement.step()) rows.push_back(statement.row());
    return rows;
}

std::optional<StoreValue> StateStore::Connection::scalar(const std::string& sql, const std::vector<StoreValue>& parameters) {
    auto rows = query(sql, parameters);
    if (rows.empty() || rows.front().empty()) return std::nullopt;
    return rows.front().front();
}

std::int64_t StateStore::Connection::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

void StateStore::Connection::addColumnIfMissing(const std::string& table, const std::string& column, const std::string& declaration) {
    for (const auto& row : query("PRAGMA table_info(" + table + ")"))
        if (storeText(row[1]) == column) return;
    run("ALTER TABLE " + table + " ADD COLUMN " + column + " " + declaration);
}

StateStore::StateStore(const std::filesystem::path& folder) {
    // SQLite counts every allocation of every connection under one lock of the process unless told
    // not to before its first use; nothing here reads those counts, and with them the store's readers
    // wait on each other. Too late once SQLite is in use elsewhere in the process, which only costs that.
    static const bool unCounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)unCounted;
    std::filesystem::path home = folder;
    if (home.empty()) {
        // A folder of its own that only this store uses, so that its reads, like a kept store's, are
        // taken beside its writes on connections of their own.
        std::string name = (std::filesystem::temp_directory_path() / "zentar-store-XXXXXX").string();
        if (!::mkdtemp(name.data())) throw StoreError("store: cannot make a temporary folder in " + name);
        home = temporaryFolder_ = name;
    }
    const std::string path = (home / "state.sqlite").string();
    try {
        makePrivate(home, path);
    } catch (...) {
        removeTemporaryFolder();
        throw;
    }
    persistent_ = temporaryFolder_.empty();
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        removeTemporaryFolder();
        throw StoreError("store: cannot open " + path + ": " + message);
    }
    path_ = path;
    sqlite3_busy_timeout(db_, 5000);
    // The log is copied into the database every 256 pages (1 MiB) and cut back to 1 MiB once
    // copied, so that a burst of writes leaves no larger log behind it. A temporary store outlives
    // no process, so its commits wait for no disk.
    execute(db_, std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=") + (persistent_ ? "FULL" : "OFF") +
                     "; PRAGMA foreign_keys=ON; PRAGMA wal_autocheckpoint=256; PRAGMA journal_size_limit=1048576;");
}

void StateStore::removeTemporaryFolder() {
    std::error_code error;
    if (!temporaryFolder_.empty()) std::filesystem::remove_all(temporaryFolder_, error);
}

StateStore::~StateStore() {
    for (sqlite3* reader : readers_) sqlite3_close(reader);
    sqlite3_close(db_);
    removeTemporaryFolder();
}

void StateStore::ensureSchema(const std::string& sql) {
    std::lock_guard lock(writerMutex_);
    execute(db_, sql);
}

struct StateStore::Pending {
    const std::function<void(Connection&)>* work;
    std::exception_ptr error;
    bool done = false;
};

void StateStore::transaction(const std::function<void(Connection&)>& work) {
    Pending pending{&work, nullptr};
    std::unique_lock lock(queueMutex_);
    queue_.push_back(&pending);
    // Whoever finds no commit in progress commits what has gathered, its own work among it; the
    // others wait for that commit, or for the next one when they came too late for it.
    while (!pending.done) {
        if (committing_) {
            committed_.wait(lock);
            continue;
        }
        committing_ = true;
        std::vector<Pending*> batch;
        batch.swap(queue_);
        lock.unlock();
        commitTogether(batch);
        lock.lock();
        for (Pending* each : batch) each->done = true;
        committing_ = false;
        committed_.notify_all();
    }
    if (pending.error) std::rethrow_exception(pending.error);
}

void StateStore::commitTogether(const std::vector<Pending*>& batch) {
    std::lock_guard lock(writerMutex_);
    Connection connection(db_, &work_);
    auto failAll = [&](size_t from, size_t to, std::exception_ptr error) {
        for (size_t i = from; i < to; ++i)
            if (!batch[i]->error) batch[i]->error = error;
    };
    size_t next = 0;
    while (next < batch.size()) {
        const size_t first = next;
        try {
            execute(db_, "BEGIN IMMEDIATE");
        } catch (...) {
            failAll(first, batch.size(), std::current_exception());
            return;
        }
        bool lost = false;
        for (; next < batch.size() && !lost; ++next) {
            try {
                execute(db_, "SAVEPOINT work");
                (*batch[next]->work)(connection);
                execute(db_, "RELEASE work");
            } catch (...) {
                batch[next]->error = std::current_exception();
                sqlite3_exec(db_, "ROLLBACK TO work; RELEASE work", nullptr, nullptr, nullptr);
            }
            // Some failures (a full disk, an I/O error) roll the whole transaction back: what the
            // batch had done so far is gone, and the rest begins a transaction of its own.
            lost = sqlite3_get_autocommit(db_) != 0;
        }
        if (lost) {
            failAll(first, next, std::make_exception_ptr(StoreError("store: the transaction was rolled back")));
            continue;
        }
        try {
            execute(db_, "COMMIT");
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            failAll(first, next, std::current_exception());
        }
    }
}

sqlite3* StateStore::takeReader() {
    {
        std::lock_guard lock(readersMutex_);
        if (!readers_.empty()) {
            sqlite3* reader = readers_.back();
            readers_.pop_back();
            return reader;
        }
    }
    sqlite3* reader = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::string message = reader ? sqlite3_errmsg(reader) : "out of memory";
        sqlite3_close(reader);
        throw StoreError("store: cannot open " + path_ + " to read: " + message);
    }
    sqlite3_busy_timeout(reader, 5000);
    return reader;
}

void StateStore::snapshot(const std::function<void(Connection&)>& work) {
    sqlite3* reader = takeReader();
    auto giveBack = [&] {
        std::lock_guard lock(readersMutex_);
        readers_.push_back(reader);
    };
    try {
        execute(reader, "BEGIN");
        Connection connection(reader, &work_);
        work(connection);
        execute(reader, "COMMIT");
    } catch (...) {
        sqlite3_exec(reader, "ROLLBACK", nullptr, nullptr, nullptr);
        giveBack();
        throw;
    }
    giveBack();
}

std::int64_t storeInteger(const StoreValue& value) {
    if (auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    if (auto* real = std::get_if<double>(&value)) return static_cast<std::int64_t>(*real);
    return 0;
}

std::string storeText(const StoreValue& value) {
    if (auto* text = std::get_if<std::string>(&value)) return *text;
    if (auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
    return {};
}

}  // namespace zt::server
