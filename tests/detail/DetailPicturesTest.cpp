// The tour's seven detail screens on every screen class, through the tour's own walk.

#include "DetailTestSupport.h"

#include "detail/DetailTour.h"

#include <gtest/gtest.h>

#include <set>

namespace zt {
namespace {

// Each parameter is an index into test::kScreens, so the whole tour runs once for each screen
// class the instantiation lists.
class DetailPicturesTest : public test::DetailTest, public ::testing::WithParamInterface<int> {};

TEST_P(DetailPicturesTest, TourWritesEachScreen) {
    const DeviceProfile profile = test::kScreens[GetParam()];
    showRoot(profile);
    std::set<std::string> shot;
    DetailTourHooks hooks;
    // The window is laid out before each picture so it shows the state the tour just reached; the
    // name is kept so the set of pictures can be checked once the tour ends.
    hooks.shoot = [&](const std::string& name) {
        window->layoutIfNeeded();
        test::writeWindowPNG(*window, name);
        shot.insert(name);
    };
    // Both timing hooks go through the test clock: pause advances it through settle, and waitUntil
    // polls the main loop within waitFor's 20-second limit.
    hooks.pause = [&](Duration time) { settle(time); };
    hooks.waitUntil = [&](const std::function<bool()>& ready) { waitFor(ready); };
    runDetailTour(*root, {600000, 1, sectorId()}, hooks);
    // The set must match exactly, so a missing or renamed picture fails, while a name written
    // twice counts once.
    EXPECT_EQ(shot, (std::set<std::string>{"detail-stock", "detail-day", "detail-period", "detail-assessment", "detail-index",
                                           "detail-sector", "detail-landscape", "detail-landscape-tapped"}));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);  // closed again
}

// The values 0, 1 and 2 pick the first three entries of test::kScreens.
INSTANTIATE_TEST_SUITE_P(ScreenClasses, DetailPicturesTest, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace zt
