#pragma once
// The push settings screen ("推送设置"): whether the system lets the application show
// notifications, and three switches for the kinds of pushed message (system messages, stock
// alerts, community hints), each one push tag of the device.

#include "ui/BaseScreens.h"
#include "views/Label.h"
#include "views/Switch.h"

#include <string>
#include <vector>

namespace zt {

class PushSettingViewController : public TableScreen, public TableViewDataSource, public TableViewDelegate {
public:
    static constexpr const char* kFooterText =
        "如果您要关闭或开启消息通知，请在iPhone的“设置” - “通知”功能中，找到“Zentar”更改";

    void viewDidLoad() override;

    void setupView();
    void setupTableView();
    void setupSwitch(Switch& control);
    static bool isAllowedNotification();
    void clickSwitchButton(Switch& control);

    // Outlets, connected by the interface file (switch tags 1001, 1002, 1003).
    std::shared_ptr<Switch> systemSwitch;
    std::shared_ptr<Switch> warnSwitch;
    std::shared_ptr<Switch> corvessaSwitch;
    std::shared_ptr<Label> messageStateLabel;
    // Rows as the interface file lays them out: per section, the row titles and the view shown on
    // the right of each row (a switch or the state label).
    struct Row {
        std::string title;
        std::shared_ptr<View> accessory;
    };
    std::vector<std::vector<Row>> rows;

    // TableViewDataSource
    int numberOfSections(TableView&) override { return 2; }
    int numberOfRows(TableView&, int section) override;
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override;
    // TableViewDelegate
    std::optional<double> heightForFooter(TableView&, int section) override;
    std::shared_ptr<View> viewForFooter(TableView& table, int section) override;
};

}  // namespace zt
