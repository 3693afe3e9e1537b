/*
 * Builds each text of the two quote headers from one GoodsModel. Every value function checks the
 * record's own has-flag and returns kNoValue through given until that flag is set; once it is set,
 * it returns the model's formatted string. kindOf sorts the security by its id, and the functions
 * that take a Kind use it to pick the stock, index or sector formatter. The landscape price and
 * colour both go through twoDecimals, so the colour judges the price as it is shown.
 */
#include "QuoteHeaderText.h"

#include "services/DataFormat.h"
#include "services/StockConstants.h"
#include "ui/ColorCustom.h"

#include <cstdlib>

namespace zt::QuoteHeaderText {

namespace {

// The caller builds the text before the flag is checked, so each getter runs even for a value not
// given yet; only the flag decides what shows.
std::string given(bool has, std::string text) { return has ? std::move(text) : std::string(kNoValue); }

// Thousandths as the landscape writes them: two decimals, of the value cut to whole thousandths.
std::string twoDecimals(double thousandths) {
    // The cast cuts toward zero, so 12345.9 thousandths is sent as "12345". If the formatter gives
    // nothing, the text is kNoValue.
    const auto whole = static_cast<long long>(thousandths);
    return DataFormat::getDataByFormat(std::to_string(whole), 9).value_or(kNoValue);
}

}  // namespace

Kind kindOf(const GoodsModel& goods) {
    // The id is narrowed to 32 bits before the tests. The sector test runs first, so an id that
    // both tests accept counts as a sector.
    const auto id = static_cast<std::int32_t>(goods.goodsId());
    if (StockConstants::isBK(id)) return Kind::Sector;
    if (StockConstants::isZS(id)) return Kind::Index;
    return Kind::Stock;
}

std::string price(const GoodsModel& goods) { return given(goods.hasPrice(), goods.getDetailPriceString()); }

std::string changeLine(const GoodsModel& goods) {
    return given(goods.hasZDF(), goods.joinUpOrDownBeforeZDF()) + "  " + given(goods.hasZhangDie(), goods.getZhangDieString());
}

std::string open(const GoodsModel& goods) { return given(goods.hasOpen(), goods.getOpenString()); }
std::string high(const GoodsModel& goods) { return given(goods.hasHigh(), goods.getHighString()); }
std::string low(const GoodsModel& goods) { return given(goods.hasLow(), goods.getLowString()); }
std::string turnOver(const GoodsModel& goods) { return given(goods.hasTurnOver(), goods.getTurnString()); }

std::string volume(const GoodsModel& goods, Kind kind) {
    return given(goods.hasVolume(), kind == Kind::Stock ? goods.getVolumeString() : goods.getBKVolumeString());
}

std::string PE(const GoodsModel& goods, Kind kind) {
    // An index or sector shows PE() through std::to_string rather than the stock formatter.
    return given(goods.hasPE(), kind == Kind::Stock ? goods.getPEString() : std::to_string(goods.PE()));
}

std::string PB(const GoodsModel& goods, Kind kind) {
    return given(goods.hasPB(), kind == Kind::Stock ? goods.getPBString() : std::to_string(goods.PB()));
}

std::string totalValue(const GoodsModel& goods, Kind kind) {
    switch (kind) {
    case Kind::Stock: return given(goods.hasTotalValue(), goods.getTotalValueString());
    case Kind::Index: return given(goods.hasTotalValue(), goods.getZSTotalValueString());
    case Kind::Sector: return given(goods.hasTotalValue(), goods.getBKTotalValueString());
    }
    // This is reached only if kind holds a value outside the three enumerators.
    return kNoValue;
}

std::string landscapePrice(const GoodsModel& goods) { return given(goods.hasPrice(), twoDecimals(goods.price())); }

std::string signedChangePercent(const GoodsModel& goods) { return given(goods.hasZDF(), goods.joinPlusSignBeforeZDF()); }

Color landscapeColor(const GoodsModel& goods) {
    if (!goods.hasPrice() || !goods.hasPrePrice()) return T2Color();
    // The two texts compared, as they read.
    const double now = std::strtod(twoDecimals(goods.price()).c_str(), nullptr);
    const double before = std::strtod(twoDecimals(static_cast<double>(goods.prePrice())).c_str(), nullptr);
    return compareCurrentWithPrevious(now, before);
}

}  // namespace zt::QuoteHeaderText
