/*
 * Drives the community tab's list screen. It makes a view model, puts a header of portfolio cards
 * above a table whose rows come from that view model's data source, and follows the view model's
 * commands through signal subscriptions. The load-more footer starts the screen's own list loads:
 * viewDidAppear resets paging and begins it, and each pull asks for the next page, with the header
 * too after an account change. List replies redraw cards and rows, and failures leave the footer
 * at "all loaded". A row or a card opens the detail pager over the id list it belongs to.
 */
#include "CorvessaViewController.h"

#include "account/UserAccountManager.h"
#include "community/BuyCombineDataManager.h"
#include "community/BuyCombineTableViewCell.h"
#include "community/CorvessaCombineDetailPageViewController.h"
#include "foundation/StringTable.h"
#include "screens/NavigationController.h"
#include "signals/PropertySignals.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"

#include <algorithm>

namespace zt {

void CorvessaViewController::awakeFromNib() {
    configureTabBarItem(*this, "Corvessa", "img_menuitem_event_normal", "img_menuitem_event_selected");
}

// Cards take a third of the width plus a scaled 58: a 375-point-wide screen gets 125 plus
// scaledSize(58).
double CorvessaViewController::headerHeight(double width) { return width / 3 + scaledSize(58); }

void CorvessaViewController::viewDidLoad() {
    BaseTableViewController::viewDidLoad();
    // Cleared again by each header reply and set by an account change, so the next footer load
    // also fetches the header for the new account.
    isChangeUser_ = false;
    view()->setBackgroundColor(B1Color());
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(false);
    // The navigation title needs the navigation controller, which the screen has only now.
    configTitleViewForNavigationBar(*this, tabBarItem().title(), "");

    // The view model must exist before the header and table are set up, since the table takes its
    // data source from it.
    viewModel_ = CorvessaViewModel::create();
    setViewModel(viewModel_);
    setupTableViewHeader();
    setupTableView();

    // Subscriptions capture only a weak pointer: the screen owns them in subscriptions_, and a
    // strong capture would keep it alive.
    auto self = std::static_pointer_cast<CorvessaViewController>(shared_from_this());
    std::weak_ptr<CorvessaViewController> weak = self;
    // Each new header list wires the sort bar to the view model and the cards to this screen
    // before drawing them.
    subscriptions_.push_back(observeValues(viewModel_->headerDataItemsProperty()).deliverOnMain().subscribe(
        [weak](const CorvessaViewModel::CombineList&) {
            auto me = weak.lock();
            if (!me) return;
            me->buyHeaderView_->sortHelper()->setDelegate(std::weak_ptr<SortHelperDelegate>(me->viewModel_));
            me->buyHeaderView_->setDelegate(std::weak_ptr<BuyCombineHeaderViewDelegate>(me));
            me->buyHeaderView_->configWithCombineBeanViewModelArray(me->viewModel_->headerDataItems());
            // The header's reply refreshed the beans the rows show too.
            me->tableView()->reloadData();
        }));
    // Ending the refresh lets the footer fire again for the next page.
    subscriptions_.push_back(viewModel_->loadLastestCommand().values().subscribe([weak](const Unit&) {
        if (auto me = weak.lock()) {
            // The list's reply refreshed the beans of the cards it holds too: one value a portfolio.
            me->buyHeaderView_->redrawCards();
            me->tableView()->reloadData();
            me->footer_->endRefreshing();
        }
    }));
    // A failed load leaves the footer at no-more-data until viewDidAppear resets it. This includes
    // the no-data error the view model raises once every page is in.
    subscriptions_.push_back(viewModel_->loadLastestCommand().errors().subscribe([weak](const Error&) {
        if (auto me = weak.lock()) {
            me->footer_->endRefreshing();
            me->footer_->endRefreshingWithNoMoreData();
            me->tableView()->reloadData();
        }
    }));
    // Installed after the command subscriptions; its action reads isChangeUser_ anew at each pull.
    addRefreshFooter();
    subscriptions_.push_back(viewModel_->loadHeadCommand().values().subscribe([weak](const Unit&) {
        // A header reply has covered the account change, so later pages load without it.
        if (auto me = weak.lock()) me->isChangeUser_ = false;
    }));
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    // Any account value marks the next list load as needing the header too.
    subscriptions_.push_back(observeValues(accounts.accountProperty()).deliverOnMain().subscribe([weak](const UserModelPtr&) {
        if (auto me = weak.lock()) me->isChangeUser_ = true;
    }));
    // Relation codes belong to the account that loaded them.
    subscriptions_.push_back(observeChanges(accounts.accountProperty()).deliverOnMain().subscribe([](const UserModelPtr&) {
        BuyCombineDataManager::sharedBuyCombineDataManager().clearMineTypes();
    }));
    addSearchOnNavigationBar(*this);
}

void CorvessaViewController::setupTableViewHeader() {
    const double W = view()->bounds().width();
    buyHeaderView_ = std::make_shared<BuyCombineHeaderView>();
    // The frame follows the view's width at load time, with headerHeight giving the matching
    // height.
    buyHeaderView_->setFrame({{0, 0}, {W, headerHeight(W)}});
    tableView()->setTableHeaderView(buyHeaderView_);
}

void CorvessaViewController::setupTableView() {
    auto& table = *tableView();
    table.setDataSource(viewModel_->corvessaArrayDataSource());
    table.setTableDelegate(std::weak_ptr<TableViewDelegate>(std::static_pointer_cast<CorvessaViewController>(shared_from_this())));
    table.setSeparatorStyle(SeparatorStyle::None);
    table.setBackgroundColor(B2Color());
    table.registerCell("BuyCombineTableViewCell", [](const std::string& id) { return std::make_shared<BuyCombineTableViewCell>(id); });
}

void CorvessaViewController::addRefreshFooter() {
    std::weak_ptr<CorvessaViewController> weak = std::static_pointer_cast<CorvessaViewController>(shared_from_this());
    footer_ = installLoadMoreFooter(*tableView(), [weak] {
        auto me = weak.lock();
        if (!me) return;
        // Passing isChangeUser_ makes a switched account refresh the header along with the page.
        me->viewModel_->loadListWithHeader(me->isChangeUser_);
    });
}

std::shared_ptr<LoadMoreFooter> CorvessaViewController::installLoadMoreFooter(ScrollView& table, std::function<void()> action) {
    auto footer = LoadMoreFooter::install(table, std::move(action));
    footer->setTitle(localizedString("上拉加载更多"), RefreshState::Idle);
    footer->setTitle(localizedString("正在加载更多的数据..."), RefreshState::Refreshing);
    footer->setTitle(localizedString("已经全部加载完毕"), RefreshState::NoMoreData);
    footer->setTextFont(S7Font());
    footer->setTextColor(T2Color());
    return footer;
}

void CorvessaViewController::viewWillAppear(bool animated) {
    BaseTableViewController::viewWillAppear(animated);
    // The next list reply replaces the rows instead of appending to them.
    viewModel_->setIsLoadMore(false);
    // A detail page may have changed the beans' values meanwhile: cards and rows show them alike.
    if (auto items = viewModel_->headerDataItems()) buyHeaderView_->configWithCombineBeanViewModelArray(items);
    tableView()->reloadData();
}

void CorvessaViewController::viewDidAppear(bool animated) {
    BaseTableViewController::viewDidAppear(animated);
    // A logged-out user cannot stay on the Mine list (class type 1). The screen falls back to the
    // total-income sort of class 0 and highlights that title, giving every other title the default
    // color when one is set.
    if (!UserAccountManager::sharedUserAccountManager().didLogin() && viewModel_->requestClassType() == 1) {
        viewModel_->setSortTag(kSortTotalIncome);
        viewModel_->setRequestClassType(0);
        viewModel_->setTotalSize(0);
        auto& sort = *buyHeaderView_->sortHelper();
        for (const auto& label : sort.titleArray()) {
            if (label->text() == localizedString("总收益")) {
                sort.setPreLabel(label);
                label->setTextColor(sort.selectedColor());
            } else if (sort.defaultColor()) {
                label->setTextColor(*sort.defaultColor());
            }
        }
    } else {
        // Logged in, or on another list: the relation codes are fetched for the current account.
        viewModel_->loadMineTypeCommand().execute();
    }
    // Paging restarts at offset 0. The load that beginRefreshing starts is then a fresh list, and
    // loadListWithHeader also reloads the header.
    viewModel_->setRemainNum(0);
    // A footer left at "all loaded" by the previous list starts again.
    footer_->resetNoMoreData();
    footer_->beginRefreshing();
}

void CorvessaViewController::viewDidLayoutSubviews() {
    BaseTableViewController::viewDidLayoutSubviews();
    tableView()->setSeparatorInset({0, 0, 0, 0});
}

std::optional<double> CorvessaViewController::heightForRow(TableView&, IndexPath) {
    return scaledSize(BuyCombineTableViewCell::kRowHeight);
}

bool CorvessaViewController::hasRows() const { return !viewModel_->corvessaArrayDataSource()->items().empty(); }

std::shared_ptr<View> CorvessaViewController::viewForFooter(TableView& table, int) {
    // With rows, the load-more footer shows and the section footer is empty. Without rows, the
    // footer hides and a 44-point label shows the view model's loading message, for example "no
    // data" after an empty or failed load.
    footer_->setHidden(!hasRows());
    if (hasRows()) return nullptr;
    auto label = std::make_shared<Label>(Rect{{0, 0}, {table.bounds().width(), 44}});
    label->setText(viewModel_->loadingMessage());
    label->setTextAlignment(TextAlignment::Center);
    label->setTextColor(T3Color());
    label->setFont(S9Font());
    return label;
}

// Matches viewForFooter: 0.1 with rows, 44 for the message label otherwise.
std::optional<double> CorvessaViewController::heightForFooter(TableView&, int) { return hasRows() ? 0.1 : 44; }

void CorvessaViewController::didSelectRow(TableView&, IndexPath path) {
    // Before any list reply tableItems is unset, and the empty list makes showDetail do nothing.
    showDetail(viewModel_->tableItems().value_or(std::vector<std::uint32_t>{}), path.row);
}

void CorvessaViewController::tapView(std::int64_t groupId) {
    // Opens the pager over the header list at the tapped card's position; an empty header or an
    // unknown id does nothing.
    const auto& items = viewModel_->headerItems();
    if (!items || items->empty()) return;
    auto found = std::find(items->begin(), items->end(), static_cast<std::uint32_t>(groupId));
    if (found == items->end()) return;
    showDetail(*items, static_cast<long>(found - items->begin()));
}

void CorvessaViewController::showDetail(const std::vector<std::uint32_t>& ids, long index) {
    // An empty id list opens no pager, whatever the index.
    if (ids.empty()) return;
    pushController(*this, CorvessaCombineDetailPageViewController::initWithCombineGroupIDViewModels(ids, index), true);
}

}  // namespace zt
