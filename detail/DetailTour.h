#pragma once
// A walk through the detail screens for the headless tour and the screen tests: a pager over a
// stock, an index and a sector opened from `from` (inside a navigation controller), writing
// "detail-stock", "detail-day", "detail-period" (with the minute-period list open),
// "detail-assessment", "detail-index", "detail-sector", "detail-landscape" and
// "detail-landscape-tapped" (the landscape chart opened by a tap on the day chart), then closed.

#include "screens/ViewController.h"
#include "foundation/Clock.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zt {

struct DetailTourHooks {
    std::function<void(const std::string& name)> shoot;
    // Lets `time` pass (animations, timers; the test clock in tests).
    std::function<void(Duration time)> pause;
    // Runs the main loop until `ready` holds or a while has passed (the server answers meanwhile).
    std::function<void(const std::function<bool()>& ready)> waitUntil;
};

// The ids the walk shows: a stock, an index and a sector.
struct DetailTourIds {
    std::uint32_t stock = 600000, index = 1, sector = 0;
};

void runDetailTour(ViewController& from, const DetailTourIds& ids, const DetailTourHooks& hooks);

}  // namespace zt
