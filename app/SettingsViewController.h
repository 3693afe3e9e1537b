#pragma once
// The system settings screen ("系统设置"): a table of four sections. The user guide, the store
// review and the logout rows are its own; every other row opens the screen the interface file
// names for it.

#include "SettingsViewModel.h"
#include "screens/AlertView.h"
#include "ui/BaseScreens.h"

#include <string>
#include <vector>

namespace zt {

class SettingsViewController : public BaseTableViewController,
                               public TableViewDataSource,
                               public TableViewDelegate,
                               public AlertViewDelegate {
public:
    static constexpr const char* kLogoutMessage = "注销之后无法与云端进行自选股同步，确认注销？";
    static constexpr int kLogoutAlertTag = 1;

    // A row as the interface file lays it out.
    struct Row {
        std::string title;
        // The screen of the interface file "Menu" that the row opens; empty: none.
        std::string destination;
    };

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void showUserGuide();
    void goToAppStore();
    void logout();
    void initUI();

    // Outlets and rows, set by the interface file.
    std::shared_ptr<Label> userNameLabel;
    std::shared_ptr<Label> messageStateLabel;
    std::vector<std::vector<Row>> rows;

    const std::shared_ptr<SettingsViewModel>& settingsViewModel() const { return settingsViewModel_; }
    // The logout confirmation while it is shown.
    const std::shared_ptr<AlertView>& logoutAlert() const { return logoutAlert_; }

    // TableViewDataSource
    int numberOfSections(TableView&) override { return 4; }
    int numberOfRows(TableView&, int section) override;
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override;
    // TableViewDelegate
    std::optional<double> heightForHeader(TableView&, int section) override;
    std::optional<double> heightForFooter(TableView&, int section) override;
    void didSelectRow(TableView& table, IndexPath path) override;
    // AlertViewDelegate
    void clickedButtonAtIndex(AlertView& alert, int index) override;

    // The store's review page of the application.
    static std::string reviewPageURL();

private:
    std::shared_ptr<SettingsViewModel> settingsViewModel_;
    std::shared_ptr<AlertView> logoutAlert_;
};

}  // namespace zt
