/*
 * Runs the detail-page tour from the market tab, opening the sector named first among the hot
 * spots, and notes a setback instead when the tab or that sector is missing.
 */
#include "StockDetailTour.h"

#include "MarketTabScreens.h"
#include "detail/DetailTour.h"
#include "TourPictures.h"
#include "TourSettle.h"

namespace zt {

void runStockDetailTour(AppDelegate& delegate, const std::function<void(const std::string& name)>& shoot) {
    auto screens = marketTabScreens(delegate);
    if (!screens) return noteTourSetback("the market tab is not there");
    DetailTourIds ids;
    // The strongest sector of the hot spots.
    const auto& focus = screens->focus;
    // Each level is checked because the hot spots may not have loaded yet.
    if (focus && focus->focusViewModel() && !focus->focusViewModel()->items().empty() && !focus->focusViewModel()->items()[0].empty())
        ids.sector = focus->focusViewModel()->items()[0][0]->goodsId();
    if (ids.sector == 0) return noteTourSetback("the hot spots name no sector");
    DetailTourHooks hooks;
    hooks.shoot = shoot;
    hooks.pause = [](Duration time) { pauseOrSettle(time); };
    // Each wait gives up after 8 seconds of the walk's time.
    hooks.waitUntil = [](const std::function<bool()>& ready) { waitUntil(ready, std::chrono::seconds(8)); };
    runDetailTour(*screens->market, ids, hooks);
}

}  // namespace zt
