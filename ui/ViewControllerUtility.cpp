/*
 * Gives screens a way to reach their navigation controller, open other screens, set the navigation
 * title view and tab-bar item, and open the stock search, goods detail and alert-setting screens.
 * The search, detail and alert openers are hooks. A setter stores a factory or opener in
 * file-level state, and it is read back each time its screen is to open. The search and detail
 * factories are copied under hooksMutex and called outside it. Without an installed factory a
 * placeholder screen opens. Every opened screen goes through pushController, which pushes onto the
 * navigation controller it finds or presents a new BaseNavigationController.
 */
#include "ViewControllerUtility.h"

#include "BaseNavigationController.h"
#include "BaseNavigationTitleView.h"
#include "ImageUtility.h"
#include "services/StandardUserDefaultsManager.h"

#include "screens/NavigationController.h"
#include "views/Button.h"

#include <cxxabi.h>
#include <cstdlib>
#include <mutex>

namespace zt {

namespace {

// Guards searchFactory and detailFactory only; the warn-setting opener in warnSettingOpener() is
// read and written without it.
std::mutex hooksMutex;
// Empty until setSearchViewControllerFactory runs; empty makes onSearchBtnPressed open the
// placeholder.
std::function<ViewControllerPtr()> searchFactory;
GoodsDetailFactory detailFactory;

// Stands in for the paged detail screen until the detail screens are built in.
class GoodsDetailPlaceholderViewController : public ViewController, public GoodsDetailPage {
public:
    // Reports no ids, so the disappear handler set in showGoodsDetail hands an empty array to the
    // user defaults.
    ValueArray viewedGoodsIds() const override { return {}; }
    void setViewDidDisappearHandler(std::function<void()> handler) override { didDisappear_ = std::move(handler); }
    // The base handles the disappearance first, then the stored handler runs; with no handler set,
    // only the base runs.
    void viewDidDisappear(bool animated) override {
        ViewController::viewDidDisappear(animated);
        if (didDisappear_) didDisappear_();
    }

private:
    std::function<void()> didDisappear_;
};

// Stands in for the stock search screen until the watchlist installs its own.
class SearchPlaceholderViewController : public ViewController, public StockSearchScreen {
public:
    // Only stored; the placeholder shows nothing that depends on it.
    void setType(const std::optional<std::string>& type) override { type_ = type; }

private:
    std::optional<std::string> type_;
};

}  // namespace

// __cxa_demangle returns a malloc'd buffer, which std::free releases, and on failure returns null
// with a nonzero status, so the raw name from type_info is kept instead.
std::string screenClassName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // Keeps the text after the last "::", so "zt::GroupRankListViewController" becomes
    // "GroupRankListViewController", the file name initFromNib looks up; a name without "::" is
    // returned whole.
    if (auto colons = name.rfind("::"); colons != std::string::npos) name.erase(0, colons + 2);
    return name;
}

NavigationController* getNavigationController(const ViewController& screen) {
    // navigationController() already looks through the parent chain.
    return screen.navigationController();
}

void pushController(ViewController& from, const ViewControllerPtr& screen, bool animated) {
    if (!screen) return;
    if (auto* navigation = getNavigationController(from)) {
        // Set before the push so the bottom bar is already hidden when the push shows the screen.
        screen->setHidesBottomBarWhenPushed(true);
        navigation->push(screen, animated);
        return;
    }
    // The new BaseNavigationController gives the presented screen a bar of its own, so it can push
    // further screens.
    from.present(std::make_shared<BaseNavigationController>(screen), animated);
}

std::shared_ptr<BaseNavigationTitleView> getNavigationTitleView(ViewController& screen) {
    auto* navigation = getNavigationController(screen);
    // The title view goes on the top screen's navigation item, which can be a different screen
    // from `screen`.
    if (!navigation || !navigation->topViewController()) return nullptr;
    auto& item = navigation->topViewController()->navigationItem();
    // Created only when missing, and then with `screen`'s title rather than the top screen's; an
    // existing title view is left as it is.
    if (!item.titleView()) item.setTitleView(BaseNavigationTitleView::initWithTitle(screen.title()));
    return std::dynamic_pointer_cast<BaseNavigationTitleView>(item.titleView());
}

void configTitleViewForNavigationBar(ViewController& screen, const std::string& title, const std::string& subTitle) {
    if (auto titleView = getNavigationTitleView(screen)) titleView->configWithTitle(title, subTitle);
}

void configTitleViewForNavigationBar(ViewController& screen, const std::string& title, const std::string& subTitle,
                                     const std::vector<Color>& colors) {
    if (auto titleView = getNavigationTitleView(screen)) titleView->configWithTitle(title, subTitle, colors);
}

void configureTabBarItem(ViewController& screen, const std::string& title, const std::string& normalImageName,
                         const std::string& selectedImageName) {
    // An empty subtitle, so the title view shows the tab title alone.
    configTitleViewForNavigationBar(screen, title, "");
    auto& item = screen.tabBarItem();
    item.setTitle(title);
    item.setImage(originalImageNamed(normalImageName));
    item.setSelectedImage(originalImageNamed(selectedImageName));
}

void setSearchViewControllerFactory(std::function<ViewControllerPtr()> factory) {
    std::lock_guard lock(hooksMutex);
    searchFactory = std::move(factory);
}

void addSearchOnNavigationBar(ViewController& screen) {
    auto button = std::make_shared<Button>(Rect{0, 0, 44, 44});
    button->setContentHorizontalAlignment(Button::ContentAlignment::Right);
    button->setImage(imageNamed("icon_search"));
    button->setImage(imageNamed("icon_search_selected"), ControlState::Highlighted);
    // Weak, so the button stored in the screen's navigation item does not keep the screen alive,
    // and a tap after the screen is gone does nothing; a screen not owned by a shared_ptr gives an
    // empty weak_ptr, and taps then never act.
    std::weak_ptr<ViewController> weakScreen = screen.weak_from_this();
    button->onTap([weakScreen] {
        if (auto owner = weakScreen.lock()) onSearchBtnPressed(*owner);
    });
    screen.navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(button));
}

void onSearchBtnPressed(ViewController& screen) {
    // Copied under the lock and called after it is released, so a factory that itself calls
    // setSearchViewControllerFactory does not block on the non-recursive mutex.
    std::function<ViewControllerPtr()> factory;
    {
        std::lock_guard lock(hooksMutex);
        factory = searchFactory;
    }
    ViewControllerPtr search = factory ? factory() : std::make_shared<SearchPlaceholderViewController>();
    // Every opening resets the category to the default one.
    if (auto* searchScreen = dynamic_cast<StockSearchScreen*>(search.get())) searchScreen->setType(std::nullopt);
    if (auto* navigation = screen.navigationController()) {
        // Walks the stack from the bottom; the first search screen found is popped to, and the
        // screen just made is dropped.
        for (const auto& existing : navigation->viewControllers()) {
            if (dynamic_cast<StockSearchScreen*>(existing.get())) {
                navigation->popTo(existing.get(), true);
                return;
            }
        }
    }
    pushController(screen, search, true);
}

void setGoodsDetailFactory(GoodsDetailFactory factory) {
    std::lock_guard lock(hooksMutex);
    detailFactory = std::move(factory);
}

void showGoodsDetail(ViewController& from, const std::vector<GoodsModelPtr>& goods, long currentIndex) {
    GoodsDetailFactory factory;
    {
        std::lock_guard lock(hooksMutex);
        factory = detailFactory;
    }
    // The factory receives the goods and the index; the placeholder ignores both.
    ViewControllerPtr detail = factory ? factory(goods, currentIndex) : std::make_shared<GoodsDetailPlaceholderViewController>();
    if (auto* page = dynamic_cast<GoodsDetailPage*>(detail.get())) {
        // Weak, because the handler is stored inside the detail screen itself and a strong capture
        // would keep the screen alive.
        std::weak_ptr<ViewController> weakDetail = detail;
        page->setViewDidDisappearHandler([weakDetail] {
            // After the screen is gone, lock() gives null, the dynamic_cast of null gives null,
            // and the handler returns.
            auto screen = weakDetail.lock();
            auto* detailPage = dynamic_cast<GoodsDetailPage*>(screen.get());
            if (!detailPage) return;
            // Runs on every disappearance, including when another screen is pushed over the detail
            // screen, so the stored ids follow the latest pages built.
            StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setViewedGoodsIds(detailPage->viewedGoodsIds());
        });
    }
    pushController(from, detail, true);
}

namespace {
WarnSettingOpener& warnSettingOpener() {
    // A function-local static, made on first use, so setWarnSettingOpener can run before any other
    // use.
    static WarnSettingOpener opener;
    return opener;
}
}  // namespace

void setWarnSettingOpener(WarnSettingOpener opener) { warnSettingOpener() = std::move(opener); }

void showWarnSetting(ViewController& from, std::uint32_t goodsId) {
    // With no opener installed, nothing opens and no placeholder is used.
    if (warnSettingOpener()) warnSettingOpener()(from, goodsId);
}

}  // namespace zt
