/*
 * Tests the chart models and text formatters against small fixture replies. A candle model needs
 * its calls in order: setKLinesArray stores the newest-first reply, initFormat builds the
 * oldest-first rows, and setKCount with updateCandleData(offset) cuts the visible window and
 * recomputes the price, volume and indicator scales. Game bars go through initFormatOrvantis,
 * which works out the averages itself, and minute points go through updateMiniData, which builds a
 * scale centred on the previous close. The KLineData cases check that trend bounds widen outward
 * to whole thousands.
 */
#include "ChartFixtures.h"
#include "charts/KLineData.h"
#include "charts/KLineFormat.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace zt {
namespace {

using test::candle;
using test::candles;
using test::gameBar;
using test::indicatorLine;

// Builds rows for `count` fixture candles; kCount and the window are left to the caller, so data()
// is not meaningful until updateCandleData runs.
KLineModel candleModel(int count) {
    KLineModel m;
    m.setKLinesArray(candles(count));
    m.initFormat();
    return m;
}

// The bar index (0 = oldest) of a visible row, from the time the fixture gives it.
int64_t barIndex(const BarRow& row) { return std::stoll(row.text(kBarTime)) - 20150101; }

// The reply lists its bars newest first, so after initFormat the later bar (20150528) is row 1 and
// the earlier bar is row 0.
TEST(KLineModel, RowsRunOldestFirstWithTheReplyFieldsInTheirColumns) {
    KLineModel m;
    m.setKLinesArray(std::vector{candle(20150528, 10200, 10500, 9800, 10000, 10100, 123456789012ull, 10050, 0, 9990),
                                 candle(20150527, 1, 2, 3, 4, 5)});
    m.initFormat();
    ASSERT_EQ(m.totalData().size(), 2u);
    EXPECT_EQ(m.totalData()[0].text(kBarTime), "20150527");
    const BarRow& r = m.totalData()[1];
    // The expected column order is open, high, low, close, amount, MA5, MA10, MA20, previous
    // close, time. Prices show as thousandths with three decimals, an unset MA10 prints as 0.000,
    // and the amount stays a whole number.
    std::array<std::string, 10> want = {"10.200", "10.500", "9.800", "10.000", "123456789012",
                                        "10.050", "0.000",  "9.990", "10.100", "20150528"};
    EXPECT_EQ(r.texts, want);
    EXPECT_FLOAT_EQ(r.value(kBarHigh), 10.5f);
}

TEST(KLineModel, WindowIsCutFromTheNewestBarAndTheOffsetClampedAtTheOldest) {
    // Each case gives bars, kCount and offset, then the expected first and last bar indices and
    // the slider. For example, 200 bars with kCount 50 and offset 30 end 30 bars before the newest
    // (199 − 30 = 169) and start at 120. Offsets of 500 and −1 both land on 150, the oldest full
    // window covering bars 0–49.
    struct Case {
        int bars;
        int64_t kCount, offset;
        int64_t first, last, slider;
    } cases[] = {
        {200, 50, 0, 150, 199, 0},    {200, 50, 30, 120, 169, 30}, {200, 50, 500, 0, 49, 150},
        {200, 50, -1, 0, 49, 150},    {30, 50, 0, 0, 29, 0},       {30, 50, 7, 0, 29, 0},
        {30, -5, 3, 0, 29, 0},  // a negative count takes every bar
    };
    // With 30 bars, fewer than kCount, every bar is shown and the slider stays 0 whatever offset
    // is asked for.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bars << " bars, kCount " << c.kCount << ", offset " << c.offset);
        KLineModel m = candleModel(c.bars);
        m.setKCount(c.kCount);
        m.updateCandleData(c.offset);
        auto rows = m.data();
        ASSERT_EQ(static_cast<int64_t>(rows.size()), c.last - c.first + 1);
        EXPECT_EQ(barIndex(rows.front()), c.first);
        EXPECT_EQ(barIndex(rows.back()), c.last);
        EXPECT_EQ(m.sliderNumber(), c.slider);
    }
}

TEST(KLineModel, PriceScaleTakesHighsLowsAndNonZeroAverages) {
    KLineModel m;
    // Newest first: the second bar has an MA20 above every high and an MA5 below every low.
    m.setKLinesArray(std::vector{candle(2, 10000, 10400, 9900, 10100, 10000, 5000, 0, 0, 0),
                                 candle(1, 10000, 10300, 9800, 10000, 10000, 7000, 9500, 0, 10800)});
    m.initFormat();
    m.setKCount(10);
    m.updateCandleData(0);
    // MA20 (10800) is above both highs and MA5 (9500) is below both lows, so the averages set the
    // scale: 10.8 at the top and 9.5 at the bottom.
    EXPECT_NEAR(m.maxValue(), 10.8, 1e-5);
    EXPECT_NEAR(m.minValue(), 9.5, 1e-5);
    // The volume scale reads the amount field, giving 7000 rather than the fixture's volume of
    // 700, and its floor stays at 0.
    EXPECT_EQ(m.volMaxValue(), 7000);
    EXPECT_EQ(m.volMinValue(), 0);

    KLineModel noAverages;
    noAverages.setKLinesArray(std::vector{candle(1, 10000, 10300, 9800, 10000, 10000)});
    noAverages.initFormat();
    noAverages.setKCount(10);
    noAverages.updateCandleData(0);
    EXPECT_NEAR(noAverages.minValue(), 9.8, 1e-5);  // the averages of 0 are not a low

    // A model with no reply still runs updateCandleData and ends with no rows and zero price
    // bounds.
    KLineModel empty;
    empty.initFormat();
    empty.setKCount(10);
    empty.updateCandleData(0);
    EXPECT_TRUE(empty.data().empty());
    EXPECT_EQ(empty.maxValue(), 0);
    EXPECT_EQ(empty.minValue(), 0);
}

// With 10 bars, kCount 4 and offset 1, the window runs from bar 9 − 1 = 8 back to bar 5. DIFF has
// one point per bar, so its texts are 5 through 8 starting at window column 0.
TEST(KLineModel, IndicatorLinesAreCutAtTheCandlesBarsAndMacdIsSymmetric) {
    KLineModel m = candleModel(10);
    // A full line, a short one covering the newest 3 bars, and one without points.
    m.setIndicatorArray({indicatorLine("DIFF", {0, 1, 2, 3, 4, 5, 6, 7, 8, 120}), indicatorLine("DEA", {-300, 9, 10}),
                         indicatorLine("MACD", {})});
    m.setTypeIdx(2);
    m.setKCount(4);
    m.updateCandleData(1);  // bars 5-8
    const auto& lines = m.indicatorFormatArray();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].texts, (std::vector<std::string>{"5", "6", "7", "8"}));
    EXPECT_EQ(lines[0].firstBar, 0);
    // The short line's points are bars 7, 8, 9: in view, -300 at bar 7 and 9 at bar 8, not moved to the left.
    EXPECT_EQ(lines[1].texts, (std::vector<std::string>{"-300", "9"}));
    // DEA's three points align to bars 7–9. Bar 7 is the third column of the 5–8 window, so
    // firstBar is 2.
    EXPECT_EQ(lines[1].firstBar, 2);
    EXPECT_TRUE(lines[2].texts.empty());
    EXPECT_EQ(m.sliderNumber(), 1);
    // The indicator scale is symmetric about zero on the largest magnitude in view. The −300 sets
    // ±300, and DIFF's 120 sits at bar 9, outside the window.
    EXPECT_EQ(m.maxIndicatorValue(), 300);
    EXPECT_EQ(m.minIndicatorValue(), -300);

    struct Case {
        int32_t high, low;
        double max, min;
    } macd[] = {{120, -300, 300, -300}, {300, -120, 300, -300}, {200, -200, 200, -200}};
    for (const Case& c : macd) {
        KLineModel k = candleModel(2);
        k.setIndicatorArray({indicatorLine("MACD", {c.high, c.low})});
        k.setTypeIdx(2);
        k.setKCount(5);
        k.updateCandleData(0);
        EXPECT_EQ(k.maxIndicatorValue(), c.max) << c.high << "/" << c.low;
        EXPECT_EQ(k.minIndicatorValue(), c.min) << c.high << "/" << c.low;
    }
}

TEST(KLineModel, IndicatorScaleIsZeroWithoutValuesInView) {
    KLineModel m = candleModel(5);
    m.setKCount(5);
    m.updateCandleData(0);
    EXPECT_EQ(m.maxIndicatorValue(), 0);
    EXPECT_EQ(m.minIndicatorValue(), 0);
    m.setIndicatorArray({indicatorLine("K", {}), indicatorLine("D", {})});
    m.updateCandleData(0);
    // Lines with no points leave both bounds at zero.
    EXPECT_EQ(m.minIndicatorValue(), 0);  // not the largest double, which would print 300 digits
    EXPECT_EQ(m.indicatorFormatArray().size(), 2u);

    std::vector<line> many;
    for (int i = 0; i < 20; ++i) many.push_back(indicatorLine("L" + std::to_string(i), {i}));
    m.setIndicatorArray(many);
    // Of the 20 lines given, only the first kMaxIndicatorLines are kept.
    EXPECT_EQ(m.indicatorArray()->size(), KLineModel::kMaxIndicatorLines);
}

TEST(KLineModel, GameFileKeepsBar19OnWithClientAverages) {
    std::vector<Orvantis_DataCandleStick> bars;
    // Bar i is priced 1000 × (i + 1) thousandths, so bar 19 closes at 20.000 and bars 15–19
    // average (16 + … + 20) / 5 = 18.000.
    for (uint32_t i = 0; i < 30; ++i) bars.push_back(gameBar(20150101 + i, 1000 * (i + 1)));
    KLineModel m;
    m.setKLinesArray(bars);
    ASSERT_TRUE(m.initFormatOrvantis());
    // Rows begin at bar 19, the first bar with 20 bars behind it for MA20, so 30 bars give 30 − 19
    // = 11 rows.
    ASSERT_EQ(m.totalData().size(), 11u);
    const BarRow& first = m.totalData()[0];
    EXPECT_EQ(first.text(kBarTime), "20150120");
    EXPECT_EQ(first.text(kBarClose), "20.000");
    EXPECT_EQ(first.text(kBarMA5), "18.000");   // bars 15-19
    EXPECT_EQ(first.text(kBarMA10), "15.500");  // bars 10-19
    EXPECT_EQ(first.text(kBarMA20), "10.500");  // bars 0-19
    // The previous close comes from bar 18's price (19000).
    EXPECT_EQ(first.text(kBarPreviousClose), "19.000");

    // The 32-bit sum wraps; the rows agree with getMA.
    std::vector<Orvantis_DataCandleStick> big(25, gameBar(1, 1000000000));
    KLineModel w;
    w.setKLinesArray(big);
    ASSERT_TRUE(w.initFormatOrvantis());
    // Five prices of 1e9 sum to 5e9, which wraps to 705032704 in 32 bits, and dividing by 5 gives
    // 141006540.
    EXPECT_EQ(w.getMA(19, 5), (5000000000ull % 4294967296ull) / 5);
    EXPECT_EQ(w.totalData()[0].text(kBarMA5), getPriceFormatString(w.getMA(19, 5)));
    EXPECT_EQ(w.totalData()[0].text(kBarMA20), getPriceFormatString(w.getMA(19, 20)));
    EXPECT_EQ(w.getMA(3, 5), 0u);  // not enough bars before the index
    EXPECT_EQ(w.getMA(3, 0), 0u);

    // Inputs of fewer than 20 bars (0, 10 and 19 here) make initFormatOrvantis return false and
    // leave no rows.
    for (size_t n : {0u, 10u, 19u}) {
        KLineModel s;
        s.setKLinesArray(std::vector<Orvantis_DataCandleStick>(n, gameBar(1, 1000)));
        EXPECT_FALSE(s.initFormatOrvantis()) << n << " bars";
        EXPECT_TRUE(s.totalData().empty());
    }
}

TEST(KLineModel, MinuteScaleIsSymmetricAboutThePreviousClose) {
    auto pt = [](uint32_t time, uint32_t price, uint32_t ave, uint64_t volume) {
        return MinuteLine_ReplyMinuteData::builder().setTime(time).setPrice(price).setAve(ave).setVolume(volume)
            .setAmount(volume * price).build();
    };
    KLineModel m;
    m.setPreviousValue(10);
    m.setKLinesArray(std::vector{pt(93000, 9800, 9900, 100), pt(93100, 10500, 10100, 0)});
    m.updateMiniData();
    // The largest move from the previous close of 10 is +0.5 (to 10.5), so the scale mirrors it to
    // 9.5 even though the lowest price is 9.8. The ratios read ±5.00%.
    EXPECT_NEAR(m.maxValue(), 10.5, 1e-5);
    EXPECT_NEAR(m.minValue(), 9.5, 1e-5);
    EXPECT_FALSE(m.isStop());
    ASSERT_EQ(m.miniData().size(), 2u);
    EXPECT_EQ(m.miniData()[1].texts[1], "10.500");
    EXPECT_EQ(m.getMaxRatio(), "5.00%");
    EXPECT_EQ(m.getMinRatio(), "-5.00%");

    // Present but empty: the previous rows stay.
    m.setKLinesArray(std::vector<MinuteLine_ReplyMinuteData>{});
    m.updateMiniData();
    EXPECT_EQ(m.miniData().size(), 2u);

    // With every price at the previous close and no volume, the model reports isStop and the scale
    // collapses to 10 at both ends.
    KLineModel stopped;
    stopped.setPreviousValue(10);
    stopped.setKLinesArray(std::vector{pt(93000, 10000, 10000, 0), pt(93100, 10000, 10000, 0)});
    stopped.updateMiniData();
    EXPECT_TRUE(stopped.isStop());
    EXPECT_EQ(stopped.maxValue(), 10);
    EXPECT_EQ(stopped.minValue(), 10);

    // Without a previous close set, the ratio text is 0.00%.
    KLineModel noClose;
    noClose.setKLinesArray(std::vector{pt(93000, 10000, 10000, 5)});
    noClose.updateMiniData();
    EXPECT_EQ(noClose.getMaxRatio(), "0.00%");  // not "inf%"
}

TEST(KLineFormat, Texts) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {getVolume(1234567), "1.2万"},
        {getVolume(999999), "9999"},
        {getVolume(12345678901.0), "1.2亿"},
        {getVolumeString(123456789), "1.2亿"},
        {getVolumeString(12345), "1.2万"},
        {getVolumeString(9999.9), "9999"},
        {getFiveAmountString(2345678), "2万"},
        {getFiveAmountString(234567), "2345"},
        {getFiveAmountString(3000000000.0), "3000万"},  // past 32 bits
        {getFiveAmountString(1000000), "10000"},
        {getPriceFormatString(10456), "10.456"},
        {getKLinePriceString(10.456), "10.46"},
        {getFivePriceString(10456), "10.46"},
        {getRatio(-0.0038), "-0.38%"},
        {getDateFormatString("20150527"), "2015/05"},
        {getDateFormatString("1505271030"), "05/27"},
        {getDateFormatString("15052710"), "1505/27"},  // 8 digits read as a day, as the rows say
        {getDateFormatString("abc"), ""},
        {getDateFormatMMDD("20150527"), "2015-05-27"},
        {getDateFormatMMDD("1505271030"), "27/10:30"},
        {getTapTime("93000"), "9:30"},
        {getTapTime("145900"), "14:59"},
        {getTapTime("5930"), "59:30"},
        {getTapTime("12"), ""},
    };
    // Each pair holds a formatter's output and its expected text. Volumes switch to 万 and 亿 units,
    // and prices round to two decimals for display.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    // priceText must agree with getPriceFormatString across the edge values, including 0, values
    // below 1000, and the largest 32-bit value.
    for (uint32_t v : {0u, 7u, 999u, 1000u, 10456u, 4294967295u}) EXPECT_EQ(priceText(v), getPriceFormatString(v));
    EXPECT_EQ(readFloat("10.250"), 10.25f);
    // readFloat gives 0 for text it cannot parse.
    EXPECT_EQ(readFloat("junk"), 0.0f);
}

TEST(KLineData, BoundsWidenToWholeThousands) {
    auto pt = [](uint32_t date, int32_t index, int32_t group) {
        return GroupTrend_ReplyTrendData::builder().setDate(date).setHs300Investment(index).setGroupInvestment(group)
            .build();
    };
    struct Case {
        std::vector<GroupTrend_ReplyTrendData> points;
        double max, min;
    } cases[] = {
        {{pt(1, 1200, 3400), pt(2, -500, 2100), pt(3, 800, -1500)}, 4000, -2000},
        {{pt(1, 100, 900), pt(2, 500, 300)}, 1000, 0},
        {{pt(1, 3000, -2000)}, 3000, -2000},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        KLineData d;
        d.setKLinesArray(c.points);
        d.changeCombineData();
        EXPECT_EQ(d.maxValue(), c.max);
        EXPECT_EQ(d.minValue(), c.min);
        EXPECT_EQ(d.data().size(), c.points.size());
    }
    KLineData d;
    d.setKLinesArray({pt(20150527, -500, 2100)});
    d.changeCombineData();
    // Each row holds the date, the index series and the group series as texts, in that order.
    EXPECT_EQ(d.data()[0], (std::array<std::string, 3>{"20150527", "-500", "2100"}));
}

}  // namespace
}  // namespace zt
