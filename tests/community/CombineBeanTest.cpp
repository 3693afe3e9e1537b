// The portfolio model's display rules and the community cache.

#include "community/BuyCombineDataManager.h"
#include "community/CombineBean.h"
#include "foundation/Clock.h"
#include "ui/ColorCustom.h"
#include "ui/DateUtility.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

// Builds a ten-value reply row with the portfolio name first; the tests vary the second value, the
// total income (fourth), the creation time (fifth), the focus count (sixth) and the creator
// (eighth), where the creator is split at its first bar into id and name.
std::vector<std::string> row(std::string total, std::string day = "0", std::string creator = "123|Li|Wei",
                             std::string created = "2015-12-31 10:00:00", std::string focus = "10") {
    return {"稳健组合", day, "0", total, created, focus, "0", creator, "7", "0"};
}

TEST(CombineBeanTest, RowValuesOnlyWithExactlyTen) {
    auto full = CombineBean::fromReplyRow(22000123, row("1234"), "http://h/icons/%d.png");
    EXPECT_EQ(full->creatorId(), "123");
    EXPECT_EQ(full->creatorName(), "Li|Wei");
    EXPECT_EQ(full->iconAddress(), "http://h/icons/123.png");
    // A creator with no bar yields no creator id at all.
    auto noBar = CombineBean::fromReplyRow(22000001, row("0", "0", "anonymous"), "");
    EXPECT_FALSE(noBar->creatorId());
    // A row of 9 or 11 values fills no row fields, so the name is unset and income formats as
    // zero.
    for (size_t count : {9u, 11u}) {
        auto values = row("1234");
        values.resize(count, "x");
        auto bean = CombineBean::fromReplyRow(5, values, "http://h/%d.png");
        EXPECT_FALSE(bean->groupName());
        EXPECT_EQ(bean->getTotalIncomeFormat(), "0.00%");
        // The icon number is the group id minus 22000000 as unsigned 32-bit: 5 - 22000000 wraps to
        // 4294967296 - 21999995 = 4272967301.
        EXPECT_EQ(bean->iconAddress(), "http://h/4272967301.png") << "below 22000000 the difference wraps";
    }
}

TEST(CombineBeanTest, DisplayTexts) {
    struct Case {
        std::string total, expected;
    } percents[] = {{"1234", "12.34%"}, {"-50", "-0.50%"}, {"0", "0.00%"}, {"junk", "0.00%"}};
    // Total income is in hundredths of a percent: 1234 gives 12.34%, -50 gives -0.50%, and text
    // that is not a number gives 0.00%.
    for (const auto& c : percents) EXPECT_EQ(CombineBean::fromReplyRow(1, row(c.total), "")->getTotalIncomeFormat(), c.expected);
    struct Focus {
        std::string focus, expected;
    } focuses[] = {{"10000", "10000"}, {"10001", "1.0万"}, {"58000", "5.8万"}, {"250000", "25.0万"}};
    for (const auto& c : focuses)
        EXPECT_EQ(CombineBean::fromReplyRow(1, row("0", "0", "1|a", "2015-12-31", c.focus), "")->getFocusNumber(), c.expected);
}

TEST(CombineBeanTest, CreationDayRelativeToToday) {
    auto dayText = [](int daysBack) {
        auto day = Clock::wallNow() - std::chrono::hours(24) * daysBack;
        return stringFromDate(day, "yyyy-MM-dd");
    };
    struct Case {
        int daysBack;
        std::string expected;
    } cases[] = {{0, "创建于今天"}, {1, "创建于昨天"}, {30, "创建于30天前"}, {31, "创建于" + dayText(31)}, {-3, "创建于" + dayText(-3)}};
    for (const auto& c : cases) {
        auto bean = CombineBean::fromReplyRow(1, row("0", "0", "1|a", dayText(c.daysBack) + " 09:30:00"), "");
        EXPECT_EQ(bean->getCreateDateFormat(), c.expected) << c.daysBack;
    }
}

TEST(CombineBeanTest, Colours) {
    EXPECT_EQ(CombineBean::getValueColor(std::string("0.00%")), T2Color());
    EXPECT_EQ(CombineBean::getValueColor(std::string("-0.01%")), C2Color());
    EXPECT_EQ(CombineBean::getValueColor(std::string("0.01")), C1Color());
    struct Case {
        double percent;
        Color expected;
    } palette[] = {{-0.01, Q1Color()}, {0, Q2Color()}, {9.99, Q2Color()}, {10, Q3Color()}, {49.99, Q3Color()}, {50, Q4Color()}};
    for (const auto& c : palette) EXPECT_EQ(CombineBean::getSubviewColor(c.percent), c.expected) << c.percent;
}

TEST(CombineBeanTest, ACachedPortfolioTakesTheValuesOfALaterReply) {
    auto& cache = BuyCombineDataManager::sharedBuyCombineDataManager();
    // The cache is a process-wide singleton, so it is emptied first to keep other tests' beans out
    // of it.
    cache.reset();
    auto first = cache.addCombineBean(CombineBean::fromReplyRow(22000001, row("100"), ""));
    // A second bean with the same group id returns the cached bean, updated with the newer values.
    auto again = cache.addCombineBean(CombineBean::fromReplyRow(22000001, row("250"), ""));
    EXPECT_EQ(again, first) << "one shared bean per portfolio";
    EXPECT_EQ(first->totalIncome(), "250");
    EXPECT_EQ(cache.combineDate().size(), 1u);
    cache.setMineType(22000001, "3");
    cache.clearMineTypes();
    EXPECT_FALSE(cache.mineType(22000001));
}

}  // namespace
}  // namespace zt
