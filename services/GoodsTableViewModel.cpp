#include "services/GoodsTableViewModel.h"

#include "messages/GoodsTableRequest.h"
#include "services/ServiceCatalogue.h"
#include "services/StockConstants.h"
#include "watchlist/PinyinUtil.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace zt {

namespace {

// The id in decimal, padded with zeros to `width` digits ("%0*u" without the format parsing).
std::string zeroPadded(std::uint32_t value, std::size_t width) {
    char digits[10];
    const auto length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    std::string text(length < width ? width - length : 0, '0');
    text.append(digits, length);
    return text;
}

// At most this many rows are reserved for the pages still to come; more grow as they arrive.
constexpr std::size_t kRowsReservedAhead = 100000;

}  // namespace

GoodsTableViewModel::GoodsTableViewModel(GoodsTableDBHelper& store)
    : store_(store), lastModDateVer_(store.getLatestVersion()) {}

std::optional<std::string> GoodsTableViewModel::getBKString(std::uint32_t goodsId) {
    if (!StockConstants::isBK(static_cast<std::int32_t>(goodsId))) return std::nullopt;
    const std::string digits = zeroPadded(goodsId, 6);
    return "bk" + digits.substr(digits.size() - 4);
}

std::vector<GoodsTableRow> GoodsTableViewModel::makeRows(const std::vector<GoodsTable_ReplyGoodsTable>& items) {
    std::vector<GoodsTableRow> rows;
    appendRows(items, rows);
    return rows;
}

void GoodsTableViewModel::appendRows(const std::vector<GoodsTable_ReplyGoodsTable>& items,
                                     std::vector<GoodsTableRow>& rows) {
    // Grows by doubling, so that rows gathered over many pages are moved a few times, not per page.
    const std::size_t needed = rows.size() + items.size();
    if (rows.capacity() < needed) rows.reserve(std::max(needed, 2 * rows.capacity()));
    for (const auto& item : items) {
        GoodsTableRow& row = rows.emplace_back();
        row.id = item.goodsId();
        row.name = item.goodsName();
        row.spell = PinyinUtil::getAllMultiFirstPinyinString(item.goodsName());
        if (auto bk = getBKString(item.goodsId())) {
            for (char& c : *bk) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            row.spell += ',';
            row.spell += *bk;
        }
        row.code = zeroPadded(item.goodsId(), 7);
    }
}

Signal<Unit> GoodsTableViewModel::requestGoodsTable(std::uint32_t version) {
    std::weak_ptr<GoodsTableViewModel> weak = weak_from_this();
    return Signal<Unit>::create([weak, version](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        auto self = weak.lock();
        if (!self) {
            subscriber->sendCompleted();
            return nullptr;
        }
        auto request = GoodsTable_Request::builder().setLastModDateVer(version).setRecvPos(self->goodsTableTotalAmount_).build();
        // Decoded on the reply's queue; applied on the main thread, where the sync is driven.
        return self->sendPBHttpRequest(kServiceGoodsTable, messageBytes(request))
            .flattenMap([](const Bytes& reply) { return decodeReply<GoodsTable_Reply>(reply); })
            .deliverOnMain()
            .flattenMap([weak](const GoodsTable_Reply& reply) {
                auto self = weak.lock();
                return self ? self->applyPage(reply) : Signal<Unit>::empty();
            })
            .subscribe([subscriber](const Unit& unit) { subscriber->sendNext(unit); },
                       [subscriber](const Error& error) { subscriber->sendError(error); },
                       [subscriber] { subscriber->sendCompleted(); });
    });
}

Signal<Unit> GoodsTableViewModel::applyPage(const GoodsTable_Reply& reply) {
    remain_ = reply.remainSize();
    // The rows of each page are made as it arrives (a page's worth of pinyin at a time), so that
    // the last page only has to hand them to the store.
    // The first page tells how many items follow: room for them all at once (within reason).
    if (rowsAdded_.empty())
        rowsAdded_.reserve(reply.itemMod().size() + std::min<std::size_t>(reply.remainSize(), kRowsReservedAhead));
    appendRows(reply.itemMod(), rowsAdded_);
    itemDeleted_.insert(itemDeleted_.end(), reply.itemDel().begin(), reply.itemDel().end());
    if (remain_ != 0) {
        goodsTableTotalAmount_ += static_cast<std::uint32_t>(reply.itemDel().size() + reply.itemMod().size());
        return Signal<Unit>::empty();
    }
    lastModDateVer_ = reply.curModDateVer();
    if (rowsAdded_.empty() && itemDeleted_.empty()) return Signal<Unit>::empty();
    return insertIntoDB();
}

Signal<Unit> GoodsTableViewModel::insertIntoDB() {
    std::weak_ptr<GoodsTableViewModel> weak = weak_from_this();
    std::vector<std::uint32_t> deletedIds;
    deletedIds.reserve(itemDeleted_.size());
    for (const auto& item : itemDeleted_) deletedIds.push_back(item.goodsId());

    // The rows go to the store as they are, shared rather than copied, and are written with the
    // version in the same commit: the store sets it only once every row is in, so a failed write
    // leaves the old version and the next sync asks for the same changes again.
    auto rows = std::make_shared<const std::vector<GoodsTableRow>>(std::move(rowsAdded_));
    rowsAdded_.clear();
    auto written = store_.updateGoodsTableSharingRows(rows, std::move(deletedIds), lastModDateVer_).deliverOnMain();

    // Whether this write's rows are back with the view model; they are put back once at most.
    auto restored = std::make_shared<bool>(false);
    return Signal<Unit>::create([written, weak, rows, restored](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        return written.subscribe({},
                                 [subscriber, weak, rows, restored](const Error& error) {
                                     // Kept for another try, ahead of anything gathered since.
                                     auto self = weak.lock();
                                     if (self && !*restored) {
                                         *restored = true;
                                         self->rowsAdded_.insert(self->rowsAdded_.begin(), rows->begin(), rows->end());
                                     }
                                     subscriber->sendError(error);
                                 },
                                 [subscriber, weak] {
                                     if (auto self = weak.lock()) self->itemDeleted_.clear();
                                     subscriber->sendCompleted();
                                 });
    });
}

}  // namespace zt
