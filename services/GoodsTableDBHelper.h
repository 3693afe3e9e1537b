#pragma once
// The local table of every security (id, name, pinyin initials, code) in SQLite: what lets a screen
// name a bare id without asking the server, and what stock search looks in. The file starts as a
// copy of the template database shipped with the application and is kept current by the table sync.

#include "foundation/DispatchQueue.h"
#include "signals/Signal.h"
#include "services/GoodsModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt {

class SqliteDatabase;

// One row of the single look-up.
struct GoodsInfo {
    std::int64_t id = 0;
    OptionalText name;
    OptionalText spell;
};

// A row to add or replace.
struct GoodsTableRow {
    std::uint32_t id = 0;
    std::string name;
    std::string spell;
    std::string code;
};

using GoodsModelList = std::vector<GoodsModelPtr>;

class GoodsTableDBHelper {
public:
    struct Locations {
        // Holds the working database "Zentar.sqlite".
        std::string documentsDirectory;
        // Holds the template database "Zentar.sqlite".
        std::string resourcesDirectory;
    };

    static constexpr const char* kDatabaseFileName = "Zentar.sqlite";
    // Rows written all or nothing by the batch writers.
    static constexpr std::size_t kBatchSize = 100;

    // Copies the template into place when no database file exists yet.
    explicit GoodsTableDBHelper(Locations locations);
    // Waits for the writes still queued.
    ~GoodsTableDBHelper();
    GoodsTableDBHelper(const GoodsTableDBHelper&) = delete;
    GoodsTableDBHelper& operator=(const GoodsTableDBHelper&) = delete;

    // The process-wide store, created on first use and never released, in defaultLocations().
    static GoodsTableDBHelper& sharedGoodsTableDBHelper();
    // The application's documents directory, and its resources when they hold the template
    // (otherwise the build's own copy of it).
    static Locations defaultLocations();

    const std::string& databasePath() const { return databasePath_; }
    // Copies the template database into place when no file exists; does nothing otherwise.
    void createTables();

    // The stored table version; 0 when there is none or the database cannot be opened.
    std::uint32_t getLatestVersion() const;
    // Stores the table version; false when it could not be written.
    bool setLatestVersion(std::uint32_t version);

    // Reads return nothing (the empty optional) where the caller passes nothing to look for, and
    // for the look-ups also when the database cannot be opened; searches and pages then give an
    // empty list.
    std::optional<GoodsInfo> getGoodsInfoWithGoodsId(std::int64_t goodsId) const;
    // The models in the order of the given ids; ids not in the table are left out.
    std::optional<GoodsModelList> getGoodsBeansWithGoodsIds(const std::vector<std::uint32_t>& goodsIds) const;
    // At most 20 rows whose code (or spell) contains the text, case-insensitively for ASCII letters.
    std::optional<GoodsModelList> filterGoodsByCode(const std::string& text) const;
    std::optional<GoodsModelList> filterGoodsBySpell(const std::string& text) const;
    // Rows offset+1 .. offset+limit in storage order.
    std::optional<GoodsModelList> queryGoodsWithLimit(std::int32_t limit, std::int32_t offset) const;

    // `ok` is false when any batch failed: that batch was rolled back, the others were kept.
    using WriteCompletion = std::function<void(bool ok)>;

    // Writes the rows to add, then deletes the given ids, in all-or-nothing batches of 100 rows on the
    // database queue. Completes on the main queue once everything has been written; at once when
    // both lists are empty.
    void updateGoodsTable(std::vector<GoodsTableRow> itemAdded, std::vector<std::uint32_t> itemDeleted,
                          WriteCompletion completion);

    // The same as a cold signal: each subscription writes, then completes on the main queue; a
    // failed batch ends it with an error instead, so that the caller can leave the table's version
    // alone until every row is in.
    Signal<Unit> updateGoodsTable(std::vector<GoodsTableRow> itemAdded, std::vector<std::uint32_t> itemDeleted);
    // The same, and then, in the same commit and only when every row was written, `version` as
    // the table's version; a version that could not be stored ends it with error 2.
    Signal<Unit> updateGoodsTable(std::vector<GoodsTableRow> itemAdded, std::vector<std::uint32_t> itemDeleted,
                                  std::uint32_t version);
    // A write spread over the pages of a sync, in one transaction on the database queue: each
    // page's rows are written as the page arrives, and finish() deletes, stores the version and
    // commits. A write dropped before finish() rolls back, so that nothing of it stays.
    class PagedWrite {
    public:
        ~PagedWrite();
        PagedWrite(const PagedWrite&) = delete;
        PagedWrite& operator=(const PagedWrite&) = delete;
        // Queues the rows, shared with the write rather than copied (they must not change), after
        // those appended before; a failed batch shows at finish().
        void append(std::shared_ptr<const std::vector<GoodsTableRow>> rows);
        // Deletes the ids (after every addition), then stores `version` when every row is in, and
        // commits; completes on the main queue, or ends with the errors of updateGoodsTable. Once.
        Signal<Unit> finish(std::vector<std::uint32_t> deleted, std::uint32_t version);

    private:
        friend class GoodsTableDBHelper;
        struct Transaction;
        explicit PagedWrite(GoodsTableDBHelper& store);
        GoodsTableDBHelper& store_;
        // Touched on the database queue only.
        std::shared_ptr<Transaction> transaction_;
        bool finished_ = false;
    };
    // Main thread; the store must outlive the write.
    std::unique_ptr<PagedWrite> beginPagedWrite();
    // The domain of those errors.
    static constexpr const char* kErrorDomain = "GoodsTableDBHelper";

    // The batch writers: complete on the database queue.
    void insertRecordsWithQueue(std::vector<GoodsTableRow> rows, WriteCompletion completion);
    void deleteGoodsTableWithQueue(std::vector<std::uint32_t> goodsIds, WriteCompletion completion);

private:
    class ReadConnections;

    // The rows (at most 20) meeting `condition`, whose ?1 is `parameter` (and ?3 the text itself
    // when `usesText`); none for an empty text.
    std::optional<GoodsModelList> search(const char* condition, const std::string& text, const std::string& parameter,
                                         bool usesText = false) const;
    enum class WriteResult { kWritten, kBatchFailed, kVersionNotStored };
    // On the database queue: the rows, then the deletions, then the version, in one transaction.
    WriteResult writeTable(const std::vector<GoodsTableRow>& added, const std::vector<std::uint32_t>& deleted,
                           std::optional<std::uint32_t> version) const;
    // Ends a write begun on `db` whose rows went in (`allWritten`, or not): deletes, stores the
    // version when every row is in, and commits.
    static WriteResult commitWrite(SqliteDatabase& db, bool allWritten, const std::vector<std::uint32_t>& deleted,
                                   std::optional<std::uint32_t> version);
    // The error a write ends with; none when it was written.
    static std::optional<Error> writeError(WriteResult result);
    Signal<Unit> writeSignal(std::shared_ptr<const std::vector<GoodsTableRow>> itemAdded,
                             std::vector<std::uint32_t> itemDeleted, std::optional<std::uint32_t> version);

    Locations locations_;
    std::string databasePath_;
    std::shared_ptr<DispatchQueue> databaseQueue_;
    // Reads and writes reuse idle connections instead of opening the file for every query.
    std::unique_ptr<ReadConnections> readConnections_;
};

}  // namespace zt
