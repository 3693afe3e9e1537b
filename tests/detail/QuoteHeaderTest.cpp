// The detail page's quote header before a usable quote: a value no reply has given shows "--",
// never a price of 0.00 beside a live chart; the first usable quote fills it.

#include "DetailTestSupport.h"

#include "server/FaultSwitches.h"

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

INSTANTIATE_TEST_SUITE_P(ScreenClasses, QuoteHeaderTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return std::string(test::kScreens[info.param].name); });

}  // namespace
}  // namespace zt
