// An alert from end to end: the demo member sets a price below a stock's latest in the editor, the
// server's engine fires it at once, the push channel brings it to the application (a toast and the
// menu's dot while active, the icon badge in the background), the message centre and the alert list
// show it, and with the alert tag switched off nothing is pushed while today's alerts still list it.
// The server keeps the settings and today's alerts on its state folder across a restart.

#include "AppTestSupport.h"

#include "account/LoginViewModel.h"
#include "account/UserAccountManager.h"
#include "account/UserViewModel.h"
#include "alerts/JPushManager.h"
#include "alerts/MsgWarnCell.h"
#include "alerts/PushMessageViewController.h"
#include "alerts/WarnSettingManager.h"
#include "alerts/WarnSettingViewController.h"
#include "alerts/WarningListViewController.h"
#include "app/Application.h"
#include "app/MenuViewController.h"
#include "clients/PushClient.h"
#include "foundation/MainLoop.h"
#include "foundation/Preferences.h"
#include "screens/DrawerController.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "services/DeploymentProfile.h"
#include "server/alerts/AlertCenter.h"
#include "services/StockConstants.h"
#include "ui/ViewControllerUtility.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace zt::test {
namespace {

using nlohmann::json;

class AlertsFlowTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        UserViewModel::install();
        server::ServerOptions options;
        options.frozenAt = server::parseShanghaiTime("2026-03-02T10:30:00");
        options.stateDir = root_ / "server-state";
        std::filesystem::remove_all(options.stateDir);
        auto& server = startServer(options);
        server.users().addMember("13800138000", "abc123", "", 3);
        for (const auto& security : server.market().securities()) {
            if (!security.isStock()) continue;
            stocks.push_back(&security);
            if (stocks.size() == 3) break;
        }
        launch();
        ASSERT_TRUE(waitForMainTabBar());
        settle();
    }
    static bool waitFor(const std::function<bool()>& done) { return MainLoop::shared().runUntil(done, std::chrono::seconds(30)); }

    MenuViewController& menu() {
        return static_cast<MenuViewController&>(*delegate_->drawerController()->leftDrawerViewController());
    }
    // A navigation stack in the drawer's centre, on a plain root screen.
    NavigationController& centreStack() {
        auto navigation = std::make_shared<NavigationController>(std::make_shared<ViewController>());
        delegate_->drawerController()->setCenterViewController(navigation, false);
        settle();
        return *navigation;
    }
    // Sets a price alert on `stock` in the editor, below its latest price; returns the price text.
    std::string setPriceBelowLatest(const server::Security& stock, bool shootIt = false) {
        auto& navigation = centreStack();
        showWarnSetting(*navigation.viewControllers().front(), stock.id);
        settle();
        auto editor = std::dynamic_pointer_cast<WarnSettingViewController>(navigation.viewControllers().back());
        EXPECT_TRUE(editor);
        if (!editor) return "";
        EXPECT_TRUE(waitFor([&] { return !editor->viewModel()->curPrice().empty() && editor->viewModel()->model(); }));
        settle();
        if (shootIt) shoot("alert-editor");
        char price[32];
        std::snprintf(price, sizeof price, "%.2f", std::stod(editor->viewModel()->curPrice()) - 0.05);
        editor->setValueText(0, price);
        editor->onBackEvent();
        EXPECT_TRUE(waitFor([&] { return toastText() == std::optional<std::string>("设置成功"); }));
        return price;
    }
    // The alert settings of the last 4700 write, by stock id.
    json lastWrittenItem(uint32_t stock) {
        auto writes = server_->journal().entriesFor(4700);
        if (writes.empty()) return nullptr;
        auto body = json::parse(writes.back().body, nullptr, false);
        auto value = json::parse(body.value("value", std::string("{}")), nullptr, false);
        for (const auto& item : value["data"])
            if (item["id"] == std::to_string(stock)) return item;
        return nullptr;
    }
    static std::string code(const server::Security& stock) { return PublicUnit::getGoodsCodeString(stock.id); }

    std::vector<const server::Security*> stocks;
};

TEST_F(AlertsFlowTest, APriceBelowTheLatestReachesTheToastTheBadgesTheCentreAndTheList) {
    bool loggedIn = false;
    loginMember("13800138000", "abc123").subscribe([&](const std::string&) { loggedIn = true; }, [](const Error&) {});
    ASSERT_TRUE(waitFor([&] { return loggedIn; }));
    const std::string alias = std::to_string(UserAccountManager::sharedUserAccountManager().account()->accountId());
    ASSERT_TRUE(waitFor([&] { return PushClient::shared().isRegistered() && PushClient::shared().alias() == alias; }));

    // Active: the editor's save, then the alert's toast and the menu's dot. The channel is down while
    // the editor saves, so the alert waits in the device's queue and its toast follows the save's.
    PushClient::shared().disconnect();
    const std::string price = setPriceBelowLatest(*stocks[0], true);
    PushClient::shared().connect(DeploymentProfile::current().pushEndpoint);
    json item = lastWrittenItem(stocks[0]->id);
    EXPECT_EQ(item["fp"], price);
    EXPECT_EQ(item["bp"], "1");
    const std::string alertText = stocks[0]->name + "(" + code(*stocks[0]) + ") 最新价达到 " + price;
    ASSERT_TRUE(waitFor([&] { return toastText() == std::optional<std::string>(alertText); })) << toastText().value_or("no toast");
    settle(std::chrono::milliseconds(500));  // the editor's pop ends; the toast stays two seconds
    EXPECT_EQ(toastText(), alertText);
    shoot("alert-toast");
    ASSERT_TRUE(waitFor([&] { return !menu().messageHintImageView->isHidden(); })) << "the menu's dot";
    EXPECT_EQ(Application::sharedApplication().applicationIconBadgeNumber(), 0);

    // In the background the icon shows the payload's badge: today's alerts of the account.
    Application::sharedApplication().setApplicationState(ApplicationState::Background);
    setPriceBelowLatest(*stocks[1]);
    ASSERT_TRUE(waitFor([] { return Application::sharedApplication().applicationIconBadgeNumber() == 2; }));
    Application::sharedApplication().setApplicationState(ApplicationState::Active);

    // The message centre: the dot on the alerts segment until it is chosen, then today's alerts.
    auto& navigation = centreStack();
    auto centre = std::dynamic_pointer_cast<PushMessageViewController>(InterfaceFiles::instantiate("Menu", "PushMessage"));
    ASSERT_TRUE(centre);
    navigation.setViewControllers({centre}, false);
    settle();
    EXPECT_TRUE(centre->hasBadge(1));
    EXPECT_FALSE(centre->hasBadge(0));
    centre->segmentedControl->setSelectedSegmentIndex(1);
    centre->didClickSegmentAction(*centre->segmentedControl);
    settle();
    EXPECT_FALSE(centre->hasBadge(1));
    auto& alerts = *centre->warningMessageController;
    ASSERT_TRUE(waitFor([&] { return alerts.msgModel()->warnArray().size() == 2; }));
    settle();
    auto row = std::dynamic_pointer_cast<MsgWarnCell>(alerts.tableView()->cellForRow({0, 1}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->label0->attributedText()->text(), "10:30:00  " + stocks[0]->name + " " + code(*stocks[0]));
    EXPECT_EQ(row->label1->text(), "最新价达到 " + price);
    EXPECT_EQ(Preferences::standard().value("alarm").value_or(Value())["isviewed"], 1);
    shoot("message-centre-alerts");

    // The alert list: the stocks with their last alert, newest first.
    auto list = std::dynamic_pointer_cast<WarningListViewController>(InterfaceFiles::instantiate("Menu", "WarningList"));
    navigation.setViewControllers({list}, false);
    ASSERT_TRUE(waitFor([&] { return list->listViewModel()->warningStocks().size() == 2; }));
    settle();
    std::set<std::string> ids;  // the names come from the securities table of whichever run filled it
    for (const auto& stock : list->listViewModel()->warningStocks()) {
        ids.insert(stock.goodsId);
        EXPECT_EQ(stock.lastWarningDate, "今天 10:30:00") << stock.goodsId;
    }
    EXPECT_EQ(ids, (std::set<std::string>{std::to_string(stocks[0]->id), std::to_string(stocks[1]->id)}));
    shoot("alert-list");

    // With the alert tag off nothing is pushed, yet today's alerts list the new alert.
    JPushManager::updateTagAndAlias("alarm", "ALARM_OFF");
    ASSERT_TRUE(waitFor([] { return PushClient::shared().isRegistered() && PushClient::shared().tags().count("ALARM_OFF"); }));
    const size_t received = PushClient::shared().receivedNotifications().size();
    setPriceBelowLatest(*stocks[2]);
    MainLoop::shared().runUntil([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_EQ(PushClient::shared().receivedNotifications().size(), received);
    const std::string token = UserAccountManager::sharedUserAccountManager().account()->token();
    EXPECT_EQ(server_->alerts().todaysAlerts({{"token", token}})["data"].size(), 3u);

    // A server restarted on the same state keeps the settings and today's alerts.
    auto options = server::ServerOptions{};
    options.frozenAt = server::parseShanghaiTime("2026-03-02T10:31:00");
    options.stateDir = root_ / "server-state";
    server_->stop();
    PushClient::shared().disconnect();
    server_.reset();
    server::QuoteServer restarted(options);
    auto stored = json::parse(restarted.alerts().readEntry({{"token", token}, {"key", "key_alarms_setting"}})["value"].get<std::string>());
    EXPECT_EQ(stored["data"].size(), 3u);
    EXPECT_EQ(restarted.alerts().todaysAlerts({{"token", token}})["data"].size(), 3u);
    EXPECT_EQ(restarted.alerts().evaluateAll(), 0) << "each fired once that day";
}

}  // namespace
}  // namespace zt::test
