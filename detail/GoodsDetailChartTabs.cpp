// The detail page's chart tabs: the intraday chart, day, week and month candles, and the minute
// periods picked from a list that drops down from the last tab.

#include "GoodsDetailDataViewController.h"

#include "detail/GoodsDetailPageViewController.h"
#include "ui/ColorCustom.h"
#include "ui/DashSeparatorCells.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"

namespace zt {

namespace {

constexpr const char* kPeriodSuffix = "▽";

std::uint32_t periodOfSegment(int segment) { return DetailPeriod::kDay + static_cast<std::uint32_t>(segment - 1); }

}  // namespace

// ---- the list of minute periods

const std::vector<std::string>& GoodsDetailPopoverViewController::periodTitles() {
    static const std::vector<std::string> titles = {"60分钟", "30分钟", "15分钟"};
    return titles;
}

void GoodsDetailPopoverViewController::viewDidLoad() {
    BaseTableViewController::viewDidLoad();
    setupTableView();
}

void GoodsDetailPopoverViewController::setupTableView() {
    auto& table = *tableView();
    arrayDataSource_ = std::make_shared<ArrayDataSource<std::string>>("PopoverCell", [](TableViewCell& cell, const std::string& title) {
        cell.textLabel().setText(title);
        cell.textLabel().setFont(S8Font());
        cell.textLabel().setTextAlignment(TextAlignment::Center);
    });
    arrayDataSource_->setItems(periodTitles());
    table.registerCell("PopoverCell", [](const std::string& identifier) {
        return std::make_shared<DashSeparatorTableViewCell>(identifier);
    });
    table.setRowHeight(scaledSize(34));
    table.setScrollEnabled(false);
    table.setSeparatorStyle(SeparatorStyle::None);
    table.setDataSource(arrayDataSource_);
    table.setTableDelegate(std::static_pointer_cast<GoodsDetailPopoverViewController>(shared_from_this()));
    table.reloadData();
}

void GoodsDetailPopoverViewController::didSelectRow(TableView&, IndexPath path) {
    if (onSelectRow) onSelectRow(path.row);
}

std::optional<double> GoodsDetailPopoverViewController::heightForRow(TableView&, IndexPath) { return scaledSize(34); }

double GoodsDetailPopoverViewController::contentHeight() const {
    return scaledSize(34) * static_cast<double>(periodTitles().size());
}

// ---- the popover's look, for every popover made from now on

void GoodsDetailDataViewController::customPopoverViewControllerAppearance() {
    PopoverTheme theme = PopoverTheme::standard();
    theme.outerCornerRadius = 0;
    theme.innerCornerRadius = 0;
    theme.borderWidth = 2;
    theme.arrowHeight = 8;
    theme.arrowBase = 20;
    theme.fillTopColor = B2Color();
    theme.fillBottomColor = B2Color();
    theme.outerStrokeColor = C3Color();
    theme.innerStrokeColor = Color::clear();
    PopoverTheme::setDefaultTheme(theme);
}

const std::shared_ptr<GoodsDetailPopoverViewController>& GoodsDetailDataViewController::typeContentViewController() {
    if (!typeContentViewController_) {
        typeContentViewController_ = std::make_shared<GoodsDetailPopoverViewController>();
        std::weak_ptr<GoodsDetailDataViewController> weak = self();
        typeContentViewController_->onSelectRow = [weak](int row) {
            if (auto page = weak.lock()) page->didSelectPeriodRow(row);
        };
    }
    return typeContentViewController_;
}

const std::shared_ptr<Popover>& GoodsDetailDataViewController::typePopoverController() {
    if (!typePopoverController_) typePopoverController_ = std::make_shared<Popover>(typeContentViewController());
    return typePopoverController_;
}

// ---- the tabs

void GoodsDetailDataViewController::handleChartSegment(int index) {
    auto& vm = *viewModel_;
    if (index == 0) {
        minuteView->setHidden(false);
        candleView->setHidden(true);
        vm.setReqPeriod(DetailPeriod::kMinute);
        // The quote with the line, as every refresh asks them: the header over the chart tells the
        // chart's moment (the page coming back, the tab tapped), not the one of its last tick.
        vm.loadMinuteLineCommand().execute();
        vm.loadDynamicStockCommand().execute();
        GoodsDetailPageViewController::getType(0);
        return;
    }
    if (index >= 1 && index <= 3) {
        minuteView->setHidden(true);
        candleView->setHidden(false);
        vm.setReqPeriod(periodOfSegment(index));
        if (auto kept = vm.keptCandlesToRedraw(vm.reqPeriod())) {
            // Drawn before and not behind the quote's day: from memory, asking only for buy/sell
            // points still missing.
            kept->initFormat();
            candleView->drawKLine(kept);
            if (!kept->plrArray() || kept->plrArray()->empty()) vm.askForPoints();
        } else {
            vm.askForCandles(vm.reqPeriod());
        }
        GoodsDetailPageViewController::getType(index);
        return;
    }
    if (index != 4) return;
    currentIdx_ = GoodsDetailPageViewController::getType();
    if (currentIdx_ <= 3) currentIdx_ = 4;
    minuteView->setHidden(true);
    candleView->setHidden(false);
    int row = -1;
    if (currentIdx_ == 5) row = 1;
    else if (currentIdx_ == 4 && otherSegmentIdx_ == 0) row = 0;
    else if (otherSegmentIdx_ == 1) row = 1;
    else if (currentIdx_ == 6 || otherSegmentIdx_ == 2) row = 2;
    if (row >= 0) {
        static constexpr std::uint32_t kPeriods[] = {DetailPeriod::k60, DetailPeriod::k30, DetailPeriod::k15};
        vm.setReqPeriod(kPeriods[row]);
        GoodsDetailPageViewController::getType(4 + row);
        kLineTypeControl->setTitle(GoodsDetailPopoverViewController::periodTitles()[row] + kPeriodSuffix, 4);
    }
    vm.askForCandles(vm.reqPeriod());
}

bool GoodsDetailDataViewController::shouldReceiveSegmentTouch(Point pointInControl) const {
    return pointInControl.x > kLineTypeControl->bounds().width() * 4 / 5;
}

bool GoodsDetailDataViewController::shouldReceiveTouch(GestureRecognizer&, const Touch& touch) {
    return shouldReceiveSegmentTouch(kLineTypeControl->convertPointFromWindow(touch.location));
}

Rect GoodsDetailDataViewController::popoverAnchor() const {
    const Rect frame = kLineTypeControl->frame();
    return {frame.maxX() - frame.width() / 5 + scaledSize(10), frame.maxY(), 1, 1};
}

void GoodsDetailDataViewController::tapSegment(Point pointInControl) {
    if (kLineTypeControl->selectedSegmentIndex() != 4) {
        kLineTypeControl->setSelectedSegmentIndex(4);
        return;
    }
    if (!shouldReceiveSegmentTouch(pointInControl) || !kLineTypeControl->superview()) return;
    auto& popover = *typePopoverController();
    auto& list = *typeContentViewController();
    list.loadViewIfNeeded();
    popover.setContentSize({scaledSize(70), list.contentHeight()});
    popover.presentFromRect(popoverAnchor(), *kLineTypeControl->superview(), PopoverArrow::Up, true);
}

void GoodsDetailDataViewController::didSelectPeriodRow(int row) {
    if (row < 0 || row > 2) return;
    otherSegmentIdx_ = row;
    minuteView->setHidden(true);
    candleView->setHidden(false);
    static constexpr std::uint32_t kPeriods[] = {DetailPeriod::k60, DetailPeriod::k30, DetailPeriod::k15};
    GoodsDetailPageViewController::getType(4 + row);
    viewModel_->askForCandles(kPeriods[row]);
    if (typePopoverController_) typePopoverController_->dismiss(true);
    kLineTypeControl->setSelectedSegmentIndex(4);
    kLineTypeControl->setTitle(GoodsDetailPopoverViewController::periodTitles()[row] + kPeriodSuffix, 4);
}

// Draws the candles when they are the period shown now, then asks for the buy/sell points of that
// period (asked for once another period's points still out have ended). Candles of a period the
// user has left are kept but not drawn (the minute periods share one model, so they would show as
// another period's); the tab chosen meanwhile is the view model's wanted period, asked for as soon
// as the command is free.
void GoodsDetailDataViewController::handleCandleResult() {
    auto& vm = *viewModel_;
    if (vm.candleReplyPeriod() != vm.reqPeriod()) return;
    if (auto kline = vm.modelForPeriod(vm.reqPeriod())) {
        kline->initFormat();
        candleView->drawKLine(kline);
    }
    vm.askForPoints();
}

// A failed ask leaves the tab shown with its own period's kept candles, when it has any, rather
// than the tab's before. While the command is busy again, the tab chosen meanwhile is on its way.
void GoodsDetailDataViewController::handleCandleFailure() {
    auto& vm = *viewModel_;
    if (vm.loadCandleStickCommand().isExecuting()) return;
    auto kept = vm.modelForPeriod(vm.reqPeriod());
    if (!kept || candleView->currentModel() == kept) return;
    kept->initFormat();
    candleView->drawKLine(kept);
}

}  // namespace zt
