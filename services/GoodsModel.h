#pragma once
// The quote record of one security, shared by every list, tile, chart header, watchlist row and
// portfolio position. Quote values are fixed-point: prices and changes in thousandths of a yuan,
// percentages and ratios in hundredths.

#include "foundation/Value.h"
#include "graphics/AttributedString.h"
#include "graphics/Color.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zt {

class GoodsModel;
class Image;
using GoodsModelPtr = std::shared_ptr<GoodsModel>;
using OptionalText = std::optional<std::string>;

// A stored property with a getter `name()` and a setter `setName(v)` that only stores.
#define ZT_GOODS_PROPERTY(Type, name, Name, initial) \
public:                                              \
    const Type& name() const { return name##_; }     \
    void set##Name(Type value) { name##_ = std::move(value); } \
                                                     \
private:                                             \
    Type name##_ = initial;

class GoodsModel {
public:
    GoodsModel() = default;

    // The placeholder of a row or tile before its data arrives: goods id 0.
    static GoodsModelPtr emptyGoodsModel();

    // The name; when none is stored it is filled lazily: "--" for id 0, otherwise the name (and
    // spell) of the id in the securities table. An id not in the table stays without a name, and
    // the next read asks the table again.
    const OptionalText& goodsName();
    void setGoodsName(OptionalText value) { goodsName_ = std::move(value); }
    // The stored name, without the lookup.
    const OptionalText& storedGoodsName() const { return goodsName_; }

    // Keyed archive of the nine position fields; every number passes through a 32-bit float.
    void encodeWithCoder(ValueObject& coder) const;
    static GoodsModelPtr initWithCoder(const ValueObject& coder);

private:
    OptionalText goodsName_;

    ZT_GOODS_PROPERTY(std::uint32_t, goodsId, GoodsId, 0)
    ZT_GOODS_PROPERTY(OptionalText, spell, Spell, std::nullopt)
    ZT_GOODS_PROPERTY(OptionalText, code, Code, std::nullopt)
    ZT_GOODS_PROPERTY(std::int64_t, close, Close, 0)
    ZT_GOODS_PROPERTY(std::int64_t, HSL, HSL, 0)
    ZT_GOODS_PROPERTY(std::int64_t, ZDF5, ZDF5, 0)
    ZT_GOODS_PROPERTY(std::int64_t, bigamt, Bigamt, 0)
    ZT_GOODS_PROPERTY(float, floatProfit, FloatProfit, 0)
    ZT_GOODS_PROPERTY(float, profitRatio, ProfitRatio, 0)
    ZT_GOODS_PROPERTY(float, chiCangCostPrice, ChiCangCostPrice, 0)
    ZT_GOODS_PROPERTY(float, marketValue, MarketValue, 0)
    ZT_GOODS_PROPERTY(std::int64_t, currentTime, CurrentTime, 0)
    ZT_GOODS_PROPERTY(std::int64_t, vol, Vol, 0)
    ZT_GOODS_PROPERTY(OptionalText, BKcode, BKcode, std::nullopt)
    ZT_GOODS_PROPERTY(std::int64_t, tmat, Tmat, 0)
    ZT_GOODS_PROPERTY(std::int64_t, tvol, Tvol, 0)
    ZT_GOODS_PROPERTY(OptionalText, ct, Ct, std::nullopt)
    ZT_GOODS_PROPERTY(double, volRatio, VolRatio, 0)
    ZT_GOODS_PROPERTY(OptionalText, BKName, BKName, std::nullopt)
    ZT_GOODS_PROPERTY(GoodsModelPtr, raiseGoods, RaiseGoods, nullptr)
    ZT_GOODS_PROPERTY(GoodsModelPtr, fallGoods, FallGoods, nullptr)
    ZT_GOODS_PROPERTY(OptionalText, dayPLR, DayPLR, std::nullopt)

// A quote value with whether a reply (a list's row or a quote) has given it: a row too short to read
// gives none, and the quote headers show "--" for a value never given.
#define ZT_GIVEN_QUOTE_VALUE(Type, name, Name, bit)          \
public:                                                      \
    Type name() const { return name##_; }                    \
    void set##Name(Type value) { name##_ = value, given_ |= (bit); } \
    bool has##Name() const { return (given_ & (bit)) != 0; } \
                                                             \
private:                                                     \
    Type name##_ = 0;

    ZT_GIVEN_QUOTE_VALUE(double, price, Price, 1u << 0)
    ZT_GIVEN_QUOTE_VALUE(std::int64_t, open, Open, 1u << 1)
    ZT_GIVEN_QUOTE_VALUE(std::int64_t, high, High, 1u << 2)
    ZT_GIVEN_QUOTE_VALUE(std::int64_t, low, Low, 1u << 3)
    ZT_GIVEN_QUOTE_VALUE(std::int64_t, zhangDie, ZhangDie, 1u << 4)
    ZT_GIVEN_QUOTE_VALUE(std::int64_t, ZDF, ZDF, 1u << 5)
    ZT_GIVEN_QUOTE_VALUE(std::int64_t, prePrice, PrePrice, 1u << 6)
    ZT_GIVEN_QUOTE_VALUE(std::int64_t, volume, Volume, 1u << 7)
    ZT_GIVEN_QUOTE_VALUE(std::int64_t, turnOver, TurnOver, 1u << 8)
    ZT_GIVEN_QUOTE_VALUE(std::int64_t, PE, PE, 1u << 9)
    ZT_GIVEN_QUOTE_VALUE(std::int64_t, PB, PB, 1u << 10)
    ZT_GIVEN_QUOTE_VALUE(std::int64_t, totalValue, TotalValue, 1u << 11)
    unsigned given_ = 0;

#undef ZT_GIVEN_QUOTE_VALUE

public:
    // Display texts (GoodsModelViewModel.cpp). Operations with the id test give "--" for id 0.
    std::string getGoodsCodeString() const;
    OptionalText getBKString() const;

    std::string getPriceString() const;
    std::string getDetailPriceString() const;
    std::string getZhangDieString() const;
    std::string getOpenString() const;
    std::string getHighString() const;
    std::string getLowString() const;
    std::string getPEString() const;
    std::string getPBString() const;

    std::string getZDFPercentString() const;
    std::string getZDF5PercentString() const;
    std::string getHSLString() const;
    std::string getTurnString() const;
    std::string joinPlusSignBeforeZDF() const;
    std::string joinPlusSignBeforeZDF5() const;
    std::string joinUpOrDownBeforeZDF() const;
    std::string getVolRatioString() const;

    std::string getBigamtString() const;
    std::string getVolumeString() const;
    std::string getBKVolumeString() const;
    std::string getTotalValueString() const;
    std::string getZSTotalValueString() const;
    std::string getBKTotalValueString() const;

    std::string getFloatProfitString() const;
    std::string getProfitRatioString() const;
    std::string getMarketValueString() const;
    std::string getChiCangCostPriceString() const;
    std::string getVolString() const;

    std::string getCostPrice() const;
    std::string getFloatValue() const;
    std::string getCreateTime() const;

    std::string getDayPLR() const;

    // Display colours, the attributed price and the rise/fall arrow (GoodsModelColors.cpp).
    Color getZDFBackgroundColor() const;
    Color getZDF5BackgroundColor() const;
    Color getColor() const;
    Color getTextColor(double value) const;
    Color getFloatValueColor() const;
    AttributedString getAttributedPriceString() const;
    std::shared_ptr<Image> upOrDownIconImage() const;
};

#undef ZT_GOODS_PROPERTY

// The security a list's row shows, as lists name their rows (identityForRow): its id.
inline std::string goodsIdentity(const GoodsModelPtr& goods) { return goods ? std::to_string(goods->goodsId()) : std::string(); }

}  // namespace zt
