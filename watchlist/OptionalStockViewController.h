#pragma once
// The watchlist tab: one category's securities in the multi-column sortable quote table, the
// category's name as the title, a search button, the totals footer of 持仓 and, for a guest, an
// underlined invitation to log in. The view model does the data work; the screen wires it to the
// table and the bars, turns header taps into sorts and refreshes on a timer while shown.

#include "OptionalStockTypeViewController.h"
#include "OptionalStockViewModel.h"

#include "market/RefreshTimer.h"
#include "market/SortHelper.h"
#include "market/ZTMultiSortTableView.h"
#include "ui/BaseScreens.h"
#include "views/Button.h"
#include "views/Label.h"

#include <memory>
#include <string>

namespace zt {

class OptionalStockViewController : public BaseViewController,
                                    public SortHelperDelegate,
                                    public ZTMultiSortTableViewDelegate {
public:
    // The screen of the interface file "OptionalStockMain" for the current screen class.
    static std::shared_ptr<OptionalStockViewController> instantiate();
    // Run once the interface file has made the screen: sets the tab item.
    void awakeFromNib();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    const std::shared_ptr<OptionalStockViewModel>& optionalStockViewModel() const { return viewModel_; }
    const std::shared_ptr<ZTMultiSortTableView>& multiSortTableView() const { return multiSortTableView_; }
    const std::shared_ptr<Button>& loginBtn() const { return loginBtn_; }
    const std::shared_ptr<View>& chiCangFooterView() const { return chiCangFooterView_; }
    const std::shared_ptr<Label>& addOptionLB() const { return addOptionLB_; }
    const std::shared_ptr<Button>& addOptionBtn() const { return addOptionBtn_; }
    const std::shared_ptr<Button>& titleBtn() const { return titleBtn_; }
    const std::shared_ptr<Label>& totalYingKui() const { return totalYingKui_; }
    const std::shared_ptr<Label>& totalYingKuiBi() const { return totalYingKuiBi_; }
    const std::shared_ptr<Label>& totalShiZhi() const { return totalShiZhi_; }
    double footerHeight() const { return footerHeight_; }
    const std::string& typeName() const { return typeName_; }
    void setTypeName(const std::string& name);
    const RefreshTimer& timer() const { return timer_; }

    // The category manager, made from the interface file on first use.
    const std::shared_ptr<OptionalStockTypeViewController>& typeViewController();
    // The title button: opens or closes the category manager.
    void onTapTypeBtn();

    void onSearchBtnPressed();
    void onLoginBtnPressed();
    // The edit button: the holdings editor for 持仓, the edit list for any other category.
    void onEditBtnPressed();

    void doSortTitle(std::int64_t tag, std::int64_t sortType) override;
    void doRefreshData(RefreshHeader& header) override;
    void didSelectGoods(std::int64_t row) override;

protected:
    // Outlets, made by the interface file when the view loads.
    std::shared_ptr<ZTMultiSortTableView> multiSortTableView_;
    std::shared_ptr<Button> loginBtn_, addOptionBtn_;
    std::shared_ptr<View> chiCangFooterView_;
    std::shared_ptr<Label> addOptionLB_, totalYingKui_, totalYingKuiBi_, totalShiZhi_;

private:
    void connectViews();
    void setupNavigationItems();
    void changeNavigationBarTitle();
    void setupSortHelperLabels();
    void updateEmptyState();
    void updateBottomArea();
    void accountChanged();

    std::shared_ptr<OptionalStockViewModel> viewModel_;
    std::shared_ptr<Button> titleBtn_, left_;
    void closeTypeManager(bool animated);
    void typeManagerClosed();

    std::shared_ptr<SortHelper> sortHelper_;
    std::shared_ptr<OptionalStockTypeViewController> typeViewController_;
    std::string typeName_;
    double footerHeight_ = 0;
    RefreshTimer timer_;
    std::vector<DisposablePtr> observations_;
};

}  // namespace zt
