/*
 * Drives the system settings table. The view model gives each section's row count, and the rows
 * field gives titles and the interface identifiers to push. Two outlet labels are shown as detail
 * views in fixed rows. Three rows act directly instead of pushing a screen: the user guide, the
 * store review page, and logout. Logout first asks for confirmation through an alert whose answer
 * comes back in clickedButtonAtIndex. The user name is refreshed each time the screen is about to
 * appear.
 */
#include "SettingsViewController.h"

#include "account/AccountSession.h"
#include "Application.h"
#include "ZTIntroductionPagerViewController.h"
#include "account/UserAccountManager.h"
#include "alerts/WarnSettingManager.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "ui/BaseNavigationTitleView.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"
#include "foundation/StringTable.h"

namespace zt {

namespace {
// The application's identifier in the store.
constexpr long kStoreIdentifier = 1000000000;
}  // namespace

// Builds the review page address from the store identifier.
std::string SettingsViewController::reviewPageURL() {
    return "https://apps.example.com/app/id" + std::to_string(kStoreIdentifier) + "/reviews";
}

void SettingsViewController::viewDidLoad() {
    BaseTableViewController::viewDidLoad();
    configTitleViewForNavigationBar(*this, localizedString("系统设置"), "");
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(false);
    settingsViewModel_ = std::make_shared<SettingsViewModel>();
    setViewModel(settingsViewModel_);

    auto self = std::static_pointer_cast<SettingsViewController>(shared_from_this());
    auto& table = *tableView();
    table.setBackgroundColor(B1Color());
    table.setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    table.setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    table.reloadData();
}

void SettingsViewController::viewWillAppear(bool animated) {
    BaseTableViewController::viewWillAppear(animated);
    // Runs on every appearance, so a login or name change made on another screen shows on return.
    initUI();
}

void SettingsViewController::initUI() {
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    // Without a login the label keeps its previous text.
    if (userNameLabel && accounts.didLogin()) userNameLabel->setText(getShowName(*accounts.account()));
    if (messageStateLabel) messageStateLabel->setText("");
}

int SettingsViewController::numberOfRows(TableView&, int section) {
    // Every section reports no rows until viewDidLoad has created the view model.
    return settingsViewModel_ ? settingsViewModel_->numberOfRowsInSection(section) : 0;
}

std::shared_ptr<TableViewCell> SettingsViewController::cellForRow(TableView& table, IndexPath path) {
    auto cell = std::make_shared<TableViewCell>();
    cell->setBackgroundColor(Color::white());
    // Titles come from rows while counts come from the view model, so a row that rows does not
    // cover is shown without a title.
    if (path.section < static_cast<int>(rows.size()) && path.row < static_cast<int>(rows[path.section].size())) {
        cell->textLabel().setText(localizedString(rows[path.section][path.row].title));
    }
    cell->textLabel().setFont(S6Font());
    cell->textLabel().setTextColor(T1Color());

    std::shared_ptr<Label> detail;
    // The same label instance is added to the cell each time its row is built. It gets a scaled
    // 180-wide frame 15 points from the right, at full row height.
    if (path.section == 1 && path.row == 0) detail = messageStateLabel;
    if (path.section == 2 && path.row == 0) detail = userNameLabel;
    if (detail) {
        const double width = scaledSize(180);
        detail->setFrame({{table.bounds().size.width - width - 15, 0}, {width, table.rowHeight()}});
        detail->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
        cell->contentView().addSubview(detail);
    }
    return cell;
}

std::optional<double> SettingsViewController::heightForHeader(TableView&, int section) {
    return section == 0 ? scaledSize(18) : 0.0;
}

std::optional<double> SettingsViewController::heightForFooter(TableView&, int section) {
    // A section with no rows gets no footer gap and takes no space.
    return numberOfRows(*tableView(), section) == 0 ? 0.0 : scaledSize(15);
}

void SettingsViewController::didSelectRow(TableView& table, IndexPath path) {
    // Deselects first so the row does not stay highlighted, whatever the tap leads to.
    table.deselectRow(path, true);
    if (path.section == 0 && path.row == 1) return showUserGuide();
    if (path.section == 0 && path.row == 2) return goToAppStore();
    if (path.section == 2 && path.row == 2) {
        // The alert is kept in a member so it stays alive while shown. Its tag lets
        // clickedButtonAtIndex tell it apart from other alerts.
        logoutAlert_ = std::make_shared<AlertView>("", localizedString(kLogoutMessage), localizedString("确定"), std::vector<std::string>{localizedString("取消")});
        logoutAlert_->setTag(kLogoutAlertTag);
        logoutAlert_->setDelegate(std::static_pointer_cast<AlertViewDelegate>(
            std::static_pointer_cast<SettingsViewController>(shared_from_this())));
        logoutAlert_->show(*view());
        return;
    }
    if (path.section < static_cast<int>(rows.size()) && path.row < static_cast<int>(rows[path.section].size())) {
        const auto& destination = rows[path.section][path.row].destination;
        // A row without a destination, or a screen outside a navigation controller, does nothing
        // when selected.
        if (!destination.empty() && navigationController()) {
            navigationController()->push(InterfaceFiles::instantiate("Menu", destination), true);
        }
    }
}

void SettingsViewController::showUserGuide() {
    auto* navigation = navigationController();
    if (!navigation) return;
    auto guide = std::make_shared<ZTIntroductionPagerViewController>();
    navigation->push(guide, true);
    // The title is set on the guide after it is pushed.
    configTitleViewForNavigationBar(*guide, localizedString("用户指南"), "");
}

void SettingsViewController::goToAppStore() { Application::sharedApplication().openURL(reviewPageURL()); }

void SettingsViewController::logout() { logoutAccount(); }

void SettingsViewController::clickedButtonAtIndex(AlertView& alert, int index) {
    // Only the button at the logout alert's cancel index logs out. Any other button, or any other
    // alert, is ignored.
    if (index != alert.cancelButtonIndex() || alert.tag() != kLogoutAlertTag) return;
    logout();
    // Reloads the table so the rows reflect the logged-out state, then resets the warning data.
    tableView()->reloadData();
    WarnSettingManager::sharedManager().resetWarnData();
}

}  // namespace zt
