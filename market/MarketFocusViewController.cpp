/*
 * Drives the hot-spots collection over the view model's three sections. The controller registers
 * the cell and header classes, serves as the collection's data source and delegate, and reloads
 * the collection after each reply. Requests come from appearing, from the refreshMarket
 * notification and from the timer. The interval and Wi-Fi observers re-arm the timer only while
 * the page is on screen. Each reply or error posts refreshEndMarket, and a new request disposes
 * the one still running. Callbacks capture the controller weakly. The destructor removes the
 * observers and disposes the Wi-Fi subscription and any pending request.
 */
#include "MarketFocusViewController.h"

#include "foundation/NotificationCenter.h"
#include "foundation/StringTable.h"
#include "market/GoodsCellView.h"
#include "market/GoodsRankPagerViewController.h"
#include "market/GroupRankPagerViewController.h"
#include "market/MarketFocusCells.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"
#include "ui/WifiStatus.h"

namespace zt {

namespace {
constexpr const char* kFocusGroupCell = "FocusGroupCollectionViewCell";
constexpr const char* kFocusGoodsCell = "GoodsCollectionViewCell";
constexpr const char* kHeader = "FocusCollectionHeaderView";
}  // namespace

MarketFocusViewController::~MarketFocusViewController() {
    // Removes every observer id added in viewDidLoad and didNeedResetTimerInterval, so no
    // notification reaches a destroyed page.
    for (auto id : observers_) NotificationCenter::defaultCenter().removeObserver(id);
    if (wifiObservation_) wifiObservation_->dispose();
    if (request_) request_->dispose();
}

void MarketFocusViewController::viewDidLoad() {
    viewModel_ = std::make_shared<MarketFocusViewModel>();
    setViewModel(viewModel_);
    // The controller must already be owned by a shared_ptr here; shared_from_this feeds the data
    // source, the delegate and every weak capture.
    auto self = std::static_pointer_cast<MarketFocusViewController>(shared_from_this());
    auto& collection = *collectionView();
    collection.setBackgroundColor(Color::white());
    collection.registerCell(kFocusGroupCell, [](const std::string& id) { return std::make_shared<FocusGroupCollectionViewCell>(id); });
    collection.registerCell(kFocusGoodsCell, [](const std::string& id) { return std::make_shared<GoodsCollectionViewCell>(id); });
    collection.registerSupplementary(SupplementaryKind::Header, kHeader,
                                     [](const std::string& id) { return std::make_shared<FocusCollectionHeaderView>(id); });
    collection.setDataSource(self);
    collection.setCollectionDelegate(self);
    didNeedResetTimerInterval();
    std::weak_ptr<MarketFocusViewController> weak = self;
    // The request is moved to the main thread with runOnMain; the weak capture lets a dismissed
    // page be freed while the observer is still registered.
    observers_.push_back(NotificationCenter::defaultCenter().addObserver(kRefreshMarketNotification, [weak](const Notification&) {
        runOnMain([weak] {
            if (auto me = weak.lock()) me->requestMarketFocus(false);
        });
    }));
}

void MarketFocusViewController::viewDidAppear(bool animated) {
    BaseCollectionViewController::viewDidAppear(animated);
    // This request is not silent, so an error on appearing shows a toast; the timer's refreshes
    // pass silent.
    requestMarketFocus(false);
    setupTimer();
}

void MarketFocusViewController::viewDidDisappear(bool animated) {
    BaseCollectionViewController::viewDidDisappear(animated);
    // The timer stops while the page is hidden; viewDidAppear arms it again, and the interval
    // observers skip re-arming off screen.
    timer_.invalidate();
}

void MarketFocusViewController::requestMarketFocus(bool silent) {
    std::weak_ptr<MarketFocusViewController> weak = std::static_pointer_cast<MarketFocusViewController>(shared_from_this());
    auto finish = [weak] {
        auto me = weak.lock();
        // If the page is already gone, the notification is still posted, with a null sender, so
        // the market tab's pull still ends.
        NotificationCenter::defaultCenter().post(kRefreshEndMarketNotification, me.get());
    };
    // Only the latest request can reload the list or post the end notification; a request
    // superseded here calls neither.
    if (request_) request_->dispose();
    // The lists are replaced and reloaded in one main-queue task: no layout pass in between reads
    // the new lists with the old counts.
    request_ = viewModel_->requestMarketFocus().subscribe(
        [weak, finish](const Unit&) {
            if (auto me = weak.lock()) me->collectionView()->reloadData();
            finish();
        },
        [silent, finish](const Error& error) {
            // The timer passes silent, so its periodic failures show no toast, yet the end
            // notification is still posted.
            if (!silent) alertMessageOnWindow(error.message());
            finish();
        });
}

void MarketFocusViewController::setupTimer() {
    std::weak_ptr<MarketFocusViewController> weak = std::static_pointer_cast<MarketFocusViewController>(shared_from_this());
    timer_.setup([weak] {
        if (auto me = weak.lock()) me->requestMarketFocus(true);
    });
}

void MarketFocusViewController::didNeedResetTimerInterval() {
    // A changed interval or network re-arms the timer, but only while the page is shown: a hidden
    // page arms it when it appears again.
    std::weak_ptr<MarketFocusViewController> weak = std::static_pointer_cast<MarketFocusViewController>(shared_from_this());
    auto reset = [weak] {
        if (auto me = weak.lock(); me && me->isOnScreen()) me->setupTimer();
    };
    observers_.push_back(NotificationCenter::defaultCenter().addObserver(kRefreshTimeIntervalChangedNotification, [reset](const Notification&) {
        runOnMain(reset);
    }));
    wifiObservation_ = isWifiValues().deliverOnMain().subscribe([reset](const bool&) { reset(); });
}

void MarketFocusViewController::pushMoreRankPageViewController(long section) {
    ViewControllerPtr pager;
    // Section 0 opens the sector ranking; sections 1 and 2 open the stock ranking with true and
    // false, matching the leading and falling headers. Any other section opens nothing.
    if (section == 0) pager = std::make_shared<GroupRankPagerViewController>();
    else if (section == 1) pager = std::make_shared<GoodsRankPagerViewController>(true);
    else if (section == 2) pager = std::make_shared<GoodsRankPagerViewController>(false);
    if (pager) pushController(*this, pager, true);
}

int MarketFocusViewController::numberOfSections(CollectionView&) { return static_cast<int>(viewModel_->items().size()); }

int MarketFocusViewController::numberOfItems(CollectionView&, int section) {
    const auto& items = viewModel_->items();
    // A section beyond the view model's lists reports zero items instead of indexing past the end.
    return section < static_cast<int>(items.size()) ? static_cast<int>(items[static_cast<std::size_t>(section)].size()) : 0;
}

std::shared_ptr<CollectionViewCell> MarketFocusViewController::cellForItem(CollectionView& collection, IndexPath path) {
    auto model = viewModel_->itemAt(path.section, path.row);
    // A missing item is drawn from an empty record, so the cell is never configured with null.
    if (!model) model = GoodsModel::emptyGoodsModel();
    if (path.section == 0) {
        auto cell = std::static_pointer_cast<FocusGroupCollectionViewCell>(collection.dequeueReusableCell(kFocusGroupCell));
        cell->configWithGoodsModel(model);
        // The grid has three columns. Rows 2, 5 and 8 lose the right border; rows 6 and up, the
        // third line of nine sectors, lose the bottom border.
        cell->setRightBorderHidden(path.row % 3 == 2);
        cell->setBottomBorderHidden(path.row >= 6);
        return cell;
    }
    auto cell = std::static_pointer_cast<GoodsCollectionViewCell>(collection.dequeueReusableCell(kFocusGoodsCell));
    cell->goodsCellView()->configWithGoodsModel(model);
    return cell;
}

std::string MarketFocusViewController::identityForItem(CollectionView&, IndexPath path) {
    return goodsIdentity(viewModel_->itemAt(path.section, path.row));
}

std::shared_ptr<CollectionReusableView> MarketFocusViewController::viewForSupplementary(CollectionView& collection,
                                                                                      SupplementaryKind kind, int section) {
    if (kind != SupplementaryKind::Header) return nullptr;
    auto header = std::static_pointer_cast<FocusCollectionHeaderView>(collection.dequeueReusableSupplementary(kind, kHeader));
    // The tag records which section the reused header now shows.
    header->setTag(section);
    // Titles by section: hot sectors, leading stocks, falling stocks. Any section from 2 up gets
    // the falling title.
    header->titleLabel->setText(localizedString(section == 0 ? "热点板块" : section == 1 ? "领涨个股" : "领跌个股"));
    std::weak_ptr<MarketFocusViewController> weak = std::static_pointer_cast<MarketFocusViewController>(shared_from_this());
    header->setMoreAction([weak, section] {
        if (auto me = weak.lock()) me->pushMoreRankPageViewController(section);
    });
    return header;
}

bool MarketFocusViewController::shouldHighlightItem(CollectionView&, IndexPath path) {
    const auto model = viewModel_->itemAt(path.section, path.row);
    // Only a present record with a non-zero goods id highlights.
    return model && model->goodsId() != 0;
}

void MarketFocusViewController::didSelectItem(CollectionView& collection, IndexPath path) {
    collection.deselectItem(path);
    // Tapping a missing item does nothing; otherwise the detail screen receives the whole section
    // list and the tapped row.
    if (!viewModel_->itemAt(path.section, path.row)) return;
    showGoodsDetail(*this, viewModel_->items()[static_cast<std::size_t>(path.section)], path.row);
}

std::optional<Size> MarketFocusViewController::sizeForItem(CollectionView& collection, FlowLayout&, IndexPath path) {
    const double W = collection.frame().width();
    // Three sector cells share the width left after the two side insets, floored so that three
    // always fit. For example, width 375 with insets of 12 gives floor(351 / 3) = 117. Stock rows
    // span the full width.
    if (path.section == 0) return Size{std::floor((W - scaledSize(12) - scaledSize(12)) / 3), scaledSize(44)};
    return Size{W, scaledSize(58)};
}

std::optional<EdgeInsets> MarketFocusViewController::insetForSection(CollectionView&, FlowLayout&, int section) {
    // The 12-point sides here match the width subtracted in sizeForItem; a change to one needs a
    // change to the other.
    if (section == 0) return EdgeInsets{scaledSize(4), scaledSize(12), scaledSize(4), scaledSize(12)};
    return EdgeInsets{scaledSize(8), 0, 0, 0};
}

std::optional<Size> MarketFocusViewController::referenceSizeForHeader(CollectionView& collection, FlowLayout&, int) {
    return Size{collection.frame().width(), scaledSize(38)};
}

}  // namespace zt
