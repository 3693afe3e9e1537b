// The detail page's quote header before a usable quote: a value no reply has given shows "--",
// never a price of 0.00 beside a live chart; the first usable quote fills it.

#include "DetailTestSupport.h"

#include "server/FaultSwitches.h"
#include "services/DataFormat.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

class QuoteHeaderTest : public test::DetailTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuoteHeaderTest, ValuesNoQuoteHasGivenShowDashes) {
    // Every quote row one value short: the page cannot read a single value.
    server().faults().set(kServiceDynaValueData, server::Fault{.shortEntries = true});
    showRoot(test::kScreens[GetParam()]);
    auto pager = openPager({goods(600000)}, 0);  // from a list that carried no price
    auto page = pager ? pager->currentPage() : nullptr;
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitIdle(*page));
    settle();
    ASSERT_FALSE(requestsOf(kServiceDynaValueData).empty());
    ASSERT_TRUE(page->minuteView->currentModel()) << "the chart is live";
    auto& header = *page->stockView;
    EXPECT_EQ(header.priceLabel()->text(), "--");
    EXPECT_EQ(header.openLabel()->text(), "开盘: --");
    EXPECT_EQ(header.highLabel()->text(), "最高: --");
    EXPECT_EQ(header.lowLabel()->text(), "最低: --");

    // The next tick's quote is whole: every value shows.
    server().faults().clearAll();
    settle(std::chrono::seconds(30));
    ASSERT_TRUE(waitIdle(*page));
    settle();
    const auto& model = *page->detailViewModel()->model();
    ASSERT_TRUE(model.hasPrice() && model.hasOpen() && model.hasHigh() && model.hasLow());
    EXPECT_EQ(header.priceLabel()->text(), model.getDetailPriceString());
    EXPECT_NE(header.priceLabel()->text(), "--");
    EXPECT_EQ(header.openLabel()->text(), "开盘: " + model.getOpenString());
    EXPECT_EQ(header.lowLabel()->text(), "最低: " + model.getLowString());
}

// Every text of both headers, the page's and the landscape's, for a stock, an index and a sector,
// while the first quote is held, after it is refused and after rows too short to read: "--" for each
// value until a usable quote gives it, never a zero; the next usable quote fills them all.
TEST_P(QuoteHeaderTest, BothHeadersShowDashesForEveryValueNoQuoteHasGiven) {
    struct Failure {
        const char* name;
        server::Fault fault;
    };
    const Failure failures[] = {
        {"held, then answered", server::Fault{.hold = true}},
        {"refused", server::Fault{.refuse = true}},
        {"rows one value short", server::Fault{.shortEntries = true}},
    };
    constexpr Duration kTick = std::chrono::seconds(30);
    for (const std::uint32_t id : {600000u, 1u, sectorId()}) {
        const bool group = id != 600000u;
        const std::vector<std::string> dashes = {
            "--", "--  --", "开盘: --", "最高: --", "最低: --", "换手: --",
            group ? "金额: --" : "净流: --", group ? "上涨: --" : "市盈: --", group ? "下跌: --" : "市净: --", group ? "总手: --" : "总值: --"};
        for (const auto& failure : failures) {
            SCOPED_TRACE(std::to_string(id) + ", " + failure.name);
            const bool held = failure.fault.hold;
            server().faults().set(kServiceDynaValueData, failure.fault);
            showRoot(test::kScreens[GetParam()]);
            const auto quotes = requestsOf(kServiceDynaValueData).size();
            auto pager = openPager({goods(id)}, 0);  // from a list that carried no values
            auto page = pager ? pager->currentPage() : nullptr;
            ASSERT_TRUE(page);
            auto& vm = *page->detailViewModel();
            ASSERT_TRUE(waitFor([&] { return requestsOf(kServiceDynaValueData).size() > quotes; }));
            if (held) {
                ASSERT_TRUE(vm.loadDynamicStockCommand().isExecuting()) << "the quote came before the header was read";
            } else {
                ASSERT_TRUE(waitIdle(*page));
            }
            settle();
            auto& header = *page->stockView;
            auto pageTexts = [&] {
                std::vector<std::string> texts;
                for (const auto& label : {header.priceLabel(), header.infoLabel(), header.openLabel(), header.highLabel(), header.lowLabel(),
                                          header.turnOverLabel(), header.volumeLabel(), header.PELabel(), header.PBLabel(), header.totalValue()})
                    texts.push_back(label->text());
                return texts;
            };
            EXPECT_EQ(pageTexts(), dashes);
            if (held && id == 600000u) test::writeWindowPNG(*window, "detail-header-dashes");

            // The landscape, opened by a tap on the intraday chart, asks for its own quote.
            const auto beforeLandscape = requestsOf(kServiceDynaValueData).size();
            test::TouchDriver finger(*window);
            finger.tap(*page->minuteView);
            finger.settle();
            auto landscape = std::dynamic_pointer_cast<KLineDetailViewController>(navigation->presentedViewController());
            ASSERT_TRUE(landscape && landscape->didStartDrawing());
            auto& other = *landscape->detailViewModel();
            ASSERT_TRUE(waitFor([&] { return requestsOf(kServiceDynaValueData).size() > beforeLandscape; }));
            if (!held) {
                ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return !other.loadDynamicStockCommand().isExecuting(); }));
            }
            settle();
            EXPECT_EQ(landscape->priceLabel()->text(), "--");
            EXPECT_EQ(landscape->volumeLabel()->text(), "--");
            if (held && id == 600000u) test::writeWindowPNG(*window, "landscape-header-dashes");

            // Usable quotes from now on: the landscape's next one fills its header.
            server().faults().clearAll();
            ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return !other.loadDynamicStockCommand().isExecuting(); }));
            if (!held) settle(kTick);
            ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return !other.loadDynamicStockCommand().isExecuting(); }));
            settle();
            const auto& record = *landscape->goods();
            ASSERT_TRUE(record.hasPrice());
            EXPECT_EQ(landscape->priceLabel()->text(),
                      DataFormat::getDataByFormat(std::to_string(static_cast<long long>(record.price())), 9).value_or(""));
            EXPECT_EQ(landscape->volumeLabel()->text(), record.joinPlusSignBeforeZDF());
            // The landscape's own quote gives the change percent with the price, whatever the page had.
            EXPECT_NE(landscape->volumeLabel()->text(), "--");
            const std::string landscapePercent = landscape->volumeLabel()->text();
            finger.tap(*landscape->closeButton);
            finger.settle();
            ASSERT_FALSE(navigation->presentedViewController());

            // The page's next quote fills every value of its header.
            if (!held) settle(kTick);
            ASSERT_TRUE(waitIdle(*page));
            settle();
            const auto& model = *vm.model();
            const std::vector<std::string> values = {
                model.getDetailPriceString(),
                model.joinUpOrDownBeforeZDF() + "  " + model.getZhangDieString(),
                "开盘: " + model.getOpenString(),
                "最高: " + model.getHighString(),
                "最低: " + model.getLowString(),
                "换手: " + model.getTurnString(),
                group ? "金额: " + model.getBKVolumeString() : "净流: " + model.getVolumeString(),
                group ? "上涨: " + std::to_string(model.PE()) : "市盈: " + model.getPEString(),
                group ? "下跌: " + std::to_string(model.PB()) : "市净: " + model.getPBString(),
                group ? "总手: " + (id == 1u ? model.getZSTotalValueString() : model.getBKTotalValueString())
                      : "总值: " + model.getTotalValueString()};
            EXPECT_EQ(pageTexts(), values);
            // One change percent on both headers ("+1.23%" there, "↑1.23%" here; the clock stands still).
            auto percentOf = [](std::string text) {
                for (const std::string sign : {"+", "↑", "↓"})
                    if (text.rfind(sign, 0) == 0) text.erase(0, sign.size());
                return text.substr(0, text.find(' '));
            };
            EXPECT_EQ(percentOf(header.infoLabel()->text()), percentOf(landscapePercent));
            navigation->popTo(root.get(), false);
            settle();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ScreenClasses, QuoteHeaderTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return std::string(test::kScreens[info.param].name); });

}  // namespace
}  // namespace zt
