/*
 * Fills a goods record's name lazily from the securities table and moves the record's position
 * fields to and from a keyed value object. encodeWithCoder writes each number as a 32-bit float
 * and omits texts that are absent. initWithCoder reads the fields back into a fresh record, using
 * 0 or no text for keys that are absent or of the wrong type, and truncates the float-carried
 * counts back to integers.
 */
#include "services/GoodsModel.h"

#include "services/GoodsTableDBHelper.h"

#include <cmath>
#include <limits>

namespace zt {

GoodsModelPtr GoodsModel::emptyGoodsModel() { return std::make_shared<GoodsModel>(); }

const OptionalText& GoodsModel::goodsName() {
    // A stored name, including one from an earlier lookup, is returned without asking the table
    // again.
    if (goodsName_) return goodsName_;
    if (goodsId_ == 0) {
        goodsName_ = "--";
        return goodsName_;
    }
    // The spell is filled only when the lookup finds the id.
    if (auto info = GoodsTableDBHelper::sharedGoodsTableDBHelper().getGoodsInfoWithGoodsId(goodsId_)) {
        goodsName_ = info->name;
        spell_ = info->spell;
    }
    return goodsName_;
}

namespace {

float readFloat(const ValueObject& coder, const char* key) {
    auto it = coder.find(key);
    // An absent key or a non-number gives 0.
    return it != coder.end() && it->second.is_number() ? it->second.get<float>() : 0.0f;
}

// A float read back as an integer, truncated toward zero (clamped where it does not fit).
std::int64_t readTruncated(const ValueObject& coder, const char* key) {
    const float value = readFloat(coder, key);
    if (std::isnan(value)) return 0;
    // Float-to-integer conversion outside the target range is undefined behaviour, so values at or
    // beyond 2^63, which a float holds exactly, are clamped first.
    constexpr float limit = 9.2233720368547758e18f;  // 2^63
    if (value >= limit) return std::numeric_limits<std::int64_t>::max();
    if (value <= -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

OptionalText readText(const ValueObject& coder, const char* key) {
    auto it = coder.find(key);
    if (it == coder.end() || !it->second.is_string()) return std::nullopt;
    return it->second.get<std::string>();
}

void writeText(ValueObject& coder, const char* key, const OptionalText& text) {
    if (text) coder[key] = *text;
}

}  // namespace

void GoodsModel::encodeWithCoder(ValueObject& coder) const {
    // Ids above the int32 range are written as negative numbers; the uint32 cast on reading turns
    // them back into the same id.
    coder["goodsID"] = static_cast<std::int32_t>(goodsId_);
    writeText(coder, "goodsName", goodsName_);
    coder["price"] = static_cast<float>(price_);
    writeText(coder, "BKcode", BKcode_);
    coder["vol"] = static_cast<float>(vol_);
    coder["tmat"] = static_cast<float>(tmat_);
    coder["tvol"] = static_cast<float>(tvol_);
    writeText(coder, "ct", ct_);
    coder["volRatio"] = static_cast<float>(volRatio_);
}

GoodsModelPtr GoodsModel::initWithCoder(const ValueObject& coder) {
    auto model = std::make_shared<GoodsModel>();
    if (auto it = coder.find("goodsID"); it != coder.end() && it->second.is_number_integer())
        model->goodsId_ = static_cast<std::uint32_t>(it->second.get<std::int64_t>());
    model->goodsName_ = readText(coder, "goodsName");
    model->price_ = readFloat(coder, "price");
    model->BKcode_ = readText(coder, "BKcode");
    // Counts pass through a float, so large ones lose their low digits: 16777217 comes back as
    // 16777216.
    model->vol_ = readTruncated(coder, "vol");
    model->tmat_ = readTruncated(coder, "tmat");
    model->tvol_ = readTruncated(coder, "tvol");
    model->ct_ = readText(coder, "ct");
    model->volRatio_ = readFloat(coder, "volRatio");
    return model;
}

}  // namespace zt
