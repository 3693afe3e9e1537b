/*
 * Builds the alert list screen: a fixed header over a table whose rows are the view model's
 * warningStocks. viewDidLoad makes the controller the table's data source and delegate, creates
 * the view model and the delete confirmation, and subscribes to the load, delete and timesFilled
 * signals so the table reloads on each. viewDidAppear starts a load. Swiping a row and choosing
 * delete stores that row's goodsId in the view model and shows the alert, whose handler runs the
 * delete command. Every callback holds the controller weakly, so neither the subscriptions nor the
 * alert keep it alive.
 */
#include "WarningListViewController.h"

#include "resources/InterfaceFileSupport.h"
#include "screens/NavigationController.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"

namespace zt {

// A dashed separator and a B3Color selected background, from the dashed-separator cell.
WarningTableViewCell::WarningTableViewCell(std::string reuseIdentifier) : DashSeparatorTableViewCell(std::move(reuseIdentifier)) {
    // The frames start empty; layoutSubviews sets them from the content size on each layout pass.
    numberLabel = makeLabel({}, "--", S6Font(), T1Color(), TextAlignment::Center);
    goodsNameLabel = makeLabel({}, "--", S6Font(), T1Color());
    goodsCodeLabel = makeLabel({}, "--", S8Font(), T2Color());
    timeLabel = makeLabel({}, "--", S8Font(), T2Color(), TextAlignment::Center);
    timeLabel->setNumberOfLines(0);
    goodsInfoView = std::make_shared<View>();
    goodsInfoView->addSubview(goodsNameLabel);
    goodsInfoView->addSubview(goodsCodeLabel);
    for (auto view : std::initializer_list<std::shared_ptr<View>>{numberLabel, goodsInfoView, timeLabel}) contentView().addSubview(view);
    setSelectionStyle(CellSelectionStyle::None);
}

void WarningTableViewCell::layoutSubviews() {
    DashSeparatorTableViewCell::layoutSubviews();
    auto bounds = contentView().bounds();
    const double w = bounds.size.width, h = bounds.size.height;
    // The columns line up with the header labels made in loadView: the number at x 20 with width
    // 30, the stock info at x 84, and the time across the right half. The info view is a quarter
    // of the width and the middle three quarters of the height; for a height of 50 that runs from
    // 6.25 to 43.75. Each label gets half of that span (18.75) less the gap.
    numberLabel->setFrame({{scaledSize(20), 0}, {scaledSize(30), h}});
    goodsInfoView->setFrame({{scaledSize(84), h / 8}, {w / 4, h * 3 / 4}});
    const double half = h * 3 / 8, gap = scaledSize(2.5);
    goodsNameLabel->setFrame({{0, 0}, {w / 4, half - gap}});
    goodsCodeLabel->setFrame({{0, half + gap}, {w / 4, half - gap}});
    timeLabel->setFrame({{w / 2, 0}, {w / 2, h}});
}

void WarningTableViewCell::setupCellWithModel(const WarningInfoModel& model, int index) {
    // Rows are numbered from 1.
    numberLabel->setText(std::to_string(index + 1));
    goodsNameLabel->setText(model.goodsName);
    goodsCodeLabel->setText(model.getGoodsCodeString());
    timeLabel->setText(model.lastWarningDate);
}

void WarningListViewController::loadView() {
    BaseViewController::loadView();
    auto& root = *view();
    root.setBackgroundColor(B2Color());
    // The header is a scaled 36 points high, and the table fills the rest of the root view below
    // it.
    const double width = root.bounds().size.width, headHeight = scaledSize(36);
    headView_ = std::make_shared<View>(Rect{{0, 0}, {width, headHeight}});
    headView_->setBackgroundColor(Color::white());
    headView_->setAutoresizingMask(Autoresizing::FlexibleWidth);
    headView_->addSubview(makeLabel({{scaledSize(20), 0}, {scaledSize(30), headHeight}}, "序号", S7Font(), T2Color(), TextAlignment::Center));
    headView_->addSubview(makeLabel({{scaledSize(84), 0}, {scaledSize(40), headHeight}}, "股票", S7Font(), T2Color(), TextAlignment::Center));
    headView_->addSubview(makeLabel({{width / 2, 0}, {width / 2, headHeight}}, "最近预警时间", S7Font(), T2Color(), TextAlignment::Center));
    root.addSubview(headView_);
    tableView_ = std::make_shared<TableView>(Rect{{0, headHeight}, {width, root.bounds().size.height - headHeight}});
    tableView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    tableView_->setBackgroundColor(B2Color());
    tableView_->setRowHeight(scaledSize(50));
    tableView_->setSeparatorStyle(SeparatorStyle::None);  // the rows draw their own dashed line
    root.addSubview(tableView_);
}

void WarningListViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    configTitleViewForNavigationBar(*this, "预警设置", "");
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(false);
    // shared_from_this requires the controller to be owned by a shared_ptr by the time viewDidLoad
    // runs.
    auto self = std::static_pointer_cast<WarningListViewController>(shared_from_this());
    tableView_->registerCell("WarningTableViewCell", [](const std::string& id) { return std::make_shared<WarningTableViewCell>(id); });
    tableView_->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    tableView_->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    viewModel_ = std::make_shared<WarningListViewModel>();
    setViewModel(viewModel_);

    alertView_ = std::make_shared<AlertView>("", "确认删除该条预警设置信息?", "确定", std::vector<std::string>{"取消"});
    std::weak_ptr<WarningListViewController> weakSelf = self;
    // The delete runs only for the button at cancelButtonIndex(); any other index just closes the
    // alert.
    alertView_->setHandler([weakSelf](int index) {
        auto screen = weakSelf.lock();
        if (screen && index == screen->alertView_->cancelButtonIndex()) screen->viewModel_->deleteWarningDataCommand().execute();
    });
    // After a load or a delete the table reloads and the empty-list label is added or removed. A
    // load error and timesFilled only reload the table and leave the label as it was.
    auto redraw = [weakSelf](const Unit&) {
        if (auto screen = weakSelf.lock()) {
            screen->tableView_->reloadData();
            screen->checkNeedShowNoDataView();
        }
    };
    subscriptions_.push_back(viewModel_->loadWarningDataCommand().values().subscribe(redraw));
    subscriptions_.push_back(viewModel_->loadWarningDataCommand().errors().subscribe([weakSelf](const Error&) {
        if (auto screen = weakSelf.lock()) screen->tableView_->reloadData();
    }));
    subscriptions_.push_back(viewModel_->deleteWarningDataCommand().values().subscribe(redraw));
    subscriptions_.push_back(viewModel_->timesFilled().subscribe([weakSelf](const Unit&) {
        if (auto screen = weakSelf.lock()) screen->tableView_->reloadData();
    }));
}

void WarningListViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    // Every appearance loads again, including the return from the editor that didSelectRow opens.
    viewModel_->loadWarningDataCommand().execute();
}

void WarningListViewController::checkNeedShowNoDataView() {
    // The label is created once and kept while the list stays empty. It sits on the root view with
    // the table's frame at that moment and resizes with it, and the table turns white behind it.
    if (viewModel_->warningStocks().empty()) {
        // The table's background: a label over the table's area, behind nothing the table shows.
        if (!noDataLabel_) {
            noDataLabel_ = makeLabel(tableView_->frame(), "无预警设置数据", S6Font(), T2Color(), TextAlignment::Center);
            noDataLabel_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
            noDataLabel_->setUserInteractionEnabled(false);
            view()->addSubview(noDataLabel_);
        }
        tableView_->setBackgroundColor(Color::white());
    } else {
        // The label is dropped entirely, so the next empty list creates it again.
        if (noDataLabel_) noDataLabel_->removeFromSuperview();
        noDataLabel_.reset();
        tableView_->setBackgroundColor(B2Color());
    }
}

std::shared_ptr<TableViewCell> WarningListViewController::cellForRow(TableView& table, IndexPath path) {
    // The cast relies on the factory registered in viewDidLoad. A row outside warningStocks
    // returns the dequeued cell unchanged.
    auto cell = std::static_pointer_cast<WarningTableViewCell>(table.dequeueReusableCell("WarningTableViewCell"));
    const auto& rows = viewModel_->warningStocks();
    if (path.row >= 0 && static_cast<size_t>(path.row) < rows.size()) cell->setupCellWithModel(rows[static_cast<size_t>(path.row)], path.row);
    return cell;
}

std::string WarningListViewController::identityForRow(TableView&, IndexPath path) {
    const auto& rows = viewModel_->warningStocks();
    // A row outside the list gets an empty identity.
    return path.row >= 0 && static_cast<size_t>(path.row) < rows.size() ? rows[static_cast<size_t>(path.row)].goodsId : std::string();
}

void WarningListViewController::didSelectRow(TableView&, IndexPath path) {
    const auto& rows = viewModel_->warningStocks();
    if (path.row < 0 || static_cast<size_t>(path.row) >= rows.size()) return;
    // goodsId is the decimal text that buildRows made from a uint32, so stoul turns it back into
    // the id for the editor.
    showWarnSetting(*this, static_cast<std::uint32_t>(std::stoul(rows[static_cast<size_t>(path.row)].goodsId)));
}

std::vector<RowAction> WarningListViewController::editActionsForRow(TableView&, IndexPath) {
    // The action can outlive this call inside the table, so it holds the controller weakly.
    std::weak_ptr<WarningListViewController> weakSelf = std::static_pointer_cast<WarningListViewController>(shared_from_this());
    return {RowAction{"  删除", C1Color(),
                      [weakSelf](IndexPath path) {
                          if (auto screen = weakSelf.lock()) screen->showAlertViewWithIndexPath(path);
                      },
                      imageNamed("icon_warning_delete"), S8Font()}};
}

void WarningListViewController::showAlertViewWithIndexPath(IndexPath path) {
    const auto& rows = viewModel_->warningStocks();
    if (path.row < 0 || static_cast<size_t>(path.row) >= rows.size()) return;
    // The id is stored rather than the row index, so a reload before the confirmation still
    // deletes the stock that was chosen.
    viewModel_->deleteItemGoodsId = rows[static_cast<size_t>(path.row)].goodsId;
    alertView_->show(*view());
}

}  // namespace zt
