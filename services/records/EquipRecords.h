#pragma once
// Records of the equipment tab, filled by the reply parsers.

#include "foundation/Value.h"
#include "services/records/RecordProperty.h"

#include <memory>
#include <optional>
#include <string>

namespace zt {

// One piece of equipment of the catalogue.
class EquipBean {
    ZT_RECORD_PROPERTY(std::string, equipId, EquipId, {})
    ZT_RECORD_PROPERTY(std::string, equipTitle, EquipTitle, {})
    ZT_RECORD_PROPERTY(std::string, equipSubTitle, EquipSubTitle, {})
    ZT_RECORD_PROPERTY(std::string, equipImgId, EquipImgId, {})
    ZT_RECORD_PROPERTY(std::string, equipBadge, EquipBadge, {})
    ZT_RECORD_PROPERTY(std::string, equipNoticePoint, EquipNoticePoint, {})
    ZT_RECORD_PROPERTY(std::string, equipNoticeFlag, EquipNoticeFlag, {})
};
using EquipBeanPtr = std::shared_ptr<EquipBean>;

// One item of the major-good-news list.
class EquipYRWNModel {
    ZT_RECORD_PROPERTY(std::string, day, Day, {})
    ZT_RECORD_PROPERTY(std::string, summary, Summary, {})
    ZT_RECORD_PROPERTY(std::string, cn4, Cn4, {})
    // A number as the reply gives it (null when missing).
    ZT_RECORD_PROPERTY(Value, newsID, NewsID, {})
    ZT_RECORD_PROPERTY(std::string, title, Title, {})
    ZT_RECORD_PROPERTY(std::string, cn2, Cn2, {})
    ZT_RECORD_PROPERTY(std::string, stockId, StockId, {})
    // None when the securities table does not know the stock.
    ZT_RECORD_PROPERTY(std::optional<std::string>, stockName, StockName, std::nullopt)
    // The stock's change of the day in hundredths of a percent, as the quote gives it.
    ZT_RECORD_PROPERTY(std::optional<std::string>, zdf, Zdf, std::nullopt)

public:
    // Keyed archive of the nine fields; an absent key leaves its field unset when read back.
    Value encodeWithCoder() const {
        Value coder = Value::object();
        coder["summary"] = summary();
        coder["cn4"] = cn4();
        coder["newsID"] = newsID();
        coder["title"] = title();
        coder["cn2"] = cn2();
        coder["stockId"] = stockId();
        if (zdf()) coder["zdf"] = *zdf();
        coder["day"] = day();
        if (stockName()) coder["stockName"] = *stockName();
        return coder;
    }
    static std::shared_ptr<EquipYRWNModel> initWithCoder(const Value& coder) {
        auto model = std::make_shared<EquipYRWNModel>();
        if (!coder.is_object()) return model;
        auto text = [&](const char* key) -> std::optional<std::string> {
            auto found = coder.find(key);
            if (found == coder.end() || !found->is_string()) return std::nullopt;
            return found->get<std::string>();
        };
        if (auto v = text("summary")) model->setSummary(*v);
        if (auto v = text("cn4")) model->setCn4(*v);
        if (coder.contains("newsID")) model->setNewsID(coder["newsID"]);
        if (auto v = text("title")) model->setTitle(*v);
        if (auto v = text("cn2")) model->setCn2(*v);
        if (auto v = text("stockId")) model->setStockId(*v);
        model->setZdf(text("zdf"));
        if (auto v = text("day")) model->setDay(*v);
        model->setStockName(text("stockName"));
        return model;
    }
};
using EquipYRWNModelPtr = std::shared_ptr<EquipYRWNModel>;

}  // namespace zt
