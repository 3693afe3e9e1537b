#pragma once
// The quote refresh screen ("行情刷新"): one interval for the mobile network and one for Wi-Fi.
// The rows are checked once the screen has appeared and stored when it disappears.

#include "RefreshSettingViewModel.h"
#include "screens/TableViewCell.h"
#include "signals/Disposable.h"
#include "ui/BaseScreens.h"
#include "views/ImageView.h"

#include <string>
#include <vector>

namespace zt {

// A row of the setting: its title and a check image whose highlighted state means checked.
class RefreshSettingTableViewCell : public TableViewCell {
public:
    explicit RefreshSettingTableViewCell(std::string reuseIdentifier = "RefreshSettingTableViewCell");
    std::shared_ptr<ImageView> checkImageView;
    void prepareForReuse() override;
    void layoutSubviews() override;
};

class RefreshSettingViewController : public BaseTableViewController,
                                     public TableViewDataSource,
                                     public TableViewDelegate {
public:
    ~RefreshSettingViewController() override;

    void viewDidLoad() override;

    void addTapGesture();
    std::shared_ptr<View> tableView(TableView& table, int section);  // the section header

    // Row titles, set by the interface file (the same in both sections).
    std::vector<std::string> rowTitles;

    const std::shared_ptr<RefreshSettingViewModel>& refreshViewModel() const { return refreshViewModel_; }

    // TableViewDataSource
    int numberOfSections(TableView&) override { return 2; }
    int numberOfRows(TableView&, int) override { return 4; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override;
    // TableViewDelegate
    std::shared_ptr<View> viewForHeader(TableView& table, int section) override { return tableView(table, section); }
    std::optional<double> heightForHeader(TableView&, int) override;

private:
    void tapped(Point location);
    void highlight(const std::optional<IndexPath>& path, bool on);

    std::shared_ptr<RefreshSettingViewModel> refreshViewModel_;
    ScopedDisposable observations_;
};

}  // namespace zt
