// The equipment screens against the local server on the test clock: the tab's grid and its
// dispatch, the stock-pick list, the good-news list, pager and page, and the trading game played
// to its end by a guest and by a member. Each screen is rendered on the three screen classes.
#include "../services/NetTestSupport.h"
#include "../ui/Rendering.h"
#include "../ui/TouchDriver.h"
#include "SecretMask.h"

#include "account/UserAccountManager.h"
#include "app/AppAppearance.h"
#include "detail/GoodsDetailDataViewController.h"
#include "equipment/EquipScreens.h"
#include "equipment/EquipYRWNCells.h"
#include "equipment/EquipViewController.h"
#include "foundation/Clock.h"
#include "foundation/NumberValue.h"
#include "resources/AppInterfaceFiles.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "screens/ScreenWindow.h"
#include "services/EquipmentServices.h"
#include "services/OrvantisReplay.h"
#include "services/GoodsTableDBHelper.h"
#include "services/MarketDateTimeManager.h"
#include "services/ServiceCatalogue.h"
#include "views/ImageView.h"
#include "views/SdlHost.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <sstream>
#include "views/Label.h"
#include "web/WebView.h"
#include "ui/BaseNavigationTitleView.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ScreenClass.h"
#include "ui/ViewUtility.h"
#include "ui/ApplicationWindows.h"
#include "watchlist/OptionalStockManager.h"

#include "SecretMask.h"

#include "DynaValueDataRequest.pb.h"
#include <google/protobuf/text_format.h>

namespace zt::test {
namespace {

class EquipScreenTest : public NetTest {
protected:
    EquipScreenTest() : NetTest(serverFrozenAt("2026-03-02T14:00:00")) {}
    void SetUp() override {
        NetTest::SetUp();
        AppAppearance::apply();  // the application's bars
        registerAppInterfaceFiles();
        storeLocalServer();
        DeploymentProfile profile = DeploymentProfile::current();
        profile.gameWebBase = server().baseUrl();
        DeploymentProfile::setCurrent(profile);
        MarketDateTimeManager::sharedMarketDateTimeManager().setCurrentMarketDate(20260302);
        UserAccountManager::sharedUserAccountManager().logout();
        EquipOrvantisViewController::setWebViewFactory(
            [](const Rect& frame) { return std::static_pointer_cast<WebView>(std::make_shared<FakeWebView>(frame)); });
        nameStocksInTable();
    }
    // The game's player name of the demo member, and the rounds the server counted for a player.
    std::string memberPlayer() { return "user:" + std::to_string(server().users().findByName("13800138000")->id); }
    std::int64_t roundsCounted(const std::string& player) {
        const auto total = server().stateStore().read([&](server::StateStore::Connection& db) {
            return db.scalar("SELECT total FROM orvantis_stats WHERE player = ?", {player});
        });
        return total ? server::storeInteger(*total) : 0;
    }
    // The market's stocks with their names in the securities table, as the application has them
    // after its first start.
    void nameStocksInTable() {
        std::vector<GoodsTableRow> rows;
        for (const auto& security : server().market().securities()) {
            if (!security.isStock()) continue;
            char code[16];
            std::snprintf(code, sizeof code, "%07u", security.id);
            rows.push_back({security.id, security.name, "", code});
        }
        std::optional<bool> written;
        GoodsTableDBHelper::sharedGoodsTableDBHelper().updateGoodsTable(rows, {}, [&](bool ok) { written = ok; });
        MainLoop::shared().runUntil([&] { return written.has_value(); }, std::chrono::seconds(10));
    }
    void TearDown() override {
        UserAccountManager::sharedUserAccountManager().logout();
        if (window) removeApplicationWindow(window.get());
        navigation.reset();
        window.reset();
        MainLoop::shared().drain();
        server().faults().clearAll();
        DeviceProfile::setCurrent(DeviceProfile::base());
        NetTest::TearDown();
    }
    // A member logged in with a token the server issued; returns the token.
    std::string loginMember() {
        auto& users = server().users();
        if (!users.findByName("13800138000")) users.addMember("13800138000", "abc123");
        const std::string token = users.issueToken(users.findByName("13800138000")->id);
        auto member = std::make_shared<UserModel>();
        member->setUserName("13800138000");
        member->setAccountType(2);
        member->setToken(token);
        member->setAccountId(123456);
        UserAccountManager::sharedUserAccountManager().login(member);
        return token;
    }
    void show(ViewControllerPtr screen, const DeviceProfile& profile = DeviceProfile::base()) {
        DeviceProfile::setCurrent(profile);
        if (window) removeApplicationWindow(window.get());
        window = std::make_shared<ScreenWindow>(profile);
        addApplicationWindow(window);
        navigation = std::make_shared<NavigationController>(std::move(screen));
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        settle();
    }
    // The game as the user opens it: the equipment tab shown, a finger taps the game's tile and
    // the tab presents the game over itself.
    std::shared_ptr<EquipOrvantisViewController> openGameFromTheGrid(const DeviceProfile& profile = DeviceProfile::base()) {
        DeviceProfile::setCurrent(profile);
        if (window) removeApplicationWindow(window.get());
        window = std::make_shared<ScreenWindow>(profile);
        addApplicationWindow(window);
        navigation = std::dynamic_pointer_cast<NavigationController>(InterfaceFiles::instantiateInitial("EquipMain"));
        if (!navigation) return nullptr;
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        settle();
        auto grid = std::dynamic_pointer_cast<EquipViewController>(navigation->viewControllers().front());
        auto tile = grid ? grid->collectionView()->cellForItem({0, 0}) : nullptr;
        if (!tile) return nullptr;
        TouchDriver(*window).tap(*tile);
        return std::dynamic_pointer_cast<EquipOrvantisViewController>(grid->presentedGame());
    }
    // The game opened from the grid with its round's bars loaded: the buy button answers a tap.
    std::shared_ptr<EquipOrvantisViewController> openRoundReadyToPlay(const DeviceProfile& profile) {
        auto game = openGameFromTheGrid(profile);
        if (!game) return nullptr;
        settle();
        if (!waitFor([&] { return game->buyOrSellBtn().isEnabled(); })) return nullptr;
        return game;
    }
    void settle(Duration time = std::chrono::milliseconds(500)) {
        MainLoop::shared().drain();
        clock.advance(time);
        MainLoop::shared().drain();
        if (window) window->layoutIfNeeded();
    }
    bool waitFor(const std::function<bool()>& condition) {
        return test::waitFor([&] {
            MainLoop::shared().drain();
            clock.advance(std::chrono::milliseconds(50));
            MainLoop::shared().drain();
            return condition();
        }, std::chrono::seconds(20));
    }
    std::vector<zt_pb::DynaValueData_Request> quoteRequests() {
        std::vector<zt_pb::DynaValueData_Request> requests;
        for (const auto& entry : server().journal().entriesFor(kServiceDynaValueData)) {
            zt_pb::DynaValueData_Request request;
            google::protobuf::TextFormat::ParseFromString(entry.body, &request);
            requests.push_back(request);
        }
        return requests;
    }
    std::vector<Value> gameCalls() {
        std::vector<Value> calls;
        for (const auto& entry : server().journal().entriesFor(kServiceGame)) calls.push_back(Value::parse(entry.body));
        return calls;
    }

    TestClock clock;
    std::shared_ptr<ScreenWindow> window;
    std::shared_ptr<NavigationController> navigation;
};

// ---- the tab

TEST_F(EquipScreenTest, TheGridOpensTheGameForAnyoneAndAsksGuestsToLogInForTheTools) {
    for (const auto& profile : kScreens) {
        auto tab = std::dynamic_pointer_cast<NavigationController>(InterfaceFiles::instantiateInitial("EquipMain"));
        ASSERT_TRUE(tab);
        DeviceProfile::setCurrent(profile);
        if (window) removeApplicationWindow(window.get());
        window = std::make_shared<ScreenWindow>(profile);
        addApplicationWindow(window);
        window->setRootViewController(tab);
        window->layoutIfNeeded();
        settle();
        writeWindowPNG(*window, "equipment-" + profile.name);
    }
    auto tab = std::dynamic_pointer_cast<NavigationController>(window->rootViewController());
    auto grid = std::dynamic_pointer_cast<EquipViewController>(tab->viewControllers().front());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->x(), 1);
    auto& collection = *grid->collectionView();
    EXPECT_EQ(collection.numberOfSections(), 2);
    EXPECT_EQ(grid->numberOfItems(collection, 1), 6);

    TouchDriver finger(*window);
    auto tapTile = [&](IndexPath path) {
        auto tile = collection.cellForItem(path);
        ASSERT_TRUE(tile);
        finger.tap(*tile);
    };
    tapTile({1, 0});  // Quillon
    ASSERT_TRUE(grid->loginPrompt());
    EXPECT_EQ(grid->loginPrompt()->message(), "请先登录后使用相关利器");
    grid->loginPrompt()->clickButton(grid->loginPrompt()->cancelButtonIndex());  // "立即登录"
    settle();
    EXPECT_EQ(tab->viewControllers().size(), 2u);
    tab->pop(false);
    settle();

    tapTile({0, 0});
    settle();
    auto game = std::dynamic_pointer_cast<EquipOrvantisViewController>(grid->presentedGame());
    ASSERT_TRUE(game);
    // Shown once, and again after the login screen was popped.
    EXPECT_EQ(game->idx(), 2);
    game->closeDetailView();
    settle();

    // The detail of the last shown security, 上证指数 when none was shown.
    auto latest = lastestGoodsModel();
    EXPECT_EQ(latest->goodsId(), 1u);
    EXPECT_EQ(latest->goodsName(), std::optional<std::string>("上证指数"));
    loginMember();
    tapTile({1, 2});  // Pellaric
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<GoodsDetailDataViewController>(tab->viewControllers().back()));
}

// ---- the stock-pick list

TEST_F(EquipScreenTest, PickListSortsOnTheServerTicksAndAddsToTheWatchlist) {
    PopoverTheme::setDefaultTheme(PopoverTheme::standard());
    auto bean = EquipSupportHelper::getEquipArray()[1][0];  // Quillon
    auto list = std::dynamic_pointer_cast<EquipGoodsViewController>(InterfaceFiles::instantiate("EquipMain", "EquipGoodsViewController"));
    list->setModel(bean);
    show(list);
    auto& vm = *list->goodsViewModel();
    ASSERT_TRUE(waitFor([&] { return vm.goodsStocks().has_value() && !vm.loadGoodsCommand().isExecuting(); }));
    settle();
    const auto pool = Value::parse(server().journal().entriesFor(kServiceStockPool).back().body);
    EXPECT_EQ(pool["clid"], 21);
    const std::string title = "Quillon(" + std::to_string(vm.clStocks().size()) + ")";
    EXPECT_EQ(getNavigationTitleView(*list)->titleLabel()->text(), title);

    // Three taps on "最新价": descending, ascending, then the pool again in its own order.
    auto price = list->multiSortTableView().getSortLabel(4);
    ASSERT_TRUE(price);
    for (int i = 0; i < 3; ++i) {
        list->sortHelper()->doSeniorSort(*price);
        ASSERT_TRUE(waitFor([&] { return quoteRequests().size() == static_cast<size_t>(2 + i); }));
        settle();
    }
    const auto requests = quoteRequests();
    EXPECT_EQ(requests[1].sortfield(), 4);
    EXPECT_TRUE(requests[1].sortorder());
    EXPECT_EQ(requests[2].sortfield(), 4);
    EXPECT_FALSE(requests[2].sortorder());
    EXPECT_EQ(requests[3].sortfield(), -9999);
    EXPECT_TRUE(requests[3].sortorder());
    EXPECT_EQ(server().journal().entriesFor(kServiceStockPool).size(), 2u);

    // A tick enables the button; unticking after a reload (new row objects) clears the selection.
    auto& table = list->multiSortTableView();
    auto cell = std::dynamic_pointer_cast<ZTEquipFixedTableViewCell>(table.leftFixedHeaderTableView().cellForRow({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(list->addToOptionBtn().isEnabled());
    cell->checkButton().sendActions(ControlEvent::TouchUpInside);
    EXPECT_TRUE(list->addToOptionBtn().isEnabled());
    EXPECT_EQ(navigation->viewControllers().size(), 1u);  // a tick opens nothing
    const std::string code = cell->codeLabel().text();
    list->goodsViewModel()->sortDefault();
    ASSERT_TRUE(waitFor([&] { return quoteRequests().size() == 5; }));
    settle();
    list->addOrDelGoods(code, false);
    EXPECT_FALSE(list->addToOptionBtn().isEnabled());
    EXPECT_TRUE(list->goodsViewModel()->selectedGoodsArray()->empty());

    // Ticked again and added to "所有自选".
    list->addOrDelGoods(code, true);
    list->onAddToOtherTypeBtnPressed();
    settle();
    ASSERT_TRUE(list->typePopoverController()->isVisible());
    // The popover has the list's look; the look of other popovers stays as it was.
    EXPECT_EQ(list->typePopoverController()->theme().borderWidth, 2);
    EXPECT_EQ(list->typePopoverController()->theme().outerCornerRadius, 0);
    EXPECT_EQ(PopoverTheme::defaultTheme().borderWidth, PopoverTheme::standard().borderWidth);
    EXPECT_EQ(list->typeContentViewController()->types().front(), "所有自选");
    list->addToType(0);
    ASSERT_TRUE(waitFor([&] { return !list->typePopoverController()->isVisible(); }));
    auto stock = std::make_shared<GoodsModel>();
    stock->setGoodsId(list->goodsViewModel()->selectedGoodsArray()->front()->goodsId());
    EXPECT_TRUE(OptionalStockManager::sharedOptionalStockManager().isExistInAllOptionalStocks(stock, "所有自选"));

    // A row tap opens the detail pager.
    list->didSelectGoods(0);
    settle();
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    navigation->pop(false);
    settle();

    for (const auto& profile : kScreens) {
        auto again = std::dynamic_pointer_cast<EquipGoodsViewController>(InterfaceFiles::instantiate("EquipMain", "EquipGoodsViewController"));
        again->setModel(bean);
        show(again, profile);
        ASSERT_TRUE(waitFor([&] { return again->goodsViewModel()->goodsStocks().has_value(); }));
        settle();
        writeWindowPNG(*window, "pick-list-" + profile.name);
    }
}

// ---- the good news

TEST_F(EquipScreenTest, GoodNewsReopenedTheSameDayShowTheArchiveAndAskForNewerOnes) {
    auto first = std::dynamic_pointer_cast<EquipYRWNViewController>(InterfaceFiles::instantiate("EquipMain", "EquipYRWNViewController"));
    show(first);
    ASSERT_TRUE(waitFor([&] { return !first->newsViewModel()->items().empty(); }));
    ASSERT_TRUE(waitFor([&] { return !first->newsViewModel()->loadDynamicCommand().isExecuting(); }));
    const auto held = first->newsViewModel()->items().size();
    const auto maxId = integerValue(*Preferences::standard().value("MAXID"));
    EXPECT_NE(first->titleLabel().text().find(std::to_string(held)), std::string::npos);

    for (const auto& profile : kScreens) {
        auto again = std::dynamic_pointer_cast<EquipYRWNViewController>(InterfaceFiles::instantiate("EquipMain", "EquipYRWNViewController"));
        show(again, profile);
        // The archive shows at once.
        EXPECT_EQ(again->newsViewModel()->items().size(), held);
        ASSERT_TRUE(waitFor([&] { return !again->newsViewModel()->loadMoreGoodNewsCommand().isExecuting() &&
                                         !again->newsViewModel()->loadDynamicCommand().isExecuting(); }));
        settle();
        writeWindowPNG(*window, "good-news-" + profile.name);
    }
    const auto asks = server().journal().entriesFor(kServiceYRWN);
    ASSERT_EQ(asks.size(), 4u);
    EXPECT_EQ(Value::parse(asks.back().body)["begin"], maxId);

    // The pager wraps at both ends.
    auto list = std::dynamic_pointer_cast<EquipYRWNViewController>(navigation->viewControllers().front());
    list->didSelectRow(list->tableView(), {0, 0});
    settle();
    auto pager = std::dynamic_pointer_cast<EquipYRWNPageDetailViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(pager);
    auto page = std::dynamic_pointer_cast<EquipYRWNDetailViewController>(pager->viewControllers().front());
    auto before = std::dynamic_pointer_cast<EquipYRWNDetailViewController>(pager->viewControllerBefore(*pager, *page));
    EXPECT_EQ(before->model(), pager->equipModels().back());
    auto after = std::dynamic_pointer_cast<EquipYRWNDetailViewController>(pager->viewControllerAfter(*pager, *before));
    EXPECT_EQ(after->model(), pager->equipModels().front());
    for (const auto& profile : kScreens) {
        show(EquipYRWNPageDetailViewController::initWithYRWNBeanViewModels(first->newsViewModel()->items(), 0), profile);
        writeWindowPNG(*window, "good-news-detail-" + profile.name);
    }
}

TEST(EquipYRWNTexts, CodesChangesAndDates) {
    struct Code {
        int64_t value;
        const char* text;
    } codes[] = {{0, "--"}, {-3, "--"}, {1000001, "000001"}, {600000, "600000"}, {1, "000001"}};
    for (const auto& c : codes) EXPECT_EQ(EquipYRWNTableViewCell::getGoodsCodeString(c.value), c.text) << c.value;
    // The calendar year, also in the week that belongs to the next year's first week.
    EXPECT_EQ(EquipYRWNDetailViewController::dayText("20141229"), "2014-12-29");
    // The rows come from the interface file with their fonts and colours.
    registerAppInterfaceFiles();
    auto row = std::dynamic_pointer_cast<EquipYRWNTableViewCell>(InterfaceFiles::instantiate("EquipMain", "EquipYRWNTableViewCell")->view());
    ASSERT_TRUE(row && row->leftView && row->titleLB && row->summaryLB && row->goodsName && row->goodsId && row->goodsZDF);
    struct Style {
        Label* label;
        Font font;
        Color color;
    } styles[] = {{row->titleLB.get(), S6BoldFont(), T1Color()}, {row->summaryLB.get(), S7Font(), T2Color()},
                  {row->goodsName.get(), S7Font(), T6Color()},    {row->goodsId.get(), S9Font(), T6Color()},
                  {row->goodsZDF.get(), S5Font(), T6Color()}};
    for (const auto& style : styles) {
        EXPECT_EQ(style.label->font(), style.font);
        EXPECT_EQ(style.label->textColor(), style.color);
    }
    auto item = std::make_shared<EquipYRWNModel>();
    row->configureForGoodNewsViewModel(item);
    EXPECT_EQ(row->goodsZDF->text(), "0.00%");
    EXPECT_EQ(row->goodsId->text(), "--");
    EXPECT_EQ(row->leftView->backgroundColor(), T2Color());
    item->setZdf(std::string("-125"));
    row->configureForGoodNewsViewModel(item);
    EXPECT_EQ(row->goodsZDF->text(), "-1.25%");
    EXPECT_EQ(row->leftView->backgroundColor(), C2Color());
    auto text = std::dynamic_pointer_cast<EquipYRWNDetailCell>(InterfaceFiles::instantiate("EquipMain", "EquipYRWNDetailCell")->view());
    ASSERT_TRUE(text && text->contentLabel);
    EXPECT_EQ(text->contentLabel->font(), S6Font());
    EXPECT_EQ(text->contentLabel->textColor(), T1Color());
    // A longer summary makes a taller row, the file's room kept below it.
    text->configureForGoodNewsViewModel("利好");
    const double one = text->fittingHeight(320);
    EXPECT_GT(text->bottomMargin, 0);
    EXPECT_DOUBLE_EQ(one - text->contentLabel->frame().maxY(), text->bottomMargin);
    text->configureForGoodNewsViewModel(std::string(40, 'x') + " " + std::string(40, 'y') + " " + std::string(40, 'z'));
    EXPECT_GT(text->fittingHeight(320), one);
}

// ---- the trading game

// The game covers the window: nothing above it, no bar across its top, its stage the window's size.
void expectFullScreen(ScreenWindow& window, EquipOrvantisViewController& game) {
    View& root = *game.view();
    ASSERT_EQ(root.superview(), &window);
    bool above = false;
    for (const auto& view : window.subviews()) {
        if (view.get() == &root) above = true;
        else if (above && !view->isHidden()) ADD_FAILURE() << "a view lies over the game";
    }
    const Rect stage = game.stage().convertRect(game.stage().bounds(), nullptr);
    EXPECT_NEAR(stage.width(), window.bounds().width(), 0.5);
    EXPECT_NEAR(stage.height(), window.bounds().height(), 0.5);
    const double w = window.bounds().width(), h = window.bounds().height();
    for (Point p : {Point{1, 1}, Point{w / 2, 10}, Point{w - 1, 30}, Point{w / 2, 60}, Point{1, h - 1}, Point{w - 1, h - 1}}) {
        View* hit = window.hitTest(p);
        EXPECT_TRUE(hit && (hit == &root || hit->isDescendantOf(&root))) << p.x << "," << p.y;
    }
}

// The lower panel's legend of the chart ("成交量" under the candles), if shown.
const View* volumeLegend(CandleStickKLineView& chart) {
    for (const auto& view : chart.subviews())
        if (auto* label = dynamic_cast<Label*>(view.get()); label && label->text() == "成交量" && !label->isHidden()) return label;
    return nullptr;
}

// The game's marks and held-bar bands stand on revealed bars: a band on its bar, nothing right of
// the newest candle. A mark lies wholly inside the chart and clear of the lower panel's legend, on
// its bar, or as near it as that allows where its bar is at the chart's edge.
// `movedIn`, when given, counts the marks checked as moved in.
void expectMarksOnTheCandles(CandleStickKLineView& chart, int* movedIn = nullptr) {
    const auto& candles = chart.panes().candles;
    ASSERT_FALSE(candles.empty());
    const double slot = chart.kLineWidth() + chart.kLinePadding();
    const double oldest = candles.front().low.x, newest = candles.back().low.x;
    const double width = chart.bounds().width() - chart.layout().rightWidth;
    EXPECT_LE(newest + chart.kLineWidth() / 2, chart.bounds().width());
    for (const Rect& frame : chart.heldBarBands()) {
        EXPECT_GE(frame.minX(), oldest - slot);
        EXPECT_LE(frame.minX(), newest + slot) << "right of the newest candle";
        EXPECT_LE(frame.maxX(), chart.bounds().width());
    }
    std::vector<Rect> icons;
    for (const auto& view : chart.passViews())
        if (dynamic_cast<ImageView*>(view.get())) icons.push_back(view->frame());
    const View* legend = volumeLegend(chart);
    ASSERT_TRUE(legend);
    const Rect legendFrame = legend->frame();
    for (const Rect& icon : icons) {
        EXPECT_GE(icon.minX(), 0) << "cut by the chart's left edge";
        EXPECT_LE(icon.maxX(), width) << "cut by the chart's right edge";
        EXPECT_GE(icon.minY(), 0);
        EXPECT_FALSE(icon.insetBy(-0.5, -0.5).intersects(legendFrame))
            << "over the legend: icon " << icon.minX() << "," << icon.minY() << " " << icon.width() << "x" << icon.height()
            << ", legend " << legendFrame.minX() << "," << legendFrame.minY() << " " << legendFrame.width() << "x" << legendFrame.height();
    }
    ASSERT_FALSE(chart.orvantisMarks().empty());
    const auto held = chart.orvantisHeldBars();
    EXPECT_EQ(chart.heldBarBands().size(), static_cast<size_t>(std::count_if(held.begin(), held.end(), [&](const std::string& date) {
                  return std::any_of(candles.begin(), candles.end(), [&](const CandleEntry& e) { return e.row->text(kBarTime) == date; });
              })));
    // The icons, in the order of the marks whose bars are in sight.
    std::vector<std::pair<const CandleEntry*, Rect>> drawn;
    for (const auto& mark : chart.orvantisMarks()) {
        auto bar = std::find_if(candles.begin(), candles.end(), [&](const CandleEntry& e) { return e.row->text(kBarTime) == mark.date; });
        if (bar == candles.end()) continue;  // scrolled out of sight
        // Centred near its bar: a slot off at most, or up to a mark's width where the edge moved it.
        const bool atEdge = bar->low.x < 11 || bar->low.x > width - 11;
        EXPECT_TRUE(std::any_of(icons.begin(), icons.end(), [&](const Rect& r) {
            return std::abs(r.midX() - bar->low.x) <= (atEdge ? 11 : slot);
        })) << "no icon at the bar of " << mark.date;
        if (drawn.size() < icons.size()) drawn.push_back({&*bar, icons[drawn.size()]});
    }
    ASSERT_EQ(drawn.size(), icons.size());
    // No mark covers an axis label; a mark whose bar's own place lies past the chart's edge is moved
    // in, where the labels stand, and covers no other mark either.
    std::vector<std::pair<std::string, Rect>> labels;
    for (const auto& view : chart.passViews())
        if (auto* label = dynamic_cast<const Label*>(view.get()); label && !label->isHidden() && !label->text().empty())
            labels.push_back({label->text(), label->frame()});
    auto text = [](const Rect& r) {
        std::ostringstream out;
        out << r.minX() << "," << r.minY() << " " << r.width() << "x" << r.height();
        return out.str();
    };
    const double rightmost = width - 11;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const auto& [bar, icon] = drawn[i];
        for (const auto& [label, frame] : labels)
            EXPECT_FALSE(icon.intersects(frame)) << "a mark at " << text(icon) << " lies on \"" << label << "\" at " << text(frame);
        const double onBar = bar->low.x + chart.layout().leftWidth - scaledSize(4);
        if (onBar >= 0 && onBar <= rightmost) continue;
        if (movedIn) ++*movedIn;
        for (std::size_t j = 0; j < drawn.size(); ++j) {
            if (j != i) {
                EXPECT_FALSE(icon.intersects(drawn[j].second)) << "a mark moved in at " << text(icon) << " lies on the mark at " << text(drawn[j].second);
            }
        }
    }
}

TEST_F(EquipScreenTest, AGuestPlaysARoundToItsEndAndKeepsTheRecordLocally) {
    auto game = openGameFromTheGrid();
    ASSERT_TRUE(game);
    // The view turns a quarter turn over 0.3 s once shown, in landscape bounds from the start.
    const auto turned = [&] { return game->view()->transform().b; };  // the sine of the angle
    settle(std::chrono::milliseconds(150));
    EXPECT_GT(turned(), 0.1);
    EXPECT_LT(turned(), 0.99);
    EXPECT_GT(game->view()->bounds().width(), game->view()->bounds().height());
    settle(std::chrono::milliseconds(200));
    EXPECT_DOUBLE_EQ(turned(), 1);
    expectFullScreen(*window, *game);
    ASSERT_TRUE(waitFor([&] { return game->buyOrSellBtn().isEnabled(); }));
    game->buyOrSellBtn().sendActions(ControlEvent::TouchUpInside);
    while (game->kLineView().sliderNumber() > 0) game->watchBtn().sendActions(ControlEvent::TouchUpInside);
    settle();
    ASSERT_TRUE(game->popup());
    EXPECT_EQ(game->popup()->messageLabel().text(), "每天进步一点点");
    EXPECT_EQ(Preferences::standard().value("PlayOrvantisNumber"), Value(1));
    EXPECT_EQ((*Preferences::standard().value("kOrvantis"))["total"], 1);
    EXPECT_EQ(game->watchBtn().tag(), 3);
    EXPECT_TRUE(game->goods().isHidden());
    // A guest commits nothing; the ranking tells them to log in.
    for (const auto& call : gameCalls()) EXPECT_NE(call["method"], "commitMobileGameResult");
    game->showRankList();
    EXPECT_FALSE(game->rankingPage());
    EXPECT_EQ(Overlay::find(*getWindow())->detailLabel().text(), "去登录和股神们一较高下吧");
}

TEST_F(EquipScreenTest, AMembersRoundIsNumberedCommittedAndShowsTheServersResult) {
    const std::string token = loginMember();
    for (const auto& profile : kScreens) {
        server().journal().clear();
        auto game = openGameFromTheGrid(profile);
        ASSERT_TRUE(game);
        window->layoutIfNeeded();
        settle();
        // The tab's first appearance numbers the game 1.
        ASSERT_EQ(game->idx(), 1);
        expectFullScreen(*window, *game);
        // The interface file's layout for the screen class: the chart beside the button column.
        EXPECT_NEAR(game->kLineView().frame().maxX() + scaledSize(100), game->stage().bounds().width(), 0.5);
        ASSERT_TRUE(waitFor([&] { return game->buyOrSellBtn().isEnabled(); }));
        game->buyOrSellBtn().sendActions(ControlEvent::TouchUpInside);
        for (int i = 0; i < 3; ++i) game->buyOrSellBtn().sendActions(ControlEvent::TouchUpInside);
        settle();
        writeWindowPNG(*window, "game-" + profile.name);
        expectMarksOnTheCandles(game->kLineView());
        while (game->kLineView().sliderNumber() > 0) game->watchBtn().sendActions(ControlEvent::TouchUpInside);
        ASSERT_TRUE(waitFor([&] { return game->popup() && !game->goods().isHidden(); }));
        settle();
        writeWindowPNG(*window, "game-over-" + profile.name);

        const auto calls = gameCalls();
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls[0]["id"], 30001);
        EXPECT_EQ(calls[1]["id"], 20001);
        EXPECT_EQ(calls.back()["id"], 10001);
        EXPECT_EQ(calls.back()["params"]["flag"], 1);
        EXPECT_EQ(calls.back()["params"]["token"], server::maskedSecret(token));  // masked in the journal
        const std::string msg = game->popup()->messageLabel().text();
        EXPECT_NE(msg.find("本局"), std::string::npos) << msg;
        // "name(code)" of the round's security.
        const std::string goods = game->goods().text();
        ASSERT_GE(goods.size(), 8u);
        EXPECT_EQ(goods.substr(goods.size() - 8, 1), "(");
        EXPECT_EQ(goods.back(), ')');
        EXPECT_EQ(game->startTime().text().size(), std::string("2025/05/05始").size()) << game->startTime().text();
        EXPECT_EQ(game->startTime().text()[4], '/');

        game->showRankList();
        ASSERT_TRUE(game->rankingPage());
        auto* fake = dynamic_cast<FakeWebView*>(&game->rankingPage()->webView());
        ASSERT_TRUE(fake);
        EXPECT_EQ(fake->loadedURLs().back(), server().baseUrl() + "/tovs/appranking?color=white&uid=123456");
        // The page goes nowhere off its origin, whether a link is tapped or the page loads it.
        for (auto type : {WebNavigationType::LinkClicked, WebNavigationType::Other}) {
            EXPECT_FALSE(fake->navigate("http://elsewhere.example/", type));
            EXPECT_FALSE(fake->navigate("jscall:OnCallLocalFunction:%7B%7D", type));
            EXPECT_TRUE(fake->navigate(server().baseUrl() + "/tovs/appranking?color=white&uid=1", type));
        }
        game->rankingPage()->layoutIfNeeded();
        if (profile.name == DeviceProfile::medium().name) {
            EXPECT_EQ(game->rankingPage()->webView().frame().size, (Size{431, 233}));
        }
        game->rankingPage()->closeButton().sendActions(ControlEvent::TouchUpInside);
        EXPECT_FALSE(game->rankingPage());
    }
}

// Rounds played on one screen as a finger plays them: each ends with its position open (held
// through the last bar, then sold on it), "再来一局", and a buy. Every round starts from the capital
// the last one left and opens its position at its own close; a guest's record keeps that capital and
// the server takes a member's result as its replay of the round gives it.
TEST_F(EquipScreenTest, ARoundEndingWithAPositionOpenLeavesTheNextRoundItsOwnCapital) {
    for (bool member : {false, true}) {
        SCOPED_TRACE(member ? "member" : "guest");
        Preferences::standard().removeValue("kOrvantis");
        Preferences::standard().removeValue("PlayOrvantisNumber");
        std::string token;
        if (member) token = loginMember();
        server().journal().clear();
        auto game = openGameFromTheGrid();
        ASSERT_TRUE(game);
        settle();
        TouchDriver finger(*window);
        double capital = 500000;
        for (bool sellOnTheLastBar : {false, true}) {
            SCOPED_TRACE(sellOnTheLastBar ? "sold on the last bar" : "held through the last bar");
            ASSERT_TRUE(waitFor([&] { return game->buyOrSellBtn().isEnabled(); }));
            const auto& rows = game->kLineView().currentModel()->totalData();
            auto close = [&](int64_t row) { return rows[static_cast<size_t>(row)].value(kBarClose); };
            auto shown = [&] { return static_cast<int64_t>(rows.size()) - 1 - game->kLineView().sliderNumber(); };
            finger.tap(game->buyOrSellBtn());
            // The buy opens at the close before the revealed bar, from the capital the round starts with.
            const int64_t bought = shown();
            const double opening = close(bought - 1);
            const double start = static_cast<float>(capital);
            double expected = start * (close(bought) / opening);
            EXPECT_EQ(game->totalAssetLB().text(), OrvantisRound::totalAssetTextOf(expected));
            char value[64];
            std::snprintf(value, sizeof value, "本局收益: %.2f%%", (expected - start) * 100 / start);
            EXPECT_EQ(game->valueLB().text(), value);
            while (game->kLineView().sliderNumber() > 1) finger.tap(game->buyOrSellBtn());
            finger.tap(sellOnTheLastBar ? game->watchBtn() : game->buyOrSellBtn());
            const int64_t last = static_cast<int64_t>(rows.size()) - 1;
            expected = start * (close(sellOnTheLastBar ? last - 1 : last) / opening);
            if (member) {
                ASSERT_TRUE(waitFor([&] { return game->popup() && !game->goods().isHidden(); }));
                const auto commits = server().journal().entriesFor(kServiceGame);
                const Value final = Value::parse(commits.back().body);
                ASSERT_EQ(final["params"]["flag"], 1);
                EXPECT_NEAR(doubleValue(final["params"]["earn"]), expected - start, 1);
                // The server took the result: the popup names it, and the statistics hold its capital.
                EXPECT_NE(game->popup()->messageLabel().text().find("本局"), std::string::npos);
                const auto id = server().users().findByName("13800138000")->id;
                const auto money = server().stateStore().read([&](server::StateStore::Connection& db) {
                    return db.scalar("SELECT money FROM orvantis_stats WHERE player = ?", {"user:" + std::to_string(id)});
                });
                ASSERT_TRUE(money && std::holds_alternative<double>(*money));
                EXPECT_NEAR(std::get<double>(*money), expected, 1) << "the member's capital on the server";
            } else {
                settle();
                ASSERT_TRUE(game->popup());
                const auto record = Preferences::standard().value("kOrvantis");
                ASSERT_TRUE(record);
                EXPECT_NEAR(doubleValue((*record)["money"]), expected, 1) << "the guest's stored capital";
            }
            capital = expected;
            EXPECT_EQ(game->watchBtn().tag(), 3);
            finger.tap(game->popup()->button());
            finger.tap(game->watchBtn());  // "再来一局"
            settle();
        }
        // The third round's buy starts from the second's end.
        ASSERT_TRUE(waitFor([&] { return game->buyOrSellBtn().isEnabled(); }));
        const auto& rows = game->kLineView().currentModel()->totalData();
        finger.tap(game->buyOrSellBtn());
        const int64_t bought = static_cast<int64_t>(rows.size()) - 1 - game->kLineView().sliderNumber();
        const double start = static_cast<float>(capital);
        const double expected = start * (rows[static_cast<size_t>(bought)].value(kBarClose) / rows[static_cast<size_t>(bought - 1)].value(kBarClose));
        EXPECT_EQ(game->totalAssetLB().text(), OrvantisRound::totalAssetTextOf(expected));
        game->closeDetailView();
        settle();
        UserAccountManager::sharedUserAccountManager().logout();
    }
}

// A member's "胜利率" is read from the server's statistics as a game starts: after a round played to
// its end and "再来一局", it shows the wins and rounds the server counts, that round among them.
TEST_F(EquipScreenTest, AfterAnotherRoundTheMembersWinRateIsTheServersCount) {
    loginMember();
    const std::string player = "user:" + std::to_string(server().users().findByName("13800138000")->id);
    // Three wins in seven rounds before this game.
    server().stateStore().transaction([&](server::StateStore::Connection& db) {
        db.run("INSERT OR REPLACE INTO orvantis_stats VALUES(?, ?, ?, ?, ?)",
               {player, 0.0, 500000.0, std::int64_t{7}, std::int64_t{3}});
    });
    auto game = openRoundReadyToPlay(DeviceProfile::base());
    ASSERT_TRUE(game);
    ASSERT_TRUE(waitFor([&] { return !game->orvantisViewModel()->loadUserInfoCommand().isExecuting(); }));
    ASSERT_EQ(game->ratioLB().text(), "胜利率: 42.86%");
    TouchDriver finger(*window);
    finger.tap(game->buyOrSellBtn());
    while (game->kLineView().sliderNumber() > 0) finger.tap(game->buyOrSellBtn());
    ASSERT_TRUE(waitFor([&] { return game->popup() && !game->goods().isHidden(); }));
    const auto counts = server().stateStore().read([&](server::StateStore::Connection& db) {
        return db.query("SELECT total, win FROM orvantis_stats WHERE player = ?", {player});
    });
    ASSERT_EQ(counts.size(), 1u);
    const auto total = std::get<std::int64_t>(counts[0][0]), wins = std::get<std::int64_t>(counts[0][1]);
    ASSERT_EQ(total, 8) << "the server did not count the round";

    finger.tap(game->popup()->button());
    finger.tap(game->watchBtn());  // "再来一局"
    ASSERT_TRUE(waitFor([&] { return game->buyOrSellBtn().isEnabled() && !game->orvantisViewModel()->loadUserInfoCommand().isExecuting(); }));
    settle();
    char expected[64];
    std::snprintf(expected, sizeof expected, "胜利率: %.2f%%", static_cast<double>(wins) * 100 / static_cast<double>(total));
    EXPECT_EQ(game->ratioLB().text(), expected);
}

// A member at 50万, 2000万 and 5亿, one on each screen class, plays a round as a finger does: bought
// on the first bar a press reveals and held to the end. The server takes every result as the
// round showed it, and no class lets a press reveal a bar before the first one the server takes.
TEST_F(EquipScreenTest, AMembersRoundIsTakenAtEveryCapitalOnEveryClass) {
    const std::string token = loginMember();
    const auto id = server().users().findByName("13800138000")->id;
    const double capitals[] = {500000, 20000000, 500000000};
    size_t firstBar = SIZE_MAX;
    for (size_t k = 0; k < std::size(kScreens); ++k) {
        const auto& profile = kScreens[k];
        const double capital = capitals[k];
        SCOPED_TRACE(profile.name + " at " + std::to_string(capital));
        server().stateStore().transaction([&](server::StateStore::Connection& db) {
            db.run("INSERT OR REPLACE INTO orvantis_stats VALUES(?, ?, ?, ?, ?)",
                   {"user:" + std::to_string(id), 0.0, capital, int64_t{0}, int64_t{0}});
        });
        auto game = openRoundReadyToPlay(profile);
        ASSERT_TRUE(game);
        TouchDriver finger(*window);
        const auto& rows = game->kLineView().currentModel()->totalData();
        finger.tap(game->buyOrSellBtn());
        // The file's first 19 bars are not rows of the chart.
        const size_t bought = rows.size() - 1 - static_cast<size_t>(game->kLineView().sliderNumber()) + 19;
        EXPECT_GE(bought, server::kFirstTradableBar);
        firstBar = std::min(firstBar, bought);
        while (game->kLineView().sliderNumber() > 0) finger.tap(game->buyOrSellBtn());
        ASSERT_TRUE(waitFor([&] { return game->popup() && !game->goods().isHidden(); }));
        const Value final = Value::parse(server().journal().entriesFor(kServiceGame).back().body);
        ASSERT_EQ(final["params"]["flag"], 1);
        const double earn = doubleValue(final["params"]["earn"]);
        EXPECT_EQ(game->popup()->messageLabel().text().rfind(earn > 0 ? "恭喜您" : "本局亏损", 0), 0u) << game->popup()->messageLabel().text();
        const auto money = server().stateStore().read([&](server::StateStore::Connection& db) {
            return db.scalar("SELECT money FROM orvantis_stats WHERE player = ?", {"user:" + std::to_string(id)});
        });
        ASSERT_TRUE(money && std::holds_alternative<double>(*money));
        EXPECT_NEAR(std::get<double>(*money), capital + earn, 0.01) << "the member's capital on the server";
        EXPECT_EQ(game->watchBtn().tag(), 3);
        game->closeDetailView();
        settle();
    }
    EXPECT_EQ(firstBar, server::kFirstTradableBar) << "the server refuses no bar a class lets a player press";
}

// The round's final commit fails, comes back without a result or loses its answer after the server
// took it: it was sent once, the round ends all the same and says so. An end without an answer is
// sent again when the popup is confirmed, and its answer shows the round's stock; an answered one
// is not. "再来一局" then starts the next round from the statistics the server kept.
TEST_F(EquipScreenTest, AFinalCommitThatFailsStillLeadsToANewRound) {
    const std::string token = loginMember();
    const auto id = server().users().findByName("13800138000")->id;
    auto serverMoney = [&] {
        const auto money = server().stateStore().read([&](server::StateStore::Connection& db) {
            return db.scalar("SELECT money FROM orvantis_stats WHERE player = ?", {"user:" + std::to_string(id)});
        });
        return money && std::holds_alternative<double>(*money) ? std::get<double>(*money) : 500000.0;
    };
    struct Case {
        const char* what;
        std::function<void()> meanwhile;  // before the last press
        bool counted;                     // the server took the result all the same
    } cases[] = {
        {"the service answers 503 (after taking the result)",
         [&] {
             server::Fault refuse;
             refuse.refuse = true;
             server().faults().set(kServiceGame, refuse);
         },
         true},
        {"the answer is lost after the server took the result",
         [&] { server().faults().set(kServiceGame, server::Fault{.closeWithoutAnswer = true}); },
         true},
        {"the member's other device starts a round of its own",
         [&] {
             EquipOrvantisViewModel other;
             bool started = false;
             auto done = other.loadNewGameCommand().values().subscribe([&](const Unit&) { started = true; });
             other.loadNewGameCommand().execute(Unit{});
             EXPECT_TRUE(waitFor([&] { return started; }));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server().journal().clear();
        const double before = serverMoney();
        auto game = openRoundReadyToPlay(DeviceProfile::base());
        ASSERT_TRUE(game);
        TouchDriver finger(*window);
        finger.tap(game->buyOrSellBtn());
        while (game->kLineView().sliderNumber() > 1) game->buyOrSellBtn().sendActions(ControlEvent::TouchUpInside);
        c.meanwhile();
        finger.tap(game->buyOrSellBtn());
        ASSERT_TRUE(waitFor([&] { return game->popup() != nullptr; }));
        EXPECT_EQ(game->popup()->messageLabel().text(), "本局成绩未能确认");
        int ends = 0;
        for (const auto& call : gameCalls()) ends += call["method"] == "commitMobileGameResult" && call["params"]["flag"] == 1;
        EXPECT_EQ(ends, 1) << "the round's end is sent once";
        EXPECT_EQ(game->popup()->titleLabel().text(), game->round().valueString());
        EXPECT_TRUE(game->goods().isHidden()) << "no result names the stock";
        EXPECT_EQ(game->watchBtn().tag(), 3);
        EXPECT_TRUE(game->watchBtn().isEnabled());
        server().faults().clearAll();
        settle();
        writeWindowPNG(*window, "game-commit-failed");
        finger.tap(game->popup()->button());
        if (c.counted) {
            ASSERT_TRUE(waitFor([&] { return game->popup() && !game->goods().isHidden(); }));
            EXPECT_NE(game->popup()->messageLabel().text().find("本局"), std::string::npos);
            finger.tap(game->popup()->button());
        }
        settle();
        EXPECT_FALSE(game->popup());
        ends = 0;
        for (const auto& call : gameCalls()) ends += call["method"] == "commitMobileGameResult" && call["params"]["flag"] == 1;
        EXPECT_EQ(ends, c.counted ? 2 : 1) << "an end without an answer is sent again";
        const size_t calls = server().journal().entriesFor(kServiceGame).size();
        finger.tap(game->watchBtn());  // "再来一局"
        ASSERT_TRUE(waitFor([&] { return game->buyOrSellBtn().isEnabled() && !game->buyOrSellBtn().isHidden(); }));
        const auto after = gameCalls();
        ASSERT_GE(after.size(), calls + 2);
        EXPECT_EQ(after[calls]["method"], "qryUserInfo");
        EXPECT_EQ(after[calls + 1]["method"], "quickStartNewGame");
        const double kept = serverMoney();
        EXPECT_EQ(kept != before, c.counted);
        EXPECT_EQ(game->totalAssetLB().text(), OrvantisRound::totalAssetTextOf(static_cast<float>(kept)))
            << "the next round starts from what the server kept";
        game->closeDetailView();
        settle();
    }
}

// A member's round played to its end as a finger plays it, the end's answer lost after the server
// counted it: "本局成绩未能确认". Confirmed while answers are still lost, the end goes again and is
// lost again; confirmed once they come, it goes again and its answer shows the round's stock. Every
// try named the round's act and the round counts once. "再来一局" starts from the capital the server
// kept, and the next round's end, saying the same, is an act of its own: counted, showing its stock.
TEST_F(EquipScreenTest, ALostRoundEndIsSentAgainWithItsRoundsActAndShowsTheRoundsStock) {
    loginMember();
    const std::string player = memberPlayer();
    auto rounds = [&] { return roundsCounted(player); };
    auto money = [&] {
        const auto kept = server().stateStore().read([&](server::StateStore::Connection& db) {
            return db.scalar("SELECT money FROM orvantis_stats WHERE player = ?", {player});
        });
        return kept && std::holds_alternative<double>(*kept) ? std::get<double>(*kept) : 500000.0;
    };
    // The acts of the round's new game and of its ends, by the requests' methods.
    auto actsOf = [&](const char* method, bool ends) {
        std::vector<std::string> acts;
        for (const auto& entry : server().journal().entriesFor(kServiceGame)) {
            const Value call = Value::parse(entry.body);
            if (call["method"] != method || (ends && call["params"]["flag"] != 1)) continue;
            for (const auto& [name, value] : entry.headers)
                if (name == kActHeader) acts.push_back(value);
        }
        return acts;
    };
    auto game = openRoundReadyToPlay(DeviceProfile::base());
    ASSERT_TRUE(game);
    TouchDriver finger(*window);
    auto stockOfTheRound = [&] {
        const std::string data = (*game->orvantisViewModel()->kOrvantisDictionary())["data"].get<std::string>();
        const std::string file = data.substr(data.rfind('/') + 1);
        auto stock = std::make_shared<GoodsModel>();
        stock->setGoodsId(static_cast<std::uint32_t>(std::stoul(file.substr(0, file.find('-')))));
        return stock->goodsName().value_or("") + "(" + stock->getGoodsCodeString() + ")";
    };
    const std::string firstStock = stockOfTheRound();
    finger.tap(game->buyOrSellBtn());
    while (game->kLineView().sliderNumber() > 1) game->buyOrSellBtn().sendActions(ControlEvent::TouchUpInside);
    server().faults().set(kServiceGame, server::Fault{.closeWithoutAnswer = true});
    finger.tap(game->buyOrSellBtn());
    ASSERT_TRUE(waitFor([&] { return game->popup() != nullptr; }));
    EXPECT_EQ(game->popup()->messageLabel().text(), "本局成绩未能确认");
    EXPECT_EQ(rounds(), 1) << "the server counted it";
    const double kept = money();

    // Confirmed while answers are still lost: sent again, lost again.
    finger.tap(game->popup()->button());
    ASSERT_TRUE(waitFor([&] { return actsOf("commitMobileGameResult", true).size() == 2 && game->popup() && game->watchBtn().isEnabled(); }));
    EXPECT_EQ(game->popup()->messageLabel().text(), "本局成绩未能确认");
    EXPECT_TRUE(game->goods().isHidden());
    server().faults().clearAll();
    settle(std::chrono::seconds(3));
    finger.tap(game->popup()->button());
    ASSERT_TRUE(waitFor([&] { return game->popup() && !game->goods().isHidden(); }));
    EXPECT_EQ(game->goods().text(), firstStock) << "the round's stock";
    EXPECT_NE(game->popup()->messageLabel().text().find("本局"), std::string::npos) << game->popup()->messageLabel().text();
    EXPECT_EQ(rounds(), 1) << "counted once";
    EXPECT_EQ(money(), kept);
    auto ends = actsOf("commitMobileGameResult", true);
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends[0], actsOf("quickStartNewGame", false).back()) << "the round's act";
    EXPECT_EQ(ends[1], ends[0]);
    EXPECT_EQ(ends[2], ends[0]);
    settle();
    writeWindowPNG(*window, "game-end-sent-again");

    // The next round, played to its end the same way: an end of its own.
    finger.tap(game->popup()->button());
    EXPECT_FALSE(game->popup());
    finger.tap(game->watchBtn());  // "再来一局"
    ASSERT_TRUE(waitFor([&] { return game->buyOrSellBtn().isEnabled() && !game->buyOrSellBtn().isHidden(); }));
    settle();
    EXPECT_EQ(game->totalAssetLB().text(), OrvantisRound::totalAssetTextOf(static_cast<float>(kept))) << "from what the server kept";
    const std::string secondStock = stockOfTheRound();
    finger.tap(game->buyOrSellBtn());
    while (game->kLineView().sliderNumber() > 0) game->buyOrSellBtn().sendActions(ControlEvent::TouchUpInside);
    ASSERT_TRUE(waitFor([&] { return game->popup() && !game->goods().isHidden(); }));
    EXPECT_EQ(game->goods().text(), secondStock);
    EXPECT_EQ(rounds(), 2);
    ends = actsOf("commitMobileGameResult", true);
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_NE(ends[3], ends[0]);
}

// Three rounds of a member played to their end with 观望 alone, "再来一局" between them: every end
// says the same (no trade, nothing won), yet each round is counted and its result names its own
// stock. The third end's answer is lost after the server counted it: the screen says so, and
// the same end tried again (the round's commit sent again) is answered with that round's own result
// and counted once.
TEST_F(EquipScreenTest, RoundsWithoutATradeAreEachCountedAndEachRevealsItsOwnStock) {
    loginMember();
    const std::string player = memberPlayer();
    auto rounds = [&] { return roundsCounted(player); };
    auto game = openRoundReadyToPlay(DeviceProfile::base());
    ASSERT_TRUE(game);
    TouchDriver finger(*window);
    std::set<std::string> revealed;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        // The round's stock, as its candle file's address names it.
        const Value& started = *game->orvantisViewModel()->kOrvantisDictionary();
        const std::string file = started["data"].get<std::string>().substr(started["data"].get<std::string>().rfind('/') + 1);
        auto stock = std::make_shared<GoodsModel>();
        stock->setGoodsId(static_cast<std::uint32_t>(std::stoul(file.substr(0, file.find('-')))));
        const std::string expected = stock->goodsName().value_or("") + "(" + stock->getGoodsCodeString() + ")";
        while (game->kLineView().sliderNumber() > 1) finger.tap(game->watchBtn());
        if (round == 3) server().faults().set(kServiceGame, server::Fault{.closeWithoutAnswer = true});
        finger.tap(game->watchBtn());
        if (round == 3) {
            ASSERT_TRUE(waitFor([&] { return game->popup() != nullptr; }));
            EXPECT_EQ(game->popup()->messageLabel().text(), "本局成绩未能确认");
            EXPECT_EQ(rounds(), 3) << "the server counted it";
            server().faults().clearAll();
            settle(std::chrono::seconds(3));
            game->orvantisViewModel()->loadCommitCommand().execute(Unit{});
        }
        ASSERT_TRUE(waitFor([&] { return game->popup() && !game->goods().isHidden(); }));
        EXPECT_EQ(game->popup()->messageLabel().text(), "本局不盈不亏");
        EXPECT_EQ(game->goods().text(), expected);
        revealed.insert(game->goods().text());
        EXPECT_EQ(rounds(), round);
        settle();
        writeWindowPNG(*window, "game-round-" + std::to_string(round));
        finger.tap(game->popup()->button());
        finger.tap(game->watchBtn());  // "再来一局"
        ASSERT_TRUE(waitFor([&] { return game->buyOrSellBtn().isEnabled() && !game->buyOrSellBtn().isHidden(); }));
    }
    EXPECT_GT(revealed.size(), 1u);
    int ends = 0;
    for (const auto& call : gameCalls()) ends += call["method"] == "commitMobileGameResult" && call["params"]["flag"] == 1;
    EXPECT_EQ(ends, 4) << "three ends, the last sent twice";
}

// A buy and a sell early in a long round, then the bars revealed until their marks leave the chart
// at its oldest side: on every class, in every step, each mark lies inside the chart and clear of
// the volume legend under the candles and of every axis label, and a mark moved in at the edge
// clear of the other mark too.
TEST_F(EquipScreenTest, TheGamesMarksStayInsideTheChartAndClearOfTheLegend) {
    server::Fault longFile;
    longFile.barCount = 420;
    server().faults().set(server::kGameFilePages, longFile);
    for (const auto& profile : kScreens) {
        SCOPED_TRACE(profile.name);
        auto game = openRoundReadyToPlay(profile);
        ASSERT_TRUE(game);
        TouchDriver finger(*window);
        finger.tap(game->buyOrSellBtn());
        finger.tap(game->watchBtn());  // sold
        auto& chart = game->kLineView();
        int steps = 0, movedIn = 0;
        bool sawTheOldestBar = false;
        while (chart.sliderNumber() > 1 && !::testing::Test::HasFailure()) {
            game->watchBtn().sendActions(ControlEvent::TouchUpInside);
            window->layoutIfNeeded();
            window->render();  // the marks and labels are placed as the chart draws
            const auto& candles = chart.panes().candles;
            const auto& marks = chart.orvantisMarks();
            const bool inSight = std::any_of(marks.begin(), marks.end(), [&](const EquipPLRBean& m) {
                return std::any_of(candles.begin(), candles.end(), [&](const CandleEntry& e) { return e.row->text(kBarTime) == m.date; });
            });
            if (!inSight) break;
            sawTheOldestBar = sawTheOldestBar || candles.front().row->text(kBarTime) == marks.front().date;
            expectMarksOnTheCandles(chart, &movedIn);
            ++steps;
        }
        EXPECT_TRUE(sawTheOldestBar) << "the marks never reached the chart's oldest side (" << steps << " steps)";
        EXPECT_GT(movedIn, 0) << "no mark was moved in";
        writeWindowPNG(*window, "game-marks-" + profile.name);
        game->closeDetailView();
        settle();
    }
}

// How far a round button's fill reaches from its centre in eight directions, in pixels of
// `picture`, starting three quarters out (clear of the title).
std::vector<double> reachOfFill(const Bitmap& picture, Point centre, double radius, const Color& fill) {
    std::vector<double> reach;
    auto isFill = [&](double x, double y) {
        const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
        if (px < 0 || py < 0 || px >= picture.pixelWidth() || py >= picture.pixelHeight()) return false;
        const Color c = picture.pixel(px, py);
        return std::abs(c.r - fill.r) < 0.15 && std::abs(c.g - fill.g) < 0.15 && std::abs(c.b - fill.b) < 0.15;
    };
    for (int i = 0; i < 8; ++i) {
        const double angle = i * std::numbers::pi / 4;
        double r = radius * 0.75;
        while (r < radius * 1.5 && isFill(centre.x + r * std::cos(angle), centre.y + r * std::sin(angle))) r += 0.25;
        reach.push_back(r);
    }
    return reach;
}

// The fill reaches as far in every direction (a circle, not a shape cut by a square) and fills the button.
void expectRound(const std::vector<double>& reach, double radius, const std::string& what) {
    const auto [least, most] = std::minmax_element(reach.begin(), reach.end());
    EXPECT_LE(*most - *least, std::max(1.5, radius * 0.04)) << what << ": reach " << *least << " to " << *most << " of " << radius;
    EXPECT_GE(*least, radius * 0.9) << what;
}

// The round buttons as the headless picture and the desktop window show the game, on every class
// and in the window at one and a half times the screen's size and others: round, the whole
// circle inside the button.
TEST_F(EquipScreenTest, TheRoundButtonsAreRoundInThePictureAndTheWindowAtEveryScale) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const Color buy = Color::fromHex(0xF24957), watch = Color::fromHex(0x4690EF);
    for (const auto& profile : kScreens) {
        SCOPED_TRACE(profile.name);
        auto game = openRoundReadyToPlay(profile);
        ASSERT_TRUE(game);
        settle();
        const struct {
            Button* button;
            Color fill;
        } buttons[] = {{&game->buyOrSellBtn(), buy}, {&game->watchBtn(), watch}};
        const Bitmap& picture = window->render();
        for (const auto& each : buttons) {
            const Point centre = each.button->convertPointToWindow({each.button->bounds().midX(), each.button->bounds().midY()});
            const double radius = each.button->bounds().width() / 2 * picture.scale();
            expectRound(reachOfFill(picture, {centre.x * picture.scale(), centre.y * picture.scale()}, radius, each.fill), radius,
                        "headless");
        }
        if (profile.name != DeviceProfile::base().name) continue;
        for (double zoom : {1.0, 1.5, 2.0}) {
            SdlHost host(window, zoom);
            ASSERT_TRUE(host.isOpen());
            window->requestDisplay();
            host.present();
            auto pixels = host.readPixels();
            ASSERT_TRUE(pixels);
            pixels->writePNG(scratchPath("game-window-" + std::to_string(static_cast<int>(zoom * 10)) + ".png").string());
            // The window's pixels of a point: toPoints is affine, so three of its values invert it.
            const Point o = host.toPoints(0, 0), u = host.toPoints(1, 0), v = host.toPoints(0, 1);
            const double ux = u.x - o.x, uy = u.y - o.y, vx = v.x - o.x, vy = v.y - o.y, det = ux * vy - uy * vx;
            ASSERT_NE(det, 0);
            auto toPixels = [&](Point p) {
                const double dx = p.x - o.x, dy = p.y - o.y;
                return Point{(dx * vy - dy * vx) / det, (ux * dy - uy * dx) / det};
            };
            const double perPoint = 1 / std::hypot(ux, uy);
            for (const auto& each : buttons) {
                const Point centre = toPixels(each.button->convertPointToWindow({each.button->bounds().midX(), each.button->bounds().midY()}));
                const double radius = each.button->bounds().width() / 2 * perPoint;
                expectRound(reachOfFill(*pixels, centre, radius, each.fill), radius, "window at " + std::to_string(zoom));
            }
        }
        game->closeDetailView();
        settle();
    }
}

// A picture's colours, kept while the bitmap they came from is drawn again.
struct Picture {
    explicit Picture(const Bitmap& bitmap) : width(bitmap.pixelWidth()), height(bitmap.pixelHeight()) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) colors.push_back(bitmap.pixel(x, y));
    }
    int width, height;
    std::vector<Color> colors;
};

// The box around the pixels that differ between two pictures of one size (empty when none do).
Rect changedArea(const Picture& before, const Picture& after) {
    int left = after.width, top = after.height, right = -1, bottom = -1;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x) {
            const Color a = before.colors[static_cast<std::size_t>(y * before.width + x)];
            const Color b = after.colors[static_cast<std::size_t>(y * after.width + x)];
            if (std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) < 0.3) continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (right < 0) return {};
    return {static_cast<double>(left), static_cast<double>(top), static_cast<double>(right - left + 1), static_cast<double>(bottom - top + 1)};
}

// An alert's toast while the game plays in landscape, in the desktop window and in the window's own
// picture: the window stays landscape, the game where it was, and the toast's line reads along the
// game's, the way the user holds the phone.
TEST_F(EquipScreenTest, AToastOverTheLandscapeGameReadsTheWayTheGameIsHeld) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto game = openRoundReadyToPlay(DeviceProfile::base());
    ASSERT_TRUE(game);
    settle();
    ASSERT_DOUBLE_EQ(game->view()->transform().b, 1);
    SdlHost host(window, 1);
    ASSERT_TRUE(host.isOpen());
    window->requestDisplay();
    host.present();
    ASSERT_TRUE(host.isLandscape());
    const Size landscape = host.windowSize();
    ASSERT_GT(landscape.width, landscape.height);
    const auto shownBefore = host.readPixels();
    ASSERT_TRUE(shownBefore);
    const Picture drawnBefore(window->render());

    alertMessageOnWindow("中天农业(600000) 最新价达到 20.80");  // as the alert's notification shows it
    window->requestDisplay();
    host.present();
    EXPECT_TRUE(host.isLandscape()) << "the toast turned the window";
    EXPECT_EQ(host.windowSize(), landscape);
    const auto shown = host.readPixels();
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->pixelWidth(), shownBefore->pixelWidth());
    // On screen: one line across the middle of the landscape picture.
    const Rect line = changedArea(Picture(*shownBefore), Picture(*shown));
    ASSERT_FALSE(line.isEmpty()) << "no toast shown";
    EXPECT_GT(line.width(), 3 * line.height());
    EXPECT_NEAR(line.midX(), shown->pixelWidth() / 2.0, shown->pixelWidth() * 0.05);
    EXPECT_NEAR(line.midY(), shown->pixelHeight() / 2.0, shown->pixelHeight() * 0.05);
    // In the window's own picture, where the game is drawn turned, the line runs along the game's.
    const Rect turned = changedArea(drawnBefore, Picture(window->render()));
    EXPECT_GT(turned.height(), 3 * turned.width());
    shown->writePNG(scratchPath("game-window-toast.png").string());
}

}  // namespace
}  // namespace zt::test
