#pragma once
// Screens of the watchlist against the in-process server: a member of the server's account 9,
// three stocks of its market, and a screen in a navigation controller in a window of one class.

#include "NetTestSupport.h"
#include "ScreenProfile.h"
#include "WatchlistTestSupport.h"

#include "account/UserAccountManager.h"
#include "app/AppAppearance.h"
#include "market/Security.h"
#include "screens/NavigationController.h"
#include "screens/Overlay.h"
#include "screens/ScreenWindow.h"
#include "resources/AppInterfaceFiles.h"
#include "ui/ApplicationWindows.h"
#include "watchlist/OptionalStockManager.h"
#include "watchlist/OptionalStockViewController.h"

namespace zt::test {

class WatchlistMemberTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        registerAppInterfaceFiles();  // the tab's own file
        seedSecuritiesTable();
        storeLocalServer();
        server().setAccountOfToken([](const std::string& token) -> std::optional<int64_t> {
            return token == "device-a" ? std::optional<int64_t>(9) : std::nullopt;
        });
        for (const auto& security : server().market().securities())
            if (security.kind == server::SecurityKind::Stock && stocks_.size() < 3) stocks_.push_back(security.id);
        // The shared store read the preferences of an earlier test: read this test's.
        OptionalStockManager::sharedOptionalStockManager().loadOptionalStocks();
    }
    void TearDown() override {
        UserAccountManager::sharedUserAccountManager().logout();
        NetTest::TearDown();
    }
    // Writes the three stocks with their names into the securities table (which other searches of
    // the same program then also find).
    void nameStocksInTable() {
        std::vector<GoodsTableRow> rows;
        for (auto id : stocks_) {
            char code[16];
            std::snprintf(code, sizeof code, "%07u", id);
            rows.push_back({id, server().market().find(id)->name, "", code});
        }
        std::optional<bool> written;
        GoodsTableDBHelper::sharedGoodsTableDBHelper().updateGoodsTable(rows, {}, [&](bool ok) { written = ok; });
        ASSERT_TRUE(waitFor([&] { return written.has_value(); }));
    }
    void loginMember() {
        auto account = std::make_shared<UserModel>();
        account->setToken("device-a");
        account->setAccountType(1);
        account->setUserName("member");
        UserAccountManager::sharedUserAccountManager().login(account);
        auto& store = OptionalStockManager::sharedOptionalStockManager();
        waitFor([&] { return !store.viewModel()->optionalStockTypes().empty(); });
    }
    GoodsModelPtr stock(int i, std::int64_t vol = 0, float cost = 0) {
        auto record = std::make_shared<GoodsModel>();
        record->setGoodsId(stocks_[i]);
        record->setVol(vol);
        record->setChiCangCostPrice(cost);
        return record;
    }
    static OptionalStockManager& store() { return OptionalStockManager::sharedOptionalStockManager(); }
    static std::vector<std::uint32_t> ids(const std::string& category) {
        std::vector<std::uint32_t> result;
        for (const auto& r : store().getOptionalStocksByTypeName(category).value_or(GoodsModelList{})) result.push_back(r->goodsId());
        return result;
    }
    std::vector<std::uint32_t> stocks_;
};

// `Root` as the root of a navigation controller in a window of one screen class, the window that
// toasts go to.
template <class Root>
struct ScreenOnWindow {
    ScreenOnWindow(const DeviceProfile& profile, std::shared_ptr<Root> root)
        : scoped(profile), window(std::make_shared<ScreenWindow>(profile)), screen(std::move(root)) {
        navigation = std::make_shared<NavigationController>(screen);
        AppAppearance::apply();
        AppAppearance::styleNavigationBar(navigation->navigationBar());
        window->setRootViewController(navigation);
        addApplicationWindow(window);
        window->render();
    }
    ~ScreenOnWindow() { removeApplicationWindow(window.get()); }
    // Whether the window's toast shows `text`.
    bool toastShown(const std::string& text) const {
        auto overlay = Overlay::find(*window);
        return overlay && overlay->mode() == Overlay::Mode::Text && overlay->detailLabel().text() == text;
    }
    // Ends the window's toast as its time running out would, so that the next one is told apart
    // without waiting its seconds; then lets what is still on its way land.
    void endToast() const {
        if (auto toast = Overlay::find(*window, Overlay::Mode::Text)) toast->hide();
        test::settle(std::chrono::milliseconds(300));
    }
    ScopedDeviceProfile scoped;
    std::shared_ptr<ScreenWindow> window;
    std::shared_ptr<Root> screen;
    std::shared_ptr<NavigationController> navigation;
};

// The watchlist tab as its interface file makes it.
inline std::shared_ptr<OptionalStockViewController> makeWatchlistTab() {
    auto tab = OptionalStockViewController::instantiate();
    tab->awakeFromNib();
    return tab;
}

}  // namespace zt::test
