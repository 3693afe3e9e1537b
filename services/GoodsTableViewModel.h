#pragma once
// One page of the securities-table sync (service 20100) at a time: asks for the changes since the
// table's version from the running count of items received, makes the rows of each page while the
// next one is on its way and writes them at once into a transaction of the local table that stays
// open across the pages; the last page adds the deletions and the server's version and commits. A
// page that fails (or a sync given up) rolls the transaction back: nothing of the sync is written.
// Create it with std::make_shared: replies reach it through a weak reference.

#include "messages/GoodsTableReply.h"
#include "services/BaseViewModel.h"
#include "services/GoodsTableDBHelper.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt {

class GoodsTableViewModel : public BaseViewModel, public std::enable_shared_from_this<GoodsTableViewModel> {
public:
    // Starts from the store's version. The first works on the shared store, reached when the sync
    // first needs it: a launch builds the sync while the store still opens on another thread (on a
    // first launch, copies its template).
    GoodsTableViewModel();
    explicit GoodsTableViewModel(GoodsTableDBHelper& store);

    // Sends one page with `version` and the count received so far, and applies its reply on the
    // main thread; on the last page commits the gathered items first. Completes once the page has
    // been handled; -1000 "未知错误" for a reply that does not decode, the store's error when a
    // write failed (the version is then left as it was), a transport error as it comes. A page
    // that fails rolls back the rows written for the earlier ones.
    Signal<Unit> requestGoodsTable(std::uint32_t version);

    // Handles one decoded reply page, as requestGoodsTable does on the main thread: keeps its items,
    // which become rows queued into the open write when the next page is asked for; the last page
    // makes them at once and commits them with the deletions and the version (insertIntoDB).
    Signal<Unit> applyPage(const GoodsTable_Reply& reply);

    // Commits the gathered rows (additions in order, then deletions) and, once every row is in,
    // stores lastModDateVer as the table's version. Completes on the main thread; a failed write
    // keeps what was gathered, so that writing again retries it in a new transaction.
    Signal<Unit> insertIntoDB();

    // The rows written for added or changed securities: spell from the pinyin initials (plus
    // ",bk<last four digits>" for a sector), code as seven digits.
    static std::vector<GoodsTableRow> makeRows(const std::vector<GoodsTable_ReplyGoodsTable>& items);
    // "bk" and the last four digits of the id written with six digits; nothing for a non-sector.
    static std::optional<std::string> getBKString(std::uint32_t goodsId);

    // Main thread.
    // Read from the store when first asked for (only the sync writes it), then the sync's own.
    std::uint32_t lastModDateVer() const;
    std::uint32_t remain() const { return remain_; }
    std::uint32_t goodsTableTotalAmount() const { return goodsTableTotalAmount_; }
    // The rows made so far from the items added or changed, in order (a page's rows are made when
    // the next page is asked for, or on the last page).
    std::vector<GoodsTableRow> rowsAdded() const;
    const std::vector<GoodsTable_ReplyGoodsTable>& itemDeleted() const { return itemDeleted_; }

private:
    // Appends the rows of `items` to `rows` (see makeRows).
    static void appendRows(const std::vector<GoodsTable_ReplyGoodsTable>& items, std::vector<GoodsTableRow>& rows);
    // The write of the gathered rows, opened with every page gathered so far when there is none.
    GoodsTableDBHelper::PagedWrite& openWrite();
    // Makes the rows of the pages not yet made into rows and queues them into the write.
    void makePendingRows();

    GoodsTableDBHelper& store() const;

    mutable GoodsTableDBHelper* store_ = nullptr;
    mutable std::optional<std::uint32_t> lastModDateVer_;
    std::uint32_t remain_ = 0;
    std::uint32_t goodsTableTotalAmount_ = 0;
    // The rows of each page, shared with the write they went into; dropped once committed.
    std::vector<std::shared_ptr<const std::vector<GoodsTableRow>>> pageRows_;
    // The added or changed items of pages handled but not yet made into rows.
    std::vector<std::vector<GoodsTable_ReplyGoodsTable>> pendingItems_;
    std::unique_ptr<GoodsTableDBHelper::PagedWrite> write_;
    std::vector<GoodsTable_ReplyGoodsTable> itemDeleted_;
};

}  // namespace zt
