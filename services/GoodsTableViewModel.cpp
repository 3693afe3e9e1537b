#include "services/GoodsTableViewModel.h"

#include "messages/GoodsTableRequest.h"
#include "services/ServiceCatalogue.h"
#include "services/StockConstants.h"
#include "services/PinyinUtil.h"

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

}  // namespace

GoodsTableViewModel::GoodsTableViewModel() = default;

GoodsTableViewModel::GoodsTableViewModel(GoodsTableDBHelper& store) : store_(&store) {}

GoodsTableDBHelper& GoodsTableViewModel::store() const {
    if (!store_) store_ = &GoodsTableDBHelper::sharedGoodsTableDBHelper();
    return *store_;
}

std::uint32_t GoodsTableViewModel::lastModDateVer() const {
    if (!lastModDateVer_) lastModDateVer_ = store().getLatestVersion();
    return *lastModDateVer_;
}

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
    rows.reserve(rows.size() + items.size());
    for (const auto& item : items) {
        GoodsTableRow& row = rows.emplace_back();
        row.id = item.goodsId();
        row.name = item.goodsName();
        PinyinUtil::appendMultiFirstPinyin(item.goodsName(), row.spell);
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
        auto page = self->sendPBHttpRequest(kServiceGoodsTable, messageBytes(request))
            .flattenMap([](const Bytes& reply) { return decodeReply<GoodsTable_Reply>(reply); })
            .deliverOnMain()
            .flattenMap([weak](const GoodsTable_Reply& reply) {
                auto self = weak.lock();
                return self ? self->applyPage(reply) : Signal<Unit>::empty();
            })
            .subscribe([subscriber](const Unit& unit) { subscriber->sendNext(unit); },
                       [subscriber, weak](const Error& error) {
                           // A failed page: what the earlier ones wrote is rolled back.
                           if (auto self = weak.lock()) self->write_.reset();
                           subscriber->sendError(error);
                       },
                       [subscriber] { subscriber->sendCompleted(); });
        // The page before is made into rows while this one is on its way.
        self->makePendingRows();
        return page;
    });
}

std::vector<GoodsTableRow> GoodsTableViewModel::rowsAdded() const {
    std::vector<GoodsTableRow> rows;
    for (const auto& page : pageRows_) rows.insert(rows.end(), page->begin(), page->end());
    return rows;
}

GoodsTableDBHelper::PagedWrite& GoodsTableViewModel::openWrite() {
    if (!write_) {
        write_ = store().beginPagedWrite();
        for (const auto& page : pageRows_) write_->append(page);
    }
    return *write_;
}

void GoodsTableViewModel::makePendingRows() {
    for (const auto& items : pendingItems_) {
        auto rows = std::make_shared<std::vector<GoodsTableRow>>();
        appendRows(items, *rows);
        // Opened before the page joins the kept ones, which a newly opened write takes first.
        auto& write = openWrite();
        pageRows_.push_back(rows);
        write.append(std::move(rows));
    }
    pendingItems_.clear();
}

Signal<Unit> GoodsTableViewModel::applyPage(const GoodsTable_Reply& reply) {
    remain_ = reply.remainSize();
    // A page's items become rows (a page's worth of pinyin at a time) once the next page has been
    // asked for, or at once on the last page; the rows go to the store's queue as they are made,
    // so that they are written while later pages are on their way.
    if (!reply.itemMod().empty()) pendingItems_.push_back(reply.itemMod());
    itemDeleted_.insert(itemDeleted_.end(), reply.itemDel().begin(), reply.itemDel().end());
    if (remain_ != 0) {
        goodsTableTotalAmount_ += static_cast<std::uint32_t>(reply.itemDel().size() + reply.itemMod().size());
        return Signal<Unit>::empty();
    }
    makePendingRows();
    lastModDateVer_ = reply.curModDateVer();
    if (pageRows_.empty() && itemDeleted_.empty()) return Signal<Unit>::empty();
    return insertIntoDB();
}

Signal<Unit> GoodsTableViewModel::insertIntoDB() {
    std::weak_ptr<GoodsTableViewModel> weak = weak_from_this();
    std::vector<std::uint32_t> deletedIds;
    deletedIds.reserve(itemDeleted_.size());
    for (const auto& item : itemDeleted_) deletedIds.push_back(item.goodsId());

    // The version goes in the same commit as the rows: the store sets it only once every row is
    // in, so a failed write leaves the old version and the next sync asks for the same changes.
    openWrite();
    auto write = std::shared_ptr<GoodsTableDBHelper::PagedWrite>(std::move(write_));
    auto written = write->finish(std::move(deletedIds), lastModDateVer());
    auto pages = std::make_shared<std::vector<std::shared_ptr<const std::vector<GoodsTableRow>>>>(std::move(pageRows_));
    pageRows_.clear();

    // Whether this write's rows are back with the view model; they are put back once at most.
    auto restored = std::make_shared<bool>(false);
    return Signal<Unit>::create([written, write, weak, pages, restored](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        return written.subscribe({},
                                 [subscriber, weak, pages, restored](const Error& error) {
                                     // Kept for another try, ahead of anything gathered since.
                                     auto self = weak.lock();
                                     if (self && !*restored) {
                                         *restored = true;
                                         self->write_.reset();
                                         self->pageRows_.insert(self->pageRows_.begin(), pages->begin(), pages->end());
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
