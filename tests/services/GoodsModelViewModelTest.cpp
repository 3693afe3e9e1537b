/*
 * Checks the display strings GoodsModel builds from its stored figures: prices, changes and
 * percentages, amounts that switch to 万 or 亿 units, holding figures, trade signals, codes and
 * position times. Each case pairs a setter lambda with a pointer to a const string method.
 * expectFigures builds a fresh model with a non-zero id for each case, because several methods
 * show dashes when the id is 0.
 */
#include "services/GoodsModel.h"

#include "foundation/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

using namespace zt;

namespace {

using TextOperation = std::string (GoodsModel::*)() const;

// what labels the failure, set prepares the model, operation is the formatter to call and expected
// is its exact text.
struct FigureCase {
    const char* what;
    std::function<void(GoodsModel&)> set;
    TextOperation operation;
    const char* expected;
};

// Id 600000 is set before the case's setter runs, so a case can still overwrite it.
GoodsModel stockWith(const std::function<void(GoodsModel&)>& set) {
    GoodsModel model;
    model.setGoodsId(600000);
    set(model);
    return model;
}

void expectFigures(const std::vector<FigureCase>& cases) {
    for (const auto& c : cases) {
        const GoodsModel model = stockWith(c.set);
        EXPECT_EQ((model.*c.operation)(), c.expected) << c.what;
    }
}

// Wraps one setter call in a lambda, so a case reads SET(setPrice(12340)).
#define SET(expr) [](GoodsModel& m) { m.expr; }

}  // namespace

TEST(GoodsModelFormat, PricesAndChanges) {
    // Prices are in thousandths, so 12340 shows as 12.34. The list price keeps two decimals up to
    // 100000000 and drops to one above that. The detail price drops to one decimal above 10^7 and
    // to none above 10^8.
    expectFigures({
        {"price 12.34", SET(setPrice(12340)), &GoodsModel::getPriceString, "12.34"},
        {"price at the bound", SET(setPrice(100000000)), &GoodsModel::getPriceString, "100000.00"},
        {"price above the bound", SET(setPrice(100000001)), &GoodsModel::getPriceString, "100000.0"},
        {"very large price", SET(setPrice(1e15)), &GoodsModel::getPriceString, "1000000000000.0"},
        {"negative price", SET(setPrice(-12340)), &GoodsModel::getPriceString, "-12.34"},
        {"detail price", SET(setPrice(10000000)), &GoodsModel::getDetailPriceString, "10000.00"},
        {"detail price above 10^7", SET(setPrice(10000001)), &GoodsModel::getDetailPriceString, "10000.0"},
        {"detail price above 10^8", SET(setPrice(100000001)), &GoodsModel::getDetailPriceString, "100000"},
        {"no change", SET(setZhangDie(0)), &GoodsModel::getZhangDieString, "0.00"},
        {"falling change", SET(setZhangDie(-1500)), &GoodsModel::getZhangDieString, "-1.50"},
        {"open", SET(setOpen(9990)), &GoodsModel::getOpenString, "9.99"},
        {"high", SET(setHigh(10010)), &GoodsModel::getHighString, "10.01"},
        {"low", SET(setLow(-10)), &GoodsModel::getLowString, "-0.01"},
        {"PE", SET(setPE(1550)), &GoodsModel::getPEString, "15.50"},
        {"PB", SET(setPB(-75)), &GoodsModel::getPBString, "-0.75"},
    });
}

TEST(GoodsModelFormat, PercentagesAndSigns) {
    // ZDF and HSL are in hundredths of a percent, so 125 is 1.25%. The plus sign and the up arrow
    // go only before a positive value. A negative value gets the down arrow before its own minus
    // sign, and zero gets neither. The volume ratio is a fraction, so 0.25 shows as 25%.
    expectFigures({
        {"ZDF up", SET(setZDF(125)), &GoodsModel::getZDFPercentString, "1.25%"},
        {"ZDF down", SET(setZDF(-125)), &GoodsModel::getZDFPercentString, "-1.25%"},
        {"ZDF flat", SET(setZDF(0)), &GoodsModel::getZDFPercentString, "0.00%"},
        {"plus on up", SET(setZDF(125)), &GoodsModel::joinPlusSignBeforeZDF, "+1.25%"},
        {"plus on smallest up", SET(setZDF(1)), &GoodsModel::joinPlusSignBeforeZDF, "+0.01%"},
        {"no plus on down", SET(setZDF(-125)), &GoodsModel::joinPlusSignBeforeZDF, "-1.25%"},
        {"no plus on flat", SET(setZDF(0)), &GoodsModel::joinPlusSignBeforeZDF, "0.00%"},
        {"plus on ZDF5", SET(setZDF5(300)), &GoodsModel::joinPlusSignBeforeZDF5, "+3.00%"},
        {"ZDF5 down", SET(setZDF5(-300)), &GoodsModel::getZDF5PercentString, "-3.00%"},
        {"arrow up", SET(setZDF(125)), &GoodsModel::joinUpOrDownBeforeZDF, "↑1.25%"},
        {"arrow down", SET(setZDF(-125)), &GoodsModel::joinUpOrDownBeforeZDF, "↓-1.25%"},
        {"no arrow on flat", SET(setZDF(0)), &GoodsModel::joinUpOrDownBeforeZDF, "0.00%"},
        {"HSL", SET(setHSL(345)), &GoodsModel::getHSLString, "3.45%"},
        {"HSL zero", SET(setHSL(0)), &GoodsModel::getHSLString, "0.00%"},
        {"turnover zero", SET(setTurnOver(0)), &GoodsModel::getTurnString, "0.00%"},
        {"volume ratio", SET(setVolRatio(0.25)), &GoodsModel::getVolRatioString, "25%"},
    });
}

// Bigamt and volume switch units by magnitude, and only strictly above each bound. 99999999 rounds
// to 10000.00万, exactly 10^8 stays in 万 for either sign, and 100000001 becomes 1.00亿. Volume stays
// a plain integer up to 10000.
TEST(GoodsModelFormat, AmountsSwitchUnitsAtTheirBounds) {
    // Below 10^7 the sector volume shows a thousandth of the value, so 10000000 gives 10000.0. It
    // switches to 万 just above 10^7 and to 亿 just above 10^10. Total value has no decimals, so
    // 260000000 rounds 2.6 up to 3亿 and 10000001 rounds to 0亿. The index value's plain branch
    // shows a tenth (10000 gives 1000.00), yet 10001 already gives 1.00万. The sector value
    // switches above 10^6 and 10^9.
    expectFigures({
        {"bigamt below 1亿", SET(setBigamt(99999999)), &GoodsModel::getBigamtString, "10000.00万"},
        {"bigamt exactly 1亿", SET(setBigamt(100000000)), &GoodsModel::getBigamtString, "10000.00万"},
        {"bigamt above 1亿", SET(setBigamt(100000001)), &GoodsModel::getBigamtString, "1.00亿"},
        {"bigamt 1.5亿", SET(setBigamt(150000000)), &GoodsModel::getBigamtString, "1.50亿"},
        {"bigamt -1.5亿", SET(setBigamt(-150000000)), &GoodsModel::getBigamtString, "-1.50亿"},
        {"bigamt exactly -1亿", SET(setBigamt(-100000000)), &GoodsModel::getBigamtString, "-10000.00万"},
        {"bigamt zero", SET(setBigamt(0)), &GoodsModel::getBigamtString, "0.00万"},
        {"bigamt huge", SET(setBigamt(123456789000000)), &GoodsModel::getBigamtString, "1234567.89亿"},
        {"volume at 万 bound", SET(setVolume(10000)), &GoodsModel::getVolumeString, "10000"},
        {"volume above 万 bound", SET(setVolume(10001)), &GoodsModel::getVolumeString, "1.0万"},
        {"volume below -万 bound", SET(setVolume(-10001)), &GoodsModel::getVolumeString, "-1.0万"},
        {"volume small negative", SET(setVolume(-5)), &GoodsModel::getVolumeString, "-5"},
        {"volume zero", SET(setVolume(0)), &GoodsModel::getVolumeString, "0"},
        {"volume at 亿 bound", SET(setVolume(100000000)), &GoodsModel::getVolumeString, "10000.0万"},
        {"volume above 亿 bound", SET(setVolume(100000001)), &GoodsModel::getVolumeString, "1.0亿"},
        {"sector volume plain", SET(setVolume(10000000)), &GoodsModel::getBKVolumeString, "10000.0"},
        {"sector volume 万", SET(setVolume(10000001)), &GoodsModel::getBKVolumeString, "1.0万"},
        {"sector volume below 亿", SET(setVolume(10000000000)), &GoodsModel::getBKVolumeString, "1000.0万"},
        {"sector volume 亿", SET(setVolume(10000000001)), &GoodsModel::getBKVolumeString, "0.1亿"},
        {"total value plain", SET(setTotalValue(10000)), &GoodsModel::getTotalValueString, "10000"},
        {"total value 万", SET(setTotalValue(10001)), &GoodsModel::getTotalValueString, "1万"},
        {"total value below 亿", SET(setTotalValue(10000000)), &GoodsModel::getTotalValueString, "1000万"},
        {"total value 亿 rounds", SET(setTotalValue(260000000)), &GoodsModel::getTotalValueString, "3亿"},
        {"total value just over the 亿 bound", SET(setTotalValue(10000001)), &GoodsModel::getTotalValueString, "0亿"},
        {"index value plain", SET(setTotalValue(10000)), &GoodsModel::getZSTotalValueString, "1000.00"},
        {"index value 万", SET(setTotalValue(10001)), &GoodsModel::getZSTotalValueString, "1.00万"},
        {"index value 亿", SET(setTotalValue(10000001)), &GoodsModel::getZSTotalValueString, "0.10亿"},
        {"sector value plain", SET(setTotalValue(1000000)), &GoodsModel::getBKTotalValueString, "1000.00"},
        {"sector value 万", SET(setTotalValue(1000001)), &GoodsModel::getBKTotalValueString, "1.00万"},
        {"sector value 亿", SET(setTotalValue(1000000001)), &GoodsModel::getBKTotalValueString, "0.10亿"},
    });
}

// A positive DayPLR gets B before its text and a negative one gets S before its own minus sign.
// Zero, no text or non-numeric text all give 0.
TEST(GoodsModelFormat, HoldingsPositionsAndSignals) {
    // Holding figures are floats shown with two decimals, and the profit ratio is multiplied by
    // 100. The average cost is the integer quotient tmat / tvol read in hundredths: 1234 / 100
    // truncates to 12, shown as 0.12, and no quantity gives 0.00. With cost 1000 / 100 = 10 (0.10)
    // and price 110 in thousandths (0.11), the float value is 10.00%. Without a cost it is --.
    expectFigures({
        {"float profit", SET(setFloatProfit(-12.5f)), &GoodsModel::getFloatProfitString, "-12.50"},
        {"profit ratio", SET(setProfitRatio(0.05f)), &GoodsModel::getProfitRatioString, "5.00%"},
        {"market value", SET(setMarketValue(1234.5f)), &GoodsModel::getMarketValueString, "1234.50"},
        {"cost price", SET(setChiCangCostPrice(9.87f)), &GoodsModel::getChiCangCostPriceString, "9.87"},
        {"held quantity", SET(setVol(300)), &GoodsModel::getVolString, "300"},
        {"average cost is an integer quotient", [](GoodsModel& m) { m.setTmat(1234); m.setTvol(100); },
         &GoodsModel::getCostPrice, "0.12"},
        {"average cost without quantity", SET(setTmat(1234)), &GoodsModel::getCostPrice, "0.00"},
        {"negative average cost", [](GoodsModel& m) { m.setTmat(-1234); m.setTvol(100); }, &GoodsModel::getCostPrice,
         "-0.12"},
        {"float value", [](GoodsModel& m) { m.setTmat(1000); m.setTvol(100); m.setPrice(110); },
         &GoodsModel::getFloatValue, "10.00%"},
        {"float value without cost", SET(setPrice(110)), &GoodsModel::getFloatValue, "--"},
        {"buy point", SET(setDayPLR("3")), &GoodsModel::getDayPLR, "B3"},
        {"sell point keeps its sign", SET(setDayPLR("-3")), &GoodsModel::getDayPLR, "S-3"},
        {"no point", SET(setDayPLR("0")), &GoodsModel::getDayPLR, "0"},
        {"no text", SET(setDayPLR(std::nullopt)), &GoodsModel::getDayPLR, "0"},
        {"non-numeric text", SET(setDayPLR("abc")), &GoodsModel::getDayPLR, "0"},
    });
}

TEST(GoodsModelFormat, EmptyModelShowsDashesWhereTheIdIsTested) {
    // The empty model has id 0, so the formatters that test the id print -- even though price, ZDF
    // and quantity are set.
    const auto empty = GoodsModel::emptyGoodsModel();
    empty->setPrice(12340);
    empty->setZDF(125);
    empty->setVol(5);
    const TextOperation idTested[] = {
        &GoodsModel::getGoodsCodeString,   &GoodsModel::getPriceString,         &GoodsModel::getDetailPriceString,
        &GoodsModel::getZhangDieString,    &GoodsModel::getZDFPercentString,    &GoodsModel::getZDF5PercentString,
        &GoodsModel::getHSLString,         &GoodsModel::getFloatProfitString,   &GoodsModel::getProfitRatioString,
        &GoodsModel::getMarketValueString, &GoodsModel::getChiCangCostPriceString, &GoodsModel::getVolString,
    };
    for (auto operation : idTested) EXPECT_EQ(((*empty).*operation)(), "--");
    // The plain ones look at their value only.
    EXPECT_EQ(empty->getOpenString(), "0.00");
    EXPECT_EQ(empty->getVolumeString(), "0");
}

TEST(GoodsModelFormat, SectorCode) {
    // Here the sector id 2001005 prints as BK plus its last four digits and the stock id 1000001
    // as its last six digits. Only the sector gets a BK string.
    GoodsModel sector;
    sector.setGoodsId(2001005);
    EXPECT_EQ(sector.getGoodsCodeString(), "BK1005");
    EXPECT_EQ(sector.getBKString(), "BK1005");
    GoodsModel stock;
    stock.setGoodsId(1000001);
    EXPECT_EQ(stock.getGoodsCodeString(), "000001");
    EXPECT_EQ(stock.getBKString(), std::nullopt);
}

TEST(GoodsModelFormat, CreateTimeLabelsTodayYesterdayAndOlderDays) {
    // TZ is set for the whole process and tzset rereads it, so the day boundaries below follow
    // that zone.
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    TestClock clock;  // 2026-03-02 09:25 in Shanghai
    // A time on the current day is labelled 今天 with HH:MM, seconds dropped, and the day before
    // gets 昨天. Older days, even a year back, show month-day without the year. A date alone gives
    // just 今天, and unparseable text comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"2026-03-02 14:30:00", "今天\n14:30"},
        {"2026-03-01 09:00", "昨天\n09:00"},
        {"2026-02-27 10:00", "02-27\n10:00"},
        {"2025-03-02 10:00", "03-02\n10:00"},
        {"2026-03-02", "今天"},
        {"garbage", "garbage"},
    };
    for (const auto& [ct, expected] : cases) {
        GoodsModel position;
        position.setGoodsId(600000);
        position.setCt(ct);
        EXPECT_EQ(position.getCreateTime(), expected) << ct;
    }
}
