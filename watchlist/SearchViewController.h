#pragma once
// Stock search: a pushed table screen whose title holds the search field on the stock keyboard.
// It lists the matches of the typed text (or the default list), lets each row's button add the
// security to, or remove it from, one watchlist category, and opens the detail pager.

#include "SearchViewModel.h"
#include "ZTSearchTextField.h"

#include "ui/ArrayDataSource.h"
#include "ui/BaseScreens.h"
#include "ui/ViewControllerUtility.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zt {

class SearchViewController : public BaseTableViewController,
                             public StockSearchScreen,
                             public TableViewDelegate,
                             public TextFieldDelegate,
                             public ZTSearchTextFieldDelegate {
public:
    // Installs the screen as what every search button opens.
    static void installFactory();

    // None: the category 所有自选.
    void setType(const std::optional<std::string>& type) override { type_ = type; }
    const std::optional<std::string>& type() const { return type_; }

    const std::shared_ptr<ZTSearchTextField>& searchTextField() const { return searchTextField_; }
    const std::shared_ptr<SearchViewModel>& searchViewModel() const { return viewModel_; }
    const std::vector<GoodsModelPtr>& results() const;

    // Runs the search for `text` and shows its result.
    void search(const std::optional<std::string>& text);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void didSelectRow(TableView& table, IndexPath path) override;
    void willDisplayCell(TableView& table, TableViewCell& cell, IndexPath path) override;
    void scrollViewDidScroll(ScrollView& scrollView) override;
    bool shouldBeginEditing(TextField& field) override;
    void textFieldSearchGoodsModel() override;

private:
    void initSearchBar();
    void setupTableView();
    void configureCell(TableViewCell& cell, const GoodsModelPtr& goods);
    void onRowButton(const std::shared_ptr<Button>& button, const GoodsModelPtr& goods);

    std::optional<std::string> type_;
    std::shared_ptr<SearchViewModel> viewModel_;
    std::shared_ptr<ZTSearchTextField> searchTextField_;
    std::shared_ptr<ArrayDataSource<GoodsModelPtr>> searchResultDataSource_;
    std::vector<DisposablePtr> subscriptions_;
};

}  // namespace zt
