// The alert screens against the local server on the three screen classes: the editor, an alert's
// toast, the alert list and the message centre's three pages; and the system-message page and the
// centre's behaviour (day groups, read rows, the viewer's position, the segments and their dots).

#include "../server/PriceMoves.h"
#include "../services/NetTestSupport.h"
#include "../ui/Rendering.h"
#include "../ui/Toast.h"
#include "../ui/TouchDriver.h"

#include "account/AccountSession.h"
#include "foundation/Clock.h"
#include "account/UserAccountManager.h"
#include "alerts/MsgWarnCell.h"
#include "app/AppAppearance.h"
#include "alerts/PushMessageViewController.h"
#include "alerts/WarnSettingManager.h"
#include "alerts/WarnSettingViewController.h"
#include "alerts/WarningListViewController.h"
#include "market/news/NewsDetailViewController.h"
#include "resources/AppInterfaceFiles.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "screens/Overlay.h"
#include "screens/ScreenWindow.h"
#include "server/alerts/AlertCenter.h"
#include "services/GoodsTableDBHelper.h"
#include "services/StockConstants.h"
#include "ui/ApplicationWindows.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace zt::test {
namespace {

using nlohmann::json;

server::ServerOptions mondayAfternoon() {
    return test::serverFrozenAt("2026-03-02T14:00:00");
}

class AlertScreensTest : public NetTest {
protected:
    AlertScreensTest() : NetTest(mondayAfternoon()) {}
    void SetUp() override {
        NetTest::SetUp();
        registerAppInterfaceFiles();
        AppAppearance::apply();  // the application's bars
        storeLocalServer();
        for (const auto& security : server().market().securities()) {
            if (!security.isStock()) continue;
            stocks.push_back(&security);
            if (stocks.size() == 2) break;
        }
        seedTable();
        auto account = memberOnServer("13800138000", "abc123", 3);
        setCurrentAccount(account);
        // An alert on each stock at the price it moves to next, which fires when the price gets
        // there; then the settings the tests start from (prices far below the latest), and the store.
        auto write = [&](const json& data) {
            server().alerts().writeEntry(
                {{"token", account->token()}, {"key", "key_alarms_setting"}, {"op", 3}, {"value", json{{"ver", 3}, {"data", data}}.dump()}});
        };
        std::vector<server::test::PriceMove> moves;
        json reached = json::array();
        for (const auto* stock : stocks) {
            auto move = server::test::nextMove(server(), *stock);
            ASSERT_TRUE(move);
            moves.push_back(*move);
            reached.push_back({{"id", std::to_string(stock->id)}, {"fp", server::test::PriceMove::text(move->after)}, {"bp", "1"}});
        }
        write(reached);
        std::sort(moves.begin(), moves.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
        for (const auto& move : moves) {
            server::test::stepTo(server(), move);
            server().alerts().evaluateAll();
        }
        json data = json::array();
        for (const auto* stock : stocks) data.push_back({{"id", std::to_string(stock->id)}, {"fp", "0.01"}, {"bp", "1"}});
        write(data);
        bool loaded = false;
        WarnSettingManager::sharedManager().getWarnList().subscribe([&](const Unit&) { loaded = true; }, [&](const Error&) { loaded = true; });
        ASSERT_TRUE(waitFor([&] { return loaded; }));
    }
    // A member added to the server, as a login leaves it: with a token the server issued.
    std::shared_ptr<UserModel> memberOnServer(const std::string& userName, const std::string& password, int photo) {
        server().users().addMember(userName, password, "", photo);
        auto account = std::make_shared<UserModel>();
        account->setAccountType(2);
        account->setAccountId(server().users().findByName(userName)->id);
        account->setUserName(userName);
        account->setToken(server().users().issueToken(account->accountId()));
        return account;
    }
    void TearDown() override {
        if (window) removeApplicationWindow(window.get());
        setCurrentAccount(UserModel::guest());
        DeviceProfile::setCurrent(DeviceProfile::base());
        NetTest::TearDown();
    }
    void seedTable() {
        std::vector<GoodsTableRow> rows;
        for (const auto* stock : stocks) {
            char code[16];
            std::snprintf(code, sizeof code, "%07u", stock->id);
            rows.push_back({stock->id, stock->name, "x", code});
        }
        std::optional<bool> written;
        GoodsTableDBHelper::sharedGoodsTableDBHelper().updateGoodsTable(rows, {}, [&](bool ok) { written = ok; });
        ASSERT_TRUE(waitFor([&] { return written.has_value(); }));
    }
    // A window of the class with a navigation stack on a plain root screen.
    NavigationController& open(const DeviceProfile& profile) {
        if (window) removeApplicationWindow(window.get());
        DeviceProfile::setCurrent(profile);
        window = std::make_shared<ScreenWindow>(profile);
        addApplicationWindow(window);
        auto navigation = std::make_shared<NavigationController>(std::make_shared<ViewController>());
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        return *navigation;
    }
    std::shared_ptr<PushMessageViewController> openCentre(NavigationController& navigation) {
        auto centre = std::dynamic_pointer_cast<PushMessageViewController>(InterfaceFiles::instantiate("Menu", "PushMessage"));
        navigation.setViewControllers({centre}, false);
        window->layoutIfNeeded();
        settle();
        return centre;
    }
    void choose(PushMessageViewController& centre, int segment) {
        centre.segmentedControl->setSelectedSegmentIndex(segment);
        centre.didClickSegmentAction(*centre.segmentedControl);
        settle();
    }

    // A tap on segment `segment` of the centre's control.
    void tapSegment(PushMessageViewController& centre, int segment) {
        auto& control = *centre.segmentedControl;
        const Rect rect = control.segmentRect(segment);
        TouchDriver(*window).tap(control.convertPointToWindow({rect.midX(), rect.midY()}));
    }
    // Every security's settings by their change key: as the store holds them, and as a fresh load
    // from the server gives them.
    static std::map<std::uint32_t, std::string> storeSet() {
        std::map<std::uint32_t, std::string> set;
        for (const auto& model : WarnSettingManager::sharedManager().warnModelArray()) set[model->goodsId] = model->identiferString();
        return set;
    }
    std::map<std::uint32_t, std::string> loadedSet() {
        std::map<std::uint32_t, std::string> set;
        for (const auto& item : serverItems()) {
            auto model = WarningDetailModel::fromItem(item);
            set[model.goodsId] = model.identiferString();
        }
        return set;
    }
    // The items of the set the server holds for the account.
    json serverItems() {
        auto reply = server().alerts().readEntry({{"token", UserAccountManager::sharedUserAccountManager().account()->token()},
                                                  {"key", "key_alarms_setting"}});
        auto value = json::parse(reply.value("value", std::string("{}")), nullptr, false);
        return value.is_object() && value["data"].is_array() ? value["data"] : json::array();
    }
    // The server holds `first` (its fields; null: nothing) for the stock `id0`, and the other stock's
    // settings (`id1`, "fp" 0.01) as they were.
    void expectServerHolds(const std::string& id0, const json& first, const std::string& id1) {
        json held0 = nullptr, held1 = nullptr;
        for (const auto& held : serverItems()) {
            if (held["id"] == id0) held0 = held;
            if (held["id"] == id1) held1 = held;
        }
        if (first.is_null()) {
            EXPECT_TRUE(held0.is_null()) << held0.dump();
        } else {
            for (const auto& [key, text] : first.items()) EXPECT_EQ(held0.value(key, std::string()), text) << key;
        }
        EXPECT_EQ(held1.value("fp", std::string()), "0.01") << "the other stock's settings stay";
    }
    // Another alert of `stock` today, at its next price move after the server's clock (which steps
    // there); then both stocks' settings back at "fp" 0.01.
    void alertAgain(const server::Security& stock) {
        auto move = server::test::nextMove(server(), stock);
        ASSERT_TRUE(move);
        json reached = json::array(), data = json::array();
        for (const auto* each : stocks) {
            const std::string price = each == &stock ? server::test::PriceMove::text(move->after) : "0.01";
            reached.push_back({{"id", std::to_string(each->id)}, {"fp", price}, {"bp", "1"}});
            data.push_back({{"id", std::to_string(each->id)}, {"fp", "0.01"}, {"bp", "1"}});
        }
        writeOnServer(reached);
        server::test::stepTo(server(), *move);
        server().alerts().evaluateAll();
        writeOnServer(data);
    }
    // Writes the server's set as another device would, without the store knowing.
    void writeOnServer(const json& data) {
        server().alerts().writeEntry({{"token", UserAccountManager::sharedUserAccountManager().account()->token()},
                                      {"key", "key_alarms_setting"},
                                      {"op", 3},
                                      {"value", json{{"ver", 3}, {"data", data}}.dump()}});
    }

    // Lets the screens' animations, toasts and timers run `time` on the test clock, and what the
    // server sends meanwhile land (it answers in real time).
    void settle(Duration time = std::chrono::milliseconds(300)) {
        MainLoop::shared().drain();
        clock.advance(time);
        MainLoop::shared().runUntil([] { return false; }, std::min<Duration>(time, std::chrono::milliseconds(50)));
    }

    // The screens' time, on the server's Monday afternoon (14:00 in Shanghai).
    TestClock clock{TestClock::defaultWallStart() + std::chrono::hours(4) + std::chrono::minutes(35)};
    std::vector<const server::Security*> stocks;
    std::shared_ptr<ScreenWindow> window;
};

TEST_F(AlertScreensTest, EveryAlertScreenOnEveryScreenClass) {
    for (const auto& profile : kScreens) {
        SCOPED_TRACE(profile.name);
        auto& navigation = open(profile);
        showWarnSetting(*navigation.viewControllers().front(), stocks[0]->id);
        auto editor = std::dynamic_pointer_cast<WarnSettingViewController>(navigation.viewControllers().back());
        ASSERT_TRUE(editor);
        ASSERT_TRUE(waitFor([&] { return !editor->viewModel()->curPrice().empty() && editor->valueText(0) == "0.01"; }));
        settle(std::chrono::milliseconds(700));  // the push's animation ends
        writeWindowPNG(*window, "alert-editor");

        navigation.popToRoot(false);
        alertMessageOnWindow(stocks[0]->name + "(" + PublicUnit::getGoodsCodeString(stocks[0]->id) + ") 最新价达到 0.01");
        settle();
        writeWindowPNG(*window, "alert-toast");
        if (auto overlay = Overlay::find(*window)) overlay->hide();

        auto list = std::dynamic_pointer_cast<WarningListViewController>(InterfaceFiles::instantiate("Menu", "WarningList"));
        navigation.setViewControllers({list}, false);
        ASSERT_TRUE(waitFor([&] { return list->listViewModel()->warningStocks().size() == 2; }));
        settle();
        writeWindowPNG(*window, "alert-list");

        auto centre = openCentre(navigation);
        auto& system = *centre->systemMessageController;
        ASSERT_TRUE(waitFor([&] { return system.groups().size() >= 2; }));
        settle();
        writeWindowPNG(*window, "message-centre-system");
        choose(*centre, 1);
        ASSERT_TRUE(waitFor([&] { return centre->warningMessageController->msgModel()->warnArray().size() == 2; }));
        settle();
        writeWindowPNG(*window, "message-centre-alerts");
        choose(*centre, 2);
        ASSERT_TRUE(waitFor([&] { return centre->corvessaMessageController->msgModel()->warnArray().size() == 3; }));
        settle();
        writeWindowPNG(*window, "message-centre-hints");
    }
}

// The alert list learns today's alerts itself: with the message centre never opened, each row shows
// its stock's latest alert of today as the server lists them. Today's alerts refused, the rows come
// all the same, with the times recorded so far; held while the member logs out and another logs in,
// they are recorded for nobody.
TEST_F(AlertScreensTest, TheAlertListLearnsTodaysAlertsItself) {
    auto& store = WarnSettingManager::sharedManager();
    auto reload = [&] {
        store.resetWarnData();  // no time recorded yet
        bool loaded = false;
        store.getWarnList().subscribe([&](const Unit&) { loaded = true; }, [&](const Error&) { loaded = true; });
        ASSERT_TRUE(waitFor([&] { return loaded; }));
    };
    ASSERT_NO_FATAL_FAILURE(reload());
    const std::string token = UserAccountManager::sharedUserAccountManager().account()->token();
    // Each stock's latest alert of the server's day, as the list writes it (the application's
    // calendar is the machine's).
    std::map<std::string, std::string> latest, fired, none;
    const json today = server().alerts().todaysAlerts({{"token", token}, {"size", 100}});
    for (const auto& item : today["data"]) {
        char text[32];
        std::snprintf(text, sizeof text, "%08d%06d", item["date"].get<int>(), item["time"].get<int>());
        auto& time = latest[std::to_string(item["stock"].get<std::uint32_t>())];
        time = std::max(time, std::string(text));
    }
    for (const auto& [stock, time] : latest) fired[stock] = WarningListViewModel::timeString(time);
    ASSERT_EQ(fired.size(), 2u);
    for (const auto& [stock, time] : fired) none[stock] = "--";

    auto& navigation = open(DeviceProfile::base());
    std::shared_ptr<WarningListViewController> list;
    auto show = [&] {
        list = std::dynamic_pointer_cast<WarningListViewController>(InterfaceFiles::instantiate("Menu", "WarningList"));
        navigation.setViewControllers({list}, false);
    };
    // The time column of every row as drawn, by stock, once the list has loaded.
    auto shown = [&] {
        std::map<std::string, std::string> times;
        EXPECT_TRUE(waitFor([&] {
            return !list->listViewModel()->loadWarningDataCommand().isExecuting() && !list->listViewModel()->warningStocks().empty();
        }));
        settle();
        const auto& rows = list->listViewModel()->warningStocks();
        for (std::size_t row = 0; row < rows.size(); ++row)
            if (auto cell = std::dynamic_pointer_cast<WarningTableViewCell>(list->tableView()->cellForRow({0, static_cast<int>(row)})))
                times[rows[row].goodsId] = cell->timeLabel->text();
        return times;
    };
    server().faults().set(7200, server::Fault{.refuse = true});
    show();
    EXPECT_EQ(shown(), none) << "today's alerts refused";
    server().faults().clearAll();
    show();
    EXPECT_EQ(shown(), fired);
    writeWindowPNG(*window, "alert-list-today");

    ASSERT_NO_FATAL_FAILURE(reload());
    auto next = memberOnServer("13911112222", "xyz789", 5);
    server().faults().set(7200, server::Fault{.hold = true});
    const auto asked = server().journal().entriesFor(7200).size();
    show();
    ASSERT_TRUE(waitFor([&] { return server().journal().entriesFor(7200).size() > asked && !store.hasRequestsInFlight(); }));
    setCurrentAccount(next);  // the settings screen's logout, then the next login
    store.resetWarnData();
    server().faults().clearAll();
    ASSERT_TRUE(waitFor([&] { return !list->listViewModel()->loadWarningDataCommand().isExecuting(); }));
    settle();
    EXPECT_TRUE(store.warnTimeDic().empty()) << "the member's alerts recorded for the next member";
}

// The alert list shows its rows as soon as the settings (4800) land, while today's alerts (7200)
// are still out, as a slow or hanging server keeps them: the title stops spinning and each row shows
// the time recorded so far. Today's alerts landing fill in the rows' times; refused, they leave the
// rows as shown. Shown again while they still hang (back from a row's editor), the list loads the
// settings again and shows them, and does not ask for today's alerts a second time.
TEST_F(AlertScreensTest, TheAlertListShowsItsRowsBeforeTodaysAlertsLand) {
    enum class Today { Land, Refused, Hang };
    const struct {
        const char* name;
        Today today;
    } cases[] = {{"today's alerts land", Today::Land}, {"today's alerts refused", Today::Refused}, {"today's alerts hang", Today::Hang}};
    auto& store = WarnSettingManager::sharedManager();
    const std::string token = UserAccountManager::sharedUserAccountManager().account()->token();
    std::map<std::string, std::string> fired, none;
    const json today = server().alerts().todaysAlerts({{"token", token}, {"size", 100}});
    for (const auto& item : today["data"]) {
        char text[32];
        std::snprintf(text, sizeof text, "%08d%06d", item["date"].get<int>(), item["time"].get<int>());
        auto& time = fired[std::to_string(item["stock"].get<std::uint32_t>())];
        time = std::max(time, std::string(text));
    }
    for (auto& [stock, time] : fired) {
        time = WarningListViewModel::timeString(time);
        none[stock] = "--";
    }
    ASSERT_EQ(fired.size(), 2u);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.resetWarnData();  // no time recorded yet
        bool loaded = false;
        store.getWarnList().subscribe([&](const Unit&) { loaded = true; }, [&](const Error&) { loaded = true; });
        ASSERT_TRUE(waitFor([&] { return loaded; }));
        auto& navigation = open(DeviceProfile::base());
        server().faults().set(7200, server::Fault{.hold = true, .refuse = c.today == Today::Refused});
        const auto todaysAsks = server().journal().entriesFor(7200).size();
        auto list = std::dynamic_pointer_cast<WarningListViewController>(InterfaceFiles::instantiate("Menu", "WarningList"));
        navigation.setViewControllers({list}, false);
        auto& model = *list->listViewModel();
        // The time column of every row as drawn, by stock.
        auto shown = [&] {
            window->layoutIfNeeded();
            std::map<std::string, std::string> times;
            const auto& rows = model.warningStocks();
            for (std::size_t row = 0; row < rows.size(); ++row)
                if (auto cell = std::dynamic_pointer_cast<WarningTableViewCell>(list->tableView()->cellForRow({0, static_cast<int>(row)})))
                    times[rows[row].goodsId] = cell->timeLabel->text();
            return times;
        };
        auto rowsShown = [&] { return list->tableView()->numberOfRows(0) == 2 && !model.loadWarningDataCommand().isExecuting(); };
        // Today's alerts may reach the server after the settings are shown: both are waited for.
        ASSERT_TRUE(waitFor([&] { return rowsShown() && server().faults().heldCount(7200) == 1; }))
            << "no rows while today's alerts are out, or today's alerts not asked for";
        EXPECT_FALSE(model.isLoading()) << "the title still spins";
        EXPECT_FALSE(list->noDataLabel());
        EXPECT_EQ(shown(), none);

        switch (c.today) {
        case Today::Land:
            server().faults().clear(7200);
            EXPECT_TRUE(waitFor([&] { return shown() == fired; })) << "the rows' times were not filled in";
            break;
        case Today::Refused:
            server().faults().clear(7200);
            ASSERT_TRUE(waitFor([&] { return server().faults().heldCount(7200) == 0; }));
            settle();
            EXPECT_EQ(shown(), none);
            break;
        case Today::Hang: {
            TouchDriver finger(*window);
            finger.tap(*list->tableView()->cellForRow({0, 0}));
            settle(std::chrono::milliseconds(400));  // the push's animation ends
            auto editor = std::dynamic_pointer_cast<WarnSettingViewController>(navigation.viewControllers().back());
            ASSERT_TRUE(editor) << "no editor";
            ASSERT_TRUE(waitFor([&] { return !editor->viewModel()->loadWarnInfoCommand().isExecuting(); }));
            window->layoutIfNeeded();
            const auto loads = server().journal().entriesFor(4800).size();
            finger.tap(*editor->navigationItem().leftBarButtonItem()->barView(Color()));
            ASSERT_TRUE(waitFor([&] { return navigation.viewControllers().size() == 1; }));
            settle(std::chrono::milliseconds(400));  // the pop's animation ends
            ASSERT_TRUE(waitFor([&] { return server().journal().entriesFor(4800).size() > loads && rowsShown(); }))
                << "the list shown again did not load the settings";
            EXPECT_EQ(server().faults().heldCount(7200), 1u);
            EXPECT_EQ(server().journal().entriesFor(7200).size(), todaysAsks + 1) << "today's alerts asked again while out";
            EXPECT_EQ(shown(), none);
            server().faults().clear(7200);
            EXPECT_TRUE(waitFor([&] { return shown() == fired; }));
            break;
        }
        }
        ASSERT_TRUE(waitFor([&] { return !store.hasRequestsInFlight() && server().faults().heldCount(7200) == 0; }));
    }
}

// The alert list's rows: a dashed B4Color line under each (no solid separator), and a swipe that
// reveals the white "  删除" in S8Font beside the delete image on C1Color.
TEST_F(AlertScreensTest, AlertListRowsDrawADashedLineAndRevealAnImageDeleteButton) {
    auto& navigation = open(DeviceProfile::base());
    auto list = std::dynamic_pointer_cast<WarningListViewController>(InterfaceFiles::instantiate("Menu", "WarningList"));
    navigation.setViewControllers({list}, false);
    ASSERT_TRUE(waitFor([&] { return list->listViewModel()->warningStocks().size() == 2; }));
    settle();
    auto& table = *list->tableView();
    EXPECT_EQ(table.separatorStyle(), SeparatorStyle::None);
    const Rect row = table.rectForRow({0, 0});
    const Bitmap& shot = window->render();
    // Along the row's last point: B4Color and the row's white in turns of 2 points.
    const Color dash = B4Color();
    int dashed = 0, white = 0;
    for (double x = 1; x < row.width() - 1; x += 1) {
        const Color c = shot.colorAt(table.convertPointToWindow({x + 0.5, row.maxY() - 0.5}));
        if (std::abs(c.r - dash.r) < 0.03 && std::abs(c.g - dash.g) < 0.03 && std::abs(c.b - dash.b) < 0.03) ++dashed;
        else if (c.r > 0.97 && c.g > 0.97 && c.b > 0.97) ++white;
    }
    EXPECT_GT(dashed, row.width() / 3) << "dashes";
    EXPECT_GT(white, row.width() / 3) << "gaps";

    // Swipe the first row open.
    const double y = table.convertPointToWindow({0, row.midY()}).y;
    const double right = table.convertPointToWindow({row.width() - 20, 0}).x;
    TouchDriver(*window).drag({right, y}, {right - 160, y});
    settle(std::chrono::milliseconds(600));
    ASSERT_EQ(table.revealedRow(), (IndexPath{0, 0}));
    const Button* remove = nullptr;
    for (const auto& sub : table.cellForRow({0, 0})->subviews())
        if (auto* button = dynamic_cast<const Button*>(sub.get()); button && button->currentTitle() == "  删除") remove = button;
    ASSERT_TRUE(remove);
    EXPECT_TRUE(remove->currentImage());
    EXPECT_EQ(remove->titleFont().size(), S8Font().size());
    writeWindowPNG(*window, "alert-list-delete");
}

TEST_F(AlertScreensTest, SystemMessagesByDayWithReadRowsInGreyAndTheViewerAtTheTappedMessage) {
    // Cached for the member: two on 2026-03-02 (one with a time of ten characters), three on 03-01.
    ValueArray cached;
    auto record = [](int id, const std::string& time) {
        return Value{{"newsId", id}, {"title", "标题" + std::to_string(id)}, {"summary", "摘要"}, {"time", time},
                     {"url", "http://127.0.0.1:1/messages/" + std::to_string(id) + ".html"}};
    };
    for (auto [id, time] : std::vector<std::pair<int, std::string>>{{122, "2026-03-02 09:00:00.000"}, {121, "2026-03-02"},
                                                                    {120, "2026-03-01 16:00:00.000"}, {119, "2026-03-01 12:00:00.000"},
                                                                    {118, "2026-03-01 09:00:00.000"}})
        cached.push_back(record(id, time));
    Preferences::standard().setValue("pushMessages", Value{{"memberPushMessages", cached}});
    Preferences::standard().setValue("msg", Value{{"maxid", 122}, {"isviewed", 0}});
    StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setViewedNews(ValueArray{cached[2]["url"]});

    auto& navigation = open(DeviceProfile::base());
    auto centre = openCentre(navigation);
    EXPECT_EQ(Preferences::standard().value("msg"), (Value{{"maxid", 122}, {"isviewed", 1}})) << "viewed on opening";
    auto& page = *centre->systemMessageController;
    auto& table = *page.tableView();
    ASSERT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRows(0), 2);
    EXPECT_EQ(table.numberOfRows(1), 3);
    EXPECT_EQ(page.groups()[1].day, "01");
    EXPECT_EQ(page.groups()[1].yearAndMonth, "2026.03");

    auto cell = [&](IndexPath path) { return std::dynamic_pointer_cast<MessageTableViewCell>(page.cellForRow(table, path)); };
    EXPECT_EQ(cell({0, 0})->titleLabel->attributedText()->text(), "09:00  标题122");
    EXPECT_EQ(cell({0, 1})->titleLabel->attributedText()->text(), "  标题121") << "no time: the two spaces alone";
    EXPECT_EQ(cell({1, 0})->subTitleLabel->textColor(), T3Color()) << "read";
    EXPECT_EQ(cell({1, 1})->subTitleLabel->textColor(), T1Color());
    auto read = cell({1, 0});
    const auto runs = read->titleLabel->attributedText()->runs();
    EXPECT_EQ(runs.front().attributes.color, C3Color()) << "the time keeps its colour";
    EXPECT_EQ(runs.back().attributes.color, T3Color());

    page.didSelectRow(table, {1, 2});
    settle();
    auto viewer = std::dynamic_pointer_cast<NewsDetailPageViewController>(navigation.viewControllers().back());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->newsModels().size(), 5u);
    EXPECT_EQ(viewer->getNewsModelAtIndex(4)->newsId(), 118);
}

// The members' messages and their articles reach a member with a valid login and nobody else: the
// member's centre lists them and a tap shows the article; after a logout, or with a login the
// server no longer knows, the centre has the guests' messages alone.
TEST_F(AlertScreensTest, AMembersMessagesAndArticlesGoToTheMemberAlone) {
    const auto member = UserAccountManager::sharedUserAccountManager().account();
    auto stale = std::make_shared<UserModel>();
    stale->setAccountType(member->accountType());
    stale->setAccountId(member->accountId());
    stale->setUserName(member->userName());
    stale->setToken("a-token-the-server-never-issued");
    struct Case {
        const char* what;
        UserModelPtr account;
        bool member;  // the members' stream is listed
    } cases[] = {
        {"the member", member, true},
        {"a guest", UserModel::guest(), false},
        {"a login the server does not know", stale, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Preferences::standard().removeValue("pushMessages");
        setCurrentAccount(c.account);
        auto& navigation = open(DeviceProfile::base());
        auto centre = openCentre(navigation);
        auto& page = *centre->systemMessageController;
        auto& table = *page.tableView();
        if (c.member) ASSERT_TRUE(waitFor([&] { return table.numberOfSections() > 0; }));
        else settle();
        std::set<std::int64_t> kinds;
        for (const auto& group : page.groups())
            for (const auto& message : group.messages) kinds.insert(message->newsId() % 2);
        EXPECT_EQ(kinds.count(0), c.member ? 1u : 0u) << "members' messages (even ids) listed";
        if (!c.member) continue;
        EXPECT_EQ(kinds.count(1), 0u) << "no guests' message among the member's";
        TouchDriver(*window).tap(*table.cellForRow({0, 0}));
        settle(std::chrono::milliseconds(400));  // the push's animation ends
        auto viewer = std::dynamic_pointer_cast<NewsDetailPageViewController>(navigation.viewControllers().back());
        ASSERT_TRUE(viewer);
        auto article = std::dynamic_pointer_cast<NewsDetailViewController>(viewer->viewControllers().front());
        ASSERT_TRUE(article);
        settle(std::chrono::milliseconds(500));  // the article asks for its body half a second after it loads
        ASSERT_TRUE(waitFor([&] { return article->loadedHtml().find("请查看详情") != std::string::npos; })) << article->loadedHtml();
        EXPECT_NE(article->loadedHtml().find("会员通知"), std::string::npos);
    }
}

TEST_F(AlertScreensTest, SegmentsSwitchPagesOnceAndTheirDotsGoWhenChosen) {
    Preferences::standard().setValue("alarm", Value{{"maxid", 5}, {"isviewed", 0}});
    Preferences::standard().removeValue("zuhe");
    auto& navigation = open(DeviceProfile::base());
    auto centre = openCentre(navigation);
    EXPECT_FALSE(centre->hasBadge(0));
    EXPECT_TRUE(centre->hasBadge(1));
    EXPECT_FALSE(centre->hasBadge(2)) << "no entry counts as viewed";
    EXPECT_FALSE(centre->warningMessageController->isViewLoaded()) << "a list page loads when first chosen";

    choose(*centre, 1);
    EXPECT_FALSE(centre->hasBadge(1));
    EXPECT_EQ(centre->currentVC(), centre->warningMessageController);
    auto& alerts = *centre->warningMessageController;
    ASSERT_TRUE(waitFor([&] { return alerts.msgModel()->warnArray().size() == 2; }));
    settle();
    EXPECT_EQ(Preferences::standard().value("alarm"), (Value{{"maxid", 5}, {"isviewed", 1}}));
    const auto requests = server().journal().entriesFor(7200).size();
    choose(*centre, 1);  // the page already shown: nothing
    choose(*centre, 0);
    choose(*centre, 1);  // back again: the same rows, no new request
    EXPECT_EQ(server().journal().entriesFor(7200).size(), requests);

    // An alert row opens the stock's detail page; a hint row opens nothing.
    const auto depth = navigation.viewControllers().size();
    alerts.didSelectRow(*alerts.tableView(), {0, 0});
    settle();
    EXPECT_EQ(navigation.viewControllers().size(), depth + 1);
    navigation.setViewControllers({centre}, false);
    choose(*centre, 2);
    auto& hints = *centre->corvessaMessageController;
    ASSERT_TRUE(waitFor([&] { return hints.msgModel()->warnArray().size() == 3; }));
    hints.didSelectRow(*hints.tableView(), {0, 0});
    settle();
    EXPECT_EQ(navigation.viewControllers().size(), depth);
}

// The red dot of an unread kind sits after its segment's title, on every class: none of its red on
// the title's glyphs ("Corvessa提示" reaches where the dot would otherwise lie), all of it beside them.
TEST_F(AlertScreensTest, TheSegmentDotsSitAfterTheTitlesLastGlyph) {
    for (const auto& profile : kScreens) {
        SCOPED_TRACE(profile.name);
        Preferences::standard().setValue("alarm", Value{{"maxid", 5}, {"isviewed", 0}});
        Preferences::standard().setValue("zuhe", Value{{"maxid", 7}, {"isviewed", 0}});
        auto& navigation = open(profile);
        auto centre = openCentre(navigation);
        auto& control = *centre->segmentedControl;
        const Bitmap& pixels = window->render();
        auto red = [&](const Rect& area) {
            int count = 0;
            for (double y = area.minY(); y < area.maxY(); y += 1.0 / 3)
                for (double x = area.minX(); x < area.maxX(); x += 1.0 / 3)
                    if (const Color c = pixels.colorAt({x, y}); c.r > 0.9 && c.g < 0.2 && c.b < 0.2) ++count;
            return count;
        };
        for (int segment : {1, 2}) {
            const Rect title = control.convertRect(control.titleInkRect(segment), nullptr);
            ASSERT_FALSE(title.isEmpty()) << segment;
            EXPECT_EQ(red(title), 0) << "the dot lies on the title of segment " << segment;
            const Point top = control.convertPointToWindow({control.segmentRect(segment).maxX() + 8, 0});
            const Rect after{{title.maxX(), top.y}, {top.x - title.maxX(), title.maxY() - top.y}};
            EXPECT_GT(red(after), 10) << "no dot after the title of segment " << segment;
        }
        writeWindowPNG(*window, "message-centre-dots");
    }
}

TEST_F(AlertScreensTest, AFailedListRequestShowsTheEmptyListText) {
    server().faults().set(7200, server::Fault{.refuse = true});
    Preferences::standard().setValue("alarm", Value{{"maxid", 5}, {"isviewed", 0}});
    auto& navigation = open(DeviceProfile::base());
    auto centre = openCentre(navigation);
    choose(*centre, 1);
    auto& alerts = *centre->warningMessageController;
    ASSERT_TRUE(waitFor([&] { return alerts.emptyLabel() != nullptr; }));
    EXPECT_EQ(alerts.emptyLabel()->text(), "暂无今日预警消息");
    EXPECT_EQ(Preferences::standard().value("alarm").value_or(Value())["isviewed"], 0) << "a failed request leaves it unread";
}

// The editor's load and its save race: a load answered after a save carries the server's set from
// before the save and must not replace the store's newer set, or the next save drops the alert.
TEST_F(AlertScreensTest, ALoadAnsweredAfterASaveLeavesTheNewerSet) {
    auto& store = WarnSettingManager::sharedManager();
    ASSERT_EQ(store.count(), 2u);
    server().faults().set(4800, server::Fault{.delay = std::chrono::milliseconds(400)});
    bool loaded = false;
    store.getWarnList().subscribe([&](const Unit&) { loaded = true; }, [&](const Error&) { loaded = true; });
    auto added = std::make_shared<WarningDetailModel>();
    added->goodsId = 1;
    added->fp = "1.00";
    added->bp = "1";
    bool saved = false;
    store.addWarn(added).subscribe([&](const Unit&) { saved = true; }, [](const Error&) {});
    ASSERT_TRUE(waitFor([&] { return saved && loaded; }));
    server().faults().clear(4800);
    EXPECT_EQ(store.count(), 3u);
    ASSERT_TRUE(store.warnModel(1));

    // Without a change in between a load replaces the set as before.
    store.resetWarnData();
    loaded = false;
    store.getWarnList().subscribe([&](const Unit&) { loaded = true; }, [&](const Error&) { loaded = true; });
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    EXPECT_EQ(store.count(), 3u);
}

// The editor is opened while its load is held back, and the user changes one field before the load
// answers: the loaded settings show in every other field, the user's change stays, and the save
// writes both, so the store ends equal to a fresh load.
TEST_F(AlertScreensTest, AFieldChangedDuringTheEditorsLoadKeepsTheLoadedOthers) {
    const std::string id0 = std::to_string(stocks[0]->id), id1 = std::to_string(stocks[1]->id);
    const struct {
        const char* what;
        std::function<void(WarnSettingViewController&, ScreenWindow&)> change;
        std::function<void(WarnSettingViewController&)> check;  // after the load
        json saved;                                               // the first stock's item as the server then holds it
    } cases[] = {
        {"typing a rise",
         [](WarnSettingViewController& editor, ScreenWindow& window) {
             auto cell = std::dynamic_pointer_cast<WarnSettingCell1>(editor.dataTableView()->cellForRow({1, 1}));
             ASSERT_TRUE(cell);
             TouchDriver finger(window);
             finger.tap(*cell->textField);
             ASSERT_TRUE(cell->textField->isFirstResponder());
             finger.type("3");
         },
         [](WarnSettingViewController& editor) {
             EXPECT_EQ(editor.valueText(0), "999.00");
             EXPECT_EQ(editor.valueText(1), "3");
         },
         {{"fp", "999.00"}, {"bp", "1"}, {"zf", "0.0300"}, {"bzf", "1"}, {"b_day", "1"}, {"s_week", "0"}}},
        {"tapping a B/S switch",
         [](WarnSettingViewController& editor, ScreenWindow& window) {
             auto cell = std::dynamic_pointer_cast<WarnSettingCell2>(editor.dataTableView()->cellForRow({3, 1}));
             ASSERT_TRUE(cell);
             TouchDriver(window).tap(*cell->weekButton);
             EXPECT_NE(WarnSettingManager::sharedManager().warnModel(editor.goodsId)->s_week, std::optional<std::string>("1"))
                 << "the store changes when the settings are saved";
         },
         [](WarnSettingViewController& editor) { EXPECT_EQ(editor.valueText(0), "999.00"); },
         {{"fp", "999.00"}, {"bp", "1"}, {"zf", "0.0000"}, {"bzf", "0"}, {"b_day", "1"}, {"s_week", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The store holds the older settings; then another device sets the first stock's alerts.
        writeOnServer(json::array({{{"id", id0}, {"fp", "0.01"}, {"bp", "1"}}, {{"id", id1}, {"fp", "0.01"}, {"bp", "1"}}}));
        bool loaded = false;
        WarnSettingManager::sharedManager().getWarnList().subscribe([&](const Unit&) { loaded = true; }, [&](const Error&) { loaded = true; });
        ASSERT_TRUE(waitFor([&] { return loaded; }));
        writeOnServer(json::array({{{"id", id0}, {"fp", "999.00"}, {"bp", "1"}, {"b_day", "1"}},
                                   {{"id", id1}, {"fp", "0.01"}, {"bp", "1"}}}));
        auto& navigation = open(DeviceProfile::base());
        server().faults().set(4800, server::Fault{.hold = true});  // the editor's load, until the field is changed
        showWarnSetting(*navigation.viewControllers().front(), stocks[0]->id);
        settle(std::chrono::milliseconds(400));
        window->render();
        auto editor = std::dynamic_pointer_cast<WarnSettingViewController>(navigation.viewControllers().back());
        ASSERT_TRUE(editor);
        ASSERT_TRUE(waitFor([&] { return server().faults().heldCount(4800) == 1; }));
        server().faults().setKeepingHeld(4800, server::Fault{});
        ASSERT_EQ(editor->valueText(0), "0.01") << "the store's settings until the load answers";
        c.change(*editor, *window);
        server().faults().clear(4800);  // the held load answers

        ASSERT_TRUE(waitFor([&] { return !editor->viewModel()->loadWarnInfoCommand().isExecuting(); }));
        editor->endEditing();  // the keyboard goes and the table has its foot back
        settle(std::chrono::milliseconds(400));
        window->render();
        c.check(*editor);
        auto day = std::dynamic_pointer_cast<WarnSettingCell2>(editor->dataTableView()->cellForRow({3, 0}));
        ASSERT_TRUE(day);
        EXPECT_TRUE(day->dayButton->isSelected()) << "the loaded B point on the day chart shows";

        editor->onBackEvent();  // the back button's action
        ASSERT_TRUE(waitFor([&] { return navigation.viewControllers().size() == 1; }));
        ASSERT_TRUE(waitFor([&] { return storeSet() == loadedSet(); })) << "the store and a fresh load differ";
        auto saved = WarnSettingManager::sharedManager().warnModel(stocks[0]->id);
        ASSERT_TRUE(saved);
        const json item = saved->toItem();
        for (const auto& [key, value] : c.saved.items()) EXPECT_EQ(item.value(key, std::string()), value) << key;
        EXPECT_EQ(loadedSet().size(), 2u) << "the other stock's settings stay";
    }
}

// The editor's save, its answer lost after the server stored the set: the set went once and the
// server holds the rise typed, once; the screen says the save failed and leaves, and the store keeps
// the rise, which the editor shows when opened again.
TEST_F(AlertScreensTest, ASaveWhoseAnswerIsLostWentOnceAndTheTypedRiseStays) {
    const std::string id0 = std::to_string(stocks[0]->id), id1 = std::to_string(stocks[1]->id);
    auto& navigation = open(DeviceProfile::base());
    auto openEditor = [&] {
        showWarnSetting(*navigation.viewControllers().front(), stocks[0]->id);
        settle(std::chrono::milliseconds(400));
        window->render();
        auto editor = std::dynamic_pointer_cast<WarnSettingViewController>(navigation.viewControllers().back());
        EXPECT_TRUE(editor && waitFor([&] { return !editor->viewModel()->loadWarnInfoCommand().isExecuting(); }));
        settle(std::chrono::milliseconds(400));
        window->render();
        return editor;
    };
    auto editor = openEditor();
    ASSERT_TRUE(editor);
    auto cell = std::dynamic_pointer_cast<WarnSettingCell1>(editor->dataTableView()->cellForRow({1, 1}));
    ASSERT_TRUE(cell);
    TouchDriver finger(*window);
    finger.tap(*cell->textField);
    finger.type("3");
    editor->endEditing();
    const std::string typed = editor->valueText(1);
    ASSERT_EQ(typed, "3");
    const auto writes = server().journal().entriesFor(4700).size();
    server().faults().set(4700, server::Fault{.closeWithoutAnswer = true});
    editor->onBackEvent();  // the back button's action
    ASSERT_TRUE(waitFor([&] { return navigation.viewControllers().size() == 1; }));
    EXPECT_EQ(toastText(*window), std::optional<std::string>("设置失败"));
    EXPECT_EQ(server().journal().entriesFor(4700).size(), writes + 1) << "sent once";
    size_t held = 0;
    for (const auto& item : serverItems()) held += item["id"] == id0;
    EXPECT_EQ(held, 1u);
    expectServerHolds(id0, {{"zf", "0.0300"}}, id1);

    server().faults().clearAll();
    settle(std::chrono::seconds(3));
    auto again = openEditor();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->valueText(1), "3.00") << "the rise typed as " << typed;
    EXPECT_EQ(storeSet(), loadedSet());
}

// A save made while a load is still held: the load brings the set from before the save, the save
// goes out after it with both, and the store ends equal to a fresh load.
TEST_F(AlertScreensTest, ASaveDuringALoadGoesOutAfterItWithTheLoadedSet) {
    auto& store = WarnSettingManager::sharedManager();
    const std::string id0 = std::to_string(stocks[0]->id), id1 = std::to_string(stocks[1]->id);
    store.resetWarnData();  // as after a login: the set not loaded yet
    server().faults().set(4800, server::Fault{.delay = std::chrono::milliseconds(400)});
    bool loaded = false, saved = false;
    store.getWarnList().subscribe([&](const Unit&) { loaded = true; }, [&](const Error&) { loaded = true; });
    auto added = std::make_shared<WarningDetailModel>();
    added->goodsId = 1;
    added->fp = "1.00";
    added->bp = "1";
    store.addWarn(added).subscribe([&](const Unit&) { saved = true; }, [&](const Error&) { saved = true; });
    ASSERT_TRUE(waitFor([&] { return loaded && saved; }));
    server().faults().clear(4800);
    EXPECT_EQ(storeSet().size(), 3u);
    EXPECT_EQ(storeSet(), loadedSet()) << "the two stocks loaded and the one saved";
}

// Back and 删除 tapped while the editor's load is held: the editor goes at once; once the load is
// in, the view model saves the edits merged with it (or deletes what the store then holds), and the
// outcome's toast shows then. Another device changed the first stock's settings before the editor
// opened, so only the load brings what the server holds.
TEST_F(AlertScreensTest, BackAndDeleteGoAtOnceWhileTheLoadIsHeldAndSaveAfterIt) {
    const std::string id0 = std::to_string(stocks[0]->id), id1 = std::to_string(stocks[1]->id);
    const json otherDevice = {{"id", id0}, {"fp", "999.00"}, {"bp", "1"}, {"b_day", "1"}};
    const json secondStock = {{"id", id1}, {"fp", "0.01"}, {"bp", "1"}};
    auto typeRise = [](WarnSettingViewController& editor, TouchDriver& finger) {
        auto cell = std::dynamic_pointer_cast<WarnSettingCell1>(editor.dataTableView()->cellForRow({1, 1}));
        ASSERT_TRUE(cell);
        finger.tap(*cell->textField);
        ASSERT_TRUE(cell->textField->isFirstResponder());
        finger.type("3");
    };
    const struct {
        const char* what;
        json serverSet;   // what the server holds when the editor opens
        bool edit;        // the rise typed first
        bool back;        // else 删除
        bool refuseWrite;
        std::size_t writes;
        std::optional<std::string> toast;
        json first;       // the first stock's item the server holds at the end (null: none)
    } cases[] = {
        {"back, nothing edited", json::array({otherDevice, secondStock}), false, true, false, 0, std::nullopt, otherDevice},
        {"back, the rise typed", json::array({otherDevice, secondStock}), true, true, false, 1, "设置成功",
         {{"fp", "999.00"}, {"bp", "1"}, {"zf", "0.0300"}, {"bzf", "1"}, {"b_day", "1"}}},
        {"back, the rise typed, the write refused", json::array({otherDevice, secondStock}), true, true, true, 1, "设置失败",
         otherDevice},
        {"删除", json::array({otherDevice, secondStock}), false, false, false, 1, "删除成功", nullptr},
        {"删除, the load brings no settings", json::array({secondStock}), false, false, false, 0, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The store holds the older settings of both stocks; then the server's set changes.
        writeOnServer(json::array({{{"id", id0}, {"fp", "0.01"}, {"bp", "1"}}, secondStock}));
        bool loaded = false;
        WarnSettingManager::sharedManager().getWarnList().subscribe([&](const Unit&) { loaded = true; }, [&](const Error&) { loaded = true; });
        ASSERT_TRUE(waitFor([&] { return loaded; }));
        writeOnServer(c.serverSet);
        if (c.refuseWrite) server().faults().set(4700, server::Fault{.resultNotZero = true});

        auto& navigation = open(DeviceProfile::base());
        server().faults().set(4800, server::Fault{.hold = true});  // the editor's load, until the finger is done
        const auto writes = server().journal().entriesFor(4700).size();
        showWarnSetting(*navigation.viewControllers().front(), stocks[0]->id);
        auto editor = std::dynamic_pointer_cast<WarnSettingViewController>(navigation.viewControllers().back());
        ASSERT_TRUE(editor);
        ASSERT_TRUE(waitFor([&] { return server().faults().heldCount(4800) == 1 && !editor->viewModel()->curPrice().empty(); }));
        server().faults().setKeepingHeld(4800, server::Fault{});
        settle(std::chrono::milliseconds(400));  // the push's animation ends
        window->layoutIfNeeded();
        TouchDriver finger(*window);
        if (c.edit) typeRise(*editor, finger);
        auto item = c.back ? editor->navigationItem().leftBarButtonItem() : editor->navigationItem().rightBarButtonItem();
        finger.tap(*item->barView(Color()));
        auto loadOut = [&] { return editor->viewModel()->loadWarnInfoCommand().isExecuting(); };
        ASSERT_TRUE(loadOut()) << "the load answered before the tap";
        ASSERT_TRUE(waitFor([&] { return navigation.viewControllers().size() == 1 || !loadOut(); }));
        EXPECT_EQ(navigation.viewControllers().size(), 1u) << "the editor went";
        EXPECT_TRUE(loadOut()) << "the editor waited for the load";
        settle(std::chrono::milliseconds(400));  // the pop's animation ends

        std::weak_ptr<WarnSettingViewController> gone = editor;
        editor.reset();
        server().faults().clear(4800);  // the held load answers; the write goes after it
        ASSERT_TRUE(waitFor([] { return !WarnSettingManager::sharedManager().hasRequestsInFlight(); }));
        server().faults().clearAll();
        if (c.toast) {
            EXPECT_TRUE(waitFor([&] { return toastText(*window) == c.toast; })) << toastText(*window).value_or("no toast");
        } else {
            settle();
            EXPECT_FALSE(toastText(*window)) << *toastText(*window);
        }
        EXPECT_EQ(server().journal().entriesFor(4700).size() - writes, c.writes);
        EXPECT_TRUE(gone.expired()) << "the editor is released";
        expectServerHolds(id0, c.first, id1);
        if (!c.refuseWrite) {
            EXPECT_EQ(storeSet(), loadedSet());
        }
    }
}

// The editor left with a change while its load is held, then the same stock changed again before
// the load answers: its row swiped and deleted in the list, or a second edit in its editor. The
// user's order holds whatever the held load does (lands or is refused) and whether the list is
// still there: the later change wins, on the server, in the store and in the next list, and the
// edit it superseded says nothing. The first edit shows in the second editor from the tap on.
TEST_F(AlertScreensTest, AnEditLeftDuringTheLoadGivesWayToALaterChangeOfTheSameStock) {
    auto& store = WarnSettingManager::sharedManager();
    const std::string id0 = std::to_string(stocks[0]->id), id1 = std::to_string(stocks[1]->id);
    const json initial = json::array({{{"id", id0}, {"fp", "0.01"}, {"bp", "1"}}, {{"id", id1}, {"fp", "0.01"}, {"bp", "1"}}});
    enum class Later { DeleteRow, EditAgain };
    const json bothEdits = {{"fp", "0.01"}, {"bp", "1"}, {"zf", "0.0300"}, {"bzf", "1"}, {"df", "0.0200"}, {"bdf", "1"}};
    const struct {
        const char* what;
        bool refuseLoad;  // the editor's held load ends with 503
        Later later;
        bool leaveList;   // the list goes before anything answers
        json first;       // the first stock's item on the server at the end (null: none)
        std::set<std::string> toasts;
    } cases[] = {
        {"the row deleted, the load lands", false, Later::DeleteRow, false, nullptr, {}},
        {"the row deleted, the load refused", true, Later::DeleteRow, false, nullptr, {}},
        {"the row deleted, the list left, the load lands", false, Later::DeleteRow, true, nullptr, {}},
        {"edited again, the load lands", false, Later::EditAgain, false, bothEdits, {"设置成功"}},
        {"edited again, the load refused", true, Later::EditAgain, false, bothEdits, {"设置成功"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeOnServer(initial);
        bool loaded = false;
        store.getWarnList().subscribe([&](const Unit&) { loaded = true; }, [&](const Error&) { loaded = true; });
        ASSERT_TRUE(waitFor([&] { return loaded; }));

        auto& navigation = open(DeviceProfile::base());
        auto list = std::dynamic_pointer_cast<WarningListViewController>(InterfaceFiles::instantiate("Menu", "WarningList"));
        navigation.setViewControllers({list}, false);
        ASSERT_TRUE(waitFor([&] { return list->listViewModel()->warningStocks().size() == 2 && !store.hasRequestsInFlight(); }));
        settle();
        window->layoutIfNeeded();
        auto& table = *list->tableView();
        auto rowOf = [&](const std::string& id) {
            const auto& rows = list->listViewModel()->warningStocks();
            for (std::size_t row = 0; row < rows.size(); ++row)
                if (rows[row].goodsId == id) return IndexPath{0, static_cast<int>(row)};
            return IndexPath{0, -1};
        };
        TouchDriver finger(*window);
        // The row's editor, opened by a tap on the row while the server holds the loads.
        auto openEditor = [&]() -> std::shared_ptr<WarnSettingViewController> {
            const Rect row = table.rectForRow(rowOf(id0));
            finger.tap(table.convertPointToWindow({row.midX(), row.midY()}));
            auto editor = std::dynamic_pointer_cast<WarnSettingViewController>(navigation.viewControllers().back());
            if (!editor) return nullptr;
            EXPECT_TRUE(waitFor([&] { return !editor->viewModel()->curPrice().empty(); }));
            settle(std::chrono::milliseconds(400));  // the push's animation ends
            window->layoutIfNeeded();
            return editor;
        };
        auto typeAndGoBack = [&](WarnSettingViewController& editor, int row, const char* text) {
            auto cell = std::dynamic_pointer_cast<WarnSettingCell1>(editor.dataTableView()->cellForRow({1, row}));
            ASSERT_TRUE(cell);
            finger.tap(*cell->textField);
            ASSERT_TRUE(cell->textField->isFirstResponder());
            finger.type(text);
            ASSERT_TRUE(editor.viewModel()->loadWarnInfoCommand().isExecuting()) << "the load answered before the back button";
            finger.tap(*editor.navigationItem().leftBarButtonItem()->barView(Color()));
            ASSERT_TRUE(waitFor([&] { return navigation.viewControllers().size() == 1; }));
            settle(std::chrono::milliseconds(400));  // the pop's animation ends
            window->layoutIfNeeded();
        };

        server().faults().set(4800, server::Fault{.hold = true, .refuse = c.refuseLoad});  // until clearAll below
        const auto loadsBefore = server().journal().entriesFor(4800).size();
        const auto writes = server().journal().entriesFor(4700).size();
        auto editor = openEditor();
        ASSERT_TRUE(editor);
        ASSERT_TRUE(waitFor([&] { return server().journal().entriesFor(4800).size() > loadsBefore; }));
        typeAndGoBack(*editor, 1, "3");  // the rise
        editor.reset();

        if (c.later == Later::DeleteRow) {
            const Rect row = table.rectForRow(rowOf(id0));
            const double y = table.convertPointToWindow({0, row.midY()}).y;
            const double right = table.convertPointToWindow({row.width() - 20, 0}).x;
            finger.drag({right, y}, {right - 160, y});
            settle(std::chrono::milliseconds(600));
            const Button* remove = nullptr;
            for (const auto& sub : table.cellForRow(rowOf(id0))->subviews())
                if (auto* button = dynamic_cast<const Button*>(sub.get()); button && button->currentTitle() == "  删除") remove = button;
            ASSERT_TRUE(remove);
            finger.tap(*remove);
            settle();
            auto& alert = *list->alertView();
            ASSERT_TRUE(alert.isVisible());
            ASSERT_EQ(alert.buttonTitleAtIndex(alert.cancelButtonIndex()), "确定");
            window->layoutIfNeeded();
            finger.tap(alert.buttonAtIndex(alert.cancelButtonIndex()));
        } else {
            auto second = openEditor();
            ASSERT_TRUE(second);
            EXPECT_EQ(second->valueText(1), "3") << "the first edit is the store's from its tap";
            typeAndGoBack(*second, 2, "2");  // the fall
        }
        // Nothing has answered yet: the held load is still out and nothing has been written.
        ASSERT_EQ(server().journal().entriesFor(4800).size(), loadsBefore + 1) << "the held load answered before the later change";
        ASSERT_EQ(server().journal().entriesFor(4700).size(), writes);
        if (c.leaveList) {
            navigation.setViewControllers({std::make_shared<ViewController>()}, false);
            settle();
        }
        server().faults().clearAll();  // the loads behind the held one answer at once

        std::set<std::string> toasts;
        auto noteToast = [&] {
            if (auto text = toastText(*window)) toasts.insert(*text);
        };
        ASSERT_TRUE(waitFor([&] {
            noteToast();
            return !store.hasRequestsInFlight();
        }));
        waitFor([&] {
            noteToast();
            return false;
        }, std::chrono::milliseconds(300));
        EXPECT_EQ(toasts, c.toasts);

        expectServerHolds(id0, c.first, id1);
        EXPECT_EQ(storeSet(), loadedSet());
        if (!c.leaveList) {
            EXPECT_EQ(rowOf(id0).row >= 0, !c.first.is_null()) << "the list's row";
        }

        // The alert list opened again shows what the server holds.
        const auto loads = server().journal().entriesFor(4800).size();
        auto again = std::dynamic_pointer_cast<WarningListViewController>(InterfaceFiles::instantiate("Menu", "WarningList"));
        navigation.setViewControllers({again}, false);
        ASSERT_TRUE(waitFor([&] {
            return server().journal().entriesFor(4800).size() > loads && !again->listViewModel()->loadWarningDataCommand().isExecuting();
        }));
        std::set<std::string> listed;
        for (const auto& row : again->listViewModel()->warningStocks()) listed.insert(row.goodsId);
        EXPECT_EQ(listed.count(id0), c.first.is_null() ? 0u : 1u);
        EXPECT_EQ(listed.count(id1), 1u);
    }
}

// The stock whose 删除 was tapped is the one 确定 deletes, though a load answered while the dialog
// was up has put the rows in another order. Without alert times the rows go by id, A above B; B
// has alerted again since, which the load behind the list's return learns while the user swipes
// A's row open and taps its 删除: B comes first, and 确定 deletes A's alerts while B's stay.
TEST_F(AlertScreensTest, TheConfirmedDeletionIsOfTheStockChosenWhateverLoadedMeanwhile) {
    auto& store = WarnSettingManager::sharedManager();
    const auto* first = stocks[0]->id < stocks[1]->id ? stocks[0] : stocks[1];
    const auto* second = first == stocks[0] ? stocks[1] : stocks[0];
    const std::string idA = std::to_string(first->id), idB = std::to_string(second->id);
    ASSERT_NO_FATAL_FAILURE(alertAgain(*second));
    store.resetWarnData();  // no alert time recorded
    server().faults().set(7200, server::Fault{.refuse = true});
    bool loaded = false;
    store.getWarnList().subscribe([&](const Unit&) { loaded = true; }, [&](const Error&) { loaded = true; });
    ASSERT_TRUE(waitFor([&] { return loaded; }));

    auto& navigation = open(DeviceProfile::base());
    auto list = std::dynamic_pointer_cast<WarningListViewController>(InterfaceFiles::instantiate("Menu", "WarningList"));
    navigation.setViewControllers({list}, false);
    auto& model = *list->listViewModel();
    auto order = [&] {
        std::vector<std::string> ids;
        for (const auto& row : model.warningStocks()) ids.push_back(row.goodsId);
        return ids;
    };
    ASSERT_TRUE(waitFor([&] { return order() == std::vector<std::string>{idA, idB} && !store.hasRequestsInFlight(); }));
    settle();

    // Back on the list from another screen: its loads held while the user deletes.
    server().faults().set(7200, server::Fault{.hold = true});
    server().faults().set(4800, server::Fault{.hold = true});
    navigation.push(std::make_shared<ViewController>(), false);
    settle();
    navigation.pop(false);
    ASSERT_TRUE(waitFor([&] { return server().faults().heldCount(4800) == 1 && server().faults().heldCount(7200) == 1; }));
    settle();
    window->layoutIfNeeded();
    auto& table = *list->tableView();
    TouchDriver finger(*window);
    const Rect row = table.rectForRow({0, 0});
    const double y = table.convertPointToWindow({0, row.midY()}).y;
    const double right = table.convertPointToWindow({row.width() - 20, 0}).x;
    finger.drag({right, y}, {right - 160, y});
    settle(std::chrono::milliseconds(600));
    const Button* remove = nullptr;
    for (const auto& sub : table.cellForRow({0, 0})->subviews())
        if (auto* button = dynamic_cast<const Button*>(sub.get()); button && button->currentTitle() == "  删除") remove = button;
    ASSERT_TRUE(remove);
    finger.tap(*remove);
    settle();
    auto& alert = *list->alertView();
    ASSERT_TRUE(alert.isVisible());

    // Today's alerts land first, then the settings.
    server().faults().clear(7200);
    ASSERT_TRUE(waitFor([&] {
        MainLoop::shared().drain();
        const auto& rows = model.warningStocks();
        return std::all_of(rows.begin(), rows.end(), [](const WarningInfoModel& row) { return row.lastWarningDate != "--"; });
    })) << "today's alerts did not land";
    server().faults().clear(4800);
    ASSERT_TRUE(waitFor([&] { return !model.loadWarningDataCommand().isExecuting() && !store.hasRequestsInFlight(); }));
    settle();
    ASSERT_EQ(order(), (std::vector<std::string>{idB, idA})) << "the load did not re-sort the rows";
    window->layoutIfNeeded();
    finger.tap(alert.buttonAtIndex(alert.cancelButtonIndex()));  // 确定
    ASSERT_TRUE(waitFor([&] {
        MainLoop::shared().drain();
        return !model.deleteWarningDataCommand().isExecuting() && !store.hasRequestsInFlight();
    }));
    settle();
    expectServerHolds(idA, nullptr, idB);
    EXPECT_EQ(order(), std::vector<std::string>{idB});
}

// When today's alerts land the rows take their order at once, the latest alert first, and a row
// swiped open stays open with its stock wherever that goes. Without times the rows go by id, A
// above B; B has alerted last.
TEST_F(AlertScreensTest, TodaysAlertsLandingOrderTheRowsNewestFirstAndKeepARevealedRowOpen) {
    auto& store = WarnSettingManager::sharedManager();
    const auto* first = stocks[0]->id < stocks[1]->id ? stocks[0] : stocks[1];
    const auto* second = first == stocks[0] ? stocks[1] : stocks[0];
    ASSERT_NO_FATAL_FAILURE(alertAgain(*second));
    const std::string token = UserAccountManager::sharedUserAccountManager().account()->token();
    std::map<std::string, std::string> latest;
    const json today = server().alerts().todaysAlerts({{"token", token}, {"size", 100}});
    for (const auto& item : today["data"]) {
        char text[32];
        std::snprintf(text, sizeof text, "%08d%06d", item["date"].get<int>(), item["time"].get<int>());
        auto& time = latest[std::to_string(item["stock"].get<std::uint32_t>())];
        time = std::max(time, std::string(text));
    }
    const std::string older = std::to_string(first->id), newer = std::to_string(second->id);
    ASSERT_LT(latest[older], latest[newer]);
    store.resetWarnData();  // no alert time recorded
    bool loaded = false;
    store.getWarnList().subscribe([&](const Unit&) { loaded = true; }, [&](const Error&) { loaded = true; });
    ASSERT_TRUE(waitFor([&] { return loaded; }));

    auto& navigation = open(DeviceProfile::base());
    server().faults().set(7200, server::Fault{.hold = true});
    auto list = std::dynamic_pointer_cast<WarningListViewController>(InterfaceFiles::instantiate("Menu", "WarningList"));
    navigation.setViewControllers({list}, false);
    auto& model = *list->listViewModel();
    auto& table = *list->tableView();
    // The rows as drawn: each row's stock code and time.
    auto shown = [&] {
        window->layoutIfNeeded();
        std::vector<std::pair<std::string, std::string>> rows;
        for (int row = 0; row < table.numberOfRows(0); ++row)
            if (auto cell = std::dynamic_pointer_cast<WarningTableViewCell>(table.cellForRow({0, row})))
                rows.emplace_back(cell->goodsCodeLabel->text(), cell->timeLabel->text());
        return rows;
    };
    auto code = [](const std::string& id) {
        WarningInfoModel row;
        row.goodsId = id;
        return row.getGoodsCodeString();
    };
    ASSERT_TRUE(waitFor([&] { return table.numberOfRows(0) == 2 && server().faults().heldCount(7200) == 1; }));
    settle();
    ASSERT_EQ(shown(), (std::vector<std::pair<std::string, std::string>>{{code(older), "--"}, {code(newer), "--"}}));

    // The older alert's row swiped open while today's alerts are out.
    const Rect top = table.rectForRow({0, 0});
    const double y = table.convertPointToWindow({0, top.midY()}).y;
    const double right = table.convertPointToWindow({top.width() - 20, 0}).x;
    TouchDriver(*window).drag({right, y}, {right - 160, y});
    settle(std::chrono::milliseconds(600));
    ASSERT_EQ(table.revealedRow(), (IndexPath{0, 0}));

    server().faults().clear(7200);
    ASSERT_TRUE(waitFor([&] { return shown().size() == 2 && shown()[0].second != "--" && shown()[1].second != "--"; }))
        << "today's alerts did not land";
    EXPECT_EQ(shown(), (std::vector<std::pair<std::string, std::string>>{
                           {code(newer), WarningListViewModel::timeString(latest[newer])},
                           {code(older), WarningListViewModel::timeString(latest[older])}}));
    EXPECT_EQ(model.warningStocks().front().goodsId, newer);
    EXPECT_EQ(table.revealedRow(), (IndexPath{0, 1})) << "the open row closed or stayed in its place";
    EXPECT_EQ(table.cellForRow({0, 1})->swipeOffset(), TableView::kRowActionWidth);
    EXPECT_EQ(table.cellForRow({0, 0})->swipeOffset(), 0);
}

// A logout while the account's load is held and its write waits behind it, as the settings screen's
// logout and the next login do it: the write is refused at once and never sent, and the next
// member's load goes out without waiting for the held one, whose late answer leaves its set alone.
TEST_F(AlertScreensTest, ALogoutDropsTheWaitingWriteAndTheNextLoadGoesOutAtOnce) {
    auto& store = WarnSettingManager::sharedManager();
    auto next = memberOnServer("13911112222", "xyz789", 5);

    server().faults().set(4800, server::Fault{.delay = std::chrono::milliseconds(3000)});
    const auto loads = server().journal().entriesFor(4800).size();
    const auto writes = server().journal().entriesFor(4700).size();
    store.getWarnList().subscribe([](const Unit&) {}, [](const Error&) {});
    ASSERT_TRUE(waitFor([&] { return server().journal().entriesFor(4800).size() > loads; }));
    auto added = std::make_shared<WarningDetailModel>();
    added->goodsId = 1;
    added->fp = "1.00";
    added->bp = "1";
    std::optional<Error> refused;
    store.addWarn(added).subscribe([](const Unit&) {}, [&](const Error& e) { refused = e; });

    setCurrentAccount(next);
    store.resetWarnData();
    EXPECT_TRUE(refused) << "the waiting write is refused at once";
    bool loaded = false;
    store.getWarnList().subscribe([&](const Unit&) { loaded = true; }, [&](const Error&) { loaded = true; });
    EXPECT_TRUE(waitFor([&] { return server().journal().entriesFor(4800).size() == loads + 2; }, std::chrono::milliseconds(1500)))
        << "the next member's load waits for the held one";
    // The held load went out first, with the same hold: it has answered when the next one has.
    ASSERT_TRUE(waitFor([&] { return loaded && !store.hasRequestsInFlight(); }));
    server().faults().clearAll();
    EXPECT_EQ(server().journal().entriesFor(4700).size(), writes) << "nothing written for the account that left";
    EXPECT_EQ(store.count(), 0u) << "the next member has no settings";
}

// The editor left with a change while its load is held, then a logout and another member's login
// before the load answers: the change belonged to the account that left and is written for nobody.
TEST_F(AlertScreensTest, AnEditLeftDuringTheLoadIsNotSavedForTheNextMember) {
    auto& store = WarnSettingManager::sharedManager();
    auto next = memberOnServer("13911112222", "xyz789", 5);

    auto& navigation = open(DeviceProfile::base());
    server().faults().set(4800, server::Fault{.delay = std::chrono::milliseconds(2000)});
    const auto writes = server().journal().entriesFor(4700).size();
    showWarnSetting(*navigation.viewControllers().front(), stocks[0]->id);
    auto editor = std::dynamic_pointer_cast<WarnSettingViewController>(navigation.viewControllers().back());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(waitFor([&] { return !editor->viewModel()->curPrice().empty(); }));
    settle(std::chrono::milliseconds(400));
    window->layoutIfNeeded();
    TouchDriver finger(*window);
    auto cell = std::dynamic_pointer_cast<WarnSettingCell1>(editor->dataTableView()->cellForRow({1, 1}));
    ASSERT_TRUE(cell);
    finger.tap(*cell->textField);
    finger.type("3");
    finger.tap(*editor->navigationItem().leftBarButtonItem()->barView(Color()));
    ASSERT_TRUE(editor->viewModel()->loadWarnInfoCommand().isExecuting());
    editor.reset();

    setCurrentAccount(next);  // the settings screen's logout, then the next login
    store.resetWarnData();
    bool loaded = false;
    store.getWarnList().subscribe([&](const Unit&) { loaded = true; }, [&](const Error&) { loaded = true; });
    ASSERT_TRUE(waitFor([&] { return loaded && !store.hasRequestsInFlight(); }));
    settle(std::chrono::milliseconds(500));
    server().faults().clearAll();
    EXPECT_EQ(server().journal().entriesFor(4700).size(), writes);
    EXPECT_EQ(store.count(), 0u);
    EXPECT_FALSE(toastText(*window)) << *toastText(*window);
}

// Two quick taps on the centre's segments: the second page replaces the first once the first
// change has ended, and only the page of the last tap is left on screen.
TEST_F(AlertScreensTest, TwoQuickSegmentTapsLeaveOnePage) {
    auto& navigation = open(DeviceProfile::base());
    auto centre = openCentre(navigation);
    tapSegment(*centre, 1);
    tapSegment(*centre, 2);  // before the first change of page has ended
    settle();
    std::vector<View*> pages;
    for (const auto& page : {std::static_pointer_cast<ViewController>(centre->systemMessageController),
                             std::static_pointer_cast<ViewController>(centre->warningMessageController),
                             std::static_pointer_cast<ViewController>(centre->corvessaMessageController)})
        if (page->isViewLoaded() && page->view()->superview()) pages.push_back(page->view().get());
    ASSERT_EQ(pages.size(), 1u) << "one page on screen";
    EXPECT_EQ(pages.front(), centre->corvessaMessageController->view().get());
    EXPECT_EQ(centre->currentVC(), centre->corvessaMessageController);
    EXPECT_EQ(centre->segmentedControl->selectedSegmentIndex(), 2);
    ASSERT_TRUE(waitFor([&] { return centre->corvessaMessageController->msgModel()->warnArray().size() == 3; }));
}

// The keyboard over the editor: the table ends at the keyboard's top with the field being edited in
// view above it, and a tap on the background puts the keyboard away and gives the table its foot back.
TEST_F(AlertScreensTest, TheEditorKeepsTheEditedFieldAboveTheKeyboard) {
    auto& navigation = open(DeviceProfile::base());
    showWarnSetting(*navigation.viewControllers().front(), stocks[0]->id);
    auto editor = std::dynamic_pointer_cast<WarnSettingViewController>(navigation.viewControllers().back());
    ASSERT_TRUE(editor);
    ASSERT_TRUE(waitFor([&] { return !editor->viewModel()->curPrice().empty() && editor->valueText(0) == "0.01"; }));
    settle(std::chrono::milliseconds(700));  // the push's animation ends
    auto& table = *editor->dataTableView();
    auto inWindow = [](const View& v) { return v.convertRect(v.bounds(), nullptr); };
    const double foot = inWindow(table).maxY();
    TouchDriver finger(*window);
    auto tap = [&](const View& v) {
        window->layoutIfNeeded();
        finger.tap(v);
        finger.settle();  // the keyboard's slide and the table's scroll
        window->layoutIfNeeded();
    };

    auto turnover = std::dynamic_pointer_cast<WarnSettingCell1>(table.cellForRow({1, 3}));  // "换手大于"
    ASSERT_TRUE(turnover);
    auto field = turnover->textField;
    tap(*field);
    ASSERT_TRUE(field->isEditing());
    ASSERT_TRUE(window->keyboardView());
    const double keyboardTop = window->keyboardView()->frame().y();
    ASSERT_LT(keyboardTop, foot);
    EXPECT_NEAR(inWindow(table).maxY(), keyboardTop, 0.5);
    EXPECT_LE(inWindow(*field).maxY(), keyboardTop);
    EXPECT_GE(inWindow(*field).y(), inWindow(table).y());

    // A tap on a row's title (the background, not a field or a button) ends editing.
    auto price = std::dynamic_pointer_cast<WarnSettingCell1>(table.cellForRow({1, 0}));
    ASSERT_TRUE(price);
    tap(*price->label0);
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(window->keyboardView());
    EXPECT_NEAR(inWindow(table).maxY(), foot, 0.5);
}

}  // namespace
}  // namespace zt::test
