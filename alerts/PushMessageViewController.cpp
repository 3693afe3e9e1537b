/*
 * Builds the message centre: a segmented control over three child pages, for system messages,
 * stock alerts (`viewType` 1) and community hints (`viewType` 2). Both list pages are
 * `MsgWarnListViewController` instances made from the "Menu" interface registry. Each list page
 * fetches its rows once on load, shows them or an empty-state label, and marks its kind as viewed
 * when the list arrives. The centre shows a badge for each kind whose preference entry says it is
 * unread. It swaps pages with a cross-dissolve, and `replacing_` allows only one swap at a time.
 */
#include "PushMessageViewController.h"

#include "BadgeManager.h"
#include "MsgWarnCell.h"
#include "WarnSettingViewController.h"
#include "WarningListViewController.h"
#include "foundation/NumberValue.h"
#include "foundation/Preferences.h"
#include "resources/InterfaceFileSupport.h"
#include "services/GoodsModel.h"
#include "ui/BaseNavigationTitleView.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "ui/SegmentedControlCustom.h"
#include "ui/ViewControllerUtility.h"

namespace zt {

namespace {

constexpr const char* kMenuFile = "Menu";

}  // namespace

// ---- today's alerts and hints

void MsgWarnListViewController::viewDidLoad() {
    BaseTableViewController::viewDidLoad();
    auto self = std::static_pointer_cast<MsgWarnListViewController>(shared_from_this());
    auto& table = *tableView();
    // The cell factory must be registered before any `dequeueReusableCell("MsgWarnCell")` in
    // `cellForRow`.
    table.registerCell("MsgWarnCell", [](const std::string& id) { return std::make_shared<MsgWarnCell>(id); });
    table.setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    table.setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    // An empty footer view is set so the table has no content below its last row.
    table.setTableFooterView(std::make_shared<View>());
    table.setRowHeight(scaledSize(64));
    msgModel_ = std::make_shared<MsgWarnListViewModel>();
    // `viewType` must already be set here, as `getData` reads it to choose the command.
    getData();
}

void MsgWarnListViewController::viewDidAppear(bool animated) {
    BaseTableViewController::viewDidAppear(animated);
    if (auto* parentScreen = parent()) {
        // The title goes on the parent's navigation bar, since this page is shown as a child of
        // the centre.
        configTitleViewForNavigationBar(*parentScreen, viewType == 1 ? "个股预警" : "Corvessa提示", "");
    }
}

void MsgWarnListViewController::getData() {
    // Any other `viewType` fetches nothing and shows nothing.
    if (viewType != 1 && viewType != 2) return;
    auto& command = viewType == 1 ? msgModel_->loadWarnListCommand() : msgModel_->loadCorvessaListCommand();
    std::weak_ptr<MsgWarnListViewController> weakSelf = std::static_pointer_cast<MsgWarnListViewController>(shared_from_this());
    // The same finish runs on success and on failure: it stops the spinner and shows rows or the
    // empty label.
    auto done = [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto* parentScreen = self->parent())
            if (auto title = getNavigationTitleView(*parentScreen)) title->hideLoading();
        self->loadData();
    };
    // The kind counts as viewed once its list has come: a failed request leaves it unread.
    const std::string kind = viewType == 1 ? "alarm" : "zuhe";
    // The subscriptions are kept in `subscriptions_` so they last as long as this page.
    subscriptions_.push_back(command.values().subscribe([done, kind](const Unit&) {
        BadgeManager::markViewed(kind);
        done();
    }));
    subscriptions_.push_back(command.errors().subscribe([done](const Error&) { done(); }));
    if (auto* parentScreen = parent())
        if (auto title = getNavigationTitleView(*parentScreen)) title->showLoading();
    // The subscriptions are attached before `execute` so the first result is not missed.
    command.execute();
}

void MsgWarnListViewController::loadData() {
    auto& table = *tableView();
    // With rows present, any empty-state label is removed so it does not cover them.
    if (!msgModel_->warnArray().empty()) {
        if (emptyLabel_) emptyLabel_->removeFromSuperview();
        emptyLabel_.reset();
        table.reloadData();
        return;
    }
    // The empty-state label is made once and kept, so repeated empty loads do not stack labels.
    if (!emptyLabel_) {
        emptyLabel_ = std::make_shared<Label>(view()->bounds());
        emptyLabel_->setText(viewType == 1 ? "暂无今日预警消息" : "暂无今日Corvessa提示");
        emptyLabel_->setFont(S6Font());
        emptyLabel_->setTextColor(T2Color());
        emptyLabel_->setTextAlignment(TextAlignment::Center);
        emptyLabel_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        emptyLabel_->setUserInteractionEnabled(false);
        table.addSubview(emptyLabel_);
    }
    table.reloadData();
}

std::shared_ptr<TableViewCell> MsgWarnListViewController::cellForRow(TableView& table, IndexPath path) {
    auto cell = std::static_pointer_cast<MsgWarnCell>(table.dequeueReusableCell("MsgWarnCell"));
    const auto& rows = msgModel_->warnArray();
    // The last row gets a white background and every other row `B3Color`. The background is set
    // before the index check, so an out-of-range row still gets one.
    const bool last = static_cast<size_t>(path.row) + 1 == rows.size();
    cell->setBackgroundColor(last ? Color::white() : B3Color());
    if (path.row < 0 || static_cast<size_t>(path.row) >= rows.size()) return cell;
    if (viewType == 1) cell->configGoodsWarnCell(rows[static_cast<size_t>(path.row)]);
    else cell->configCorvessaCell(rows[static_cast<size_t>(path.row)]);
    return cell;
}

std::string MsgWarnListViewController::identityForRow(TableView&, IndexPath path) {
    const auto& rows = msgModel_->warnArray();
    // The row's JSON text serves as its identity; an out-of-range row gives an empty string.
    return path.row >= 0 && static_cast<size_t>(path.row) < rows.size() ? rows[static_cast<size_t>(path.row)].dump() : std::string();
}

void MsgWarnListViewController::didSelectRow(TableView&, IndexPath path) {
    const auto& rows = msgModel_->warnArray();
    // Only stock alerts open a detail screen; tapping a hint row does nothing.
    if (viewType != 1 || path.row < 0 || static_cast<size_t>(path.row) >= rows.size()) return;
    const Value& item = rows[static_cast<size_t>(path.row)];
    auto goods = std::make_shared<GoodsModel>();
    goods->setGoodsId(static_cast<std::uint32_t>(integerValue(item.value("stock", Value()))));
    if (item.value("stock_name", Value()).is_string()) goods->setGoodsName(item["stock_name"].get<std::string>());
    // Navigation starts from the centre when there is one, since this page sits inside it.
    ViewController& from = parent() ? *parent() : *this;
    showGoodsDetail(from, {goods}, 0);
}

// ---- the centre

void PushMessageViewController::loadView() {
    BaseViewController::loadView();
    view()->setBackgroundColor(B2Color());
    // The title order fixes the indices that `didClickSegmentAction` maps to pages (0, 1, 2).
    segmentedControl = std::make_shared<SegmentedControl>(std::vector<std::string>{"系统消息", "个股预警", "Corvessa提示"});
    view()->addSubview(segmentedControl);
}

void PushMessageViewController::viewDidLayoutSubviews() {
    BaseViewController::viewDidLayoutSubviews();
    const double margin = scaledSize(11), width = view()->bounds().size.width;
    segmentedControl->setFrame({{margin, scaledSize(10)}, {width - 2 * margin, scaledSize(30)}});
    // The page in view is re-framed on each layout; the other pages get their frame when swapped
    // in.
    if (currentVC_ && currentVC_->isViewLoaded()) currentVC_->view()->setFrame(pageFrame());
}

std::vector<ViewController*> PushMessageViewController::childrenForAppearance() const {
    // Only the page on show receives appearance calls, so only it sets the navigation title.
    if (!currentVC_) return {};
    return {currentVC_.get()};
}

Rect PushMessageViewController::pageFrame() const {
    // The page starts below the segment's top (10) and height (30) plus a 21-unit gap, all scaled.
    const double top = scaledSize(10) + scaledSize(30) + scaledSize(21);
    // `view()` is not const, so `this` is cast to call it from this const method.
    auto bounds = const_cast<PushMessageViewController*>(this)->view()->bounds();
    return {{0, top}, {bounds.size.width, bounds.size.height - top}};
}

void PushMessageViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    configTitleViewForNavigationBar(*this, "消息中心", "");
    setupHeadView();
    setupContainerView();
    setupListener();
}

void PushMessageViewController::setupHeadView() {
    const double width = view()->bounds().size.width - 2 * scaledSize(11);
    auto viewed = [](const char* kind) {
        auto entry = Preferences::standard().value(kind);
        // A missing entry or a missing "isviewed" field counts as viewed and shows no badge. Only
        // an "isviewed" of 0 shows one.
        if (!entry || !entry->is_object() || !entry->contains("isviewed")) return true;
        return integerValue((*entry)["isviewed"]) != 0;
    };
    if (!viewed("alarm")) showBadgeOnItemIndex(*segmentedControl, 1, width);
    if (!viewed("zuhe")) showBadgeOnItemIndex(*segmentedControl, 2, width);
    segmentedControl->setSelectedSegmentIndex(0);
}

bool PushMessageViewController::hasBadge(int index) const {
    int dots = 0;
    for (const auto& child : segmentedControl->subviews())
        if (auto* badge = dynamic_cast<SegmentBadgeView*>(child.get()); badge && badge->tag() == index) ++dots;
    return dots > 0;
}

void PushMessageViewController::setupContainerView() {
    systemMessageController = std::make_shared<MessageViewController>();
    warningMessageController =
        std::static_pointer_cast<MsgWarnListViewController>(InterfaceFiles::instantiate(kMenuFile, "MsgWarnListViewController"));
    // Both list pages come from the same registry entry. `viewType` is set before their views are
    // first asked for, as their `viewDidLoad` reads it.
    warningMessageController->viewType = 1;
    corvessaMessageController =
        std::static_pointer_cast<MsgWarnListViewController>(InterfaceFiles::instantiate(kMenuFile, "MsgWarnListViewController"));
    corvessaMessageController->viewType = 2;
    addChild(systemMessageController);
    addChild(warningMessageController);
    addChild(corvessaMessageController);
    systemMessageController->view()->setFrame(pageFrame());
    systemMessageController->view()->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    // Only the system page goes into the view now; the others are added by `transition` when
    // chosen.
    view()->addSubview(systemMessageController->view());
    currentVC_ = systemMessageController;
}

void PushMessageViewController::setupListener() {
    // A plain base view model is set for this screen.
    pushViewModel_ = std::make_shared<BaseViewModel>();
    setViewModel(pushViewModel_);
    customSegment(*segmentedControl, S8Font(), T1Color(), C3Color());
    std::weak_ptr<PushMessageViewController> weakSelf = std::static_pointer_cast<PushMessageViewController>(shared_from_this());
    segmentedControl->addTarget(ControlEvent::ValueChanged, [weakSelf](Control& control) {
        // The weak pointer keeps the control's handler from keeping this screen alive.
        if (auto self = weakSelf.lock()) self->didClickSegmentAction(static_cast<SegmentedControl&>(control));
    });
}

void PushMessageViewController::didClickSegmentAction(SegmentedControl& control) {
    std::shared_ptr<ViewController> next;
    switch (control.selectedSegmentIndex()) {
        case 0: next = systemMessageController; break;
        case 1:
            // A tap on a list segment hides its badge at once, whether or not the swap starts now.
            hideBadgeOnItemIndex(control, 1);
            next = warningMessageController;
            break;
        case 2:
            hideBadgeOnItemIndex(control, 2);
            next = corvessaMessageController;
            break;
        default: return;
    }
    // One change of page at a time, each from the page on show: a second one started from the same
    // page would leave the first one's page behind, stacked under the second.
    if (replacing_ || next == currentVC_) return;
    // `replacing_` has been checked above, so only one transition runs at a time.
    replaceController(currentVC_, next);
}

void PushMessageViewController::replaceController(const std::shared_ptr<ViewController>& oldController,
                                                  const std::shared_ptr<ViewController>& newController) {
    // The new page joins as a child before `transition`, which needs both pages under this screen.
    addChild(newController);
    newController->view()->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    std::weak_ptr<PushMessageViewController> weakSelf = std::static_pointer_cast<PushMessageViewController>(shared_from_this());
    replacing_ = true;
    transition(*oldController, *newController, std::chrono::milliseconds(100), TransitionOption::CrossDissolve, {},
               [weakSelf, newController](bool finished) {
                   auto self = weakSelf.lock();
                   if (!self) return;
                   self->replacing_ = false;
                   // `replacing_` is cleared even when the transition did not finish; in that case
                   // the old page stays current.
                   if (!finished) return;
                   self->currentVC_ = newController;
                   newController->view()->setFrame(self->pageFrame());
                   // The segment chosen last, when a tap came while this change ran.
                   if (self->segmentedControl) self->didClickSegmentAction(*self->segmentedControl);
               });
}

void registerAlertScreens() {
    registerWarnSettingFile();
    // "MsgWarnListViewController" here is the name that `setupContainerView` instantiates for both
    // list pages.
    registerForEveryScreenClass(kMenuFile, "PushMessage", [] { return std::make_shared<PushMessageViewController>(); });
    registerForEveryScreenClass(kMenuFile, "MsgWarnListViewController", [] { return std::make_shared<MsgWarnListViewController>(); });
    registerForEveryScreenClass(kMenuFile, "WarningList", [] { return std::make_shared<WarningListViewController>(); });
}

}  // namespace zt
