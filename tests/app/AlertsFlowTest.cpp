// An alert from end to end: the demo member sets in the editor a price a stock moves to a few minutes
// later (below its latest, or above), nothing fires at the save, the server's engine fires it when
// the price gets there, the push channel brings it to the application (a toast and the menu's dot
// while active, the icon badge in the background), the message centre and the alert list show it,
// and with the alert tag switched off nothing is pushed while today's alerts still list it. The
// application writes the server's reference price of each alert back unchanged, and the server
// keeps the settings and today's alerts on its state folder across a restart.

#include "AppTestSupport.h"
#include "../server/PriceMoves.h"
#include "../ui/TouchDriver.h"

#include "account/AccountSession.h"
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
#include "app/DrawerNavigationController.h"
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
        launch();
        ASSERT_TRUE(waitForMainTabBar());
        settle();
    }
    static bool waitFor(const std::function<bool()>& done) { return MainLoop::shared().runUntil(done, std::chrono::seconds(30)); }

    // A navigation stack in the drawer's centre, on a plain root screen.
    NavigationController& centreStack() {
        auto navigation = std::make_shared<NavigationController>(std::make_shared<ViewController>());
        delegate_->drawerController()->setCenterViewController(navigation, false);
        settle();
        return *navigation;
    }
    // Sets in the editor a price alert on the first stock (of those not in `skip`) whose price next
    // moves down (below its latest, a stop-loss) or up, at the price it moves to; nothing fires at
    // the save. Returns the move.
    server::test::PriceMove setPriceItMovesTo(bool rising, const std::vector<uint32_t>& skip, bool shootIt = false) {
        auto move = server::test::firstMove(*server_, rising, skip);
        EXPECT_TRUE(move);
        if (!move) return {};
        setPriceOfMove(*move, shootIt);
        return *move;
    }
    // Sets in the editor the price alert of the move's stock at the price it moves to; nothing
    // fires at the save.
    void setPriceOfMove(const server::test::PriceMove& move, bool shootIt = false) {
        const size_t firedBefore = firedToday();
        auto& navigation = centreStack();
        showWarnSetting(*navigation.viewControllers().front(), move.stock->id);
        settle();
        auto editor = std::dynamic_pointer_cast<WarnSettingViewController>(navigation.viewControllers().back());
        ASSERT_TRUE(editor);
        EXPECT_TRUE(waitFor([&] { return !editor->viewModel()->curPrice().empty() && editor->viewModel()->model(); }));
        settle();
        if (shootIt) shoot("alert-editor");
        EXPECT_EQ(editor->viewModel()->curPrice(), server::test::PriceMove::text(move.before));
        editor->setValueText(0, server::test::PriceMove::text(move.after));
        editor->onBackEvent();
        EXPECT_TRUE(waitFor([&] { return toastText() == std::optional<std::string>("设置成功"); }));
        EXPECT_EQ(firedToday(), firedBefore) << "nothing fires at the save";
    }
    // The demo member logged in, and the push channel registered under its alias.
    void loginTheDemoMemberForPushes() {
        bool loggedIn = false;
        loginMember("13800138000", "abc123").subscribe([&](const std::string&) { loggedIn = true; }, [](const Error&) {});
        ASSERT_TRUE(waitFor([&] { return loggedIn; }));
        const std::string alias = std::to_string(UserAccountManager::sharedUserAccountManager().account()->accountId());
        ASSERT_TRUE(waitFor([&] { return PushClient::shared().isRegistered() && PushClient::shared().alias() == alias; }));
    }
    // The alert list, opened by a finger on the side menu's "预警设置", once its rows are loaded.
    std::shared_ptr<WarningListViewController> openAlertListFromTheMenu() {
        Button* entry = openMenuEntry("预警设置");
        EXPECT_TRUE(entry);
        if (!entry) return nullptr;
        TouchDriver(*delegate_->window()).tap(*entry);
        settle();
        auto navigation = std::dynamic_pointer_cast<DrawerNavigationController>(delegate_->drawerController()->centerViewController());
        auto list = navigation ? std::dynamic_pointer_cast<WarningListViewController>(navigation->viewControllers().front()) : nullptr;
        EXPECT_TRUE(list);
        if (!list) return nullptr;
        EXPECT_TRUE(waitFor([&] { return !list->listViewModel()->loadWarningDataCommand().isExecuting() && !list->listViewModel()->warningStocks().empty(); }));
        settle();
        return list;
    }
    // The time column of the list's row of `stock`, as drawn ("" when the stock has no row).
    static std::string shownTime(WarningListViewController& list, uint32_t stock) {
        const auto& rows = list.listViewModel()->warningStocks();
        for (size_t row = 0; row < rows.size(); ++row) {
            if (rows[row].goodsId != std::to_string(stock)) continue;
            auto cell = std::dynamic_pointer_cast<WarningTableViewCell>(list.tableView()->cellForRow({0, static_cast<int>(row)}));
            return cell ? cell->timeLabel->text() : std::string();
        }
        return std::string();
    }
    // The price gets there: the server's clock steps to the move and its engine runs.
    void priceGetsThere(const server::test::PriceMove& move) {
        server::test::stepTo(*server_, move);
        EXPECT_EQ(server_->alerts().evaluateAll(), 1);
    }
    size_t firedToday() {
        const std::string token = UserAccountManager::sharedUserAccountManager().account()->token();
        return server_->alerts().todaysAlerts({{"token", token}, {"size", 100}})["data"].size();
    }
    // "HH:MM:SS" of a move's minute.
    static std::string timeOf(const server::test::PriceMove& move) {
        const auto local = server::toShanghai(move.at);
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.secondsOfDay / 3600, local.secondsOfDay / 60 % 60, local.secondsOfDay % 60);
        return text;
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
};

TEST_F(AlertsFlowTest, APriceTheLatestMovesToReachesTheToastTheBadgesTheCentreAndTheList) {
    ASSERT_NO_FATAL_FAILURE(loginTheDemoMemberForPushes());

    // Active: a stop-loss below the latest saved in the editor, then, when the price falls to it, the
    // alert's toast and the menu's dot. The channel is down until then, so the alert waits in the
    // device's queue.
    PushClient::shared().disconnect();
    const auto first = setPriceItMovesTo(false, {}, true);
    ASSERT_TRUE(first.stock);
    const std::string price = server::test::PriceMove::text(first.after);
    json item = lastWrittenItem(first.stock->id);
    EXPECT_EQ(item["fp"], price);
    EXPECT_EQ(item["bp"], "1");
    priceGetsThere(first);
    PushClient::shared().connect(DeploymentProfile::current().pushEndpoint);
    const std::string alertText = first.stock->name + "(" + code(*first.stock) + ") 最新价达到 " + price;
    ASSERT_TRUE(waitFor([&] { return toastText() == std::optional<std::string>(alertText); })) << toastText().value_or("no toast");
    settle(std::chrono::milliseconds(500));  // the toast stays two seconds
    EXPECT_EQ(toastText(), alertText);
    shoot("alert-toast");
    ASSERT_TRUE(waitFor([&] { return !menu().messageHintImageView->isHidden(); })) << "the menu's dot";
    EXPECT_EQ(Application::sharedApplication().applicationIconBadgeNumber(), 0);

    // In the background the icon shows the payload's badge: today's alerts of the account. This
    // alert is set above the latest; the editor writes the first one's reference price back as the
    // server gave it.
    Application::sharedApplication().setApplicationState(ApplicationState::Background);
    const auto second = setPriceItMovesTo(true, {first.stock->id});
    ASSERT_TRUE(second.stock);
    auto stored = [&](uint32_t stock) {
        const std::string token = UserAccountManager::sharedUserAccountManager().account()->token();
        auto value = json::parse(server_->alerts().readEntry({{"token", token}, {"key", "key_alarms_setting"}})["value"].get<std::string>());
        for (const auto& each : value["data"])
            if (each["id"] == std::to_string(stock)) return each;
        return json();
    };
    EXPECT_EQ(stored(first.stock->id)["refp"], server::test::PriceMove::text(first.before));
    EXPECT_EQ(lastWrittenItem(first.stock->id)["refp"], stored(first.stock->id)["refp"]) << "written back unchanged";
    EXPECT_EQ(stored(second.stock->id)["refp"], server::test::PriceMove::text(second.before));
    priceGetsThere(second);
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
    EXPECT_EQ(row->label0->attributedText()->text(), timeOf(first) + "  " + first.stock->name + " " + code(*first.stock));
    EXPECT_EQ(row->label1->text(), "最新价达到 " + price);
    EXPECT_EQ(Preferences::standard().value("alarm").value_or(Value())["isviewed"], 1);
    shoot("message-centre-alerts");

    // The alert list: the stocks with their last alert, newest first.
    auto list = std::dynamic_pointer_cast<WarningListViewController>(InterfaceFiles::instantiate("Menu", "WarningList"));
    navigation.setViewControllers({list}, false);
    // The rows come with the settings; their times when today's alerts land, which may be later.
    const std::map<std::string, std::string> lastAlerts{{std::to_string(first.stock->id), "今天 " + timeOf(first)},
                                                        {std::to_string(second.stock->id), "今天 " + timeOf(second)}};
    auto shownAlerts = [&] {
        std::map<std::string, std::string> shown;  // the names come from the securities table of whichever run filled it
        for (const auto& stock : list->listViewModel()->warningStocks()) shown[stock.goodsId] = shownTime(*list, static_cast<uint32_t>(std::stoul(stock.goodsId)));
        return shown;
    };
    EXPECT_TRUE(waitFor([&] { return shownAlerts() == lastAlerts; }));
    settle();
    EXPECT_EQ(shownAlerts(), lastAlerts);
    shoot("alert-list");

    // With the alert tag off nothing is pushed, yet today's alerts list the new alert.
    JPushManager::updateTagAndAlias("alarm", "ALARM_OFF");
    ASSERT_TRUE(waitFor([] { return PushClient::shared().isRegistered() && PushClient::shared().tags().count("ALARM_OFF"); }));
    const size_t received = PushClient::shared().receivedNotifications().size();
    const auto third = setPriceItMovesTo(false, {first.stock->id, second.stock->id});
    ASSERT_TRUE(third.stock);
    priceGetsThere(third);
    MainLoop::shared().runUntil([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_EQ(PushClient::shared().receivedNotifications().size(), received);
    const std::string token = UserAccountManager::sharedUserAccountManager().account()->token();
    EXPECT_EQ(server_->alerts().todaysAlerts({{"token", token}})["data"].size(), 3u);

    // A server restarted on the same state keeps the settings and today's alerts.
    auto options = server::ServerOptions{};
    options.frozenAt = server_->clock().now();
    options.stateDir = root_ / "server-state";
    server_->stop();
    PushClient::shared().disconnect();
    server_.reset();
    server::QuoteServer restarted(options);
    auto kept = json::parse(restarted.alerts().readEntry({{"token", token}, {"key", "key_alarms_setting"}})["value"].get<std::string>());
    EXPECT_EQ(kept["data"].size(), 3u);
    EXPECT_EQ(restarted.alerts().todaysAlerts({{"token", token}})["data"].size(), 3u);
    EXPECT_EQ(restarted.alerts().evaluateAll(), 0) << "each fired once that day";
}

// An alert pushed while the message centre stays closed: the alert list shows its time all the
// same, the list being the first screen to show it. Another alert of the same stock fires later
// and is pushed; the application and the server restart on their stores, and the list opened from
// the menu shows the later time, not the one it recorded before.
TEST_F(AlertsFlowTest, TheAlertListShowsAnAlertPushedWhileTheCentreStaysClosedAlsoAfterARestart) {
    ASSERT_NO_FATAL_FAILURE(loginTheDemoMemberForPushes());
    auto pushed = [&](const server::test::PriceMove& move) {
        const std::string text = move.stock->name + "(" + code(*move.stock) + ") 最新价达到 " + server::test::PriceMove::text(move.after);
        return waitFor([&] { return toastText() == std::optional<std::string>(text); });
    };

    const auto first = setPriceItMovesTo(false, {});
    ASSERT_TRUE(first.stock);
    priceGetsThere(first);
    ASSERT_TRUE(pushed(first)) << toastText().value_or("no toast");
    settle(std::chrono::seconds(3));
    auto list = openAlertListFromTheMenu();
    ASSERT_TRUE(list);
    // The row comes with the settings, its time when today's alerts land.
    EXPECT_TRUE(waitFor([&] { return shownTime(*list, first.stock->id) == "今天 " + timeOf(first); })) << shownTime(*list, first.stock->id);
    shoot("alert-list-pushed");

    // The stock moves on; an alert at its next price fires minutes later and is pushed.
    const auto second = server::test::nextMove(*server_, *first.stock);
    ASSERT_TRUE(second);
    ASSERT_GT(second->at, first.at);
    ASSERT_NO_FATAL_FAILURE(setPriceOfMove(*second));
    priceGetsThere(*second);
    ASSERT_TRUE(pushed(*second)) << toastText().value_or("no toast");
    settle(std::chrono::seconds(3));

    // Both restart on their stores, the server's clock where it was.
    const uint32_t stock = first.stock->id;  // the market goes with the server
    const std::string fired = "今天 " + timeOf(*second);
    delegate_.reset();
    PushClient::shared().disconnect();
    // A new process is a guest until the stored member's renewal answers.
    setCurrentAccount(UserModel::guest());
    MainLoop::shared().drain();
    auto options = server::ServerOptions{};
    options.frozenAt = server_->clock().now();
    options.stateDir = root_ / "server-state";
    server_->stop();
    server_.reset();
    startServer(options);
    launch();
    ASSERT_TRUE(waitForMainTabBar());
    ASSERT_TRUE(waitFor([] { return UserAccountManager::sharedUserAccountManager().didLogin(); }));
    settle();
    list = openAlertListFromTheMenu();
    ASSERT_TRUE(list);
    EXPECT_TRUE(waitFor([&] { return shownTime(*list, stock) == fired; })) << shownTime(*list, stock);
}

}  // namespace
}  // namespace zt::test
