// Display texts of a GoodsModel: the same value reads the same on every screen.

#include "services/GoodsModel.h"

#include "foundation/Clock.h"
#include "services/StockConstants.h"
#include "services/TextFormat.h"

#include <chrono>
#include <cinttypes>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace zt {

namespace {

constexpr const char* kNoValue = "--";

// Zero is special-cased; otherwise the value is divided by 100, so 1234 gives "12.34%".
std::string percentOrZero(std::int64_t hundredths) {
    if (hundredths == 0) return "0.00%";
    return formatText("%.2f%%", static_cast<double>(hundredths) / 100);
}

std::string withPlusSign(std::int64_t hundredths, std::string text) {
    // Only values of 1 or more get a plus; zero stays bare, and negative values already carry
    // their minus.
    return hundredths >= 1 ? "+" + text : text;
}

// The integer value of a text: leading blanks, an optional sign and digits; 0 when there are none;
// saturated when out of range.
std::int64_t integerValue(const OptionalText& text) {
    if (!text) return 0;
    return std::strtoll(text->c_str(), nullptr, 10);
}

// Integer quotient tmat / tvol, 0 when tvol is 0.
std::int64_t averageCost(std::int64_t tmat, std::int64_t tvol) {
    if (tvol == 0) return 0;
    // INT64_MIN divided by -1 does not fit in int64, so this one case returns the maximum instead.
    if (tvol == -1 && tmat == std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::max();
    // Integer division truncates toward zero: 1005 / 10 gives 100.
    return tmat / tvol;
}

// Days on the local calendar since the civil epoch, for whole-day differences.
std::int64_t localDayNumber(int year, unsigned month, unsigned day) {
    // The difference of two such numbers is a count of whole calendar days.
    return std::chrono::sys_days(std::chrono::year_month_day(std::chrono::year(year), std::chrono::month(month),
                                                             std::chrono::day(day)))
        .time_since_epoch()
        .count();
}

}  // namespace

std::string GoodsModel::getGoodsCodeString() const { return PublicUnit::getGoodsCodeString(goodsId_); }

OptionalText GoodsModel::getBKString() const {
    if (!StockConstants::isBK(static_cast<std::int32_t>(goodsId_))) return std::nullopt;
    return getGoodsCodeString();
}

std::string GoodsModel::getPriceString() const {
    if (goodsId_ == 0) return kNoValue;
    // Example: 12340 thousandths gives "12.34"; above 100000000 only one decimal is shown.
    return formatText(price_ > 100000000 ? "%.1f" : "%.2f", price_ / 1000);
}

std::string GoodsModel::getDetailPriceString() const {
    if (goodsId_ == 0) return kNoValue;
    // Three tiers: whole units above 100000000, one decimal above 10000000, otherwise two
    // decimals.
    const char* format = price_ > 100000000 ? "%.0f" : price_ > 10000000 ? "%.1f" : "%.2f";
    return formatText(format, price_ / 1000);
}

std::string GoodsModel::getZhangDieString() const {
    if (goodsId_ == 0) return kNoValue;
    if (zhangDie_ == 0) return "0.00";
    return formatText("%.2f", static_cast<double>(zhangDie_) / 1000);
}

// These getters skip the id-0 test, so a placeholder record shows "0.00" here, not "--".
std::string GoodsModel::getOpenString() const { return formatText("%.2f", static_cast<double>(open_) / 1000); }
std::string GoodsModel::getHighString() const { return formatText("%.2f", static_cast<double>(high_) / 1000); }
std::string GoodsModel::getLowString() const { return formatText("%.2f", static_cast<double>(low_) / 1000); }
std::string GoodsModel::getPEString() const { return formatText("%.2f", static_cast<double>(PE_) / 100); }
std::string GoodsModel::getPBString() const { return formatText("%.2f", static_cast<double>(PB_) / 100); }

std::string GoodsModel::getZDFPercentString() const { return goodsId_ == 0 ? kNoValue : percentOrZero(ZDF_); }
std::string GoodsModel::getZDF5PercentString() const { return goodsId_ == 0 ? kNoValue : percentOrZero(ZDF5_); }
std::string GoodsModel::getHSLString() const { return goodsId_ == 0 ? kNoValue : percentOrZero(HSL_); }
std::string GoodsModel::getTurnString() const { return formatText("%.2f%%", static_cast<double>(turnOver_) / 100); }

std::string GoodsModel::joinPlusSignBeforeZDF() const { return withPlusSign(ZDF_, getZDFPercentString()); }
std::string GoodsModel::joinPlusSignBeforeZDF5() const { return withPlusSign(ZDF5_, getZDF5PercentString()); }

std::string GoodsModel::joinUpOrDownBeforeZDF() const {
    // Example: ZDF 250 gives "↑2.50%", ZDF -250 gives "↓-2.50%", and 0 gives no arrow.
    if (ZDF_ >= 1) return "↑" + getZDFPercentString();
    if (ZDF_ < 0) return "↓" + getZDFPercentString();
    return getZDFPercentString();
}

// The ratio is a fraction: 1.5 gives "150%".
std::string GoodsModel::getVolRatioString() const { return formatText("%.0f%%", volRatio_ * 100); }

std::string GoodsModel::getBigamtString() const {
    const std::int64_t v = bigamt_;
    // Values within ±100000000 always use the 万 suffix, even small ones: 5000 gives "0.50万".
    if (v > 100000000 || v < -100000000) return formatText("%.2f亿", static_cast<double>(v) / 1e8);
    return formatText("%.2f万", static_cast<double>(v) / 1e4);
}

std::string GoodsModel::getVolumeString() const {
    const std::int64_t v = volume_;
    // Example: 15000 gives "1.5万"; values within ±10000 are shown as plain integers.
    if (v > 100000000 || v < -100000000) return formatText("%.1f亿", static_cast<double>(v) / 1e8);
    if (v > 10000 || v < -10000) return formatText("%.1f万", static_cast<double>(v) / 1e4);
    return formatText("%" PRId64, v);
}

std::string GoodsModel::getBKVolumeString() const {
    const std::int64_t v = volume_;
    // The thresholds and divisors are a thousand times the usual 万 and 亿 ones: 12345678 gives
    // "1.2万".
    if (v >= 10000000001) return formatText("%.1f亿", static_cast<double>(v) / 1e11);
    if (v >= 10000001) return formatText("%.1f万", static_cast<double>(v) / 1e7);
    return formatText("%.1f", static_cast<double>(v) / 1000);
}

std::string GoodsModel::getTotalValueString() const {
    const std::int64_t v = totalValue_;
    // No decimals are shown: 300000000 gives "3亿".
    if (v >= 10000001) return formatText("%0.0f亿", static_cast<double>(v) / 1e8);
    if (v >= 10001) return formatText("%0.0f万", static_cast<double>(v) / 1e4);
    return formatText("%" PRId64, v);
}

std::string GoodsModel::getZSTotalValueString() const {
    const std::int64_t v = totalValue_;
    if (v >= 10000001) return formatText("%0.2f亿", static_cast<double>(v) / 1e8);
    if (v >= 10001) return formatText("%0.2f万", static_cast<double>(v) / 1e4);
    // Values below 10001 are divided by 10: 5000 gives "500.00".
    return formatText("%0.2f", static_cast<double>(v) / 10);
}

std::string GoodsModel::getBKTotalValueString() const {
    const std::int64_t v = totalValue_;
    // The thresholds and divisors are a hundred times those of getZSTotalValueString.
    if (v >= 1000000001) return formatText("%0.2f亿", static_cast<double>(v) / 1e10);
    if (v >= 1000001) return formatText("%0.2f万", static_cast<double>(v) / 1e6);
    return formatText("%0.2f", static_cast<double>(v) / 1000);
}

std::string GoodsModel::getFloatProfitString() const {
    return goodsId_ == 0 ? kNoValue : formatText("%.2f", static_cast<double>(floatProfit_));
}

std::string GoodsModel::getProfitRatioString() const {
    if (goodsId_ == 0) return kNoValue;
    // The multiplication happens in float: 0.0525 gives "5.25%".
    const float percent = profitRatio_ * 100.0f;
    return formatText("%.2f%%", static_cast<double>(percent));
}

std::string GoodsModel::getMarketValueString() const {
    return goodsId_ == 0 ? kNoValue : formatText("%.2f", static_cast<double>(marketValue_));
}

std::string GoodsModel::getChiCangCostPriceString() const {
    return goodsId_ == 0 ? kNoValue : formatText("%.2f", static_cast<double>(chiCangCostPrice_));
}

std::string GoodsModel::getVolString() const { return goodsId_ == 0 ? kNoValue : formatText("%" PRId64, vol_); }

std::string GoodsModel::getCostPrice() const {
    // The average cost is in hundredths: tmat 1234500 over tvol 100 gives 12345, shown as
    // "123.45".
    const float cost = static_cast<float>(averageCost(tmat_, tvol_)) / 100.0f;
    return formatText("%.2f", static_cast<double>(cost));
}

std::string GoodsModel::getFloatValue() const {
    // Times 10 turns the hundredths cost into the thousandths of price_: a cost of 12345 becomes
    // 123450, and a price_ of 135795 then gives "10.00%".
    const double cost = static_cast<double>(averageCost(tmat_, tvol_)) * 10;
    // No average cost: there is no ratio to show.
    if (cost == 0) return kNoValue;
    return formatText("%.2f%%", (price_ - cost) / cost * 100);
}

std::string GoodsModel::getCreateTime() const {
    // ct is "yyyy-MM-dd HH:mm" followed by anything.
    if (!ct_ || ct_->size() < 10) return ct_.value_or(kNoValue);
    const std::string& ct = *ct_;
    int year = 0;
    unsigned month = 0, day = 0;
    char tail = 0;
    const std::string dayText = ct.substr(0, 10);
    // With ten characters, a full match leaves nothing for %c and returns 3; any other result
    // keeps ct unchanged.
    if (std::sscanf(dayText.c_str(), "%4d-%2u-%2u%c", &year, &month, &day, &tail) != 3) return ct;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    if (!date.ok()) return ct;

    // The day difference is taken on the local calendar of the wall clock.
    const std::time_t now = std::chrono::system_clock::to_time_t(Clock::wallNow());
    std::tm local{};
    localtime_r(&now, &local);
    const std::int64_t days = localDayNumber(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                             static_cast<unsigned>(local.tm_mday)) -
                              localDayNumber(year, month, day);
    // A difference of 0 or 1 selects the labels for today and yesterday; any other difference,
    // including a future day, shows "MM-dd" from characters 5 to 9.
    std::string label = days == 0 ? "今天" : days == 1 ? "昨天" : dayText.substr(5, 5);
    // A ct without its time part shows the day label alone.
    if (ct.size() < 16) return label;
    // The label and "HH:mm", taken from characters 11 to 15, are joined on two lines.
    return label + "\n" + ct.substr(11, 5);
}

std::string GoodsModel::getDayPLR() const {
    const std::int64_t n = integerValue(dayPLR_);
    // A positive count gets "B"; a negative one gets "S" before its minus sign, so -300 gives
    // "S-300".
    if (n > 0) return formatText("B%" PRId64, n);
    if (n < 0) return formatText("S%" PRId64, n);
    return "0";
}

}  // namespace zt
