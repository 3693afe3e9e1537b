/*
 * Runs one portfolio's detail screen. A header switches between a return line and two other views
 * by segment. The table's section 0 lists positions or trade records, and section 1 is handed to
 * CorvessaCombineDetailComments. A bottom bar carries the praise and comment buttons. viewDidLoad
 * builds the views and registers cells, subscribes through keep to segment changes and the view
 * model's commands, then starts four loads. Pull-to-refresh reruns those loads, and countLoad ends
 * the spinner once enough of them have reported. While shown, the navigation bar and headView take
 * the portfolio colour.
 */
#include "CorvessaCombineDetailViewController.h"

#include "account/UserAccountManager.h"
#include "community/BuyCombineDataManager.h"
#include "community/BuyCombineDetailTableViewCell.h"
#include "community/CorvessaCombineDetailComments.h"
#include "foundation/NumberValue.h"
#include "foundation/StringTable.h"
#include "screens/NavigationController.h"
#include "screens/Overlay.h"
#include "services/TextFormat.h"
#include "signals/PropertySignals.h"
#include "ui/ColorCustom.h"
#include "ui/DeviceUtility.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "ui/SegmentedControlCustom.h"
#include "ui/StandardUserDefaultsManager.h"
#include "ui/StringAttribute.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"
#include "views/Gestures.h"

namespace zt {

namespace {

// Titles the last column header steps through in positions mode; recordTitles is the records-mode
// set. Both are localized only when nameArray_ is filled.
const std::vector<std::string>& positionTitles() {
    static const std::vector<std::string> titles{"涨跌幅", "建仓时间", "成本价格", "浮动盈亏"};
    return titles;
}
const std::vector<std::string>& recordTitles() {
    static const std::vector<std::string> titles{"仓位变化", "成交价"};
    return titles;
}

std::vector<std::string> localized(const std::vector<std::string>& keys) {
    std::vector<std::string> texts;
    for (const auto& key : keys) texts.push_back(localizedString(key));
    return texts;
}

// A return text in hundredths of a percent as "12.34%"; empty or not a number reads as 0.
std::string percentOf(const CombineText& value) {
    // The value is narrowed to float and then divided by 100, so "1234" becomes 12.34 and prints
    // as "12.34%".
    return formatText("%.2f%%", static_cast<double>(static_cast<float>(doubleValue(value.value_or("")))) / 100);
}

bool isLoggedIn() { return UserAccountManager::sharedUserAccountManager().didLogin(); }

}  // namespace

CorvessaCombineDetailViewController::CorvessaCombineDetailViewController() = default;
// Disposes every subscription stored by keep, focusTapped and praiseTapped, so no result is
// delivered to a page being destroyed.
CorvessaCombineDetailViewController::~CorvessaCombineDetailViewController() {
    for (auto& subscription : subscriptions_) subscription->dispose();
}

// Called by the pager right after the storyboard makes the page and before its view loads; the
// position-column cycle restarts at its first title.
void CorvessaCombineDetailViewController::initWithCombineBean(CombineBeanPtr bean) {
    combineBean_ = std::move(bean);
    nameArray_ = localized(positionTitles());
    loc_ = 0;
    isDetail_ = false;
}

// Requires the page to be owned by a shared_ptr; the callbacks in this file capture this weak
// pointer instead of the page itself.
std::weak_ptr<CorvessaCombineDetailViewController> CorvessaCombineDetailViewController::weakSelf() {
    return std::static_pointer_cast<CorvessaCombineDetailViewController>(shared_from_this());
}

Color CorvessaCombineDetailViewController::portfolioColor() const {
    return combineBean_ ? combineColor(*combineBean_) : Corvessa2Color();
}

// Stores the disposable and calls next only while the page still exists, so each handler can take
// the page by reference.
template <class T>
void CorvessaCombineDetailViewController::keep(Signal<T> signal,
                                               std::function<void(CorvessaCombineDetailViewController&, const T&)> next) {
    auto weak = weakSelf();
    subscriptions_.push_back(signal.subscribe([weak, next](const T& value) {
        if (auto self = weak.lock()) next(*self, value);
    }));
}

// ---- load

void CorvessaCombineDetailViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    auto* navigation = getNavigationController(*this);
    headView->setBackgroundColor(navigation ? navigation->navigationBar().barTintColor() : barBgColor());
    // A page made without a bean gets an empty one, so the later combineBean_ dereferences always
    // have a target.
    if (!combineBean_) combineBean_ = std::make_shared<CombineBean>();
    viewModel_ = CorvessaCombineDetailViewModel::initWithCombineBean(combineBean_);
    setViewModel(viewModel_);
    // The comments part must exist before setupKeyboardView, setupBottomView and observeViewModel
    // run, since all three call into it.
    comments_ = std::make_unique<CorvessaCombineDetailComments>(*this);

    comments_->setupKeyboardView();
    setupTableHeaderView();
    setupBottomView();
    for (auto* segment : {&combineContentSegment, &tableContentSegment}) customSegment(**segment, S8Font(), T1Color(), C3Color());
    setupTBheadTitleView();

    auto self = std::static_pointer_cast<CorvessaCombineDetailViewController>(shared_from_this());
    // Data source and delegate are passed as weak pointers taken from the shared owner.
    tableView->setDataSource(std::weak_ptr<TableViewDataSource>(self));
    tableView->setTableDelegate(std::weak_ptr<TableViewDelegate>(self));
    tableView->registerCell(BuyCombineDetailTableViewCell::kIdentifier,
                            [](const std::string& id) { return std::make_shared<BuyCombineDetailTableViewCell>(id); });
    comments_->registerCells(*tableView);
    // Subscriptions are made after the views are configured and before the loads start, so no
    // command result arrives unobserved.
    observeViewModel();

    addRefreshHeader();
    comments_->addRefreshFooter();
    comments_->addTapRecognizer();

    // The first-request flag is set on load; a refresh sets it only when positions are showing.
    viewModel_->setFirstRequest(true);
    viewModel_->loadCombineDetailCommand().execute();
    viewModel_->loadRecordCommand().execute();
    viewModel_->loadCommentCommand().execute();
    viewModel_->loadReturnListCommand().execute();
}

void CorvessaCombineDetailViewController::observeViewModel() {
    using Self = CorvessaCombineDetailViewController;
    // Segment changes are delivered on the main thread and switch header or table mode.
    keep<int>(observeValues(combineContentSegment->selectedSegmentIndexProperty()).deliverOnMain(),
              [](Self& self, const int& index) { self.headerModeChanged(index); });
    keep<int>(observeValues(tableContentSegment->selectedSegmentIndexProperty()).deliverOnMain(),
              [](Self& self, const int& index) { self.tableModeChanged(index); });
    // A return-list result redraws the header only while the return line is selected, then counts
    // toward ending the refresh.
    keep<Unit>(viewModel_->loadReturnListCommand().values(), [](Self& self, const Unit&) {
        if (self.combineContentSegment->selectedSegmentIndex() == 0) self.redrawHeader(true);
        self.countLoad();
    });
    keep<bool>(observeValues(viewModel_->isNeedChangeColorProperty()).deliverOnMain(), [](Self& self, const bool& change) {
        if (change) self.changeNavigationColor();
    });
    // A detail info bean arriving starts the dynamic load; the detail command's result below
    // starts it as well.
    keep<CombineDetailInfoBeanPtr>(observeValues(viewModel_->detailInfoBeanProperty()).deliverOnMain(),
                                   [](Self& self, const CombineDetailInfoBeanPtr& info) {
                                       if (info) self.viewModel_->loadDynamicCommand().execute();
                                   });
    // A dynamic result reloads the whole table and redraws the header when the segment-1 view is
    // on.
    keep<Unit>(viewModel_->loadDynamicCommand().values(), [](Self& self, const Unit&) {
        self.tableView->reloadData();
        if (self.combineContentSegment->selectedSegmentIndex() == 1) self.redrawHeader(true);
    });
    // Dynamic and detail errors end the refresh at once instead of counting.
    keep<Error>(viewModel_->loadDynamicCommand().errors(), [](Self& self, const Error&) { self.endRefreshing(); });
    keep<Error>(viewModel_->loadCombineDetailCommand().errors(), [](Self& self, const Error& error) {
        alertMessageOnWindow(error.message());
        self.endRefreshing();
    });
    // A detail result counts one load and refreshes the return labels from the bean.
    keep<Unit>(viewModel_->loadCombineDetailCommand().values(), [](Self& self, const Unit&) {
        self.viewModel_->loadDynamicCommand().execute();
        self.countLoad();
        self.updateLabel();
    });
    // With records showing, the table reloads; with positions showing, a positive NewRecordNumber
    // instead removes and re-shows the badge on segment 1, placed at screen width minus twice
    // leftPad.
    keep<Unit>(viewModel_->loadRecordCommand().values(), [](Self& self, const Unit&) {
        const int index = self.tableContentSegment->selectedSegmentIndex();
        if (index != 0) {
            self.tableView->reloadData();
        } else if (const auto& records = self.viewModel_->recordDictonary();
                   records && records->NewRecordNumber && integerValue(*records->NewRecordNumber) > 0) {
            hideBadgeOnItemIndex(*self.tableContentSegment, 1);
            showBadgeOnItemIndex(*self.tableContentSegment, 1, screenSize().width - 2 * self.leftPad);
        }
        self.countLoad();
    });
    // A failed records or return-line load counts too, so that the pull-to-refresh ends.
    keep<Error>(viewModel_->loadRecordCommand().errors(), [](Self& self, const Error&) { self.countLoad(); });
    keep<Error>(viewModel_->loadReturnListCommand().errors(), [](Self& self, const Error&) { self.countLoad(); });
    comments_->observeCommands();
}

// ---- appearance

void CorvessaCombineDetailViewController::viewWillAppear(bool animated) { BaseViewController::viewWillAppear(animated); }

void CorvessaCombineDetailViewController::viewDidAppear(bool animated) {
    isDetail_ = false;
    BaseViewController::viewDidAppear(animated);
    // Kept so viewDidDisappear can reach the bar after the page is no longer inside the navigation
    // controller.
    if (auto* navigation = getNavigationController(*this)) navigation_ = navigation->weak_from_this();
    changeNavigationColor();
    comments_->viewDidAppear();
}

void CorvessaCombineDetailViewController::viewDidDisappear(bool animated) {
    BaseViewController::viewDidDisappear(animated);
    // Matches headView to the bar's current tint, reached through the stored weak pointer.
    if (auto navigation = std::dynamic_pointer_cast<NavigationController>(navigation_.lock()))
        headView->setBackgroundColor(navigation->navigationBar().barTintColor());
    comments_->viewDidDisappear();
    // Ends any pull-to-refresh still running when the page leaves.
    endRefreshing();
}

void CorvessaCombineDetailViewController::changeNavigationColor() {
    const Color color = portfolioColor();
    auto* navigation = getNavigationController(*this);
    // Bar tint and headView change within one 100 ms animation, with the bar's hairline hidden.
    View::animate(std::chrono::milliseconds(100), [&] {
        if (navigation) {
            navigation->navigationBar().setHairlineHidden(true);
            navigation->navigationBar().setBarTintColor(color);
        }
        headView->setBackgroundColor(color);
    });
}

// ---- header area

void CorvessaCombineDetailViewController::setupTableHeaderView() {
    // Logged out, the focus button keeps its storyboard state. Logged in, mine type "2" keeps it
    // hidden and shows goldenView. Any other value shows it, selected for "1" or "3" and disabled
    // for "1". A missing type shows it unselected and enabled.
    if (isLoggedIn()) {
        focusBtn->setHidden(true);
        const auto code = BuyCombineDataManager::sharedBuyCombineDataManager().mineType(combineBean_->groupId());
        if (code == std::optional<std::string>("2")) {
            goldenView->setHidden(false);
        } else {
            focusBtn->setHidden(false);
            focusBtn->setSelected(code == std::optional<std::string>("3") || code == std::optional<std::string>("1"));
            focusBtn->setEnabled(code != std::optional<std::string>("1"));
        }
    }
    focusBtn->setImage(imageNamed("icon_corvessa_focus01"));
    focusBtn->setImage(imageNamed("icon_corvessa_focus02"), ControlState::Selected);
    // The selected image is also given to selected-and-disabled, the state a "1" type leaves it
    // in.
    focusBtn->setImage(imageNamed("icon_corvessa_focus02"), ControlState::Selected | ControlState::Disabled);
    if (totalLabel) {
        totalLabel->setFont(S1Font());
        totalLabel->setTextColor(T6Color());
    }
    if (detailInfoLabel) {
        detailInfoLabel->setFont(S6Font());
        detailInfoLabel->setTextColor(T5Color());
    }
    updateLabel();
    auto weak = weakSelf();
    focusBtn->onTap([weak] {
        if (auto self = weak.lock()) self->focusTapped();
    });
}

void CorvessaCombineDetailViewController::updateLabel() {
    // Every figure goes through percentOf, so a bean without incomes shows 0.00%.
    if (totalLabel) totalLabel->setText(percentOf(combineBean_->totalIncome()));
    if (detailInfoLabel) {
        detailInfoLabel->setText(formatText(localizedString("日 %s | 周 %s | 月 %s").c_str(), percentOf(combineBean_->dayIncome()).c_str(),
                                            percentOf(combineBean_->weekIncome()).c_str(),
                                            percentOf(combineBean_->monthIncome()).c_str()));
    }
}

void CorvessaCombineDetailViewController::focusTapped() {
    if (!isLoggedIn()) {
        alertMessageOnWindow(localizedString("你还未登录,不能关注"));
        return;
    }
    auto weak = weakSelf();
    // The request is told whether the portfolio is followed now. Any reply flips the button and
    // alerts RetMsg, or an empty string when RetMsg is not a string. An error only alerts, leaving
    // the button as it was.
    subscriptions_.push_back(viewModel_->requestFocusGroup(focusBtn->isSelected())
                                 .deliverOnMain()
                                 .subscribe(
                                     [weak](const Value& result) {
                                         auto self = weak.lock();
                                         if (!self) return;
                                         self->focusBtn->setSelected(!self->focusBtn->isSelected());
                                         const Value message = result.value("RetMsg", Value(""));
                                         alertMessageOnWindow(message.is_string() ? message.get<std::string>() : std::string());
                                     },
                                     [](const Error&) { alertMessageOnWindow(localizedString("关注失败")); }));
}

// Mode 0 reloads the return line only when no K-lines are held. Mode 1 draws from BKModelArray
// when present. Otherwise it reloads details when there is no info yet or the info has stocks, and
// draws as is only for an info with an empty stock list. Any other index returns before
// prepareDrawing.
void CorvessaCombineDetailViewController::headerModeChanged(int index) {
    headerView->setHeaderType(index);
    switch (index) {
        case 0:
            if (viewModel_->klineData().KLinesArray().empty()) viewModel_->loadReturnListCommand().execute();
            headerView->initWithData(viewModel_);
            break;
        case 1:
            if (viewModel_->BKModelArray()) {
                headerView->initWithData(viewModel_);
            } else if (auto info = viewModel_->detailInfoBean(); !info || !info->stockList().empty()) {
                // No draw here: the detail result starts the dynamic load, whose result redraws
                // the header while mode 1 is selected.
                viewModel_->loadCombineDetailCommand().execute();
            } else {
                headerView->initWithData(viewModel_);
            }
            break;
        case 2: headerView->initWithData(viewModel_); break;
        default: return;
    }
    headerView->prepareDrawing();
}

void CorvessaCombineDetailViewController::redrawHeader(bool handOver) {
    // With handOver false, only prepareDrawing runs on the data the header already has.
    if (handOver) headerView->initWithData(viewModel_);
    headerView->prepareDrawing();
}

// ---- positions and records

void CorvessaCombineDetailViewController::setupTBheadTitleView() {
    tbheadView->setUserInteractionEnabled(true);
    tbheadView->setBackgroundColor(B1Color());
    // Four quarter-width labels at x = 0, W/4, W/2 and 3W/4; for W = 320 that is 0, 80, 160 and
    // 240.
    const double W = view()->bounds().width(), h = tbheadView->bounds().height(), quarter = W / 4;
    const char* const texts[] = {"仓位", "股票名称", "最新价", "涨跌幅"};
    std::shared_ptr<Label>* labels[] = {&leftLabel1, &leftLabel2, &leftLabel3, &myCombine};
    const double xs[] = {0, W / 2 - quarter, W / 2, W - quarter};
    for (int i = 0; i < 4; ++i) {
        auto label = std::make_shared<Label>(Rect{{xs[i], 0}, {quarter, h}});
        label->setFont(S8Font());
        label->setBackgroundColor(Color::clear());
        label->setUserInteractionEnabled(true);
        label->setTextAlignment(TextAlignment::Center);
        label->setTextColor(i == 3 ? C3Color() : T2Color());
        label->setText(localizedString(texts[i]));
        tbheadView->addSubview(label);
        *labels[i] = label;
    }
    const double markWidth = scaledSize(7), markHeight = scaledSize(10);
    // The switch mark sits 8 points inside the right edge of the last label, vertically centred.
    auto mark = std::make_shared<ImageView>(Rect{{quarter - 8 - markWidth, (h - markHeight) / 2}, {markWidth, markHeight}});
    mark->setImage(imageNamed("icon_titleChange.png"));
    myCombine->addSubview(mark);
    auto weak = weakSelf();
    myCombine->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& tap) {
        // Each recognised tap on the last label steps it to the next title.
        if (auto self = weak.lock(); self && tap.state() == GestureRecognizer::State::Recognized) self->doChangeCell();
    }));
}

void CorvessaCombineDetailViewController::doChangeCell() {
    if (nameArray_.empty()) return;
    // Wraps around the titles: with four position titles loc_ runs 0, 1, 2, 3, 0. The reload makes
    // every row show the column cellForRow now reads at nameArray_[loc_].
    loc_ = (loc_ + 1) % static_cast<long>(nameArray_.size());
    myCombine->setText(nameArray_[static_cast<std::size_t>(loc_)]);
    tableView->reloadData();
}

void CorvessaCombineDetailViewController::changeTitleName() {
    // loc_ is reset before nameArray_ is replaced, since records have two titles and a loc_ of 2
    // or 3 would index past them.
    loc_ = 0;
    const bool positions = tableContentSegment->selectedSegmentIndex() == 0;
    leftLabel1->setText(localizedString(positions ? "仓位" : "时间"));
    leftLabel2->setText(localizedString("股票名称"));
    leftLabel3->setText(localizedString(positions ? "最新价" : "类型"));
    nameArray_ = localized(positions ? positionTitles() : recordTitles());
    myCombine->setText(nameArray_.front());
}

void CorvessaCombineDetailViewController::tableModeChanged(int index) {
    changeTitleName();
    if (index == 1) {
        // Switching to records clears its badge and asks for records again; the reload below shows
        // what is held until that result arrives.
        hideBadgeOnItemIndex(*tableContentSegment, 1);
        viewModel_->loadRecordCommand().execute();
    }
    tableView->reloadData();
}

int CorvessaCombineDetailViewController::numberOfRows(TableView& table, int section) {
    // Section 1 is the comments'; section 0 counts positions or records by the table segment.
    if (section == 1) return comments_->numberOfRows(table);
    if (!viewModel_) return 0;
    return static_cast<int>(tableContentSegment->selectedSegmentIndex() == 0 ? viewModel_->combineArrayDataSource().size()
                                                                             : viewModel_->combineRecordDataSource().size());
}

std::shared_ptr<TableViewCell> CorvessaCombineDetailViewController::cellForRow(TableView& table, IndexPath path) {
    if (path.section == 1) return comments_->cellForRow(table, path);
    auto cell = std::static_pointer_cast<BuyCombineDetailTableViewCell>(table.dequeueReusableCell(BuyCombineDetailTableViewCell::kIdentifier));
    const int index = tableContentSegment->selectedSegmentIndex();
    // Relies on changeTitleName and doChangeCell keeping loc_ within nameArray_.
    const std::string& title = nameArray_[static_cast<std::size_t>(loc_)];
    const auto row = static_cast<std::size_t>(path.row);
    // A row past the held data returns the dequeued cell unconfigured.
    if (index == 0 && row < viewModel_->combineArrayDataSource().size())
        cell->configureCellForGoodsModel(viewModel_->combineArrayDataSource()[row], index, title);
    else if (index == 1 && row < viewModel_->combineRecordDataSource().size())
        cell->configureCellForGoodsModel(viewModel_->combineRecordDataSource()[row], index, title);
    return cell;
}

std::string CorvessaCombineDetailViewController::identityForRow(TableView&, IndexPath path) {
    if (path.section == 1) return comments_->identityForRow(path);
    // Positions are identified by goodsIdentity and records as "record <id>"; a negative row, a
    // missing model or an out-of-range row gives an empty string.
    if (!viewModel_ || path.row < 0) return {};
    const auto row = static_cast<std::size_t>(path.row);
    if (tableContentSegment->selectedSegmentIndex() == 0)
        return row < viewModel_->combineArrayDataSource().size() ? goodsIdentity(viewModel_->combineArrayDataSource()[row]) : std::string();
    return row < viewModel_->combineRecordDataSource().size() ? "record " + std::to_string(viewModel_->combineRecordDataSource()[row]->recordId()) : std::string();
}

std::optional<double> CorvessaCombineDetailViewController::heightForRow(TableView& table, IndexPath path) {
    if (path.section == 1) return comments_->heightForRow(table, path);
    return scaledSize(58);
}

std::optional<double> CorvessaCombineDetailViewController::heightForHeader(TableView& table, int section) {
    if (section == 1) return comments_->heightForHeader(table);
    // Section 0 gets a 0.1-point header and no header view.
    return 0.1;
}

std::shared_ptr<View> CorvessaCombineDetailViewController::viewForHeader(TableView& table, int section) {
    return section == 1 ? comments_->viewForHeader(table) : nullptr;
}

std::optional<double> CorvessaCombineDetailViewController::heightForFooter(TableView& table, int section) {
    if (section == 1) return comments_->heightForFooter(table);
    return scaledSize(25);
}

std::shared_ptr<View> CorvessaCombineDetailViewController::viewForFooter(TableView& table, int section) {
    if (section == 1) return comments_->viewForFooter(table);
    auto label = footerLabel(table);
    // With a total ratio, the footer reads "总仓位: <ratio>", with the ratio coloured C1 at the
    // offset find returns. Without one, it shows the current mode's empty text.
    if (const auto& ratio = viewModel_->totalRatioValue()) {
        const std::string text = formatText(localizedString("总仓位: %s").c_str(), ratio->c_str());
        label->setAttributedText(attribute(text, C1Color(), {text.find(*ratio), ratio->size()}));
    } else {
        label->setText(localizedString(tableContentSegment->selectedSegmentIndex() == 0 ? "暂无个股" : "暂无记录"));
    }
    return label;
}

std::shared_ptr<Label> CorvessaCombineDetailViewController::footerLabel(TableView& table) {
    auto label = std::make_shared<Label>(Rect{{0, 0}, {table.bounds().width(), 25}});
    label->setTextColor(T2Color());
    label->setFont(S7Font());
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(T6Color());
    return label;
}

void CorvessaCombineDetailViewController::didSelectRow(TableView& table, IndexPath path) {
    if (path.section == 1) {
        comments_->didSelectRow(table, path);
        return;
    }
    const auto row = static_cast<std::size_t>(path.row);
    if (tableContentSegment->selectedSegmentIndex() == 0) {
        // A position row passes the whole position list with its row. A record row builds a
        // one-item list from the record's goods id and name and opens it at index 0.
        if (row < viewModel_->combineArrayDataSource().size()) showGoodsDetail(*this, viewModel_->combineArrayDataSource(), path.row);
    } else if (row < viewModel_->combineRecordDataSource().size()) {
        const auto& record = viewModel_->combineRecordDataSource()[row];
        auto goods = std::make_shared<GoodsModel>();
        goods->setGoodsId(record->recordGoodsId());
        goods->setGoodsName(record->goodsName());
        showGoodsDetail(*this, {goods}, 0);
    }
}

void CorvessaCombineDetailViewController::scrollViewDidScroll(ScrollView& scrollView) { comments_->scrollViewDidScroll(scrollView); }
bool CorvessaCombineDetailViewController::shouldReceiveTouch(GestureRecognizer&, const Touch& touch) {
    return comments_->shouldReceiveTouch(touch);
}
void CorvessaCombineDetailViewController::scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {
    // Only a drag that ends with momentum is reported; tableDidEndDecelerating follows when the
    // table stops.
    if (willDecelerate) comments_->tableWillDecelerate();
}
void CorvessaCombineDetailViewController::scrollViewDidEndDecelerating(ScrollView&) { comments_->tableDidEndDecelerating(); }

// ---- praise

void CorvessaCombineDetailViewController::setupBottomView() {
    setPraiseTitle();
    praiseBtn->setImage(imageNamed("icon_corvessa_praise1@2x"));
    praiseBtn->setImage(imageNamed("icon_corvessa_praise2@2x"), ControlState::Selected);
    praiseBtn->setTitleFont(S8Font());
    praiseBtn->setTitleColor(C3Color());
    praiseBtn->setTitleColor(T3Color(), ControlState::Selected);
    if (isLowIOS8SystemVersion()) praiseBtn->setImageEdgeInsets({10, 28, 10, 72});
    // A group id found in the saved praised list makes the button selected and untappable; ids are
    // compared as 64-bit integers.
    for (const Value& id : StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getPraisedGroupIds()) {
        if (integerValue(id) == static_cast<std::int64_t>(combineBean_->groupId())) {
            praiseBtn->setSelected(true);
            praiseBtn->setUserInteractionEnabled(false);
        }
    }
    comments_->setupCommentButton();
    auto weak = weakSelf();
    praiseBtn->onTap([weak] {
        if (auto self = weak.lock()) self->praiseTapped();
    });
}

void CorvessaCombineDetailViewController::setPraiseTitle() {
    // A bean without a praise count shows 0.
    praiseBtn->setTitle(formatText(localizedString("  点赞 (%s)").c_str(), combineBean_->praise().value_or("0").c_str()));
}

void CorvessaCombineDetailViewController::praiseTapped() {
    if (!isLoggedIn()) {
        alertMessageOnWindow(localizedString("登录后才可点赞哦"));
        return;
    }
    auto weak = weakSelf();
    // While a praise is under way a second tap sends nothing.
    praiseBtn->setUserInteractionEnabled(false);
    subscriptions_.push_back(viewModel_->requestPraise().deliverOnMain().subscribe(
        [weak](const Unit&) {
            auto self = weak.lock();
            if (!self) return;
            const Value reply = self->viewModel_->praiseDictonary().value_or(Value::object());
            // String values are used as they are, null becomes empty and anything else is dumped,
            // so a numeric 12 becomes "12".
            const auto text = [&](const char* key) {
                const Value value = reply.value(key, Value());
                return value.is_string() ? value.get<std::string>() : value.is_null() ? std::string() : value.dump();
            };
            // Any answer marks the portfolio praised (a refusal such as "您已经赞过了" means it was
            // already); only code 1 shows the heart, another code its message. The button stays off.
            self->praiseBtn->setSelected(!self->praiseBtn->isSelected());
            // The count is replaced only when the reply carries praisecount.
            if (!reply.value("praisecount", Value()).is_null()) self->combineBean_->setPraise(text("praisecount"));
            self->setPraiseTitle();
            // Saves this group id so that setupBottomView can match it against the praised list on
            // a later visit.
            StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setPraiseGroupIds(
                ValueArray{Value(self->combineBean_->groupId())});
            if (integerValue(reply.value("RetCode", Value())) == 1) self->showPraisedOverlay();
            else alertMessageOnWindow(text("RetMsg"));
        },
        [weak](const Error&) {
            // A failed request shows nothing; the next tap sends again.
            if (auto self = weak.lock()) self->praiseBtn->setUserInteractionEnabled(true);
        }));
}

void CorvessaCombineDetailViewController::showPraisedOverlay() {
    // Reuses an overlay already on the window or shows a new one, then sets it to a heart with
    // "+1" that lets touches through and hides after two seconds.
    auto window = getWindow();
    if (!window) return;
    auto overlay = Overlay::find(*window);
    if (!overlay) overlay = Overlay::show(*window, Overlay::Mode::CustomView);
    overlay->setMode(Overlay::Mode::CustomView);
    overlay->setBlocksTouches(false);
    auto heart = std::make_shared<ImageView>(Rect{{0, 0}, {25, 25}});
    heart->setImage(imageNamed("img_heart_praise"));
    overlay->setCustomView(heart);
    overlay->label().setText("");
    overlay->detailLabel().setText("+1");
    overlay->hide(std::chrono::seconds(2));
}

// ---- pull-to-refresh

void CorvessaCombineDetailViewController::addRefreshHeader() {
    auto weak = weakSelf();
    refreshHeader_ = RefreshHeader::install(*tableView, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Each refresh restarts the count at zero before the four loads. Each load's result or
        // error then calls countLoad, except dynamic errors.
        self->refreshCount_ = 0;
        self->viewModel_->setFirstRequest(self->tableContentSegment->selectedSegmentIndex() == 0);
        self->comments_->willRefresh();
        self->viewModel_->loadCombineDetailCommand().execute();
        self->viewModel_->loadRecordCommand().execute();
        self->viewModel_->loadCommentCommand().execute();
        self->viewModel_->loadReturnListCommand().execute();
    });
    refreshHeader_->setTitle(localizedString("下拉更新"), RefreshState::Idle);
    refreshHeader_->setTitle(localizedString("松开立即更新"), RefreshState::Pulling);
    refreshHeader_->setTitle(localizedString("正在更新..."), RefreshState::Refreshing);
    refreshHeader_->setTextFont(S7Font());
    refreshHeader_->setTextColor(T2Color());
    // The refresh header takes the portfolio colour so it blends with headView above the table.
    refreshHeader_->setBackgroundColor(portfolioColor());
}

void CorvessaCombineDetailViewController::countLoad() {
    // At least four: a load outside a refresh may have been counted meanwhile.
    if (++refreshCount_ >= 4) endRefreshing();
}

void CorvessaCombineDetailViewController::endRefreshing() {
    // Ends only a refresh that is running, so the extra calls from countLoad and viewDidDisappear
    // do nothing.
    if (refreshHeader_ && refreshHeader_->isRefreshing()) refreshHeader_->endRefreshing();
}

}  // namespace zt
