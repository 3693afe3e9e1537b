/*
 * Checks the StockConstants id predicates against a table of range edges. It then checks every id
 * up to 5599999 to show none is both a sector and an index, checks PublicUnit's display codes, and
 * pins the contents and order of the fixed index and rank-tab tables. Table rows are walked one by
 * one under SCOPED_TRACE, so a failure names the id that broke.
 */
#include "services/StockConstants.h"

#include <gtest/gtest.h>

#include <climits>

using namespace zt;

namespace {

// Expected answers of isBK, isGNBK, isHYBK, isDQBK and isZS for one id. Per the rows, ZS covers
// 1..8999, 800000..899999, 1390000..1399999 and 5500001 alone. BK covers 2001000..2003999, split
// into GN, HY and DQ by the thousand blocks 2001, 2002 and 2003.
struct IdCase {
    std::int32_t id;
    bool bk, gn, hy, dq, zs;
};

// Every range at both ends and just outside them.
const IdCase kIdCases[] = {
    {INT32_MIN, false, false, false, false, false},
    {-1, false, false, false, false, false},
    {0, false, false, false, false, false},
    {1, false, false, false, false, true},
    {8999, false, false, false, false, true},
    {9000, false, false, false, false, false},
    {600000, false, false, false, false, false},
    {799999, false, false, false, false, false},
    {800000, false, false, false, false, true},
    {899999, false, false, false, false, true},
    {900000, false, false, false, false, false},
    {1000001, false, false, false, false, false},
    {1389999, false, false, false, false, false},
    {1390000, false, false, false, false, true},
    {1399999, false, false, false, false, true},
    {1400000, false, false, false, false, false},
    {2000999, false, false, false, false, false},
    {2001000, true, true, false, false, false},
    {2001999, true, true, false, false, false},
    {2002000, true, false, true, false, false},
    {2002999, true, false, true, false, false},
    {2003000, true, false, false, true, false},
    {2003999, true, false, false, true, false},
    {2004000, false, false, false, false, false},
    {5500000, false, false, false, false, false},
    {5500001, false, false, false, false, true},
    {5500002, false, false, false, false, false},
    {INT32_MAX, false, false, false, false, false},
};

}  // namespace

TEST(StockConstants, ClassifiesIdsExactlyAtTheRangeBounds) {
    for (const auto& c : kIdCases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(StockConstants::isBK(c.id), c.bk);
        EXPECT_EQ(StockConstants::isGNBK(c.id), c.gn);
        EXPECT_EQ(StockConstants::isHYBK(c.id), c.hy);
        EXPECT_EQ(StockConstants::isDQBK(c.id), c.dq);
        EXPECT_EQ(StockConstants::isZS(c.id), c.zs);
    }
}

// Walks every id from 0 to 5599999, past the highest table row; ASSERT_FALSE stops at the first
// overlap and streams that id.
TEST(StockConstants, NoIdIsBothASectorAndAnIndex) {
    for (std::int32_t id = 0; id < 5600000; ++id)
        ASSERT_FALSE(StockConstants::isBK(id) && StockConstants::isZS(id)) << id;
}

// The pairs fix the format: 0 gives --, and sector ids give BK plus the last four digits (2002345
// to BK2345). Other ids give the last six digits zero-padded (1399001 to 399001, 2004000 to
// 004000, 4294967295 to 967295).
TEST(PublicUnit, DisplayCodes) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "--"},          {1, "000001"},       {600000, "600000"},  {1000001, "000001"},
        {1399001, "399001"}, {5500001, "500001"}, {2001000, "BK1000"}, {2002345, "BK2345"},
        {2003999, "BK3999"}, {2004000, "004000"}, {4294967295u, "967295"},
    };
    for (const auto& [id, code] : cases) EXPECT_EQ(PublicUnit::getGoodsCodeString(id), code) << id;
}

TEST(StockConstants, FixedTablesInTheirOrder) {
    EXPECT_EQ(StockConstants::indexStockIds(), (std::vector<std::uint32_t>{1, 1399001, 1399005, 1399006}));

    const ValueArray index = StockConstants::indexStockArray();
    ASSERT_EQ(index.size(), 4u);
    const char* names[] = {"上证指数", "深证指数", "中小板指", "创业板指"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(index[i]["goodsId"], StockConstants::indexStockIds()[i]);
        EXPECT_EQ(index[i]["goodsName"], names[i]);
    }

    const ValueArray goodsTabs = StockConstants::goodsRankTabs();
    ASSERT_EQ(goodsTabs.size(), 4u);
    EXPECT_EQ(goodsTabs[0], (Value{{"rankGroupType", 2}, {"rankGroupName", "上证"}}));
    EXPECT_EQ(goodsTabs[1], (Value{{"rankGroupType", 8192}, {"rankGroupName", "深证"}}));
    EXPECT_EQ(goodsTabs[2], (Value{{"rankGroupType", 33554432}, {"rankGroupName", "中小板"}}));
    EXPECT_EQ(goodsTabs[3], (Value{{"rankGroupType", 268435456}, {"rankGroupName", "创业板"}}));

    const ValueArray groupTabs = StockConstants::groupRankTabs();
    ASSERT_EQ(groupTabs.size(), 3u);
    EXPECT_EQ(groupTabs[0], (Value{{"rankClassType", 1}, {"rankClassName", "行业板块"}}));
    // The class types run 1, 0, 2, so the table order differs from the type order, and that order
    // is what is pinned here.
    EXPECT_EQ(groupTabs[1], (Value{{"rankClassType", 0}, {"rankClassName", "概念板块"}}));
    EXPECT_EQ(groupTabs[2], (Value{{"rankClassType", 2}, {"rankClassName", "地区板块"}}));
}
