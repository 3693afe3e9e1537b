#include "DetailTour.h"

#include "detail/GoodsDetailPageViewController.h"
#include "detail/KLineDetailViewController.h"
#include "screens/NavigationController.h"
#include "screens/TouchSynthesizer.h"
#include "ui/ViewControllerUtility.h"
#include "views/Window.h"

namespace zt {

namespace {

GoodsModelPtr goodsWithId(std::uint32_t id) {
    auto goods = std::make_shared<GoodsModel>();
    goods->setGoodsId(id);
    return goods;
}

bool idle(GoodsDetailDataViewModel& vm) {
    return !vm.loadMinuteLineCommand().isExecuting() && !vm.loadCandleStickCommand().isExecuting() &&
           !vm.loadPLRCommand().isExecuting() && !vm.loadDynamicStockCommand().isExecuting() &&
           !vm.loadStockTableDataCommand().isExecuting() && !vm.loadNewsInfoCommand().isExecuting() &&
           !vm.loadAssessStockCommand().isExecuting();
}

// A slow swipe from right to left across the middle of the window: the next page.
void swipeToNext(Window& window, const DetailTourHooks& hooks) {
    const Size size = window.bounds().size;
    const double y = size.height / 2, x0 = size.width * 0.8, x1 = size.width * 0.15;
    window.sendTouch(TouchPhase::Began, 1, {x0, y});
    for (int i = 1; i <= 8; ++i) {
        hooks.pause(std::chrono::milliseconds(16));
        window.sendTouch(TouchPhase::Moved, 1, {x0 + (x1 - x0) * i / 8, y});
    }
    window.sendTouch(TouchPhase::Ended, 1, {x1, y});
    hooks.pause(std::chrono::milliseconds(600));
}

}  // namespace

void runDetailTour(ViewController& from, const DetailTourIds& ids, const DetailTourHooks& hooks) {
    auto* navigation = from.navigationController();
    if (!navigation) return;
    const std::size_t depth = navigation->viewControllers().size();
    GoodsDetailPageViewController::getType(0);
    showGoodsDetail(from, {goodsWithId(ids.stock), goodsWithId(ids.index), goodsWithId(ids.sector)}, 0);
    hooks.pause(std::chrono::milliseconds(600));
    auto pager = std::dynamic_pointer_cast<GoodsDetailPageViewController>(navigation->viewControllers().back());
    if (!pager) return;
    auto* window = pager->view()->window();
    auto settled = [&](const GoodsDetailDataViewControllerPtr& page) {
        hooks.waitUntil([&] { return page && idle(*page->detailViewModel()); });
        hooks.pause(std::chrono::milliseconds(400));
    };

    auto stock = pager->currentPage();
    settled(stock);
    hooks.shoot("detail-stock");

    stock->kLineTypeControl->setSelectedSegmentIndex(1);
    settled(stock);
    hooks.shoot("detail-day");

    stock->tapSegment({stock->kLineTypeControl->bounds().width() - 5, 5});  // selects the periods
    settled(stock);
    stock->tapSegment({stock->kLineTypeControl->bounds().width() - 5, 5});  // opens the list
    hooks.pause(std::chrono::milliseconds(400));
    hooks.shoot("detail-period");
    stock->didSelectPeriodRow(1);
    settled(stock);

    stock->infoTypeControl->setSelectedSegmentIndex(3);
    settled(stock);
    hooks.shoot("detail-assessment");

    if (window) {
        swipeToNext(*window, hooks);
        auto index = pager->currentPage();
        settled(index);
        hooks.shoot("detail-index");
        swipeToNext(*window, hooks);
        auto sector = pager->currentPage();
        settled(sector);
        hooks.shoot("detail-sector");
    }

    // The landscape chart of the page shown, on the day candles.
    auto page = pager->currentPage();
    page->kLineTypeControl->setSelectedSegmentIndex(1);
    settled(page);
    auto landscape = std::dynamic_pointer_cast<KLineDetailViewController>(page->prepareLandscape());
    page->present(landscape, false);
    hooks.pause(std::chrono::milliseconds(800));
    hooks.waitUntil([&] { return landscape->didStartDrawing() && idle(*landscape->detailViewModel()); });
    hooks.pause(std::chrono::milliseconds(400));
    hooks.shoot("detail-landscape");
    landscape->closeDetailView();
    hooks.pause(std::chrono::milliseconds(400));

    // The same, opened as a finger opens it: a tap on the day chart, the animated presentation. The
    // pager went off screen under the landscape, which takes the pages back to the minute chart:
    // the finger picks the day tab first.
    if (window) {
        TouchSynthesizer finger(*window);
        auto& tabs = *page->kLineTypeControl;
        finger.tap(tabs.convertPointToWindow(tabs.segmentRect(1).center()));
        settled(page);
        // The screen at the root of the pager's tree presents it.
        ViewController* root = pager.get();
        while (root->parent()) root = root->parent();
        finger.tap(*page->candleView);
        // The tap's recognizer ends after the finger lifts; the presentation starts then.
        hooks.waitUntil([&] { return root->presentedViewController() != nullptr; });
        finger.settle();
        auto tapped = std::dynamic_pointer_cast<KLineDetailViewController>(root->presentedViewController());
        if (tapped) {
            hooks.waitUntil([&] { return tapped->didStartDrawing() && idle(*tapped->detailViewModel()); });
            hooks.pause(std::chrono::milliseconds(400));
            hooks.shoot("detail-landscape-tapped");
            tapped->closeDetailView();
            hooks.pause(std::chrono::milliseconds(400));
        }
    }

    if (navigation->viewControllers().size() > depth) navigation->popTo(navigation->viewControllers()[depth - 1].get(), false);
    hooks.pause(std::chrono::milliseconds(400));
}

}  // namespace zt
