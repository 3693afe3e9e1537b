#pragma once
// The stocks of one sector, laid over a sector ranking page: the sector in a header row whose
// button closes the list, then its first 50 stocks as the server ranks them.

#include "market/InterfaceFileScreen.h"
#include "market/RankListViewModels.h"
#include "market/SortHelper.h"
#include "ui/BaseScreens.h"

namespace zt {

class GoodsOfGroupRankListViewController : public InterfaceFileScreen<GoodsOfGroupRankListViewController, BaseViewController>,
                                           public TableViewDataSource,
                                           public TableViewDelegate,
                                           public SortHelperDelegate {
public:
    // From its interface file; executing `backCommand` closes the list (the header's button and
    // the back keys do).
    static std::shared_ptr<GoodsOfGroupRankListViewController> initWithBackCommand(Command<Unit, Unit>* backCommand);

    // Outlets, set by the interface file.
    std::shared_ptr<TableView> tableView;
    std::vector<std::shared_ptr<Label>> sortLabels;

    const GoodsModelPtr& model() const { return model_; }
    // The sector shown; once the view has loaded its stocks load at once.
    void setModel(GoodsModelPtr model);
    const std::shared_ptr<GoodsOfGroupRankListViewModel>& rankViewModel() const { return viewModel_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    int numberOfRows(TableView&, int) override;
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override;
    std::string identityForRow(TableView&, IndexPath path) override;
    void didSelectRow(TableView&, IndexPath path) override;
    void doSortTitle(std::int64_t tag, std::int64_t sortType) override;

private:
    GoodsModelPtr model_;
    Command<Unit, Unit>* backCommand_ = nullptr;
    std::shared_ptr<GoodsOfGroupRankListViewModel> viewModel_ = GoodsOfGroupRankListViewModel::create();
    std::shared_ptr<SortHelper> sortHelper_;
    std::vector<DisposablePtr> subscriptions_;
};

}  // namespace zt
