/*
 * Drives the market tab. viewDidLoad embeds the pager below the head, tags the index tiles with
 * their ids, and wires up notifications, signals and the pull-to-refresh header, all holding the
 * screen weakly. Tile quotes are requested on appearance, on pull and on each timer tick, and a
 * reply updates the tile whose tag matches a record's id. The pager's content size drives the
 * scroll view's content height, and scrolling moves the pager's strip so it stays visible. The
 * destructor removes every notification observer and disposes every subscription and the pending
 * tile request.
 */
#include "MarketViewController.h"

#include "account/UserAccountManager.h"
#include "alerts/BadgeManager.h"
#include "foundation/NotificationCenter.h"
#include "foundation/StringTable.h"
#include "services/StockConstants.h"
#include "market/MarketFocusViewController.h"
#include "screens/DrawerController.h"
#include "screens/NavigationBar.h"
#include "screens/NavigationController.h"
#include "signals/PropertySignals.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"
#include "ui/WifiStatus.h"
#include "views/Button.h"

namespace zt {

namespace {
// The tags let later code find the menu button and the badge dot inside leftBarItem_ through
// viewWithTag.
constexpr long kMenuButtonTag = 1;
constexpr long kBadgeDotTag = 2;
}  // namespace

MarketViewController::~MarketViewController() {
    for (auto id : observers_) NotificationCenter::defaultCenter().removeObserver(id);
    for (auto& subscription : subscriptions_) subscription->dispose();
    if (tileRequest_) tileRequest_->dispose();
}

double MarketViewController::headHeight() { return scaledSize(126); }
double MarketViewController::headMargin() { return scaledSize(7); }

void MarketViewController::awakeFromNib() {
    configureTabBarItem(*this, localizedString("大市"), "img_menuitem_market_normal", "img_menuitem_market_selected");
}

void MarketViewController::viewDidLoad() {
    // shared_from_this needs the screen to be owned by a shared_ptr when viewDidLoad runs; the
    // closures below take only the weak copy, so they never keep the screen alive.
    auto self = std::static_pointer_cast<MarketViewController>(shared_from_this());
    std::weak_ptr<MarketViewController> weak = self;
    view()->setBackgroundColor(B1Color());
    configTitleViewForNavigationBar(*this, tabBarItem().title(), "");
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(false);
    setupBarItems();

    pager_ = std::make_shared<MarketTabPagerViewController>();
    pager_->setTabPageViewControllerDelegate(std::weak_ptr<MarketTabPagerViewControllerDelegate>(self));
    addChild(pager_);
    pager_->view()->setFrame(tabContainerView->bounds());
    pager_->view()->setAutoresizingMask(Autoresizing::FlexibleSize);
    tabContainerView->addSubview(pager_->view());
    parentScrollView->setDelegate(std::weak_ptr<ScrollViewDelegate>(self));

    viewModel_ = std::make_shared<MarketViewModel>();
    setViewModel(viewModel_);
    setupIndexInfos();
    // addKVOObservers subscribes to pager_'s content size, so the pager has to exist before this
    // call.
    addKVOObservers();
    didNeedResetTimerInterval();
    addRefreshHeader();

    auto& center = NotificationCenter::defaultCenter();
    // Notification callbacks hop to the main thread before they touch views.
    observers_.push_back(center.addObserver(kRefreshEndMarketNotification, [weak](const Notification&) {
        runOnMain([weak] {
            if (auto me = weak.lock(); me && me->refreshHeader_) me->refreshHeader_->endRefreshing();
        });
    }));
    observers_.push_back(center.addObserver(kBadgeNotification, [weak](const Notification&) {
        runOnMain([weak] {
            if (auto me = weak.lock()) me->showBadgeDot(true);
        });
    }));
}

void MarketViewController::setupBarItems() {
    std::weak_ptr<MarketViewController> weak = std::static_pointer_cast<MarketViewController>(shared_from_this());
    leftBarItem_ = std::make_shared<View>(Rect{0, 0, 64, 44});
    // The bar already keeps its items 8 points from the edge, so the button starts 8 points further left
    // (not 16) and stays inside the window.
    auto button = std::make_shared<Button>(Rect{-8, 0, 64, 44});
    button->setTag(kMenuButtonTag);
    button->setImageEdgeInsets({0, -13, 0, 0});
    // The button ignores touches: the recognizer on the 64 by 44 container handles taps anywhere
    // in it, the dot included, and toggles the drawer.
    button->setUserInteractionEnabled(false);
    // The menu button reaches past the bar's left edge so its image sits flush with the screen.
    button->setAllowsOverflow(true);
    leftBarItem_->addSubview(button);
    auto dot = std::make_shared<ImageView>(Rect{15, 10, 8, 8});
    dot->setTag(kBadgeDotTag);
    dot->setContentMode(ContentMode::Center);
    dot->setImage(imageNamed("icon_hint"));
    dot->setHidden(true);
    leftBarItem_->addSubview(dot);
    leftBarItem_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& tap) {
        if (auto me = weak.lock(); me && tap.state() == GestureRecognizer::State::Recognized) me->onMenuBtnPressed();
    }));
    navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(leftBarItem_));
    addSearchOnNavigationBar(*this);
}

void MarketViewController::addRefreshHeader() {
    std::weak_ptr<MarketViewController> weak = std::static_pointer_cast<MarketViewController>(shared_from_this());
    // A pull asks for the tiles with error toasts and tells the pages to refresh; the header stops
    // spinning when kRefreshEndMarketNotification arrives, not when the tile reply does.
    refreshHeader_ = RefreshHeader::install(*parentScrollView, [weak] {
        auto me = weak.lock();
        if (!me) return;
        me->requestIndexDynamicStockData(false);
        NotificationCenter::defaultCenter().post(kRefreshMarketNotification, me.get());
    });
    refreshHeader_->setTitle(localizedString("下拉更新"), RefreshState::Idle);
    refreshHeader_->setTitle(localizedString("松开立即更新"), RefreshState::Pulling);
    refreshHeader_->setTitle(localizedString("正在更新..."), RefreshState::Refreshing);
    refreshHeader_->setTextFont(S7Font());
    refreshHeader_->setTextColor(T2Color());
}

void MarketViewController::addKVOObservers() {
    std::weak_ptr<MarketViewController> weak = std::static_pointer_cast<MarketViewController>(shared_from_this());
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    subscriptions_.push_back(observeValues(accounts.accountProperty()).deliverOnMain().subscribe([weak](const UserModelPtr&) {
        auto me = weak.lock();
        if (!me) return;
        // The manager lives until its reply is handled (its release would cancel the request).
        auto badges = std::make_shared<BadgeManager>();
        me->subscriptions_.push_back(badges->requestBadge().subscribe(
            [badges](const Unit&) {
                // A positive judgement posts kBadgeNotification, which the observer from
                // viewDidLoad turns into a shown dot; the dot is hidden only by the check in
                // viewWillAppear.
                if (badges->judgeBadge()) NotificationCenter::defaultCenter().post(kBadgeNotification);
            },
            [badges](const Error&) {}));
        // The icon follows the manager's current login state, not the delivered account value.
        if (auto* button = dynamic_cast<Button*>(me->leftBarItem_->viewWithTag(kMenuButtonTag)))
            button->setImage(imageNamed(UserAccountManager::sharedUserAccountManager().didLogin() ? "img_title_head_logined"
                                                                                                   : "img_title_head_unlogin"));
    }));
    subscriptions_.push_back(observeValues(pager_->contentSizeProperty()).deliverOnMain().subscribe([weak](const Size&) {
        if (auto me = weak.lock()) me->updateContentHeight();
    }));
}

void MarketViewController::updateContentHeight() {
    if (!parentScrollView) return;
    const double H = headHeight(), M = headMargin();
    double navigationBottom = NavigationBar::kHeight;
    if (auto* navigation = navigationController()) navigationBottom = navigation->navigationBar().frame().maxY();
    // The content height is the larger of two sums: the pager's content plus the head, two margins
    // and the navigation bar's bottom, or the screen plus the head and margins. With H 126, M 7,
    // bar bottom 64, pager 500 and screen 667 that is max(704, 807) = 807, and the tab container
    // then takes y 126 with height 681.
    const double height = std::max(pager_->contentSize().height + H + 2 * M + navigationBottom, screenSize().height + H + 2 * M);
    const double width = parentScrollView->bounds().width();
    parentScrollView->setContentSize({width, height});
    tabContainerView->setFrame({{0, H}, {width, height - H}});
}

// Each layout pass recomputes the height, so a change of the scroll view's width or the bar's
// frame is picked up.
void MarketViewController::viewDidLayoutSubviews() { updateContentHeight(); }

void MarketViewController::didNeedResetTimerInterval() {
    // A changed interval or network re-arms the timer while the tab is shown; a hidden tab arms it
    // when it appears again.
    std::weak_ptr<MarketViewController> weak = std::static_pointer_cast<MarketViewController>(shared_from_this());
    auto reset = [weak] {
        if (auto me = weak.lock(); me && me->isOnScreen()) me->setupTimer();
    };
    observers_.push_back(NotificationCenter::defaultCenter().addObserver(kRefreshTimeIntervalChangedNotification,
                                                                          [reset](const Notification&) { runOnMain(reset); }));
    subscriptions_.push_back(isWifiValues().deliverOnMain().subscribe([reset](const bool&) { reset(); }));
}

void MarketViewController::setupTimer() {
    std::weak_ptr<MarketViewController> weak = std::static_pointer_cast<MarketViewController>(shared_from_this());
    // Ticks ask silently, so a failing periodic refresh never shows a toast.
    timer_.setup([weak] {
        if (auto me = weak.lock()) me->requestIndexDynamicStockData(true);
    });
}

void MarketViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // The dot follows the stored judgement each time the tab appears, so it can be hidden again
    // here.
    showBadgeDot(BadgeManager().judgeBadge());
    // The drawer opens by bezel pan only while this tab is shown; viewWillDisappear turns that
    // off.
    if (auto* drawer = drawerController()) drawer->setOpenDrawerGestureModeMask(OpenDrawerGesture::BezelPanningCenterView);
    requestIndexDynamicStockData(false);
    setupTimer();
}

void MarketViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    timer_.invalidate();
    if (auto* drawer = drawerController()) drawer->setOpenDrawerGestureModeMask(OpenDrawerGesture::None);
}

void MarketViewController::showBadgeDot(bool shown) {
    if (auto* dot = leftBarItem_ ? leftBarItem_->viewWithTag(kBadgeDotTag) : nullptr) dot->setHidden(!shown);
}

void MarketViewController::setupIndexInfos() {
    const auto entries = StockConstants::indexStockArray();
    // Tile i gets entry i of the index table, and extra tiles or entries are left alone. The tag
    // holds the id so that replies can be matched by id. Each tile stays untappable, with an empty
    // record, until its quote arrives.
    for (std::size_t i = 0; i < indexCellViews.size() && i < entries.size(); ++i) {
        auto& tile = *indexCellViews[i];
        tile.setUserInteractionEnabled(false);
        tile.setTag(static_cast<long>(entries[i]["goodsId"].get<std::uint32_t>()));
        tile.configWithGoodsModel(GoodsModel::emptyGoodsModel());
    }
}

void MarketViewController::requestIndexDynamicStockData(bool silent) {
    std::weak_ptr<MarketViewController> weak = std::static_pointer_cast<MarketViewController>(shared_from_this());
    // Disposing the earlier request means only the latest reply can update the tiles.
    if (tileRequest_) tileRequest_->dispose();
    tileRequest_ = viewModel_->requestIndexDynamicStockData().subscribe(
        [weak](const std::vector<GoodsModelPtr>& models) {
            if (auto me = weak.lock()) me->updateIndexTiles(models);
        },
        [silent](const Error& error) {
            if (!silent) alertMessageOnWindow(error.message());
        });
}

void MarketViewController::updateIndexTiles(const std::vector<GoodsModelPtr>& models) {
    for (const auto& model : models) {
        for (auto& tile : indexCellViews) {
            // A record whose id matches no tile is skipped; a tile with no record keeps its
            // earlier state.
            if (tile->tag() != static_cast<long>(model->goodsId())) continue;
            tile->setUserInteractionEnabled(true);
            tile->configWithGoodsModel(model);
            break;
        }
    }
}

void MarketViewController::onIndexStockTapped(const View& tapped) {
    for (std::size_t i = 0; i < indexCellViews.size(); ++i) {
        if (indexCellViews[i]->tag() != tapped.tag()) continue;
        // The tile's position is its index in getIndexGoodsModels, which follows the same table
        // order as the tags set in setupIndexInfos.
        showGoodsDetail(*this, MarketViewModel::getIndexGoodsModels(), static_cast<long>(i));
        return;
    }
}

void MarketViewController::onMenuBtnPressed() {
    if (auto* drawer = drawerController()) drawer->toggleDrawerSide(DrawerSide::Left, true);
}

void MarketViewController::scrollViewDidScroll(ScrollView& scrollView) {
    if (&scrollView != parentScrollView.get() || !pager_) return;
    const double y = scrollView.contentOffset().y, H = headHeight();
    auto& strip = *pager_->header();
    Rect frame = strip.frame();
    // Past the head, the strip moves down by the distance scrolled beyond it: with H 126 and
    // offset 200 its y becomes 74, which, measured from the container's top at H, is content y
    // 200, the top of the visible area. At offsets up to H it stays at 0.
    frame.origin.y = y > H ? y - H : 0;
    strip.setFrame(frame);
}

void MarketViewController::tabPagerViewControllerDidTransitionToTabAtIndex(MarketTabPagerViewController&, long) {
    // The strip comes back into view: the rectangle (0, H, width, 20) is made visible.
    const double H = headHeight();
    const Rect target{{0, H}, {parentScrollView->bounds().width(), 20}};
    Point offset = parentScrollView->contentOffset();
    const double visibleHeight = parentScrollView->bounds().height();
    // With the strip above the visible area (offset 400, H 126) the offset becomes 126. With its
    // 20-point band below the bottom, the offset is raised just enough to show it; otherwise
    // nothing moves.
    if (target.y() < offset.y) offset.y = target.y();
    else if (target.maxY() > offset.y + visibleHeight) offset.y = target.maxY() - visibleHeight;
    parentScrollView->setContentOffset(offset);
}

}  // namespace zt
