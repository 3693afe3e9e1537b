// What the alert screens make of what the user types and what the server sends: the value field's
// filter, the rows of today's alerts and hints, and the alert list's codes and times.

#include "alerts/AlertValueInput.h"
#include "alerts/MsgWarnCell.h"
#include "alerts/WarningListViewModel.h"
#include "foundation/Clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace zt {
namespace {

TEST(AlertValueInputTest, KeepsDigitsAndOnePointWithinNineCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"12a", "12"},
        {"1.5.", "1.5"},
        {"1234567890", "123456789"},          // a tenth character
        {"价格价格价格价格价格", "价格价格价格价格价"},  // counted in characters, not bytes
        {"1价2", "12"},
        {"a1b2", "1b2"},                      // only the first run goes
        {".", "."},
        {"", ""},
    };
    for (const auto& [typed, kept] : cases) EXPECT_EQ(filterAlertValueText(typed), kept) << typed;
}

TEST(MsgWarnCellTest, AlertRowsByConditionCode) {
    Value item{{"stock", 600000}, {"stock_name", "浦发银行"}, {"date", 20260302}, {"time", 93005}, {"name", "最新价达到"}};
    struct Case {
        double cond;
        Value param;
        const char* second;
    } cases[] = {
        {32, 10.5, "最新价达到 10.5"},
        {1, 0.05, "最新价达到 5.00%"},
        {40, 1, "最新价达到"},
    };
    for (const auto& each : cases) {
        MsgWarnCell cell("MsgWarnCell");
        item["cond"] = each.cond;
        item["param"] = each.param;
        cell.configGoodsWarnCell(item);
        EXPECT_EQ(cell.label0->text(), "09:30:05  浦发银行 600000");
        EXPECT_EQ(cell.label1->text(), each.second) << each.cond;
    }
}

TEST(MsgWarnCellTest, HintRowsCutPositionsToWholePercent) {
    MsgWarnCell cell("MsgWarnCell");
    std::tm local{};
    local.tm_year = 126;
    local.tm_mon = 2;
    local.tm_mday = 2;
    local.tm_hour = 14;
    local.tm_min = 5;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    long long at = static_cast<long long>(std::mktime(&local));
    cell.configCorvessaCell(Value{{"date_time", at}, {"group_name", "稳健成长"}, {"bs_type", "买入"}, {"stock_id", 1000001},
                                  {"stock_name", "平安银行"}, {"pos_src", 0}, {"pos_dst", 2550}});
    EXPECT_EQ(cell.label0->text(), "14:05:09  稳健成长 组合");
    EXPECT_EQ(cell.label1->text(), "买入 000001 平安银行，仓位：0%->25%");
}

TEST(WarningListTest, CodesAndTimes) {
    const std::pair<const char*, const char*> codes[] = {{"600000", "600000"}, {"1000001", "000001"}, {"2001234", "BK1234"}, {"0", "--"}};
    for (const auto& [id, code] : codes) {
        WarningInfoModel row;
        row.goodsId = id;
        EXPECT_EQ(row.getGoodsCodeString(), code) << id;
    }
    std::time_t now = std::chrono::system_clock::to_time_t(Clock::wallNow());
    std::tm local{};
    localtime_r(&now, &local);
    char today[16];
    std::strftime(today, sizeof today, "%Y%m%d", &local);
    EXPECT_EQ(WarningListViewModel::timeString(std::string(today) + "093005"), "今天 09:30:05");
    EXPECT_EQ(WarningListViewModel::timeString("20151229150000"), "2015-12-29 15:00:00");
    EXPECT_EQ(WarningListViewModel::timeString("2015122915"), "--");

    auto make = [](std::uint32_t id, std::optional<std::string> time) {
        auto model = std::make_shared<WarningDetailModel>();
        model->goodsId = id;
        model->warnTime = std::move(time);
        return model;
    };
    auto sorted = WarningListViewModel::sortArrayByTime(
        {make(1, "20151229150000"), make(2, std::nullopt), make(3, std::string(today) + "093005")});
    EXPECT_EQ(sorted[0]->goodsId, 3u);
    EXPECT_EQ(sorted[1]->goodsId, 1u);
    EXPECT_EQ(sorted[2]->goodsId, 2u);
}

}  // namespace
}  // namespace zt
