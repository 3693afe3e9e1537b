/*
 * Walks the community tab for the headless tour. It selects tab 2, waits for the portfolio list
 * and pictures it, then opens the first row's detail page and pictures its three drawing modes and
 * its records. Each page is opened through the list's own row selection and found as the
 * navigation stack's top pager, and the walk pops back to the list after each page. With a member
 * logged in, it picks a row by the relations cached in BuyCombineDataManager, then follows and
 * praises that portfolio and pictures it. On reaching its end it selects the tab that was showing
 * before.
 */
#include "CommunityTour.h"

#include "TourPictures.h"
#include "TourSettle.h"
#include "AppDelegate.h"
#include "MainViewController.h"
#include "account/UserAccountManager.h"
#include "community/BuyCombineDataManager.h"
#include "community/CorvessaCombineDetailPageViewController.h"
#include "community/CorvessaCombineDetailViewController.h"
#include "community/CorvessaViewController.h"
#include "screens/NavigationController.h"
#include "screens/Overlay.h"
#include "screens/ScreenWindow.h"

#include <functional>
#include <optional>

namespace zt {

namespace {

// The detail page once its detail, quotes, records and return line are in.
bool pageLoaded(CorvessaCombineDetailViewController& page) {
    // A page counts as loaded only when all five checks hold: the detail bean is in, the quote
    // series is not empty, the record dictionary is in, and neither the dynamic nor the detail
    // load is still running. A page whose quote series stays empty never counts, so the wait on it
    // runs until waitUntil gives up.
    auto& model = *page.detailViewModel();
    return model.detailInfoBean() && !model.klineData().KLinesArray().empty() && model.recordDictonary() &&
           !model.loadDynamicCommand().isExecuting() && !model.loadCombineDetailCommand().isExecuting();
}

bool textToastShown() {
    // True only while the application window holds an overlay in text mode, the kind a toast uses;
    // no window or no overlay gives false.
    auto window = AppDelegate::sharedDelegate().window();
    auto overlay = window ? Overlay::find(*window) : nullptr;
    return overlay && overlay->mode() == Overlay::Mode::Text;
}

}  // namespace

void runCommunityTour(AppDelegate& delegate, const std::function<void(const std::string& name)>& shoot,
                      const std::function<void()>& settle) {
    auto tabs = delegate.mainViewController();
    // Tab 2 is the community tab, so at least three tabs are needed.
    if (!tabs || tabs->viewControllers().size() < 3) return noteTourSetback("the main tab bar has no community tab");
    const int previous = tabs->selectedIndex();
    tabs->setSelectedIndex(2);
    settle();
    auto* navigation = dynamic_cast<NavigationController*>(tabs->selectedViewController());
    auto list = navigation && !navigation->viewControllers().empty()
                    ? std::dynamic_pointer_cast<CorvessaViewController>(navigation->viewControllers().front())
                    : nullptr;
    if (!list) return noteTourSetback("the community tab shows no portfolio list");
    auto& model = *list->corvessaViewModel();
    // Waits for both the header items and at least one list item, so the first picture shows the
    // cards and the rows.
    waitUntil([&] { return model.headerDataItems() && !model.corvessaArrayDataSource()->items().empty(); });
    settle();
    shoot("community-list");

    const auto ids = model.tableItems().value_or(std::vector<std::uint32_t>{});
    if (ids.empty()) return noteTourSetback("the community list did not load");
    // Opens the row at `index` as a tap would, takes the top of the stack as the pager, and waits
    // for the pager's current page to load. It returns null when the row pushed no pager or the
    // pager has no page, and each caller notes that setback.
    auto open = [&](long index) {
        list->didSelectRow(*list->tableView(), {0, static_cast<int>(index)});
        settle();
        auto pager = std::dynamic_pointer_cast<CorvessaCombineDetailPageViewController>(navigation->viewControllers().back());
        auto page = pager ? pager->currentPage() : nullptr;
        if (page) waitUntil([&] { return pageLoaded(*page); });
        settle();
        return page;
    };
    if (auto page = open(0)) {
        shoot("portfolio-line");
        // Segments 1 and 2 of the content control switch the drawing; segment 0, left as it was on
        // opening, was pictured as the line above.
        page->combineContentSegment->setSelectedSegmentIndex(1);
        settle();
        shoot("portfolio-ring");
        page->combineContentSegment->setSelectedSegmentIndex(2);
        settle();
        shoot("portfolio-investment");
        page->tableContentSegment->setSelectedSegmentIndex(1);
        // Picking the records segment starts a record load, so the picture waits for that load to
        // stop rather than for rows.
        waitUntil([&] { return !page->detailViewModel()->loadRecordCommand().isExecuting(); });
        settle();
        shoot("portfolio-records");
    } else {
        noteTourSetback("the first portfolio's row opened no page");
    }
    // Back to the list, so the second open below selects its row from the list's root.
    navigation->popToRoot(false);
    settle();

    // The member follows and praises a portfolio it has no relation to yet (a later tour on the
    // same data finds another one); where earlier walks on the same server have taken every listed
    // one, the first the member did not create, followed and praised already.
    if (UserAccountManager::sharedUserAccountManager().didLogin()) {
        // The relations arrive through the mine-type load; waiting for it to stop lets the cache
        // answer for every row.
        waitUntil([&] { return !model.loadMineTypeCommand().isExecuting(); });
        auto& cache = BuyCombineDataManager::sharedBuyCombineDataManager();
        const auto rows = model.tableItems().value_or(std::vector<std::uint32_t>{});
        // Gives the index of the first listed row whose cached relation passes `relation`, and a
        // row with no cached entry counts as "0". With relations "2", "1", "0" the first pass
        // picks index 2. With "2", "1" the first pass finds none and the second picks index 1.
        // With "2", "2" both passes find none.
        auto firstWith = [&](const std::function<bool(const std::string&)>& relation) -> std::optional<std::size_t> {
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (relation(cache.mineType(rows[i]).value_or("0"))) return i;
            return std::nullopt;
        };
        auto chosen = firstWith([](const std::string& relation) { return relation == "0"; });
        if (!chosen) chosen = firstWith([](const std::string& relation) { return relation != "2"; });
        if (!chosen) {
            noteTourSetback("the member created every listed portfolio");
        } else if (auto page = open(static_cast<long>(*chosen))) {
            // Each button is tapped only when it is not yet selected, so a portfolio followed or
            // praised on an earlier run keeps that state; each wait ends once the button shows as
            // selected.
            if (!page->focusBtn->isSelected()) {
                page->focusBtn->sendActions(ControlEvent::TouchUpInside);
                waitUntil([&] { return page->focusBtn->isSelected(); });
                settle();
            }
            if (!page->praiseBtn->isSelected()) {
                page->praiseBtn->sendActions(ControlEvent::TouchUpInside);
                waitUntil([&] { return page->praiseBtn->isSelected(); });
                settle();
                // A portfolio praised before: the server's refusal ("您已经赞过了") goes before the
                // picture.
                if (textToastShown()) waitForToastToGo();
            }
            shoot("portfolio-praised");
        } else {
            noteTourSetback("the portfolio's row opened no page");
        }
        navigation->popToRoot(false);
        settle();
    } else {
        noteTourSetback("no member is logged in");
    }
    tabs->setSelectedIndex(previous);
    settle();
}

}  // namespace zt
