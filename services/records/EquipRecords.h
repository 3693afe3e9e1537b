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
};
using EquipYRWNModelPtr = std::shared_ptr<EquipYRWNModel>;

}  // namespace zt
