// Colours of a GoodsModel's values: rises in the rising colour, falls in the falling colour, and
// the price as large units over small decimals.

#include "services/GoodsModel.h"

#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"

#include <limits>

namespace zt {

namespace {

constexpr const char* kNoValue = "--";

// Rising, falling or neutral for a change in hundredths (a whole unit up counts as rising).
Color changeColor(std::int64_t change, const Color& neutral) {
    if (change >= 1) return C1Color();
    if (change < 0) return C2Color();
    return neutral;
}

// The average cost of a position in thousandths, as the price is held: the integer quotient
// tmat / tvol in hundredths, times 10; 0 without a quantity.
double averageCostInThousandths(std::int64_t tmat, std::int64_t tvol) {
    if (tvol == 0) return 0;
    // The one quotient that does not fit.
    if (tvol == -1 && tmat == std::numeric_limits<std::int64_t>::min()) return -static_cast<double>(tmat) * 10;
    return static_cast<double>(tmat / tvol) * 10;
}

}  // namespace

Color GoodsModel::getZDFBackgroundColor() const {
    if (goodsId_ == 0) return T3Color();
    return changeColor(ZDF_, T3Color());
}

Color GoodsModel::getZDF5BackgroundColor() const {
    if (goodsId_ == 0) return T3Color();
    return changeColor(ZDF5_, T3Color());
}

Color GoodsModel::getColor() const { return changeColor(ZDF_, T2Color()); }

Color GoodsModel::getTextColor(double value) const {
    if (value == 0 || goodsId_ == 0) return T3Color();
    return value > 0 ? C1Color() : C2Color();
}

Color GoodsModel::getFloatValueColor() const {
    const double cost = averageCostInThousandths(tmat_, tvol_);
    if (price_ > cost) return C1Color();
    if (price_ == cost) return T1Color();
    return C2Color();
}

AttributedString GoodsModel::getAttributedPriceString() const {
    std::string units = kNoValue, decimals = kNoValue;
    if (goodsId_ != 0) {
        const std::string price = getPriceString();
        const auto point = price.find('.');
        // Only a price that is not a finite number has no point; it shows whole.
        if (point == std::string::npos) return AttributedString(price, {S3Font(), T6Color()});
        units = price.substr(0, point);
        decimals = price.substr(point + 1);
    }
    AttributedString text(units, {S3Font(), T6Color()});
    text.append("." + decimals, {S8Font(), T6Color()});
    return text;
}

std::shared_ptr<Image> GoodsModel::upOrDownIconImage() const {
    if (zhangDie_ >= 1) return imageNamed("icon_up_white");
    if (zhangDie_ < 0) return imageNamed("icon_down_white");
    return nullptr;
}

}  // namespace zt
