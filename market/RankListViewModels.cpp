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
};

Page readGroupPage(const DynaValueData_Reply& reply) {
    Page page{{}, reply.totalSize()};
    if (reply.totalSize() == 0) return page;
    page.rows = readQuoteRows(kGroupFields, reply.quotaValue(), [](GoodsModel& model, const QuoteRow& row) {
        // The leading stock's id read as a signed 32-bit number must be positive.
        const std::uint32_t leaderId = row.id(QuoteField::kLeaderId);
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
    Page page{{}, reply.totalSize()};
    if (reply.totalSize() != 0) page.rows = readQuoteRows(kGoodsFields, reply.quotaValue());
    return page;
}

// `signal`, with `done` run once it ends (error or completion).
Signal<Unit> whenEnded(Signal<Unit> signal, std::function<void()> done) {
    return Signal<Unit>::create([signal, done](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        return signal.subscribe([subscriber](const Unit& value) { subscriber->sendNext(value); },
                                [subscriber, done](const Error& error) {
                                    done();
                                    subscriber->sendError(error);
                                },
                                [subscriber, done] {
                                    done();
                                    subscriber->sendCompleted();
                                });
    });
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
    if (StockConstants::isGNBK(id)) return 0;
    if (StockConstants::isHYBK(id)) return 1;
    if (StockConstants::isDQBK(id)) return 2;
    return 0;
}

// ---- sectors of a class

std::shared_ptr<GroupRankListViewModel> GroupRankListViewModel::initWithClassType(std::uint32_t classType) {
    std::shared_ptr<GroupRankListViewModel> model(new GroupRankListViewModel(classType));
    std::weak_ptr<GroupRankListViewModel> weak = model;
    model->setUp([weak](RankLoad kind) {
        auto self = weak.lock();
        return self ? self->load(kind) : Signal<Unit>::empty();
    });
    return model;
}

DynaValueRequest GroupRankListViewModel::packParameters(bool fromTop, std::uint32_t size) const {
    const auto held = static_cast<std::uint32_t>(items().size());
    const std::uint32_t begin = fromTop || held == 0 ? 0 : held + 1;
    return rankRequest(classType_, 0, kGroupFields, *this, begin, size);
}

Signal<Unit> GroupRankListViewModel::load(RankLoad kind) {
    // A sort or refresh supersedes a page still loading: that page's rows belong to the old order.
    ++generation_;
    finished_ = false;
    std::uint32_t size = kRankPageSize;
    if (kind == RankLoad::Sort) setItems({});
    else size = std::max<std::uint32_t>(kRankPageSize, static_cast<std::uint32_t>(items().size()));
    return requestPage(true, size, generation_);
}

Signal<Unit> GroupRankListViewModel::loadMore() {
    if (finished_ || pageLoading_ || sortCommand().isExecuting()) return Signal<Unit>::empty();
    return requestPage(false, kRankPageSize, generation_);
}

Signal<Unit> GroupRankListViewModel::requestPage(bool fromTop, std::uint32_t size, std::uint64_t generation) {
    std::weak_ptr<GroupRankListViewModel> weak = std::static_pointer_cast<GroupRankListViewModel>(shared_from_this());
    const auto parameters = packParameters(fromTop, size);
    pageLoading_ = true;
    auto done = [weak] {
        if (auto self = weak.lock()) self->pageLoading_ = false;
    };
    return whenEnded(request(parameters, readGroupPage,
                   [weak, fromTop, generation](const Page& page) {
                       auto self = weak.lock();
                       if (!self || generation != self->generation_) return;
                       if (page.totalSize == 0) {
                           self->finished_ = true;
                           if (fromTop) self->setItems({});
                           return;
                       }
                       std::vector<GoodsModelPtr> rows;
                       if (!fromTop) rows = self->items();
                       rows.insert(rows.end(), page.rows.begin(), page.rows.end());
                       if (rows.size() >= page.totalSize) self->finished_ = true;
                       self->setItems(std::move(rows));
                   }),
                     done);
}

// ---- stocks of a sector

std::shared_ptr<GoodsOfGroupRankListViewModel> GoodsOfGroupRankListViewModel::create() {
    std::shared_ptr<GoodsOfGroupRankListViewModel> model(new GoodsOfGroupRankListViewModel());
    std::weak_ptr<GoodsOfGroupRankListViewModel> weak = model;
    model->setUp([weak](RankLoad kind) -> Signal<Unit> {
        auto self = weak.lock();
        if (!self || !self->model_) return Signal<Unit>::empty();
        if (kind == RankLoad::Sort) self->setItems({});
        const auto generation = ++self->generation_;
        return self->request(self->packParameters(), readGoodsPage, [weak, generation](const Page& page) {
            auto me = weak.lock();
            // A reply for a sector no longer shown is dropped.
            if (!me || generation != me->generation_ || page.totalSize == 0) return;
            me->setItems(page.rows);
        });
    });
    return model;
}

void GoodsOfGroupRankListViewModel::setModel(GoodsModelPtr model) {
    model_ = std::move(model);
    ++generation_;
    setItems({});
    if (model_) sortCommand().execute(RankLoad::Sort);
}

DynaValueRequest GoodsOfGroupRankListViewModel::packParameters() const {
    const std::uint32_t id = model_ ? model_->goodsId() : 0;
    return rankRequest(sectorClassType(id), id, kGoodsFields, *this, 0, kRankPageSize);
}

GoodsModelPtr GoodsOfGroupRankListViewModel::itemAtIndex(std::size_t index) const {
    if (index == 0) return model_;
    return index <= items().size() ? items()[index - 1] : nullptr;
}

// ---- stocks of a board

std::shared_ptr<GoodsRankListViewModel> GoodsRankListViewModel::initWithGroupType(std::uint32_t groupType, bool isDescend) {
    std::shared_ptr<GoodsRankListViewModel> model(new GoodsRankListViewModel(groupType));
    model->setIsDescend(isDescend);
    std::weak_ptr<GoodsRankListViewModel> weak = model;
    model->setUp([weak](RankLoad) -> Signal<Unit> {
        auto self = weak.lock();
        if (!self) return Signal<Unit>::empty();
        // Every load replaces the rows when its reply arrives; until then they stay.
        return self->request(self->packParameters(), readGoodsPage, [weak](const Page& page) {
            if (auto me = weak.lock()) me->setItems(page.rows);
        });
    });
    return model;
}

DynaValueRequest GoodsRankListViewModel::packParameters() const {
    return rankRequest(3, groupType_, kGoodsFields, *this, 0, kRankPageSize);
}

}  // namespace zt
