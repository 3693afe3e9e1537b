/*
 * Builds the ranking requests and turns their replies into rows for three view models that share
 * BaseRankViewModel's loading. Each model hands setUp a loader closure that holds it weakly. That
 * closure packs a request from the model's sort field and direction, reads the reply into a Page
 * and stores the rows with setItems. The sector list also pages: a page from another market minute
 * makes it ask again from the top under the same ticket.
 */
#include "RankListViewModels.h"

#include "services/StockConstants.h"

namespace zt {

namespace {

const std::vector<std::int32_t> kGroupFields = {QuoteField::kPrice,    QuoteField::kName,       QuoteField::kZhangDie, QuoteField::kZDF,
                                                QuoteField::kLeaderId, QuoteField::kLeaderName, QuoteField::kLeaderZDF};
const std::vector<std::int32_t> kGoodsFields = {QuoteField::kPrice, QuoteField::kName, QuoteField::kZhangDie, QuoteField::kZDF};

struct Page {
    std::vector<GoodsModelPtr> rows;
    std::uint32_t totalSize = 0;
    RankMinute minute;
};

Page readGroupPage(const DynaValueData_Reply& reply) {
    Page page{{}, reply.totalSize(), {reply.curUpdateMarketDate(), reply.curUpdateMarketTime()}};
    if (reply.totalSize() == 0) return page;
    page.rows = readQuoteRows(kGroupFields, reply.quotaValue(), [](GoodsModel& model, const QuoteRow& row) {
        // The leading stock's id read as a signed 32-bit number must be positive.
        const std::uint32_t leaderId = row.id(QuoteField::kLeaderId);
        // An id of 0, or one of 2^31 or above (negative once cast), attaches no leading stock to
        // the row.
        if (static_cast<std::int32_t>(leaderId) <= 0) return;
        auto leader = std::make_shared<GoodsModel>();
        leader->setGoodsId(leaderId);
        leader->setGoodsName(row.string(QuoteField::kLeaderName));
        leader->setZDF(row.integer(QuoteField::kLeaderZDF));
        model.setRaiseGoods(leader);
    });
    return page;
}

Page readGoodsPage(const DynaValueData_Reply& reply) {
    Page page{{}, reply.totalSize(), {reply.curUpdateMarketDate(), reply.curUpdateMarketTime()}};
    if (reply.totalSize() != 0) page.rows = readQuoteRows(kGoodsFields, reply.quotaValue());
    return page;
}

DynaValueRequest rankRequest(std::uint32_t classType, std::uint32_t groupType, std::vector<std::int32_t> fields,
                             const BaseRankViewModel& model, std::uint32_t begin, std::uint32_t size) {
    DynaValueRequest request;
    request.classType = classType;
    request.groupType = groupType;
    request.reqFields = std::move(fields);
    request.sortField = model.sortField();
    request.sortOrder = model.isDescend();
    request.reqBegin = begin;
    request.reqSize = size;
    return request;
}

}  // namespace

std::uint32_t sectorClassType(std::uint32_t sectorId) {
    const auto id = static_cast<std::int32_t>(sectorId);
    // Ids are tried in the order concept, industry, region; an id in none of them falls back to 0,
    // the same value as a concept sector.
    if (StockConstants::isGNBK(id)) return 0;
    if (StockConstants::isHYBK(id)) return 1;
    if (StockConstants::isDQBK(id)) return 2;
    return 0;
}

// ---- sectors of a class

std::shared_ptr<GroupRankListViewModel> GroupRankListViewModel::initWithClassType(std::uint32_t classType) {
    std::shared_ptr<GroupRankListViewModel> model(new GroupRankListViewModel(classType));
    std::weak_ptr<GroupRankListViewModel> weak = model;
    // The loader holds the model weakly, so the closure kept by the base does not keep the model
    // alive; once the model is gone, a load yields an empty signal.
    model->setUp(
        [weak](RankLoad kind, std::uint64_t ticket) {
            auto self = weak.lock();
            return self ? self->load(kind, ticket) : Signal<Unit>::empty();
        },
        RowsOnSort::Empty);
    return model;
}

DynaValueRequest GroupRankListViewModel::packParameters(bool fromTop, std::uint32_t size) const {
    const auto held = static_cast<std::uint32_t>(items().size());
    // Paging continues past the rows held: 50 rows held give begin 51. A load from the top, or an
    // empty list, starts at 0.
    const std::uint32_t begin = fromTop || held == 0 ? 0 : held + 1;
    return rankRequest(classType_, 0, kGroupFields, *this, begin, size);
}

Signal<Unit> GroupRankListViewModel::load(RankLoad kind, std::uint64_t ticket) {
    finished_ = false;
    // A refresh asks again for every row held; a sort (the rows emptied) for the first page.
    const std::uint32_t size = kind == RankLoad::Sort ? kRankPageSize
                                                      : std::max<std::uint32_t>(kRankPageSize, static_cast<std::uint32_t>(items().size()));
    // For example, a refresh with 120 rows held asks for 120 from the top, and one with 10 held
    // asks for 50; a sort always asks for 50.
    return requestPage(true, size, ticket);
}

Signal<Unit> GroupRankListViewModel::loadMore() {
    // Nothing is asked once the end is reached or before the first rows are in, because paging
    // starts from the rows held.
    if (finished_ || items().empty()) return Signal<Unit>::empty();
    const auto ticket = beginPageLoad();
    if (!ticket) return Signal<Unit>::empty();
    return endingLoad(requestPage(false, kRankPageSize, *ticket), *ticket);
}

Signal<Unit> GroupRankListViewModel::requestPage(bool fromTop, std::uint32_t size, std::uint64_t ticket) {
    // The reply callback holds the model weakly; when the minute changed, it calls requestPage
    // again with the same ticket, so the retry stays part of this load.
    std::weak_ptr<GroupRankListViewModel> weak = std::static_pointer_cast<GroupRankListViewModel>(shared_from_this());
    return request(packParameters(fromTop, size), ticket, readGroupPage, [weak, fromTop, size, ticket](const Page& page) {
        auto self = weak.lock();
        if (!self) return Signal<Unit>::empty();
        // For example, with 100 rows held and a 50-row page from a newer minute, the retry asks
        // for 150 rows from the top.
        const auto held = static_cast<std::uint32_t>(self->items().size());
        // The server sorts at its current minute: a page of another minute than the rows held
        // would repeat some of them and miss others, so every row is asked for again from the top,
        // in one reply, within this load.
        if (!fromTop && held != 0 && page.totalSize != 0 && page.minute != self->rowsMinute_)
            return self->requestPage(true, held + size, ticket);
        // The rows are in: the next page may be asked for as soon as they show.
        self->endLoad(ticket);
        // A zero total ends paging. A load from the top then clears the rows, while an empty later
        // page keeps the rows held.
        if (page.totalSize == 0) {
            self->finished_ = true;
            if (fromTop) self->setItems({});
            return Signal<Unit>::just(Unit{});
        }
        std::vector<GoodsModelPtr> rows;
        // A page after the rows held is appended to them; a load from the top replaces them.
        if (!fromTop) rows = self->items();
        rows.insert(rows.end(), page.rows.begin(), page.rows.end());
        // For example, 100 rows held plus a page of 20 against a total of 120 marks the end, so
        // loadMore sends no further request.
        if (rows.size() >= page.totalSize) self->finished_ = true;
        self->rowsMinute_ = page.minute;
        self->setItems(std::move(rows));
        return Signal<Unit>::just(Unit{});
    });
}

// ---- stocks of a sector

std::shared_ptr<GoodsOfGroupRankListViewModel> GoodsOfGroupRankListViewModel::create() {
    std::shared_ptr<GoodsOfGroupRankListViewModel> model(new GoodsOfGroupRankListViewModel());
    std::weak_ptr<GoodsOfGroupRankListViewModel> weak = model;
    model->setUp(
        [weak](RankLoad, std::uint64_t ticket) -> Signal<Unit> {
            auto self = weak.lock();
            // With no sector set, a load yields an empty signal and no request is built.
            if (!self || !self->model_) return Signal<Unit>::empty();
            return self->request(self->packParameters(), ticket, readGoodsPage, [weak](const Page& page) {
                auto me = weak.lock();
                // An empty reply leaves the rows as they are; setModel has already emptied them
                // for a new sector.
                if (me && page.totalSize != 0) me->setItems(page.rows);
            });
        },
        RowsOnSort::Empty);
    return model;
}

void GoodsOfGroupRankListViewModel::setModel(GoodsModelPtr model) {
    model_ = std::move(model);
    // A reply for the sector shown before is dropped.
    dropRunningLoad();
    setItems({});
    if (model_) executeSort();
}

DynaValueRequest GoodsOfGroupRankListViewModel::packParameters() const {
    const std::uint32_t id = model_ ? model_->goodsId() : 0;
    return rankRequest(sectorClassType(id), id, kGoodsFields, *this, 0, kRankPageSize);
}

GoodsModelPtr GoodsOfGroupRankListViewModel::itemAtIndex(std::size_t index) const {
    // Index 0 is the sector row and index i is the stock at i - 1: with 3 stocks, index 3 gives
    // the last stock and index 4 gives null.
    if (index == 0) return model_;
    const auto stocks = items();
    return index <= stocks.size() ? stocks[index - 1] : nullptr;
}

// ---- stocks of a board

std::shared_ptr<GoodsRankListViewModel> GoodsRankListViewModel::initWithGroupType(std::uint32_t groupType, bool isDescend) {
    std::shared_ptr<GoodsRankListViewModel> model(new GoodsRankListViewModel(groupType));
    model->setIsDescend(isDescend);
    std::weak_ptr<GoodsRankListViewModel> weak = model;
    model->setUp(
        [weak](RankLoad, std::uint64_t ticket) -> Signal<Unit> {
            auto self = weak.lock();
            if (!self) return Signal<Unit>::empty();
            // Every load replaces the rows when its reply arrives; until then they stay.
            return self->request(self->packParameters(), ticket, readGoodsPage, [weak](const Page& page) {
                // Unlike the sector's stocks, an empty reply here also replaces the rows, leaving
                // the list empty.
                if (auto me = weak.lock()) me->setItems(page.rows);
            });
        },
        RowsOnSort::Keep);
    return model;
}

DynaValueRequest GoodsRankListViewModel::packParameters() const {
    return rankRequest(3, groupType_, kGoodsFields, *this, 0, kRankPageSize);
}

}  // namespace zt
