/*
 * Drives the holdings editor screen. viewDidLoad titles it, registers the editable row type with a
 * factory and a configure callback, starts following the keyboard and hands the category name to
 * the view model, which reads the holdings. Each configured row's pending-change observable feeds
 * tempAlterStocks_ until the row is reused. When the screen is about to disappear,
 * updateChiCangStocks sends the pending changes still in the view model's items as one request.
 * Callbacks hold the controller weakly, so a row or notification that outlives the screen does
 * nothing.
 */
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

// Builds the screen from the interface file; the cast yields null if the instantiated controller
// is not this class.
std::shared_ptr<EditChiCangViewController> EditChiCangViewController::init() {
    return std::dynamic_pointer_cast<EditChiCangViewController>(
        zentarStoryboardWithName("OptionalStockMain").instantiateViewController("EditChiCangViewController"));
}

EditChiCangViewController::~EditChiCangViewController() {
    // Removes every observer that observeKeyboard registered; until then their callbacks hold the
    // controller only weakly and find it gone.
    for (auto id : keyboardObservers_) NotificationCenter::defaultCenter().removeObserver(id);
}

void EditChiCangViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    navigationItem().setTitleView(BaseNavigationTitleView::initWithTitle(std::string("编辑") + kChiCangTypeName));
    // A weak pointer keeps the table's configure callback from holding the controller alive.
    std::weak_ptr<EditChiCangViewController> weakSelf = std::static_pointer_cast<EditChiCangViewController>(shared_from_this());
    setupTableView(
        EditChiCangTableViewCell::kIdentifier, [](const std::string& identifier) { return EditChiCangTableViewCell::make(identifier); },
        [weakSelf](TableViewCell& cell, const GoodsModelPtr& goods) {
            if (auto self = weakSelf.lock()) self->configureCell(cell, goods);
        });
    observeKeyboard();
    // Setting the name makes the view model read the category again, which fills the table.
    viewModel_->setEditTypeName(kChiCangTypeName);
}

void EditChiCangViewController::configureCell(TableViewCell& cell, const GoodsModelPtr& goods) {
    auto* row = dynamic_cast<EditChiCangTableViewCell*>(&cell);
    if (!row) return;
    row->configWithGoodsModel(goods);
    std::weak_ptr<EditChiCangViewController> weakSelf = std::static_pointer_cast<EditChiCangViewController>(shared_from_this());
    // takeUntil ends this subscription when the row is recycled, so a reused row stops reporting
    // the change it started for its previous security; the next configure subscribes anew.
    observeChanges(row->tempGoodsModel()).takeUntil(row->reuseSignal()).subscribe([weakSelf](const GoodsModelPtr& pending) {
        auto self = weakSelf.lock();
        // Null is the row's value before its first edit and is skipped.
        if (!self || !pending) return;
        auto& list = self->tempAlterStocks_;
        // Kept once per record pointer, in the order first seen, so a row that is configured again
        // does not add the same change twice.
        if (std::find(list.begin(), list.end(), pending) == list.end()) list.push_back(pending);
    });
}

void EditChiCangViewController::updateChiCangStocks() {
    // A row deleted meanwhile has nothing left to change.
    const auto& items = viewModel_->items().value();
    // Example: pending changes for ids A and B with B deleted meanwhile sends only A; with none
    // left no request is made.
    GoodsModelList changes;
    for (const auto& pending : tempAlterStocks_)
        if (std::any_of(items.begin(), items.end(), [&](const GoodsModelPtr& r) { return r->goodsId() == pending->goodsId(); }))
            changes.push_back(pending);
    if (changes.empty()) return;
    // The view model re-reads the category before answering; the answer or error text is then
    // shown in an alert on the main thread.
    viewModel_->alterChiCangStocks(changes).deliverOnMain().subscribe([](const std::string& answer) { alertMessageOnWindow(answer); },
                                                                      [](const Error& error) { alertMessageOnWindow(error.message()); });
}

void EditChiCangViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    // Every exit from the screen sends the pending changes, after the base class has run.
    updateChiCangStocks();
}

void EditChiCangViewController::observeKeyboard() {
    std::weak_ptr<EditChiCangViewController> weakSelf = std::static_pointer_cast<EditChiCangViewController>(shared_from_this());
    // follow builds one handler per direction: showing lifts the footer by the keyboard height,
    // hiding brings it back to zero.
    auto follow = [weakSelf](bool showing) {
        return [weakSelf, showing](const Notification& note) {
            // The work runs on the main thread, and userInfo is captured by value.
            runOnMain([weakSelf, showing, info = note.userInfo] {
                auto self = weakSelf.lock();
                // Without the constraint from the interface file there is nothing to move.
                if (!self || !self->footerViewBottomContraint) return;
                const double height = showing ? keyboardFrame(info, kKeyboardFrameBeginKey).height() : 0;
                // The footer animates over the keyboard's own duration, converted from seconds to
                // Duration.
                View::animate(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(keyboardAnimationDuration(info))),
                              [self, height] { self->footerViewBottomContraint->setConstant(height); });
            });
        };
    };
    auto& center = NotificationCenter::defaultCenter();
    // The ids are kept for removal in the destructor.
    keyboardObservers_.push_back(center.addObserver(kKeyboardWillShowNotification, follow(true)));
    keyboardObservers_.push_back(center.addObserver(kKeyboardWillHideNotification, follow(false)));
}

}  // namespace zt
