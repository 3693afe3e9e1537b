#include "services/GoodsTableDBHelper.h"

#include "foundation/AppDirectories.h"
#include "services/SqliteDatabase.h"
#include "signals/Subject.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

#ifndef ZT_SERVICES_RESOURCES_DIR
#define ZT_SERVICES_RESOURCES_DIR "."
#endif

namespace zt {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kSearchLimit = 20;
// Ids per statement of the ordered look-up, well below SQLite's limit of bound parameters.
constexpr std::size_t kIdsPerLookup = 500;

GoodsModelPtr modelFromRow(const SqliteStatement& row) {
    auto model = std::make_shared<GoodsModel>();
    model->setGoodsId(static_cast<std::uint32_t>(row.columnInt64(0)));
    model->setGoodsName(row.columnText(1));
    model->setSpell(row.columnText(2));
    return model;
}

GoodsModelList collectModels(SqliteStatement& statement) {
    GoodsModelList models;
    while (statement.step() == SQLITE_ROW) models.push_back(modelFromRow(statement));
    return models;
}

// The search text as a LIKE pattern for "contains": its own % and _ match only themselves.
std::string containsPattern(const std::string& text) {
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

// A GLOB pattern for the text anywhere after the first character (the six digits a code shows):
// its own *, ? and [ match only themselves. GLOB compares bytes without case folding, which makes
// it much cheaper per row than LIKE.
std::string codeDigitsPattern(const std::string& text) {
    std::string pattern = "?*";
    for (char c : text) {
        if (c == '*' || c == '?' || c == '[') pattern += std::string("[") + c + "]";
        else pattern += c;
    }
    pattern += '*';
    return pattern;
}

// Writes `count` rows in batches of kBatchSize rows, inside the caller's transaction:
// `writeBatch(begin, end)` writes rows [begin, end) and says whether every one went in. Each batch
// is all or nothing (a savepoint): a batch that fails anywhere is rolled back whole and the other
// batches are still written. The batches share one transaction, so that the disk sees one commit
// rather than one per batch. The savepoint statements are prepared once and run again for every
// batch. True when every row was written.
template <class WriteBatch>
bool writeBatches(SqliteDatabase& db, std::size_t count, WriteBatch writeBatch) {
    if (count == 0) return true;
    SqliteStatement savepoint = db.prepare("SAVEPOINT batch");
    SqliteStatement rollback = db.prepare("ROLLBACK TO batch");
    SqliteStatement release = db.prepare("RELEASE batch");
    if (!savepoint.isValid() || !rollback.isValid() || !release.isValid()) return false;
    auto run = [](SqliteStatement& control) {
        const bool done = control.execute();
        control.rewind();
        return done;
    };
    bool allWritten = true;
    for (std::size_t begin = 0; begin < count; begin += GoodsTableDBHelper::kBatchSize) {
        const std::size_t end = std::min(count, begin + GoodsTableDBHelper::kBatchSize);
        if (!(run(savepoint) && writeBatch(begin, end))) {
            run(rollback);
            allWritten = false;
        }
        run(release);
    }
    return allWritten;
}

// The statement that adds or replaces `rows` rows at once.
std::string insertStatement(std::size_t rows) {
    std::string sql = "INSERT OR REPLACE INTO tbl_goods(id, name, spell, code) VALUES(?, ?, ?, ?)";
    for (std::size_t i = 1; i < rows; ++i) sql += ", (?, ?, ?, ?)";
    return sql;
}

// The copy's journal becomes the write-ahead log, which the file keeps from then on: a commit then
// appends to the log without waiting for the disk (the connections run at synchronous = NORMAL),
// and readers go on during a write. Done on the copy before it takes the database's name, so the
// change needs no durability of its own: a copy cut short is never used.
void useWriteAheadLog(const std::string& copy) {
    SqliteDatabase db(copy);
    db.execute("PRAGMA synchronous = OFF");
    db.execute("PRAGMA journal_mode = WAL");
}

// A write of the table runs with a page cache of a few pages, so that SQLite hands its changed
// pages to the write-ahead log as it goes (each one once it falls out of the cache) rather than all
// at the commit: a paged write then writes most of its pages while it waits for the next page from
// the server, and its commit has little left to write. The pages handed over early are not part of
// the table until the commit, and a rollback drops them. The connection gets the default cache back
// afterwards, since it goes back to the readers.
constexpr const char* kBeginBulkWrite = "PRAGMA cache_size = 50; BEGIN IMMEDIATE";
constexpr const char* kEndBulkWrite = "PRAGMA cache_size = -2000";

}  // namespace

// Named rather than file-local: a paged write's transaction holds one.
namespace goods_rows {

// Adds or replaces rows in batches, inside the caller's transaction. A batch goes in with one
// statement of all its rows: a statement per row would pay SQLite's work around each statement run
// (its start, end and reset) for every row, about half of what a row costs. The statements are
// prepared once for all the pages of a write (preparing one of 400 parameters costs about as much as
// running it) and bound afresh for every batch.
class RowInserter {
public:
    explicit RowInserter(SqliteDatabase& db) : db_(db) {}

    // True when every row was written. The rows are bound without copying them, and need to last
    // only until this returns: the statements let go of them then.
    bool insert(const std::vector<GoodsTableRow>& added) {
        const bool allWritten = writeBatches(db_, added.size(), [&](std::size_t begin, std::size_t end) {
            SqliteStatement& insert = statementFor(end - begin);
            bool bound = insert.isValid();
            for (std::size_t i = begin; bound && i < end; ++i) {
                const GoodsTableRow& row = added[i];
                const int first = static_cast<int>((i - begin) * 4) + 1;
                bound = insert.bind(first, std::int64_t{row.id}) && insert.bindBorrowed(first + 1, row.name) &&
                        insert.bindBorrowed(first + 2, row.spell) && insert.bindBorrowed(first + 3, row.code);
            }
            // Every run binds every parameter, so the bindings are replaced rather than cleared.
            const bool written = bound && insert.execute();
            insert.rewind();
            return written;
        });
        for (auto* statement : {&fullBatch_, &shortBatch_})
            if (*statement) (*statement)->reset();
        return allWritten;
    }

private:
    // Full batches share one statement; a shorter batch (the last of a write) has one of its own.
    SqliteStatement& statementFor(std::size_t rows) {
        if (rows == GoodsTableDBHelper::kBatchSize) {
            if (!fullBatch_) fullBatch_.emplace(db_.prepare(insertStatement(rows)));
            return *fullBatch_;
        }
        if (!shortBatch_ || shortBatchRows_ != rows) {
            shortBatch_.emplace(db_.prepare(insertStatement(rows)));
            shortBatchRows_ = rows;
        }
        return *shortBatch_;
    }

    SqliteDatabase& db_;
    std::optional<SqliteStatement> fullBatch_, shortBatch_;
    std::size_t shortBatchRows_ = 0;
};

}  // namespace goods_rows

namespace {

// Inside the caller's transaction.
bool writeVersion(SqliteDatabase& db, std::uint32_t version) {
    bool hasRow = false;
    {
        SqliteStatement select = db.prepare("SELECT version FROM tbl_goods_version LIMIT 1");
        hasRow = select.step() == SQLITE_ROW;
    }
    SqliteStatement write = db.prepare(hasRow ? "UPDATE tbl_goods_version SET version = ?"
                                              : "INSERT INTO tbl_goods_version(version) VALUES(?)");
    return write.bind(1, static_cast<std::int64_t>(version)) && write.execute();
}

}  // namespace

// Idle connections to the database file, handed to one reader (or the batch writer) at a time.
class GoodsTableDBHelper::ReadConnections {
public:
    explicit ReadConnections(std::string path) : path_(std::move(path)) {}

    class Lease {
    public:
        Lease(ReadConnections& owner, std::unique_ptr<SqliteDatabase> db) : owner_(owner), db_(std::move(db)) {}
        ~Lease() { owner_.release(std::move(db_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        SqliteDatabase* operator->() const { return db_.get(); }

    private:
        ReadConnections& owner_;
        std::unique_ptr<SqliteDatabase> db_;
    };

    Lease acquire() {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                auto db = std::move(idle_.back());
                idle_.pop_back();
                return Lease(*this, std::move(db));
            }
        }
        return Lease(*this, open(path_));
    }

    // With the write-ahead log a commit need not reach the disk at once: a crash may lose the
    // last write but never leaves the file inconsistent, and the sync writes it again. Readers
    // and the batch writer share these connections, so each is opened that way.
    static std::unique_ptr<SqliteDatabase> open(const std::string& path) {
        auto db = std::make_unique<SqliteDatabase>(path);
        db->execute("PRAGMA synchronous = NORMAL");
        return db;
    }

private:
    static constexpr std::size_t kMaxIdle = 4;

    void release(std::unique_ptr<SqliteDatabase> db) {
        // A connection that failed to open, or was left inside a transaction, is not reused.
        if (!db->isOpen() || !sqlite3_get_autocommit(db->handle())) return;
        std::lock_guard lock(mutex_);
        if (idle_.size() < kMaxIdle) idle_.push_back(std::move(db));
    }

    std::string path_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<SqliteDatabase>> idle_;
};

GoodsTableDBHelper::GoodsTableDBHelper(Locations locations)
    : locations_(std::move(locations)),
      databasePath_((fs::path(locations_.documentsDirectory) / kDatabaseFileName).string()),
      databaseQueue_(DispatchQueue::serial("GoodsTableDatabase")),
      readConnections_(std::make_unique<ReadConnections>(databasePath_)) {
    createTables();
}

GoodsTableDBHelper::~GoodsTableDBHelper() {
    databaseQueue_->sync([] {});
}

GoodsTableDBHelper::Locations GoodsTableDBHelper::defaultLocations() {
    const auto shipped = AppDirectories::pathForResource("Zentar", "sqlite");
    return {AppDirectories::documentsDirectory().string(),
            shipped ? shipped->parent_path().string() : std::string(ZT_SERVICES_RESOURCES_DIR)};
}

GoodsTableDBHelper& GoodsTableDBHelper::sharedGoodsTableDBHelper() {
    static GoodsTableDBHelper* shared = new GoodsTableDBHelper(defaultLocations());
    return *shared;
}

void GoodsTableDBHelper::createTables() {
    std::error_code error;
    if (fs::exists(databasePath_, error)) return;
    // Copy under a temporary name and rename, so that a copy cut short never passes for the table.
    // A failed copy is left alone: later opens find no table and every query returns its empty result.
    const fs::path temporary = databasePath_ + ".copying";
    fs::create_directories(locations_.documentsDirectory, error);
    if (!fs::copy_file(fs::path(locations_.resourcesDirectory) / kDatabaseFileName, temporary,
                       fs::copy_options::overwrite_existing, error)) {
        fs::remove(temporary, error);
        return;
    }
    useWriteAheadLog(temporary.string());
    fs::rename(temporary, databasePath_, error);
    if (error) fs::remove(temporary, error);
}

std::uint32_t GoodsTableDBHelper::getLatestVersion() const {
    auto db = readConnections_->acquire();
    SqliteStatement select = db->prepare("SELECT version FROM tbl_goods_version LIMIT 1");
    if (select.step() != SQLITE_ROW) return 0;
    return static_cast<std::uint32_t>(select.columnInt64(0));
}

bool GoodsTableDBHelper::setLatestVersion(std::uint32_t version) {
    auto db = readConnections_->acquire();
    if (!db->execute("BEGIN IMMEDIATE")) return false;
    if (writeVersion(*db.operator->(), version) && db->execute("COMMIT")) return true;
    db->execute("ROLLBACK");
    return false;
}

std::optional<GoodsInfo> GoodsTableDBHelper::getGoodsInfoWithGoodsId(std::int64_t goodsId) const {
    auto db = readConnections_->acquire();
    SqliteStatement select = db->prepare("SELECT id, name, spell FROM tbl_goods WHERE id = ?");
    if (!select.bind(1, goodsId) || select.step() != SQLITE_ROW) return std::nullopt;
    return GoodsInfo{select.columnInt64(0), select.columnText(1), select.columnText(2)};
}

std::optional<GoodsModelList> GoodsTableDBHelper::getGoodsBeansWithGoodsIds(
    const std::vector<std::uint32_t>& goodsIds) const {
    if (goodsIds.empty()) return std::nullopt;
    auto db = readConnections_->acquire();
    if (!db->isOpen()) return std::nullopt;

    std::unordered_map<std::uint32_t, GoodsModelPtr> found;
    for (std::size_t begin = 0; begin < goodsIds.size(); begin += kIdsPerLookup) {
        const std::size_t end = std::min(goodsIds.size(), begin + kIdsPerLookup);
        std::string sql = "SELECT id, name, spell FROM tbl_goods WHERE id IN (?";
        for (std::size_t i = begin + 1; i < end; ++i) sql += ",?";
        sql += ")";
        SqliteStatement select = db->prepare(sql);
        for (std::size_t i = begin; i < end; ++i) select.bind(static_cast<int>(i - begin + 1), std::int64_t{goodsIds[i]});
        for (auto& model : collectModels(select)) found.emplace(model->goodsId(), model);
    }
    // In the order asked for; an id asked for twice appears once, at its first place.
    GoodsModelList models;
    for (std::uint32_t id : goodsIds) {
        auto it = found.find(id);
        if (it == found.end()) continue;
        models.push_back(std::move(it->second));
        found.erase(it);
    }
    return models;
}

std::optional<GoodsModelList> GoodsTableDBHelper::search(const char* condition, const std::string& text, const std::string& parameter,
                                                         bool usesText) const {
    if (text.empty()) return std::nullopt;
    auto db = readConnections_->acquire();
    const std::string sql = std::string("SELECT id, name, spell FROM tbl_goods WHERE ") + condition + " LIMIT 0,?2";
    SqliteStatement select = db->prepare(sql);
    if (!select.bind(1, parameter) || !select.bind(2, kSearchLimit) || (usesText && !select.bind(3, text))) return GoodsModelList{};
    return collectModels(select);
}

std::optional<GoodsModelList> GoodsTableDBHelper::filterGoodsByCode(const std::string& text) const {
    // The stored code is "%07d" of the id: its first digit is the market (1 for Shenzhen), not part
    // of the six digits shown, so a typed code is looked for in those six, or as the whole code.
    return search("(code GLOB ?1 OR code = ?3)", text, codeDigitsPattern(text), true);
}

std::optional<GoodsModelList> GoodsTableDBHelper::filterGoodsBySpell(const std::string& text) const {
    return search("spell LIKE ?1 ESCAPE '\\'", text, containsPattern(text));
}

std::optional<GoodsModelList> GoodsTableDBHelper::queryGoodsWithLimit(std::int32_t limit, std::int32_t offset) const {
    if (limit < 1) return std::nullopt;
    auto db = readConnections_->acquire();
    SqliteStatement select = db->prepare("SELECT id, name, spell FROM tbl_goods LIMIT ?,?");
    if (!select.bind(1, std::int64_t{offset}) || !select.bind(2, std::int64_t{limit})) return GoodsModelList{};
    return collectModels(select);
}

GoodsTableDBHelper::WriteResult GoodsTableDBHelper::commitWrite(SqliteDatabase& db, bool allWritten,
                                                                 const std::vector<std::uint32_t>& deleted,
                                                                 std::optional<std::uint32_t> version) {
    // Every addition is written before any deletion starts, so an id in both lists ends up deleted.
    SqliteStatement remove = db.prepare("DELETE FROM tbl_goods WHERE id = ?");
    allWritten = writeBatches(db, deleted.size(),
                              [&](std::size_t begin, std::size_t end) {
                                  bool removed = remove.isValid();
                                  for (std::size_t i = begin; removed && i < end; ++i) {
                                      removed = remove.bind(1, std::int64_t{deleted[i]}) && remove.execute();
                                      remove.rewind();
                                  }
                                  return removed;
                              }) &&
                 allWritten;
    // The version goes in last, in the same commit as the rows, and only when every row is in. A
    // version that cannot be written is left as it was (the failed statement undoes itself).
    const bool versionWritten = !version || (allWritten && writeVersion(db, *version));
    if (!db.execute("COMMIT")) {
        db.execute("ROLLBACK");
        return WriteResult::kBatchFailed;
    }
    if (!allWritten) return WriteResult::kBatchFailed;
    return versionWritten ? WriteResult::kWritten : WriteResult::kVersionNotStored;
}

GoodsTableDBHelper::WriteResult GoodsTableDBHelper::writeTable(const std::vector<GoodsTableRow>& added,
                                                                const std::vector<std::uint32_t>& deleted,
                                                                std::optional<std::uint32_t> version) const {
    // An idle connection of the readers' when there is one, instead of opening the file again.
    auto lease = readConnections_->acquire();
    SqliteDatabase* db = lease.operator->();
    if (!db->execute(kBeginBulkWrite)) {
        db->execute(kEndBulkWrite);
        return WriteResult::kBatchFailed;
    }
    const bool allWritten = goods_rows::RowInserter(*db).insert(added);
    const WriteResult result = commitWrite(*db, allWritten, deleted, version);
    db->execute(kEndBulkWrite);
    return result;
}

std::optional<Error> GoodsTableDBHelper::writeError(WriteResult result) {
    switch (result) {
    case WriteResult::kWritten:
        return std::nullopt;
    case WriteResult::kBatchFailed:
        return Error(kErrorDomain, 1, "The securities table could not be written.");
    case WriteResult::kVersionNotStored:
        return Error(kErrorDomain, 2, "The securities table version could not be stored.");
    }
    return std::nullopt;
}

// The transaction of a paged write, on a connection leased for its whole length (database queue).
struct GoodsTableDBHelper::PagedWrite::Transaction {
    std::unique_ptr<ReadConnections::Lease> lease;
    std::optional<goods_rows::RowInserter> inserter;
    bool begun = false;
    bool allWritten = true;
    bool ended = false;

    // The open transaction, begun on first use; none once ended or when it could not begin.
    SqliteDatabase* open(ReadConnections& connections) {
        if (ended) return nullptr;
        if (!lease) {
            lease.reset(new ReadConnections::Lease(connections.acquire()));
            begun = (*lease)->execute(kBeginBulkWrite);
        }
        return begun ? (*lease).operator->() : nullptr;
    }
    // Hands the connection back, undoing first whatever was not committed.
    void end(bool committed) {
        inserter.reset();  // its statements go before the connection is handed back
        if (lease && begun && !committed) (*lease)->execute("ROLLBACK");
        if (lease) (*lease)->execute(kEndBulkWrite);
        lease.reset();
        ended = true;
    }
};

GoodsTableDBHelper::PagedWrite::PagedWrite(GoodsTableDBHelper& store)
    : store_(store), transaction_(std::make_shared<Transaction>()) {}

GoodsTableDBHelper::PagedWrite::~PagedWrite() {
    // Queued after every append and after finish()'s commit: ends a write that never finished.
    store_.databaseQueue_->async([transaction = transaction_] {
        if (!transaction->ended) transaction->end(false);
    });
}

void GoodsTableDBHelper::PagedWrite::append(std::shared_ptr<const std::vector<GoodsTableRow>> rows) {
    if (finished_ || !rows || rows->empty()) return;
    store_.databaseQueue_->async([&store = store_, transaction = transaction_, rows = std::move(rows)] {
        SqliteDatabase* db = transaction->open(*store.readConnections_);
        if (db && !transaction->inserter) transaction->inserter.emplace(*db);
        if (!db || !transaction->inserter->insert(*rows)) transaction->allWritten = false;
    });
}

Signal<Unit> GoodsTableDBHelper::PagedWrite::finish(std::vector<std::uint32_t> deleted, std::uint32_t version) {
    if (finished_) return Signal<Unit>::error(writeError(WriteResult::kBatchFailed).value());
    finished_ = true;
    // Queued now, behind the appends, whoever subscribes and whenever.
    Subject<Unit> done;
    store_.databaseQueue_->async([&store = store_, transaction = transaction_, deleted = std::move(deleted), version, done] {
        WriteResult result = WriteResult::kBatchFailed;
        if (SqliteDatabase* db = transaction->open(*store.readConnections_))
            result = commitWrite(*db, transaction->allWritten, deleted, version);
        transaction->end(true);
        dispatchMain([error = writeError(result), done] { error ? done.sendError(*error) : done.sendCompleted(); });
    });
    return done.signal();
}

std::unique_ptr<GoodsTableDBHelper::PagedWrite> GoodsTableDBHelper::beginPagedWrite() {
    return std::unique_ptr<PagedWrite>(new PagedWrite(*this));
}

void GoodsTableDBHelper::insertRecordsWithQueue(std::vector<GoodsTableRow> rows, WriteCompletion completion) {
    databaseQueue_->async([this, rows = std::move(rows), completion = std::move(completion)] {
        const bool ok = rows.empty() || writeTable(rows, {}, std::nullopt) == WriteResult::kWritten;
        if (completion) completion(ok);
    });
}

void GoodsTableDBHelper::deleteGoodsTableWithQueue(std::vector<std::uint32_t> goodsIds, WriteCompletion completion) {
    databaseQueue_->async([this, goodsIds = std::move(goodsIds), completion = std::move(completion)] {
        const bool ok = goodsIds.empty() || writeTable({}, goodsIds, std::nullopt) == WriteResult::kWritten;
        if (completion) completion(ok);
    });
}

void GoodsTableDBHelper::updateGoodsTable(std::vector<GoodsTableRow> itemAdded, std::vector<std::uint32_t> itemDeleted,
                                          WriteCompletion completion) {
    if (itemAdded.empty() && itemDeleted.empty()) {
        if (completion) completion(true);
        return;
    }
    databaseQueue_->async([this, itemAdded = std::move(itemAdded), itemDeleted = std::move(itemDeleted),
                           completion = std::move(completion)]() mutable {
        const bool ok = writeTable(itemAdded, itemDeleted, std::nullopt) == WriteResult::kWritten;
        if (completion) dispatchMain([completion = std::move(completion), ok] { completion(ok); });
    });
}

}  // namespace zt

namespace zt {

Signal<Unit> GoodsTableDBHelper::updateGoodsTable(std::vector<GoodsTableRow> itemAdded,
                                                  std::vector<std::uint32_t> itemDeleted) {
    return writeSignal(std::make_shared<const std::vector<GoodsTableRow>>(std::move(itemAdded)), std::move(itemDeleted),
                       std::nullopt);
}

Signal<Unit> GoodsTableDBHelper::updateGoodsTable(std::vector<GoodsTableRow> itemAdded,
                                                  std::vector<std::uint32_t> itemDeleted, std::uint32_t version) {
    return writeSignal(std::make_shared<const std::vector<GoodsTableRow>>(std::move(itemAdded)), std::move(itemDeleted),
                       version);
}

Signal<Unit> GoodsTableDBHelper::writeSignal(std::shared_ptr<const std::vector<GoodsTableRow>> itemAdded,
                                             std::vector<std::uint32_t> itemDeleted,
                                             std::optional<std::uint32_t> version) {
    // Shared, not copied, by every subscription and its write.
    auto added = itemAdded ? std::move(itemAdded) : std::make_shared<const std::vector<GoodsTableRow>>();
    auto deleted = std::make_shared<const std::vector<std::uint32_t>>(std::move(itemDeleted));
    return Signal<Unit>::create([this, added, deleted, version](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        if (added->empty() && deleted->empty() && !version) {
            subscriber->sendCompleted();
            return nullptr;
        }
        databaseQueue_->async([this, added, deleted, version, subscriber] {
            dispatchMain([error = writeError(writeTable(*added, *deleted, version)), subscriber] {
                error ? subscriber->sendError(*error) : subscriber->sendCompleted();
            });
        });
        return nullptr;
    });
}

}  // namespace zt
