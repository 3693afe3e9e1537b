// What the alert screens make of what the user types and what the server sends: the value field's
// filter, the rows of today's alerts and hints, and the alert list's codes and times.

#include "alerts/AlertValueInput.h"
#include "alerts/MsgWarnCell.h"
#include "alerts/WarningListViewModel.h"
#include "foundation/Clock.h"
#include "foundation/DateFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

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
    // 2026-03-02 14:05:09 in Shanghai.
    std::tm utc{};
    utc.tm_year = 126;
    utc.tm_mon = 2;
    utc.tm_mday = 2;
    utc.tm_hour = 6;
    utc.tm_min = 5;
    utc.tm_sec = 9;
    long long at = static_cast<long long>(timegm(&utc));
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
    const std::string today = formatDate(Clock::wallNow(), "yyyyMMdd", "Asia/Shanghai", "en_US_POSIX");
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

// The server's times are Shanghai wall times: "今天" and a hint's time are worked out in Shanghai
// whatever zone the machine has.
TEST(WarningListTest, TimesAreShanghaiTimesOnAnyMachine) {
    // 2026-12-13 23:23:27 UTC: already 07:23:27 on the 14th in Shanghai.
    std::tm utc{};
    utc.tm_year = 126;
    utc.tm_mon = 11;
    utc.tm_mday = 13;
    utc.tm_hour = 23;
    utc.tm_min = 23;
    utc.tm_sec = 27;
    const std::time_t instant = timegm(&utc);
    TestClock clock(std::chrono::system_clock::from_time_t(instant));
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    for (const char* zone : {"UTC", "America/New_York", "Asia/Shanghai", "Europe/Berlin"}) {
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_EQ(WarningListViewModel::timeString("20261214072327"), "今天 07:23:27") << zone;
        EXPECT_EQ(WarningListViewModel::timeString("20261213230000"), "2026-12-13 23:00:00") << zone;
        // A hint at 10:00 in Shanghai (02:00 UTC).
        EXPECT_EQ(MsgWarnCell::timeStringForCorvessa(static_cast<long long>(instant) + 2 * 3600 + 36 * 60 + 33), "10:00:00") << zone;
    }
    if (saved) setenv("TZ", before.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace zt
