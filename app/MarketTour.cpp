/*
 * Drives the market screens during the headless tour, taking a picture at each named stop through
 * the shoot callback. It finds the tab's screens with marketTabScreens and waits for their data
 * with waitThenSettle. It then drags the hot spots with a synthesized finger and pushes the sector
 * and stock ranking pagers onto the market's navigation controller, popping each before the next
 * is pushed. Problems are reported with noteTourSetback and the walk goes on where it can; only a
 * missing market tab ends it at once.
 */
#include "MarketTour.h"

#include "MarketTabScreens.h"
#include "TourPictures.h"
#include "TourSettle.h"
#include "market/GoodsRankPagerViewController.h"
#include "market/GroupRankPagerViewController.h"
#include "screens/TouchSynthesizer.h"
#include "ui/ViewControllerUtility.h"
#include "views/Window.h"

namespace zt {

namespace {

// Runs the main loop until `ready` holds (at most a few seconds), then until the screen is still.
void waitThenSettle(const std::function<bool()>& ready) {
    // The result of the wait is not checked: after a timeout the screen is settled and the picture
    // is taken as it stands.
    waitUntil(ready, std::chrono::seconds(8));
    settleScreens();
}

}  // namespace

void runMarketTour(AppDelegate& delegate, const std::function<void(const std::string& name)>& shoot) {
    auto screens = marketTabScreens(delegate);
    if (!screens) return noteTourSetback("the market tab is not there");
    auto& navigation = screens->navigation;
    auto& market = screens->market;
    auto& focus = screens->focus;
    waitThenSettle([&] {
        // Ready when all four index tiles exist and the last accepts touches, and when the hot
        // spots' item at section 1, row 0 has a nonzero goods id.
        return market->indexCellViews.size() == 4 && market->indexCellViews[3]->isUserInteractionEnabled() && focus &&
               focus->focusViewModel() && focus->focusViewModel()->items()[1][0]->goodsId() != 0;
    });
    shoot("market-tab");

    // A finger drags the tab up by 200 points from the first hot-spot cell: the tiles leave the top.
    if (auto* window = market->view()->window(); window && focus) {
        if (auto cell = focus->collectionView()->cellForItem({0, 0})) {
            TouchSynthesizer finger(*window);
            const Point from = TouchSynthesizer::centreOf(*cell);
            finger.drag(from, {from.x, from.y - 200});
            finger.settle();
            shoot("market-tab-dragged");
            // Dragging back by the same 200 points restores the offset, so the following pictures
            // start from the same position.
            finger.drag({from.x, from.y - 200}, from);
            finger.settle();
        } else {
            noteTourSetback("the hot spots show no cell to drag");
        }
    }

    // Opened as the hot spots' "more" buttons open them.
    auto sectors = std::make_shared<GroupRankPagerViewController>();
    pushController(*market, sectors, true);
    auto page = std::static_pointer_cast<GroupRankListViewController>(sectors->tabs()[0].viewController);
    waitThenSettle([&] { return !page->rankViewModel()->items().empty(); });
    shoot("sector-ranking");
    if (!page->rankViewModel()->items().empty()) {
        // Opens the stock list of the ranking's first sector; the wait then watches that list's
        // own view model.
        page->showGoodsListForGroup(page->rankViewModel()->items()[0]);
        waitThenSettle([&] { return !page->goodsOfGroupController()->rankViewModel()->items().empty(); });
        shoot("sector-stocks");
    } else {
        noteTourSetback("the sector ranking did not load");
    }
    // Popping and settling returns to the market screen, so the next push starts from the same
    // place.
    navigation->pop(true);
    settleScreens();

    auto stocks = std::make_shared<GoodsRankPagerViewController>(true);
    pushController(*market, stocks, true);
    auto board = std::static_pointer_cast<GoodsRankListViewController>(stocks->tabs()[0].viewController);
    // Waits until the first board's data source holds at least 50 rows.
    waitThenSettle([&] { return board->arrayDataSource() && board->arrayDataSource()->items().size() >= 50; });
    shoot("stock-ranking");
    navigation->pop(true);
    settleScreens();
}

}  // namespace zt
