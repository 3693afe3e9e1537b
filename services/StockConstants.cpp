/*
 * Classifies goods ids by the numeric range they fall in, builds the fixed id and tab tables the
 * market and ranking screens use, and formats an id's short display code.
 */
#include "services/StockConstants.h"

#include <cstdio>

namespace zt {

namespace {

// One unsigned comparison: an id below `lower` wraps to a huge value and falls outside.
constexpr bool inRange(std::int32_t id, std::uint32_t lower, std::uint32_t upper) {
    // For example, id 2001500 against 2001000..2003999 gives 500 <= 2999, so it is inside. Id -1
    // becomes 4294967295, which stays far above the span after subtracting lower.
    return static_cast<std::uint32_t>(id) - lower <= upper - lower;
}

}  // namespace

bool StockConstants::isBK(std::int32_t goodsId) { return inRange(goodsId, 2001000, 2003999); }
bool StockConstants::isGNBK(std::int32_t goodsId) { return inRange(goodsId, 2001000, 2001999); }
bool StockConstants::isHYBK(std::int32_t goodsId) { return inRange(goodsId, 2002000, 2002999); }
bool StockConstants::isDQBK(std::int32_t goodsId) { return inRange(goodsId, 2003000, 2003999); }

bool StockConstants::isZS(std::int32_t goodsId) {
    return inRange(goodsId, 1, 8999) || inRange(goodsId, 800000, 899999) || inRange(goodsId, 1390000, 1399999) ||
           goodsId == 5500001;
}

std::vector<std::uint32_t> StockConstants::indexStockIds() { return {1, 1399001, 1399005, 1399006}; }

ValueArray StockConstants::indexStockArray() {
    return {
        {{"goodsId", 1u}, {"goodsName", "上证指数"}},
        {{"goodsId", 1399001u}, {"goodsName", "深证指数"}},
        {{"goodsId", 1399005u}, {"goodsName", "中小板指"}},
        {{"goodsId", 1399006u}, {"goodsName", "创业板指"}},
    };
}

ValueArray StockConstants::goodsRankTabs() {
    return {
        {{"rankGroupType", 1u << 1}, {"rankGroupName", "上证"}},
        {{"rankGroupType", 1u << 13}, {"rankGroupName", "深证"}},
        {{"rankGroupType", 1u << 25}, {"rankGroupName", "中小板"}},
        {{"rankGroupType", 1u << 28}, {"rankGroupName", "创业板"}},
    };
}

ValueArray StockConstants::groupRankTabs() {
    // Industry comes first although its class type is 1.
    return {
        {{"rankClassType", 1u}, {"rankClassName", "行业板块"}},
        {{"rankClassType", 0u}, {"rankClassName", "概念板块"}},
        {{"rankClassType", 2u}, {"rankClassName", "地区板块"}},
    };
}

std::string PublicUnit::getGoodsCodeString(std::uint32_t goodsId) {
    if (goodsId == 0) return "--";
    char buffer[16];
    // "%06u" pads to at least six digits, and the buffer fits any 32-bit id.
    std::snprintf(buffer, sizeof buffer, "%06u", goodsId);
    std::string text = buffer;
    // For example, 2001234 prints as "2001234" and becomes "BK1234".
    if (StockConstants::isBK(static_cast<std::int32_t>(goodsId))) return "BK" + text.substr(text.size() - 4);
    // Text of six digits returns as is, so 1 gives "000001".
    if (text.size() < 7) return text;
    // Longer text keeps its last six digits, so 1399001 gives "399001".
    return text.substr(text.size() - 6);
}

}  // namespace zt
