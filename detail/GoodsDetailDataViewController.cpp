/*
 * Builds and runs the detail page of one security: it is made from an interface file, configured
 * with the goods, the chart tab and the info tab, then wires its controls to the view model's
 * commands. The view model is made in viewDidLoad, and every answer arrives through subscriptions
 * made there. Each subscription holds only a weak page, so a page the user has left draws nothing.
 * A timer refreshes the intraday chart and the quote while the page is on screen. A pull asks
 * again, and the chart tab is shared with the other detail pages through
 * GoodsDetailPageViewController's type.
 */
#include "GoodsDetailDataViewController.h"

#include "detail/GoodsDetailPageViewController.h"
#include "detail/KLineDetailViewController.h"
#include "foundation/Preferences.h"
#include "screens/InterfaceFiles.h"
#include "services/StockConstants.h"
#include "signals/PropertySignals.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/SegmentedControlCustom.h"
#include "ui/ViewControllerUtility.h"

namespace zt {

namespace {
constexpr const char* kDetailFile = "GoodsDetailData";
}

std::shared_ptr<GoodsDetailDataViewController> GoodsDetailDataViewController::initWithNewsBeans(GoodsModelPtr goods, long type,
                                                                                                 long news) {
    // The interface file's first screen must be this class; any other class throws rather than
    // handing back an empty page.
    auto page = std::dynamic_pointer_cast<GoodsDetailDataViewController>(InterfaceFiles::instantiateInitial(kDetailFile));
    if (!page) throw InterfaceFileError("interface file \"GoodsDetailData\" makes a screen of another class");
    page->configure(std::move(goods), type, news);
    return page;
}

GoodsDetailDataViewController::GoodsDetailDataViewController() = default;

// Ends every subscription the page made, and takes down a popover still shown, without animation,
// since the page is going away.
GoodsDetailDataViewController::~GoodsDetailDataViewController() {
    for (auto& subscription : subscriptions_) subscription->dispose();
    if (typePopoverController_ && typePopoverController_->isVisible()) typePopoverController_->dismiss(false);
}

void GoodsDetailDataViewController::configure(GoodsModelPtr goods, long type, long news) {
    // A null goods is replaced by the empty model, so later model_-> calls always have an object.
    model_ = goods ? std::move(goods) : GoodsModel::emptyGoodsModel();
    currentIdx_ = type;
    newsType_ = news;
    otherSegmentIdx_ = 0;
    // Index and sector pages get the three titles of their constituents table; a stock page has
    // none.
    const auto id = static_cast<std::int32_t>(model_->goodsId());
    isBK_ = StockConstants::isBK(id);
    isZS_ = StockConstants::isZS(id);
    if (isZS_) titleArray_ = {"主要指数", "最新价", "涨跌幅"};
    else if (isBK_) titleArray_ = {"成份个股", "最新价", "涨跌幅"};
    else titleArray_.clear();
}

std::shared_ptr<GoodsDetailDataViewController> GoodsDetailDataViewController::self() {
    return std::static_pointer_cast<GoodsDetailDataViewController>(shared_from_this());
}

void GoodsDetailDataViewController::loadView() {
    BaseViewController::loadView();
    // Runs after the base view exists, and only when a builder is set.
    if (nibBuilder) nibBuilder(*this);
}

// ---- loading

void GoodsDetailDataViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // The view model is built from model_, so configure must have run first, as initWithNewsBeans
    // does.
    viewModel_ = GoodsDetailDataViewModel::initWithModel(model_);
    setViewModel(viewModel_);
    customPopoverViewControllerAppearance();
    isloading_ = true;
    // Types above 4 are the minute periods (4 + row, for rows 0–2), which all live on the fifth
    // segment: type 6 selects segment 4.
    kLineTypeControl->setSelectedSegmentIndex(static_cast<int>(currentIdx_ > 4 ? 4 : currentIdx_));
    customSegment(*infoTypeControl, S8Font(), T1Color(), C3Color());
    customSegment(*kLineTypeControl, S9Font(), T1Color(), C3Color());
    // Keeps segment 4's title as set before a minute period's title replaces it.
    segment4Title_ = kLineTypeControl->titleForSegment(4);
    infoTypeControl->setSelectedSegmentIndex(static_cast<int>(newsType_));
    viewModel_->setInfoIdx(newsType_);
    minuteView->initViewWithType(1);
    candleView->initViewWithType(1);
    setupTableView();
    addBottomView();
    stockView->configWithGoodsBean(model_);

    std::weak_ptr<GoodsDetailDataViewController> weak = self();
    // Only a recognized tap reaches tapSegment. It delays the control's own touches, and its
    // delegate accepts only the right fifth of the control: on a 400-point control, touches with x
    // above 320.
    segmentTap_ = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& tap) {
        auto page = weak.lock();
        if (page && tap.state() == GestureRecognizer::State::Recognized)
            page->tapSegment(tap.locationInView(page->kLineTypeControl.get()));
    });
    segmentTap_->setDelaysTouchesBegan(true);
    segmentTap_->setDelegate(std::static_pointer_cast<GestureRecognizerDelegate>(self()));
    kLineTypeControl->addGestureRecognizer(segmentTap_);

    // Every selected index reaches handleChartSegment, which also sets the view model's requested
    // period.
    subscriptions_.push_back(observeValues(kLineTypeControl->selectedSegmentIndexProperty()).subscribe([weak](int index) {
        if (auto page = weak.lock()) page->handleChartSegment(index);
    }));
    // The answers are subscribed before the first quote is asked, so its answer has a subscriber.
    subscribeResults();
    viewModel_->loadDynamicStockCommand().execute();
    // Only stocks have the info tabs; index and sector pages hide them and load their constituents
    // table instead.
    if (!isBK_ && !isZS_) {
        subscriptions_.push_back(observeChanges(infoTypeControl->selectedSegmentIndexProperty()).subscribe([weak](int index) {
            if (auto page = weak.lock()) page->handleInfoSegment(index);
        }));
    }
    if (isBK_ || isZS_) {
        infoTypeControl->setHidden(true);
        viewModel_->loadStockTableDataCommand().execute();
    } else if (infoTypeControl->selectedSegmentIndex() == 3) {
        viewModel_->loadAssessStockCommand().execute();
    } else {
        viewModel_->loadNewsInfoCommand().execute();
    }
    addSearchOnNavigationBar(*this);
    refreshHeader_ = RefreshHeader::install(*tableView, [weak] {
        if (auto page = weak.lock()) page->pullToRefresh();
    });
    refreshHeader_->setTitle("下拉更新", RefreshState::Idle);
    refreshHeader_->setTitle("松开立即更新", RefreshState::Pulling);
    refreshHeader_->setTitle("正在更新...", RefreshState::Refreshing);
    refreshHeader_->setTextFont(S7Font());
    refreshHeader_->setTextColor(T2Color());
}

void GoodsDetailDataViewController::subscribeResults() {
    std::weak_ptr<GoodsDetailDataViewController> weak = self();
    auto& vm = *viewModel_;
    subscriptions_.push_back(vm.loadMinuteLineCommand().values().subscribe([weak](const Unit&) {
        auto page = weak.lock();
        if (!page) return;
        // Draws only when the view model has a minute-line model; the refresh header ends either
        // way.
        if (auto model = page->viewModel_->stockKLineModel()) page->minuteView->drawKLine(model);
        page->endRefreshing();
    }));
    subscriptions_.push_back(vm.loadDynamicStockCommand().values().subscribe([weak](const Unit&) {
        auto page = weak.lock();
        if (!page) return;
        page->stockView->configWithGoodsBean(page->viewModel_->model());
        page->updateTimeLabelWithDate(page->viewModel_->date(), page->viewModel_->time());
        page->endRefreshing();
    }));
    subscriptions_.push_back(vm.loadCandleStickCommand().values().subscribe([weak](const Unit&) {
        if (auto page = weak.lock()) page->handleCandleResult();
    }));
    subscriptions_.push_back(vm.loadCandleStickCommand().errors().subscribe([weak](const Error&) {
        if (auto page = weak.lock()) page->handleCandleFailure();
    }));
    // A quote of a later day than the candles shown (a pull, the page coming back) asks them again.
    subscriptions_.push_back(vm.shownCandlesBehindQuote().subscribe([weak](std::uint32_t period) {
        if (auto page = weak.lock()) page->viewModel_->askForCandles(period);
    }));
    subscriptions_.push_back(vm.loadPLRCommand().values().subscribe([weak](const Unit&) {
        if (auto page = weak.lock()) page->candleView->setNeedsDisplay();
    }));
    subscriptions_.push_back(vm.loadStockTableDataCommand().values().subscribe([weak](const Unit&) {
        if (auto page = weak.lock()) page->handleStockTableResult();
    }));
    subscriptions_.push_back(vm.loadNewsInfoCommand().values().subscribe([weak](const std::string& tab) {
        if (auto page = weak.lock()) page->handleNewsResult(tab);
    }));
    subscriptions_.push_back(vm.loadAssessStockCommand().values().subscribe([weak](const Unit&) {
        if (auto page = weak.lock()) page->handleAssessResult();
    }));
    // A failed refresh ends the pull-to-refresh, and a failed list no longer says it is loading
    // (its tab asks again when selected); nothing else is shown.
    for (auto* command : {&vm.loadMinuteLineCommand(), &vm.loadDynamicStockCommand(), &vm.loadStockTableDataCommand()}) {
        subscriptions_.push_back(command->errors().subscribe([weak](const Error&) {
            if (auto page = weak.lock()) page->endRefreshing();
        }));
    }
    // Clears the loading flag and reloads, so the table stops showing the list as loading.
    auto listFailed = [weak](const Error&) {
        auto page = weak.lock();
        if (!page) return;
        page->isloading_ = false;
        page->tableView->reloadData();
    };
    subscriptions_.push_back(vm.loadNewsInfoCommand().errors().subscribe(listFailed));
    subscriptions_.push_back(vm.loadAssessStockCommand().errors().subscribe(listFailed));
}

void GoodsDetailDataViewController::endRefreshing() {
    // Acts only while the header is refreshing, so answers to timer ticks leave an idle header
    // alone.
    if (refreshHeader_ && refreshHeader_->state() == RefreshState::Refreshing) refreshHeader_->endRefreshing();
}

// ---- appearance

void GoodsDetailDataViewController::selectChartSegment(long tab) {
    // Clamps types 5 and 6 to segment 4, as viewDidLoad does.
    kLineTypeControl->setSelectedSegmentIndex(static_cast<int>(tab > 4 ? 4 : tab));
}

void GoodsDetailDataViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    tableView->reloadData();
    // Reads the shared type, so a tab chosen on another detail page or on the landscape chart is
    // the one shown here.
    currentIdx_ = GoodsDetailPageViewController::getType();
    selectChartSegment(currentIdx_);
}

void GoodsDetailDataViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    askForUnknownOptionState();
    configTitleViewForNavigationBar(*this, model_->goodsName().value_or(""), model_->getGoodsCodeString());
    std::weak_ptr<GoodsDetailDataViewController> weak = self();
    // Set on every appearance and invalidated on disappearance, so ticks come only while the page
    // is on screen.
    timer_.setup([weak] {
        if (auto page = weak.lock()) page->refreshTick();
    });
    // Records the last security viewed: the id always, and the name only when the model has one
    // and the id is not zero.
    Value latest{{"goodsId", static_cast<std::int32_t>(model_->goodsId())}};
    if (const auto& name = model_->goodsName(); name && model_->goodsId() != 0) latest["goodsName"] = *name;
    Preferences::standard().setValue("lastestGoods", std::move(latest));
}

void GoodsDetailDataViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    // Keeps the info tab chosen, so a page loaded later selects it again.
    newsType_ = infoTypeControl->selectedSegmentIndex();
}

void GoodsDetailDataViewController::viewDidDisappear(bool animated) {
    BaseViewController::viewDidDisappear(animated);
    timer_.invalidate();
}

void GoodsDetailDataViewController::viewDidLayoutSubviews() {
    BaseViewController::viewDidLayoutSubviews();
    tableView->setSeparatorInset({});
}

// ---- refresh

void GoodsDetailDataViewController::refreshTick() {
    // The minute line and the quote are asked only on the intraday tab; the constituents table of
    // an index or sector is asked on every tick.
    if (kLineTypeControl->selectedSegmentIndex() == 0) {
        viewModel_->loadMinuteLineCommand().execute();
        viewModel_->loadDynamicStockCommand().execute();
    }
    if (isBK_ || isZS_) viewModel_->loadStockTableDataCommand().execute();
}

void GoodsDetailDataViewController::pullToRefresh() {
    // A pull also asks again for a watchlist state still unknown, and the quote is asked on every
    // tab.
    askForUnknownOptionState();
    if (kLineTypeControl->selectedSegmentIndex() == 0) viewModel_->loadMinuteLineCommand().execute();
    viewModel_->loadDynamicStockCommand().execute();
    if (isBK_ || isZS_) viewModel_->loadStockTableDataCommand().execute();
}

// The page shows no quote time.
void GoodsDetailDataViewController::updateTimeLabelWithDate(std::uint32_t, std::uint32_t) {}

// ---- the landscape chart

ViewControllerPtr GoodsDetailDataViewController::prepareLandscape() {
    auto landscape = KLineDetailViewController::instantiate();
    landscape->setValueForKey("goods", model_);
    // Passes the shared type, so the landscape chart opens on the same tab, minute periods
    // included.
    landscape->setValueForKey("chooseType", static_cast<long>(GoodsDetailPageViewController::getType()));
    return landscape;
}

void GoodsDetailDataViewController::showLandscape() {
    auto landscape = prepareLandscape();
    // A presentLandscape hook, when set, takes over the presentation; otherwise the chart is
    // presented animated.
    if (presentLandscape) presentLandscape(*this, landscape);
    else present(landscape, true);
}

}  // namespace zt
