#include "CommunityTour.h"

#include "TourSettle.h"
#include "AppDelegate.h"
#include "MainViewController.h"
#include "account/UserAccountManager.h"
#include "community/BuyCombineDataManager.h"
#include "community/CorvessaCombineDetailPageViewController.h"
#include "community/CorvessaCombineDetailViewController.h"
#include "community/CorvessaViewController.h"
#include "screens/NavigationController.h"

namespace zt {

namespace {

// The detail page once its detail, quotes, records and return line are in.
bool pageLoaded(CorvessaCombineDetailViewController& page) {
    auto& model = *page.detailViewModel();
    return model.detailInfoBean() && !model.klineData().KLinesArray().empty() && model.recordDictonary() &&
           !model.loadDynamicCommand().isExecuting() && !model.loadCombineDetailCommand().isExecuting();
}

}  // namespace

void runCommunityTour(AppDelegate& delegate, const std::function<void(const std::string& name)>& shoot,
                      const std::function<void()>& settle) {
    auto tabs = delegate.mainViewController();
    if (!tabs || tabs->viewControllers().size() < 3) return;
    const int previous = tabs->selectedIndex();
    tabs->setSelectedIndex(2);
    settle();
    auto* navigation = dynamic_cast<NavigationController*>(tabs->selectedViewController());
    auto list = navigation && !navigation->viewControllers().empty()
                    ? std::dynamic_pointer_cast<CorvessaViewController>(navigation->viewControllers().front())
                    : nullptr;
    if (!list) return;
    auto& model = *list->corvessaViewModel();
    waitUntil([&] { return model.headerDataItems() && !model.corvessaArrayDataSource()->items().empty(); });
    settle();
    shoot("community-list");

    const auto ids = model.tableItems().value_or(std::vector<std::uint32_t>{});
    if (ids.empty()) return;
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
        page->combineContentSegment->setSelectedSegmentIndex(1);
        settle();
        shoot("portfolio-ring");
        page->combineContentSegment->setSelectedSegmentIndex(2);
        settle();
        shoot("portfolio-investment");
        page->tableContentSegment->setSelectedSegmentIndex(1);
        waitUntil([&] { return !page->detailViewModel()->loadRecordCommand().isExecuting(); });
        settle();
        shoot("portfolio-records");
    }
    navigation->popToRoot(false);
    settle();

    // The member follows and praises a portfolio it has no relation to yet (a later tour on the
    // same data finds another one).
    if (UserAccountManager::sharedUserAccountManager().didLogin()) {
        waitUntil([&] { return !model.loadMineTypeCommand().isExecuting(); });
        auto& cache = BuyCombineDataManager::sharedBuyCombineDataManager();
        const auto& rows = model.tableItems().value_or(std::vector<std::uint32_t>{});
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (cache.mineType(rows[i]).value_or("0") != "0") continue;
            if (auto page = open(static_cast<long>(i))) {
                page->focusBtn->sendActions(ControlEvent::TouchUpInside);
                waitUntil([&] { return page->focusBtn->isSelected(); });
                settle();
                page->praiseBtn->sendActions(ControlEvent::TouchUpInside);
                waitUntil([&] { return page->praiseBtn->isSelected(); });
                settle();
                shoot("portfolio-praised");
            }
            navigation->popToRoot(false);
            settle();
            break;
        }
    }
    tabs->setSelectedIndex(previous);
    settle();
}

}  // namespace zt
