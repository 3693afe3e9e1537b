#include "EditChiCangViewController.h"

#include "EditChiCangTableViewCell.h"
#include "OptionalStockNames.h"

#include "screens/NavigationController.h"
#include "signals/PropertySignals.h"
#include "ui/BaseNavigationTitleView.h"
#include "ui/ScreenClass.h"
#include "ui/StoryboardZentar.h"
#include "ui/ViewUtility.h"
#include "views/Keyboard.h"

#include <algorithm>

namespace zt {

std::shared_ptr<EditChiCangViewController> EditChiCangViewController::init() {
    return std::dynamic_pointer_cast<EditChiCangViewController>(
        zentarStoryboardWithName("OptionalStockMain").instantiateViewController("EditChiCangViewController"));
}

EditChiCangViewController::EditChiCangViewController() : viewModel_(EditOptionalStockViewModel::make()) {}

EditChiCangViewController::~EditChiCangViewController() {
    for (auto id : keyboardObservers_) NotificationCenter::defaultCenter().removeObserver(id);
}

void EditChiCangViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setViewModel(viewModel_);
    navigationItem().setTitleView(BaseNavigationTitleView::initWithTitle(std::string("编辑") + kChiCangTypeName));
    setupTableView();
    std::weak_ptr<EditChiCangViewController> weakSelf = std::static_pointer_cast<EditChiCangViewController>(shared_from_this());
    deleteBtn->onTap([weakSelf] {
        if (auto self = weakSelf.lock()) self->onDeleteBtnPressed();
    });
    observations_.push_back(observeChanges(viewModel_->items()).subscribe([weakSelf](const GoodsModelList& items) {
        runOnMain([weakSelf, items] {
            if (auto self = weakSelf.lock()) self->itemsChanged(items);
        });
    }));
    setSelectedNum(0);
    observeKeyboard();
    viewModel_->setEditTypeName(kChiCangTypeName);
}

void EditChiCangViewController::setupTableView() {
    tableView->setRowHeight(scaledSize(58));
    tableView->setSeparatorStyle(SeparatorStyle::None);
    tableView->setAllowsMultipleSelection(true);
    tableView->registerCell(EditChiCangTableViewCell::kIdentifier, [](const std::string& identifier) { return EditChiCangTableViewCell::make(identifier); });
    std::weak_ptr<EditChiCangViewController> weakSelf = std::static_pointer_cast<EditChiCangViewController>(shared_from_this());
    arrayDataSource_ = std::make_shared<ArrayDataSource<GoodsModelPtr>>(
        EditChiCangTableViewCell::kIdentifier, [weakSelf](TableViewCell& cell, const GoodsModelPtr& goods) {
            if (auto self = weakSelf.lock()) self->configureCell(cell, goods);
        });
    tableView->setDataSource(arrayDataSource_);
    tableView->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(weakSelf.lock()));
}

void EditChiCangViewController::configureCell(TableViewCell& cell, const GoodsModelPtr& goods) {
    auto* row = dynamic_cast<EditChiCangTableViewCell*>(&cell);
    if (!row) return;
    row->configWithGoodsModel(goods);
    std::weak_ptr<EditChiCangViewController> weakSelf = std::static_pointer_cast<EditChiCangViewController>(shared_from_this());
    observeChanges(row->tempGoodsModel()).takeUntil(row->reuseSignal()).subscribe([weakSelf](const GoodsModelPtr& pending) {
        auto self = weakSelf.lock();
        if (!self || !pending) return;
        auto& list = self->tempAlterStocks_;
        if (std::find(list.begin(), list.end(), pending) == list.end()) list.push_back(pending);
    });
}

void EditChiCangViewController::itemsChanged(const GoodsModelList& items) {
    clearSelection();
    arrayDataSource_->setItems(items);
    tableView->reloadData();
    if (items.empty())
        if (auto* navigation = navigationController(); navigation && navigation->topViewController() == this) navigation->pop(true);
}

void EditChiCangViewController::setSelectedNum(std::size_t count) {
    selectedNum_ = count;
    deleteBtn->setEnabled(count != 0);
}

void EditChiCangViewController::clearSelection() {
    selectedGoodsArray_.clear();
    for (const auto& path : tableView->indexPathsForSelectedRows()) tableView->deselectRow(path, false);
    setSelectedNum(0);
}

void EditChiCangViewController::didSelectRow(TableView&, IndexPath path) {
    selectedGoodsArray_.push_back(arrayDataSource_->itemAtIndexPath(path));
    setSelectedNum(selectedGoodsArray_.size());
}

void EditChiCangViewController::didDeselectRow(TableView&, IndexPath path) {
    auto found = std::find(selectedGoodsArray_.begin(), selectedGoodsArray_.end(), arrayDataSource_->itemAtIndexPath(path));
    if (found != selectedGoodsArray_.end()) selectedGoodsArray_.erase(found);
    setSelectedNum(selectedGoodsArray_.size());
}

void EditChiCangViewController::onDeleteBtnPressed() {
    if (selectedNum_ == 0) return;
    std::weak_ptr<EditChiCangViewController> weakSelf = std::static_pointer_cast<EditChiCangViewController>(shared_from_this());
    viewModel_->deleteOptionalStocks(selectedGoodsArray_).deliverOnMain().subscribe(
        [weakSelf](const std::string& answer) {
            if (auto self = weakSelf.lock()) self->clearSelection();
            alertMessageOnWindow(answer);
        },
        [](const Error& error) { alertMessageOnWindow(error.message()); });
}

void EditChiCangViewController::updateChiCangStocks() {
    // A row deleted meanwhile has nothing left to change.
    const auto& items = viewModel_->items().value();
    GoodsModelList changes;
    for (const auto& pending : tempAlterStocks_)
        if (std::any_of(items.begin(), items.end(), [&](const GoodsModelPtr& r) { return r->goodsId() == pending->goodsId(); }))
            changes.push_back(pending);
    if (changes.empty()) return;
    viewModel_->alterChiCangStocks(changes).deliverOnMain().subscribe([](const std::string& answer) { alertMessageOnWindow(answer); },
                                                                      [](const Error& error) { alertMessageOnWindow(error.message()); });
}

void EditChiCangViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    updateChiCangStocks();
}

void EditChiCangViewController::viewDidDisappear(bool animated) {
    BaseViewController::viewDidDisappear(animated);
    selectedGoodsArray_.clear();
    setSelectedNum(0);
}

void EditChiCangViewController::observeKeyboard() {
    std::weak_ptr<EditChiCangViewController> weakSelf = std::static_pointer_cast<EditChiCangViewController>(shared_from_this());
    auto follow = [weakSelf](bool showing) {
        return [weakSelf, showing](const Notification& note) {
            runOnMain([weakSelf, showing, info = note.userInfo] {
                auto self = weakSelf.lock();
                if (!self || !self->footerViewBottomContraint) return;
                const double height = showing ? keyboardFrame(info, kKeyboardFrameBeginKey).height() : 0;
                View::animate(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(keyboardAnimationDuration(info))),
                              [self, height] { self->footerViewBottomContraint->setConstant(height); });
            });
        };
    };
    auto& center = NotificationCenter::defaultCenter();
    keyboardObservers_.push_back(center.addObserver(kKeyboardWillShowNotification, follow(true)));
    keyboardObservers_.push_back(center.addObserver(kKeyboardWillHideNotification, follow(false)));
}

}  // namespace zt
