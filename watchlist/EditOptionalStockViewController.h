#pragma once
// The edit list of one watchlist category (any but 持仓): tick rows, delete the ticked ones (asking
// first when deleting from 所有自选 would take them out of other categories too), copy them into
// another category chosen in a popover, or move one row to the top. The rows are always the
// store's list, read again after every change; the screen closes itself when the list is empty.

#include "OptionalStockTypePopoverViewController.h"
#include "TickedGoodsListViewController.h"

#include "screens/AlertView.h"
#include "screens/LayoutConstraint.h"
#include "screens/Popover.h"

#include <memory>
#include <string>

namespace zt {

class EditOptionalStockViewController : public TickedGoodsListViewController, public AlertViewDelegate {
public:
    // The screen of the interface file "OptionalStockMain", with a new view model.
    static std::shared_ptr<EditOptionalStockViewController> init();

    const std::string& editTypeName() const { return editTypeName_; }
    // Titles the screen "编辑<name>" and sizes the delete button (half the width for 所有自选).
    void setEditTypeName(const std::string& name);

    const std::shared_ptr<OptionalStockTypePopoverViewController>& typeContentViewController();
    const std::shared_ptr<Popover>& typePopoverController();
    // The confirmation shown by the last delete, if any.
    const std::shared_ptr<AlertView>& confirmation() const { return confirmation_; }

    // The popover's look, set for every popover made from now on.
    static void customPopoverViewControllerAppearance();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void onDeleteBtnPressed() override;
    void onAddToOtherTypeBtnPressed();
    // The move-to-top of a row's button.
    void moveToTop(const GoodsModelPtr& goods);

    void clickedButtonAtIndex(AlertView& alert, int index) override;

    // Made by the interface file.
    std::shared_ptr<Button> addToOtherTypeBtn;
    LayoutConstraintPtr deleteBtnWidthConstraint;

protected:
    void setSelectedNum(std::size_t count) override;

private:
    void configureCell(TableViewCell& cell, const GoodsModelPtr& goods);
    void applyDeleteBtnWidth();
    void addSelectedToType(std::size_t row);

    std::string editTypeName_;
    std::shared_ptr<OptionalStockTypePopoverViewController> typeContentViewController_;
    std::shared_ptr<Popover> typePopoverController_;
    std::shared_ptr<AlertView> confirmation_;
};

}  // namespace zt
