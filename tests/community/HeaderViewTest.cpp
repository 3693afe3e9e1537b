// The detail header's drawing data: the ring's sectors and legend, and the return line's points and
// labels, checked as numbers.

#include "NetTestSupport.h"

#include "community/BuyCombineDetailHeaderView.h"
#include "community/CorvessaCombineDetailViewModel.h"
#include "services/records/CombineRecords.h"
#include "ui/ColorCustom.h"
#include "views/DeviceProfile.h"

namespace zt::test {
namespace {

// Collects the text of every label in the header's lineArray, in order, so legend and axis labels
// can be compared as one list.
std::vector<std::string> labelTexts(const BuyCombineDetailHeaderView& header) {
    std::vector<std::string> texts;
    for (const auto& label : header.lineArray()) texts.push_back(label->text());
    return texts;
}

TEST(HeaderViewTest, RingRunsClockwiseFromNineOClockAndCashTakesTheRest) {
    // Sets the base device profile, so the view's geometry is measured against fixed sizes.
    DeviceProfile::setCurrent(DeviceProfile::base());
    auto& store = sharedTestStore();
    // Stores the industry records that the quotes' fourth field names by id, so the legend can
    // show their names.
    ASSERT_TRUE(writeAndWait(store, {{2002011, "银行", "YH", "2011"}, {2002012, "医药", "YY", "2012"}, {2002013, "汽车", "QC", "2013"}}));
    auto viewModel = CorvessaCombineDetailViewModel::initWithCombineBean(std::make_shared<CombineBean>());
    auto info = std::make_shared<CombineDetailInfoBean>();
    // The cash balance becomes the 10% cash sector.
    info->setBalance(100000);  // 0.1 of 1,000,000
    info->setStockList({Value::array({0, 0, 600001, 100, ""}), Value::array({0, 0, 600002, 100, ""}), Value::array({0, 0, 600003, 100, ""})});
    viewModel->didReceivedInfo(info);
    auto quote = [](std::uint32_t id, std::uint32_t price, std::uint32_t industry) {
        return DynaValueData_ReplyDynaQuota::builder()
            .setGoodsId(id)
            .setRepFieldValueArray({std::to_string(price), "0", std::to_string(id), std::to_string(industry), "0", "股"})
            .build();
    };
    // The prices are 50000, 30000 and 10000, with the same 100 in each holding, so the holdings
    // split 5:3:1 and cash takes the last tenth: 50%, 30%, 10% and 10%.
    viewModel->didReceivedQuotes(DynaValueData_Reply::builder()
                                     .addQuotaValue(quote(600001, 50000, 2002011))
                                     .addQuotaValue(quote(600002, 30000, 2002012))
                                     .addQuotaValue(quote(600003, 10000, 2002013))
                                     .setRepBegin(0).setTotalSize(3).setCurUpdateMarketTime(0).setCurUpdateMarketDate(0)
                                     .setSortField(0).setSortOrder(false).build());

    auto header = std::make_shared<BuyCombineDetailHeaderView>(Rect{{0, 0}, {320, 200}});
    header->setHeaderType(1);
    header->initWithData(viewModel);
    header->prepareDrawing();
    const auto& sectors = header->sectors();
    ASSERT_EQ(sectors.size(), 4u);
    // Each share becomes degrees from 180: 50% gives 180 (180 to 360), 30% gives 108 (to 468),
    // then 36 and 36 end at 540, one full turn.
    const double bounds[][2] = {{180, 360}, {360, 468}, {468, 504}, {504, 540}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(sectors[i].start, bounds[i][0], 1e-3) << i;
        EXPECT_NEAR(sectors[i].end, bounds[i][1], 1e-3) << i;
    }
    // Each sector has three labels: an empty one, the name and the share.
    EXPECT_EQ(labelTexts(*header), (std::vector<std::string>{"", "银行", "50%", "", "医药", "30%", "", "汽车", "10%", "", "现金", "10%"}));
    // A second drawing replaces the legend instead of adding to it.
    header->prepareDrawing();
    // The 12 subviews are four sectors times three labels; a second call would give 24 if it added
    // to the legend.
    EXPECT_EQ(header->subviews().size(), 12u);
    // Mode 2 takes the legend away and shows the statement.
    header->setHeaderType(2);
    header->prepareDrawing();
    EXPECT_EQ(header->subviews().size(), 1u);

    // A view model with no holdings and no balance still gets one sector, all cash, starting at
    // 180.
    auto empty = std::make_shared<BuyCombineDetailHeaderView>(Rect{{0, 0}, {320, 200}});
    empty->setHeaderType(1);
    empty->initWithData(CorvessaCombineDetailViewModel::initWithCombineBean(std::make_shared<CombineBean>()));
    empty->prepareDrawing();
    ASSERT_EQ(empty->sectors().size(), 1u);
    EXPECT_EQ(empty->sectors()[0].start, 180);
    EXPECT_EQ(labelTexts(*empty), (std::vector<std::string>{"", "现金", "100%"}));
}

TEST(HeaderViewTest, ThreeDayReturnLine) {
    DeviceProfile::setCurrent(DeviceProfile::base());
    auto viewModel = CorvessaCombineDetailViewModel::initWithCombineBean(std::make_shared<CombineBean>());
    // Each point holds a date, the index return and the portfolio return.
    auto point = [](std::uint32_t date, std::int32_t index, std::int32_t group) {
        return GroupTrend_ReplyTrendData::builder().setDate(date).setHs300Investment(index).setGroupInvestment(group).build();
    };
    viewModel->klineData().setKLinesArray({point(20160104, 0, 0), point(20160105, 120, -50), point(20160106, 300, 180)});
    auto header = std::make_shared<BuyCombineDetailHeaderView>(Rect{{0, 0}, {320, 200}});
    header->initWithData(viewModel);
    header->prepareDrawing();
    // The plot height P is the view's 200 less the 39 and 37 margins.
    const double P = 200 - 39 - 37;
    // Entry 0 is the portfolio line and entry 1 is the index line.
    ASSERT_EQ(header->pointArray().size(), 2u);
    // These values fit y = (0.5 - v / 2000) · P. For example, the portfolio's -50 gives 0.525 and
    // its 180 gives 0.41, and the index's 120 gives 0.44 and its 300 gives 0.35.
    const double portfolio[] = {0.5, 0.525, 0.41}, index[] = {0.5, 0.44, 0.35};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(header->pointArray()[0][i].y, portfolio[i] * P, 1e-6);
        EXPECT_NEAR(header->pointArray()[1][i].y, index[i] * P, 1e-6);
        EXPECT_NEAR(header->pointArray()[0][i].x, i * (320 - 50) / 3.0, 1e-9);  // (W - L) / n apart, to the right edge
    }
    EXPECT_EQ(header->colorArray()[0], C3Color());
    auto texts = labelTexts(*header);
    // The first five labels are three axis percentages, then the first and last dates written as
    // year.month.day.
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 5),
              (std::vector<std::string>{"-10%", "0%", "10%", "2016.01.04", "2016.01.06"}));
    EXPECT_EQ(header->gridSegments().size(), 4u);
    // The last grid segment starts at y 39, the same 39 taken from the height for P.
    EXPECT_DOUBLE_EQ(header->gridSegments()[3].first.y, 39);
}

}  // namespace
}  // namespace zt::test
