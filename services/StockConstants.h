#pragma once
// Security ids: the market and kind of a security are encoded in the range its goods id falls in.
// Also the fixed tables the market tab and the ranking screens are built from.

#include "foundation/Value.h"

#include <cstdint>
#include <vector>

namespace zt {

class StockConstants {
public:
    // Sector of any kind: 2001000..2003999.
    static bool isBK(std::int32_t goodsId);
    // Concept sector: 2001000..2001999.
    static bool isGNBK(std::int32_t goodsId);
    // Industry sector: 2002000..2002999.
    static bool isHYBK(std::int32_t goodsId);
    // Region sector: 2003000..2003999.
    static bool isDQBK(std::int32_t goodsId);
    // Index: 1..8999, 800000..899999, 1390000..1399999 or 5500001.
    static bool isZS(std::int32_t goodsId);

    // The four index tiles of the market tab, in tile order.
    static std::vector<std::uint32_t> indexStockIds();
    // The same four as {"goodsId", "goodsName"} dictionaries.
    static ValueArray indexStockArray();
    // Tabs of the stock ranking screen: {"rankGroupType", "rankGroupName"}.
    static ValueArray goodsRankTabs();
    // Tabs of the sector ranking screen: {"rankClassType", "rankClassName"}.
    static ValueArray groupRankTabs();
};

class PublicUnit {
public:
    // The six-character display code: "--" for 0, "BK" + last four digits for a sector, otherwise
    // the id zero-padded to six digits with any market offset cut away.
    static std::string getGoodsCodeString(std::uint32_t goodsId);
};

}  // namespace zt
