#pragma once
// The holdings editor: each security of 持仓 with its quantity and cost in two fields. Changed rows
// are saved in one batch when the screen is left; ticked rows can be deleted from 持仓. The footer
// with the delete button rides above the keyboard.

#include "TickedGoodsListViewController.h"

#include "foundation/NotificationCenter.h"
#include "screens/LayoutConstraint.h"

#include <memory>

namespace zt {

class EditChiCangViewController : public TickedGoodsListViewController {
public:
    // The screen of the interface file "OptionalStockMain", editing 持仓.
    static std::shared_ptr<EditChiCangViewController> init();
    ~EditChiCangViewController() override;

    // The pending holdings changes, in the order they were started.
    const GoodsModelList& tempAlterStocks() const { return tempAlterStocks_; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // Sends the pending changes of the rows still in 持仓.
    void updateChiCangStocks();

    // Made by the interface file.
    std::shared_ptr<View> footerView;
    LayoutConstraintPtr footerViewBottomContraint;

private:
    void configureCell(TableViewCell& cell, const GoodsModelPtr& goods);
    void observeKeyboard();

    GoodsModelList tempAlterStocks_;
    std::vector<NotificationCenter::ObserverId> keyboardObservers_;
};

}  // namespace zt
