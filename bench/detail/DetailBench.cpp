// The detail page's work per refresh and per swipe, printed as
//   minute-tab tick (ms) = X (goal: at most 2)
//   neighbouring page made for a swipe (ms) = X (goal: at most 8.3)
//   decoding the minute reply alone, same-run reference (ms) = X
// A minute-tab tick merges a 241-point minute-line reply and a quote reply into the view model,
// draws the intraday chart and fills the quote header; the reference decodes the same minute-line
// reply and nothing else. A neighbouring page is what the pager makes when a swipe starts: the page
// from its interface file, loaded and laid out at the screen's size (its requests find no server).

#include "support/SameRunComparison.h"

#include "detail/GoodsDetailPageViewController.h"
#include "foundation/MainLoop.h"
#include "messages/DynaValueDataReply.h"
#include "messages/MinuteLineReply.h"
#include "resources/AppInterfaceFiles.h"
#include "views/DeviceProfile.h"
#include "views/Window.h"

#include <cstdio>

namespace zt {
namespace {

std::string minuteReplyBytes(std::uint32_t date) {
    auto builder = MinuteLine_Reply::builder().setClose(10000).setGoodsId(600000).setMarketDate(date);
    std::uint32_t hour = 9, minute = 30;
    for (int i = 0; i < 241; ++i) {
        builder.addTrendLine(MinuteLine_ReplyMinuteData::builder()
                                 .setTime(hour * 10000 + minute * 100)
                                 .setPrice(10000 + static_cast<std::uint32_t>((i * 37) % 400))
                                 .setAve(10100)
                                 .setVolume(1000 + static_cast<std::uint64_t>(i) * 13)
                                 .setAmount(10000000 + static_cast<std::uint64_t>(i) * 1300)
                                 .build());
        if (++minute == 60) minute = 0, ++hour;
        if (hour == 11 && minute == 31) hour = 13, minute = 0;
    }
    return builder.build().data();
}

std::string quoteReplyBytes() {
    auto entry = DynaValueData_ReplyDynaQuota::builder().setGoodsId(600000);
    for (const char* value : {"12340", "-120", "-98", "12000", "12500", "11900", "555", "321", "1500", "200", "99999", "0", "0",
                              "8888", "7777"})
        entry.addRepFieldValue(value);
    return DynaValueData_Reply::builder()
        .setRepBegin(0).setTotalSize(1).setCurUpdateMarketTime(103000).setCurUpdateMarketDate(20260302)
        .setSortField(-2).setSortOrder(false).addQuotaValue(entry.build())
        .build()
        .data();
}

GoodsModelPtr stock() {
    auto goods = std::make_shared<GoodsModel>();
    goods->setGoodsId(600000);
    goods->setGoodsName("浦发银行");
    return goods;
}

struct Page {
    std::shared_ptr<Window> window;
    GoodsDetailDataViewControllerPtr page;
};

Page loadedPage() {
    Page p;
    p.window = std::make_shared<Window>(DeviceProfile::base());
    p.page = GoodsDetailDataViewController::initWithNewsBeans(stock(), 0, 0);
    p.page->view()->setFrame({{0, 0}, DeviceProfile::base().screenSize()});
    p.window->addSubview(p.page->view());
    p.page->view()->layoutIfNeeded();
    return p;
}

void BM_MinuteTabTick(benchmark::State& state) {
    const std::string days[] = {minuteReplyBytes(20260302), minuteReplyBytes(20260303)};
    const std::string quote = quoteReplyBytes();
    Page p = loadedPage();
    auto& page = *p.page;
    auto& vm = *page.detailViewModel();
    int day = 0;
    for (auto _ : state) {
        // Another day each time: every point of the reply is taken.
        vm.didReceivedKLineDataMessageCommon(MinuteLine_Reply::parseFromData(days[day ^= 1]));
        vm.didReceivedDynamicMessageCommon(DynaValueData_Reply::parseFromData(quote));
        page.minuteView->drawKLine(vm.stockKLineModel());
        page.stockView->configWithGoodsBean(vm.model());
        page.stockView->layoutIfNeeded();
    }
    MainLoop::shared().drain();
}
BENCHMARK(BM_MinuteTabTick)->Unit(benchmark::kMicrosecond);

void BM_DecodeMinuteReply(benchmark::State& state) {
    const std::string bytes = minuteReplyBytes(20260302);
    for (auto _ : state) benchmark::DoNotOptimize(MinuteLine_Reply::parseFromData(bytes));
}
BENCHMARK(BM_DecodeMinuteReply)->Unit(benchmark::kMicrosecond);

void BM_NeighbourPage(benchmark::State& state) {
    auto pager = GoodsDetailPageViewController::initWithNewsBeanViewModels({stock(), stock()}, 0);
    auto window = std::make_shared<Window>(DeviceProfile::base());
    for (auto _ : state) {
        auto page = pager->controllerAtIndex(1, false);
        page->view()->setFrame({{0, 0}, DeviceProfile::base().screenSize()});
        window->addSubview(page->view());
        page->view()->layoutIfNeeded();
        page->view()->removeFromSuperview();
    }
    MainLoop::shared().drain();
}
BENCHMARK(BM_NeighbourPage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zt

int main(int argc, char** argv) {
    zt::DeviceProfile::setCurrent(zt::DeviceProfile::base());
    zt::registerAppInterfaceFiles();
    zt::bench::BestTimeReporter reporter;
    zt::bench::runSameRunComparison(argc, argv, reporter);
    if (auto tick = reporter.best("BM_MinuteTabTick")) std::printf("minute-tab tick (ms) = %.3f (goal: at most 2)\n", *tick * 1e3);
    if (auto page = reporter.best("BM_NeighbourPage"))
        std::printf("neighbouring page made for a swipe (ms) = %.3f (goal: at most 8.3)\n", *page * 1e3);
    if (auto decode = reporter.best("BM_DecodeMinuteReply"))
        std::printf("decoding the minute reply alone, same-run reference (ms) = %.3f\n", *decode * 1e3);
    return 0;
}
