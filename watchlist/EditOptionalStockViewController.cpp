/*
 * Drives the edit list of one watchlist category. viewDidLoad sets the popover theme and registers
 * the row type with a configure callback that wires each row's move-to-top button. It then hands
 * the category name to the view model, which reads the rows. Delete calls deleteSelected, but
 * first asks through an alert when deleting from 所有自选 would touch other categories. Copy opens a
 * lazily made popover of the other categories and sends the ticked rows to the chosen one. The
 * delete button's width and the copy button's visibility are recomputed whenever the name or the
 * layout changes.
 */
#include "EditOptionalStockViewController.h"

#include "EditOptionalStockTableViewCell.h"
#include "OptionalStockManager.h"

#include "screens/NavigationController.h"
#include "signals/PropertySignals.h"
#include "ui/BaseNavigationTitleView.h"
#include "ui/ColorCustom.h"
#include "ui/ScreenClass.h"
#include "ui/StoryboardZentar.h"
#include "ui/ViewUtility.h"
#include "views/ControlSignal.h"

#include <algorithm>

namespace zt {

std::shared_ptr<EditOptionalStockViewController> EditOptionalStockViewController::init() {
    return std::dynamic_pointer_cast<EditOptionalStockViewController>(
        zentarStoryboardWithName("OptionalStockMain").instantiateViewController("EditOptionalStockViewController"));
}

void EditOptionalStockViewController::customPopoverViewControllerAppearance() {
    // This sets the default theme, so it applies to popovers made after this call, including the
    // one this screen makes lazily.
    PopoverTheme::setDefaultTheme(OptionalStockTypePopoverViewController::popoverTheme());
}

void EditOptionalStockViewController::setEditTypeName(const std::string& name) {
    // This may be called before the view loads; applyDeleteBtnWidth then returns early and is run
    // again from viewDidLoad and each layout pass.
    editTypeName_ = name;
    navigationItem().setTitleView(BaseNavigationTitleView::initWithTitle("编辑" + name));
    applyDeleteBtnWidth();
}

void EditOptionalStockViewController::applyDeleteBtnWidth() {
    // Before the view loads, or without the constraint, there is nothing to size yet.
    if (!isViewLoaded() || !deleteBtnWidthConstraint) return;
    const double width = view()->bounds().width();
    const bool all = editTypeName_ == kAllOptionalStocksTypeName;
    // Example: a view 375 wide gives the delete button 187.5 in 所有自选 and 375 elsewhere.
    deleteBtnWidthConstraint->setConstant(all ? width / 2 : width);
    // Copying is offered from 所有自选 only; elsewhere the delete button takes the whole bar.
    addToOtherTypeBtn->setHidden(!all);
}

void EditOptionalStockViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    customPopoverViewControllerAppearance();
    std::weak_ptr<EditOptionalStockViewController> weakSelf = std::static_pointer_cast<EditOptionalStockViewController>(shared_from_this());
    setupTableView(
        EditOptionalStockTableViewCell::kIdentifier,
        [](const std::string& identifier) { return std::make_shared<EditOptionalStockTableViewCell>(identifier); },
        [weakSelf](TableViewCell& cell, const GoodsModelPtr& goods) {
            if (auto self = weakSelf.lock()) self->configureCell(cell, goods);
        });
    addToOtherTypeBtn->onTap([weakSelf] {
        if (auto self = weakSelf.lock()) self->onAddToOtherTypeBtnPressed();
    });
    applyDeleteBtnWidth();
    // Passing the name triggers the view model's read of the category's rows.
    viewModel_->setEditTypeName(editTypeName_);
}

void EditOptionalStockViewController::viewDidLayoutSubviews() {
    BaseViewController::viewDidLayoutSubviews();
    // Recomputed on each layout so that the widths follow the view's current bounds.
    applyDeleteBtnWidth();
}

void EditOptionalStockViewController::configureCell(TableViewCell& cell, const GoodsModelPtr& goods) {
    auto* row = dynamic_cast<EditOptionalStockTableViewCell*>(&cell);
    if (!row) return;
    row->configWithGoodsModel(goods);
    std::weak_ptr<EditOptionalStockViewController> weakSelf = std::static_pointer_cast<EditOptionalStockViewController>(shared_from_this());
    // Taps are followed only until the row is reused, so a recycled row's button stops moving the
    // record it showed before; goods is captured for each configure.
    controlEventSignal(row->topBtn(), ControlEvent::TouchUpInside).takeUntil(row->reuseSignal()).subscribe([weakSelf, goods](Unit) {
        if (auto self = weakSelf.lock()) self->moveToTop(goods);
    });
}

void EditOptionalStockViewController::setSelectedNum(std::size_t count) {
    TickedGoodsListViewController::setSelectedNum(count);
    // Copying needs at least one ticked row.
    addToOtherTypeBtn->setEnabled(count != 0);
}

void EditOptionalStockViewController::onDeleteBtnPressed() {
    if (selectedGoodsArray().empty()) return;
    // Only 所有自选 asks first, and only when some ticked record is also in another category;
    // otherTypeList already leaves out the edited category and 所有自选.
    if (editTypeName_ == kAllOptionalStocksTypeName && viewModel_->isExistInOtherTypes(selectedGoodsArray())) {
        // The alert is kept in confirmation_, where confirmation() can read it, and the controller
        // is set as its delegate.
        confirmation_ = std::make_shared<AlertView>("", "从" + editTypeName_ + "中删除这些股票", "取消", std::vector<std::string>{"确定"});
        confirmation_->setDelegate(std::static_pointer_cast<AlertViewDelegate>(std::static_pointer_cast<EditOptionalStockViewController>(shared_from_this())));
        confirmation_->show(*view());
        return;
    }
    deleteSelected();
}

void EditOptionalStockViewController::clickedButtonAtIndex(AlertView& alert, int index) {
    // Any button but cancel deletes the ticked rows.
    if (index != alert.cancelButtonIndex()) deleteSelected();
}

const std::shared_ptr<OptionalStockTypePopoverViewController>& EditOptionalStockViewController::typeContentViewController() {
    // Made on first use, so the row-selection subscription is registered once; the selected
    // popover row is used as an index into types().
    if (!typeContentViewController_) {
        typeContentViewController_ = std::make_shared<OptionalStockTypePopoverViewController>();
        std::weak_ptr<EditOptionalStockViewController> weakSelf = std::static_pointer_cast<EditOptionalStockViewController>(shared_from_this());
        observations_.push_back(typeContentViewController_->didSelectRowSignal().subscribe([weakSelf](IndexPath path) {
            if (auto self = weakSelf.lock()) self->addSelectedToType(static_cast<std::size_t>(path.row));
        }));
    }
    return typeContentViewController_;
}

const std::shared_ptr<Popover>& EditOptionalStockViewController::typePopoverController() {
    // Calling this also creates the content controller and its subscription, through
    // typeContentViewController().
    if (!typePopoverController_) typePopoverController_ = std::make_shared<Popover>(typeContentViewController());
    return typePopoverController_;
}

void EditOptionalStockViewController::onAddToOtherTypeBtnPressed() {
    if (selectedGoodsArray().empty()) return;
    auto& content = *typeContentViewController();
    // The category list is refreshed on each press, so categories added since the last press
    // appear.
    content.setTypes(viewModel_->otherTypeList());
    const double rows = static_cast<double>(content.types().size());
    auto& popover = *typePopoverController();
    // The height fits every row at 44 scaled each; three categories give 3 × scaledSize(44).
    popover.setContentSize({scaledSize(100), rows * scaledSize(44)});
    // The popover is shown from the button's frame in its superview's coordinates; with no
    // superview nothing is shown.
    if (auto bar = addToOtherTypeBtn->superview())
        popover.presentFromRect(addToOtherTypeBtn->frame(), *bar, PopoverArrow::Down, true);
}

void EditOptionalStockViewController::addSelectedToType(std::size_t row) {
    const auto& types = typeContentViewController()->types();
    // A row index past the current list is ignored.
    if (row >= types.size()) return;
    // The popover is held weakly while the request is pending, and is closed on either outcome
    // before the message appears.
    std::weak_ptr<Popover> weakPopover = typePopoverController();
    auto close = [weakPopover] {
        if (auto popover = weakPopover.lock()) popover->dismiss(true);
    };
    viewModel_->addOptionalStocks(selectedGoodsArray(), types[row])
        .deliverOnMain()
        .subscribe(
            [close](const std::string& answer) {
                close();
                alertMessageOnWindow(answer);
            },
            [close](const Error& error) {
                close();
                alertMessageOnWindow(error.message());
            });
}

void EditOptionalStockViewController::moveToTop(const GoodsModelPtr& goods) {
    // The row is reordered in a copy of the data source's items, so it moves at once, before the
    // store answers.
    auto items = arrayDataSource()->items();
    auto found = std::find(items.begin(), items.end(), goods);
    if (found == items.end()) return;
    // Example: d at index 3 of [a,b,c,d] gives [d,a,b,c] and a table move from row 3 to row 0 of
    // section 0.
    const int from = static_cast<int>(found - items.begin());
    items.erase(found);
    items.insert(items.begin(), goods);
    arrayDataSource()->setItems(items);
    // The data source already holds the new order when the table moves the row.
    tableView->moveRow({0, from}, {0, 0});
    std::weak_ptr<EditOptionalStockViewController> weakSelf = std::static_pointer_cast<EditOptionalStockViewController>(shared_from_this());
    // On success the view model has re-read the category from the store before the answer is
    // shown.
    viewModel_->reorderOptionalStocks({goods}).deliverOnMain().subscribe(
        [](const std::string& answer) { alertMessageOnWindow(answer); },
        [weakSelf](const Error& error) {
            // The row went first before the answer: show the list as the store still holds it.
            if (auto self = weakSelf.lock()) self->viewModel_->update();
            alertMessageOnWindow(error.message());
        });
}

}  // namespace zt
