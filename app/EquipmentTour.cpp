/*
 * Walks the equipment tab for the headless tour: the grid, a round of the trading game, then two
 * tool tiles as the tour's member. Each screen is opened by selecting a grid item and found either
 * as the grid's presented game or as the top of the navigation stack. Each tool is popped back to
 * the grid before the next tile is selected, and the previous tab is selected again at the end.
 */
#include "EquipmentTour.h"

#include "TourPictures.h"
#include "TourSettle.h"
#include "AppDelegate.h"
#include "MainViewController.h"
#include "TourMember.h"

#include "equipment/EquipScreens.h"
#include "equipment/EquipViewController.h"
#include "screens/NavigationController.h"

namespace zt {

namespace {

constexpr int kEquipmentTab = 3;

// Every wait here allows 15 seconds and returns whether the condition came true.
bool waitForGame(const std::function<bool()>& condition) {
    return waitUntil(condition, std::chrono::seconds(15));
}

void playGame(EquipViewController& grid,
              const std::function<bool(const std::string&)>& shoot, const std::function<void()>& settle) {
    grid.didSelectItem(*grid.collectionView(), {0, 0});
    settle();
    auto game = std::dynamic_pointer_cast<EquipOrvantisViewController>(grid.presentedGame());
    if (!game) return noteTourSetback("the game's tile opened no game");
    // The buy-or-sell button becomes enabled once the round has loaded. Four taps on it and one
    // watch tap give the mid-round picture; watch taps then go on until the slider number reaches
    // zero and the end-of-round popup shows.
    if (waitForGame([&] { return game->buyOrSellBtn().isEnabled(); })) {
        for (int i = 0; i < 4; ++i) game->buyOrSellBtn().sendActions(ControlEvent::TouchUpInside);
        game->watchBtn().sendActions(ControlEvent::TouchUpInside);
        settle();
        shoot("game");
        while (game->kLineView().sliderNumber() > 0) game->watchBtn().sendActions(ControlEvent::TouchUpInside);
        waitForGame([&] { return game->popup() != nullptr; });
        settle();
        shoot("game-over");
    } else {
        noteTourSetback("the game's round did not load");
    }
    // The game is closed whether or not its round loaded, so the grid is showing again for the
    // tool tiles.
    game->closeDetailView();
    settle();
}

void openTools(EquipViewController& grid, NavigationController& navigation,
               const std::function<bool(const std::string&)>& shoot, const std::function<void()>& settle) {
    grid.didSelectItem(*grid.collectionView(), {1, 0});  // Quillon
    settle();
    if (auto list = std::dynamic_pointer_cast<EquipGoodsViewController>(navigation.viewControllers().back())) {
        waitForGame([&] { return list->goodsViewModel()->goodsStocks().has_value(); });
        settle();
        shoot("pick-list");
    } else {
        noteTourSetback("the stock-pick tile opened no list");
    }
    navigation.popToRoot(false);
    settle();
    grid.didSelectItem(*grid.collectionView(), {1, 1});  // Yarrowin
    settle();
    if (auto news = std::dynamic_pointer_cast<EquipYRWNViewController>(navigation.viewControllers().back())) {
        // There are two waits, first for any news item and then for the dynamic load to stop, so
        // the picture shows the finished list.
        waitForGame([&] { return !news->newsViewModel()->items().empty(); });
        waitForGame([&] { return !news->newsViewModel()->loadDynamicCommand().isExecuting(); });
        settle();
        shoot("good-news");
        // Checked again because either wait may have timed out with the list still empty.
        if (!news->newsViewModel()->items().empty()) {
            news->didSelectRow(news->tableView(), {0, 0});
            settle();
            shoot("good-news-detail");
        } else {
            noteTourSetback("the good news did not load");
        }
    } else {
        noteTourSetback("the good-news tile opened no list");
    }
    navigation.popToRoot(false);
    settle();
}

}  // namespace

void tourEquipment(AppDelegate& delegate, const std::function<bool(const std::string&)>& shoot,
                   const std::function<void()>& settle) {
    auto tabs = delegate.mainViewController();
    if (!tabs) return noteTourSetback("the main tab bar is not there");
    const int previous = tabs->selectedIndex();
    tabs->setSelectedIndex(kEquipmentTab);
    settle();
    auto* navigation = dynamic_cast<NavigationController*>(tabs->selectedViewController());
    auto grid = navigation ? std::dynamic_pointer_cast<EquipViewController>(navigation->viewControllers().front()) : nullptr;
    if (grid) {
        shoot("equipment");
        playGame(*grid, shoot, settle);

        // The game above runs as whatever account is current; only the tools run as the member.
        asTourMember([&] { openTools(*grid, *navigation, shoot, settle); }, settle);
    } else {
        noteTourSetback("the equipment tab shows no grid");
    }
    tabs->setSelectedIndex(previous);
    settle();
}

}  // namespace zt
