/*
 * Loads the community lists for the screen's view model. Each request is a CorvessaList request
 * whose reply rows become beans in the shared BuyCombineDataManager cache, while the view model
 * keeps only group ids. Three commands wrap the requests: the ranked list, paged by remainNum_
 * against the reply's totalSize_; the header's top portfolios; and the account's relation codes.
 * requestList runs each of them and sets the cache's network-loading flag for the list request
 * only. doSortTitle and loadListWithHeader decide when a list load restarts paging and when the
 * header loads with it.
 */
#include "CorvessaViewModel.h"

#include "community/BuyCombineDataManager.h"
#include "community/BuyCombineTableViewCell.h"
#include "foundation/StringTable.h"
#include "messages/CorvessaListRequest.h"
#include "services/ServiceCatalogue.h"
#include "ui/ViewUtility.h"

#include <algorithm>
#include <atomic>

namespace zt {

namespace {

// The field ids that both list and header requests ask for, in this order.
const std::vector<std::int32_t> kListFields = {1, 2, 4, 5, 6, 8, 3, 7, 9, 10};
// Large enough for the relation codes to arrive in one page.
constexpr std::uint32_t kRelationPageSize = 9999;

Bytes listRequest(std::int32_t classType, const std::vector<std::int32_t>& fields, std::int32_t sortField, bool order,
                  std::uint32_t begin, std::uint32_t size) {
    auto request = CorvessaList_Request::builder()
                       .setClassType(classType)
                       .setReqFieldsArray(fields)
                       .setSortField(sortField)
                       .setSortOrder(order)
                       .setReqBegin(begin)
                       .setReqSize(size)
                       .build();
    return messageBytes(request);
}

// The error a list load gets once every page is in; the screen then shows no more data.
Error noDataError() { return errorWithCode(-1000, localizedString("没有数据")); }

// The beans of a reply's rows, each offered to the cache; the cached bean of each id.
std::vector<std::uint32_t> cacheRows(const CorvessaList_Reply& reply) {
    auto& cache = BuyCombineDataManager::sharedBuyCombineDataManager();
    std::vector<std::uint32_t> ids;
    for (const auto& row : reply.groupList()) {
        cache.addCombineBean(CombineBean::fromReplyRow(row.groupId(), row.repFieldValue(), reply.iconUrlPre()));
        ids.push_back(row.groupId());
    }
    return ids;
}

// Ids with no cached bean are skipped, so the result can be shorter than ids.
std::vector<CombineBeanPtr> beansOf(const std::vector<std::uint32_t>& ids) {
    auto& cache = BuyCombineDataManager::sharedBuyCombineDataManager();
    std::vector<CombineBeanPtr> beans;
    for (std::uint32_t id : ids)
        if (auto bean = cache.combineBeanWithGroupId(id)) beans.push_back(bean);
    return beans;
}

}  // namespace

// Made only through create. weakSelf_ must be set before makeCommands, whose commands capture it,
// and a constructor cannot set it because no shared_ptr owns the object yet.
std::shared_ptr<CorvessaViewModel> CorvessaViewModel::create() {
    std::shared_ptr<CorvessaViewModel> viewModel(new CorvessaViewModel());
    viewModel->weakSelf_ = viewModel;
    viewModel->makeCommands();
    return viewModel;
}

CorvessaViewModel::CorvessaViewModel() : loadingMessage_(localizedString("正在努力加载数据")) {
    dataSource_ = std::make_shared<CombineDataSource>(
        "BuyCombineTableViewCell", [this](TableViewCell& cell, const CombineBeanPtr& bean) {
            // Reads sortTag_ at each configure, so cells show the value of the current sort.
            if (auto* row = dynamic_cast<BuyCombineTableViewCell*>(&cell)) row->configureCellForCombineModel(bean, sortTag_);
        });
    // Rows are identified by group id, and a null bean gets the empty id.
    dataSource_->setIdentityBlock([](const CombineBeanPtr& bean) { return bean ? std::to_string(bean->groupId()) : std::string(); });
}

CorvessaViewModel::~CorvessaViewModel() = default;

void CorvessaViewModel::makeCommands() {
    std::weak_ptr<CorvessaViewModel> weak = weakSelf_;
    // Each command runs its request on the live view model; if the view model is gone, it
    // completes at once with no value.
    auto command = [weak](std::function<Signal<Unit>(CorvessaViewModel&)> run) {
        return std::make_unique<Command<Unit, Unit>>([weak, run](const Unit&) {
            auto self = weak.lock();
            return self ? run(*self) : Signal<Unit>::empty();
        });
    };
    // The class type is read when the command executes, so it follows the latest doSortTitle.
    loadLastestCommand_ = command([](CorvessaViewModel& self) { return self.requestBuyCombineData(self.requestClassType_); });
    loadHeadCommand_ = command([](CorvessaViewModel& self) { return self.requestHeadDate(); });
    loadMineTypeCommand_ = command([](CorvessaViewModel& self) { return self.requestMineType(); });
}

std::optional<Bytes> CorvessaViewModel::packParameters(int classType) const {
    // All pages are in once the offset reaches the total: with totalSize_ 45 and remainNum_ 60, no
    // request is made. An offset of 0 always sends, so a fresh list loads even after a total of 0.
    if (remainNum_ != 0 && remainNum_ >= totalSize_) return std::nullopt;
    return listRequest(classType, kListFields, sortTag_, sortOrder_, static_cast<std::uint32_t>(remainNum_),
                       kCombinePageSize);
}

Bytes CorvessaViewModel::packHeadDateParameters() const {
    // Class type 3, unsorted, always the first page.
    return listRequest(3, kListFields, kNoSortField, true, 0, kCombinePageSize);
}

Bytes CorvessaViewModel::packMineTypeParameters() const {
    // Only field 10 is asked for, so each row's first value is the one applyMineTypeReply stores.
    return listRequest(1, {10}, kNoSortField, true, 0, kRelationPageSize);
}

Signal<Unit> CorvessaViewModel::requestList(
    Bytes body, std::function<std::optional<Error>(CorvessaViewModel&, const CorvessaList_Reply&)> apply,
    bool tracksLoading) {
    std::weak_ptr<CorvessaViewModel> weak = weakSelf_;
    // The request goes out on each subscription, not when requestList is called. A view model
    // already gone completes the signal with no value.
    return Signal<Unit>::create([weak, body = std::move(body), apply, tracksLoading](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        auto self = weak.lock();
        if (!self) {
            subscriber->sendCompleted();
            return nullptr;
        }
        auto& cache = BuyCombineDataManager::sharedBuyCombineDataManager();
        // Set until the request ends in any way, disposal included, so the sort bar never stays locked.
        auto running = std::make_shared<std::atomic<bool>>(tracksLoading);
        // exchange clears the loading flag at most once, whichever of reply, error or disposal
        // comes first, and never for an untracked request.
        auto finish = [running, &cache] {
            if (running->exchange(false)) cache.setNetworkLoading("0");
        };
        if (tracksLoading) cache.setNetworkLoading("1");
        auto request = self->sendPBHttpRequest(kServiceCorvessaList, body)
                           .flattenMap([](const Bytes& reply) { return decodeReply<CorvessaList_Reply>(reply); })
                           .deliverOnMain()
                           .subscribe(
                               [weak, subscriber, apply, finish](const CorvessaList_Reply& reply) {
                                   std::optional<Error> failure;
                                   // If the view model is gone, the reply is not applied but is
                                   // still reported as a value.
                                   if (auto self = weak.lock()) failure = apply(*self, reply);
                                   // The flag clears before the subscriber hears the outcome, so
                                   // its handlers see loading over.
                                   finish();
                                   if (failure) return subscriber->sendError(*failure);
                                   subscriber->sendNext(Unit{});
                                   subscriber->sendCompleted();
                               },
                               [weak, subscriber, finish, tracksLoading](const Error& error) {
                                   // A transport failure leaves the empty list's message at "no data".
                                   if (auto self = weak.lock(); self && tracksLoading)
                                       self->loadingMessage_ = localizedString("没有数据");
                                   finish();
                                   subscriber->sendError(error);
                               });
        // Disposal also runs finish, which covers a request stopped before any reply came.
        return std::make_shared<CompoundDisposable>(std::vector<DisposablePtr>{request, Disposable::make(finish)});
    });
}

Signal<Unit> CorvessaViewModel::requestBuyCombineData(int classType) {
    auto body = packParameters(classType);
    // No request is sent when every page is in; the error reaches the command's error subscribers
    // at once.
    if (!body) return Signal<Unit>::error(noDataError());
    return requestList(*body, [](CorvessaViewModel& self, const CorvessaList_Reply& reply) -> std::optional<Error> {
        self.applyListReply(reply);
        return std::nullopt;
    }, true);
}

Signal<Unit> CorvessaViewModel::requestHeadDate() {
    return requestList(packHeadDateParameters(), [](CorvessaViewModel& self, const CorvessaList_Reply& reply) -> std::optional<Error> {
        self.applyHeadReply(reply);
        return std::nullopt;
    }, false);
}

Signal<Unit> CorvessaViewModel::requestMineType() {
    return requestList(packMineTypeParameters(), [](CorvessaViewModel& self, const CorvessaList_Reply& reply) -> std::optional<Error> {
        // A row without values fails the whole load.
        if (!self.applyMineTypeReply(reply)) return unknownReplyError();
        return std::nullopt;
    }, false);
}

void CorvessaViewModel::applyListReply(const CorvessaList_Reply& reply) {
    // The total is taken from every reply, even an empty one.
    totalSize_ = static_cast<int>(reply.totalSize());
    if (reply.groupList().empty()) {
        // An empty further page ends the list and keeps what it shows; an empty fresh list is empty.
        if (isLoadMore_ && remainNum_ > 0 && tableItems_ && !tableItems_->empty()) {
            // With the total equal to the offset, packParameters refuses the next page, so the
            // footer ends at no more data.
            totalSize_ = remainNum_;
            return;
        }
        // A fresh empty list restarts the offset and shows the no-data message instead of rows.
        remainNum_ = 0;
        dataSource_->setItems({});
        loadingMessage_ = localizedString("没有数据");
        return;
    }
    auto ids = cacheRows(reply);
    // A further page appends to the current ids, while a fresh list starts from none: ids [7, 9]
    // and a page [9, 12] give [7, 9, 12].
    std::vector<std::uint32_t> items = isLoadMore_ && tableItems_ ? *tableItems_ : std::vector<std::uint32_t>{};
    // A portfolio that moved up into the next page while paging is listed once (else the pager,
    // which finds a page by its id, would run in a loop).
    for (auto id : ids)
        if (std::find(items.begin(), items.end(), id) == items.end()) items.push_back(id);
    tableItems_ = items;
    // The offset moves by a whole page even when duplicates were dropped, since it counts the
    // service's rows, not the listed ones.
    remainNum_ += kCombinePageSize;
    // Later replies append until doSortTitle or the screen clears isLoadMore_.
    isLoadMore_ = true;
    dataSource_->setItems(beansOf(items));
}

void CorvessaViewModel::applyHeadReply(const CorvessaList_Reply& reply) {
    // An empty header reply keeps the cards already shown.
    if (reply.groupList().empty()) return;
    auto ids = cacheRows(reply);
    headerItems_ = ids;
    // Setting the property fires the screen's header subscription, which redraws the cards.
    headerDataItems_.set(beansOf(ids));
}

bool CorvessaViewModel::applyMineTypeReply(const CorvessaList_Reply& reply) {
    auto& cache = BuyCombineDataManager::sharedBuyCombineDataManager();
    for (const auto& row : reply.groupList()) {
        // Rows before the first row without a value are already stored when this returns false.
        if (row.repFieldValue().empty()) return false;
        cache.setMineType(row.groupId(), row.repFieldValue().front());
    }
    return true;
}

void CorvessaViewModel::doSortTitle(std::int64_t tag, std::int64_t) {
    // Logged out, the Mine tab only alerts and keeps the current list and paging.
    if (tag == kTabMineLoggedOut) {
        alertMessageOnWindow(localizedString("请先登录,获取我的组合"));
        return;
    }
    // Every other tab restarts paging, so the next reply replaces the rows.
    isLoadMore_ = false;
    remainNum_ = 0;
    // The Mine and recommended lists are the unsorted class types 1 and 2; any other tag is a sort
    // field of class 0.
    if (tag == kTabMine) {
        requestClassType_ = 1;
        sortTag_ = kNoSortField;
    } else if (tag == kTabRecommended) {
        requestClassType_ = 2;
        sortTag_ = kNoSortField;
    } else {
        requestClassType_ = 0;
        sortTag_ = static_cast<int>(tag);
    }
    sortOrder_ = true;
    // With the offset now 0, this reloads the header too.
    loadListWithHeader(false);
}

void CorvessaViewModel::loadListWithHeader(bool headerToo) {
    // Read before the list command runs: a list starting at offset 0 is a fresh one.
    const bool afresh = remainNum_ == 0;
    loadLastestCommand_->execute();
    // The header loads with a fresh list, when the caller asks, or while no header has arrived
    // yet.
    if (afresh || headerToo || !headerDataItems()) loadHeadCommand_->execute();
}

}  // namespace zt
