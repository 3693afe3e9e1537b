/*
 * Holds the built-in equipment catalogue as JSON text and turns it into the tab's two sections of
 * beans. The text is parsed afresh on each call, and the sections are picked by position from the
 * parser's output.
 */
#include "equipment/EquipCatalogue.h"

#include "services/JSONParser.h"

namespace zt {

std::string_view equipCatalogueText() {
    // A raw string literal, so the quotes and commas need no escaping. The returned view points at
    // static storage and stays valid for the whole program.
    return R"({
"1000000": ["Orvantis", "通过K线的虚拟买卖,提升操盘能力", "1000000", "0", "2", "0"],
"1101001": ["Pellaric", "B点买入，S点卖出，波段操作利器", "1101001", "0", "0", "1"],
"1201002": ["Quillon", "识别强中恒强个股，短线激进", "1101001", "0", "0", "1"],
"1201003": ["Mardale", "10交易日内主力资金介入较多", "1101001", "0", "0", "1"],
"1201008": ["Brisenko", "主力开始吸筹操作", "1201008", "0", "1", "1"],
"1201009": ["Tolvane", "主力大量买进", "1201009", "0", "1", "1"],
"1301002": ["Yarrowin", "公司出现Yarrowin消息", "1301002", "0", "2", "1"],
"1101002": ["Selmoria", "", "1101002", "0", "0", "1"],
"1101006": ["Kestrane", "", "1101006", "0", "0", "1"],
"1101005": ["Dumorel", "", "1101005", "0", "0", "1"],
"1101007": ["Ferrovik", "", "1101007", "0", "0", "1"]
})";
}

EquipSections EquipSupportHelper::getEquipArray() {
    // The parser gives 1000000, 1101001, 1201003, 1301002, 1201008, 1201009, 1201002.
    auto beans = JSONParser::parseEquipInfo(equipCatalogueText()).value_or(std::vector<EquipBeanPtr>{});
    // A failed parse becomes an empty list through value_or. Any result with fewer than seven
    // beans gives two empty sections instead of indexing past the end.
    if (beans.size() < 7) return {{}, {}};
    // The indices follow the parser order above: 6 is 1201002, 3 is 1301002, 1 is 1101001, 5 is
    // 1201009, 2 is 1201003 and 4 is 1201008.
    return {{beans[0]}, {beans[6], beans[3], beans[1], beans[5], beans[2], beans[4]}};
}

}  // namespace zt
