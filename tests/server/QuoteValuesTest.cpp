// Quote values (selections, sorts and pages) and the market focus rankings.

#include "DynaValueDataReply.pb.h"
#include "DynaValueDataRequest.pb.h"
#include "MarketFocusReply.pb.h"
#include "MarketFocusRequest.pb.h"
#include "ServerTestSupport.h"
#include "market/QuoteFields.h"
#include "services/ServiceCatalogue.h"

#include <cmath>
#include <set>

namespace zt::server::test {
namespace {

// A quote-values request: an id list by default, set up by chained calls.
struct Query {
    // Starting a Query from these defaults and only adding ids asks for the four columns below,
    // sorted descending on the last of them, first page of 50 rows.
    uint32_t classType_ = 4;
    uint32_t groupType_ = 0;
    std::vector<uint32_t> ids_;
    // The default sort field -140 is also one of these columns, so the sort key comes back in
    // every row.
    std::vector<int32_t> fields_ = {4, -1, -120, -140};
    int32_t sortField_ = -140;
    bool descending_ = true;
    // As the paging tests use it, begin_ is a 1-based row position where 0 also starts at the
    // first row: with 7 rows already held, the next page asks for begin 8.
    uint32_t begin_ = 0;
    uint32_t size_ = 50;

    Query& classType(uint32_t value) { classType_ = value; return *this; }
    Query& groupType(uint32_t value) { groupType_ = value; return *this; }
    Query& ids(std::vector<uint32_t> value) { ids_ = std::move(value); return *this; }
    Query& fields(std::vector<int32_t> value) { fields_ = std::move(value); return *this; }
    Query& sortField(int32_t value) { sortField_ = value; return *this; }
    Query& descending(bool value) { descending_ = value; return *this; }
    Query& begin(uint32_t value) { begin_ = value; return *this; }
    Query& size(uint32_t value) { size_ = value; return *this; }
};

class QuoteValuesTest : public ServerTest {
protected:
    // Copies every Query member into the request in one fixed mapping and sends it to the
    // quote-values service. The last-update date and time always go as 0. The reply comes back
    // parsed, so each test reads fields instead of bytes.
    zt_pb::DynaValueData_Reply query(const Query& q) {
        zt_pb::DynaValueData_Request request;
        request.set_classtype(q.classType_);
        request.set_grouptype(q.groupType_);
        for (uint32_t id : q.ids_) request.add_goodsid(id);
        for (int32_t field : q.fields_) request.add_reqfields(field);
        request.set_sortfield(q.sortField_);
        // The flag is sent as it stands, so true asks for descending order.
        request.set_sortorder(q.descending_);
        request.set_reqbegin(q.begin_);
        request.set_reqsize(q.size_);
        request.set_lastupdatemarkettime(0);
        request.set_lastupdatemarketdate(0);
        return call<zt_pb::DynaValueData_Reply>(kServiceDynaValueData, request);
    }

    // Goods ids in the order the reply lists them, so a test can compare whole orderings with one
    // EXPECT_EQ.
    static std::vector<uint32_t> idsOf(const zt_pb::DynaValueData_Reply& reply) {
        std::vector<uint32_t> ids;
        for (const auto& row : reply.quotavalue()) ids.push_back(row.goodsid());
        return ids;
    }
    // Parses one column as a 64-bit integer. std::stoll throws on text such as "--", so use this
    // only on numeric columns.
    static int64_t number(const zt_pb::DynaValueData_Reply::DynaQuota& row, int index) {
        return std::stoll(row.repfieldvalue(index));
    }
};

TEST_F(QuoteValuesTest, IndexTilesInIdOrderWithConsistentChanges) {
    // Sort field -2 ascending returns the four ids in increasing id order, whatever order they
    // were asked in. Other tests rely on this when they use -2 as id order.
    auto reply = query(Query().ids({1399006, 1, 1399005, 1399001}).fields({4, -120, -140, 0}).sortField(-2).descending(false).size(4));
    EXPECT_EQ(idsOf(reply), (std::vector<uint32_t>{1, 1399001, 1399005, 1399006}));
    for (const auto& row : reply.quotavalue()) {
        ASSERT_EQ(row.repfieldvalue_size(), 4);
        int64_t price = number(row, 0), change = number(row, 1), percent = number(row, 2), previous = number(row, 3);
        EXPECT_GT(price, 0);
        // The columns must agree with each other. For example, price 3050 and previous 3000 give
        // change 50 and percent llround(50 * 10000 / 3000) = 167, a ratio in ten-thousandths.
        EXPECT_EQ(change, price - previous);
        EXPECT_EQ(percent, std::llround(change * 10000.0 / previous));
    }
    EXPECT_EQ(reply.curupdatemarketdate(), 20260302u);
    EXPECT_EQ(reply.curupdatemarkettime(), 103000u);
    // The total counts every row that matches, here all four ids. repfields echoes the four
    // requested fields.
    EXPECT_EQ(reply.totalsize(), 4u);
    EXPECT_EQ(reply.repfields_size(), 4);
}

TEST_F(QuoteValuesTest, NoSortKeepsTheRequestOrderAndDropsUnknownIds) {
    uint32_t stock = server.market().stocksOfBoards(kBoardShanghai).front();
    // The stock is asked for twice and 99999999 matches nothing. Only the first copy and the known
    // ids come back, in the order they were asked.
    auto reply = query(Query().ids({1399006, stock, 99999999, 1, stock}).sortField(field::kNoSort).size(5));
    EXPECT_EQ(idsOf(reply), (std::vector<uint32_t>{1399006, stock, 1}));
}

TEST_F(QuoteValuesTest, SortsByAnyFieldInBothDirections) {
    struct Case {
        int32_t field;
        bool descending;
    };
    for (Case c : {Case{-140, true}, Case{-140, false}, Case{4, true}, Case{-1, false}, Case{-165, true}, Case{-2, true}}) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << (c.descending ? " descending" : " ascending"));
        // Class 3 with a board as the group lists every stock of that board. A size of 1000 must
        // hold the whole board, which the next assertion checks.
        auto reply = query(Query().classType(3).groupType(kBoardChiNext).fields({c.field, -2}).sortField(c.field).descending(c.descending).size(1000));
        ASSERT_EQ(static_cast<size_t>(reply.quotavalue_size()), server.market().stocksOfBoards(kBoardChiNext).size());
        for (int i = 1; i < reply.quotavalue_size(); ++i) {
            const auto& a = reply.quotavalue(i - 1);
            const auto& b = reply.quotavalue(i);
            bool tie;
            bool inOrder;
            // Field -1 holds text, such as an index's name, so it is compared as std::string, byte
            // by byte, rather than parsed.
            if (c.field == -1) {
                tie = a.repfieldvalue(0) == b.repfieldvalue(0);
                inOrder = c.descending ? a.repfieldvalue(0) >= b.repfieldvalue(0) : a.repfieldvalue(0) <= b.repfieldvalue(0);
            } else {
                tie = number(a, 0) == number(b, 0);
                inOrder = c.descending ? number(a, 0) >= number(b, 0) : number(a, 0) <= number(b, 0);
            }
            ASSERT_TRUE(inOrder) << "row " << i;
            // Rows with equal keys must run in increasing id order in both directions, so sorting
            // descending does not reverse ties.
            if (tie) {
                ASSERT_LT(a.goodsid(), b.goodsid()) << "ties run by id";
            }
        }
    }
}

TEST_F(QuoteValuesTest, NextPageAtRowsHeldPlusOneLosesNoRow) {
    for (uint32_t kind : {0u, 1u, 2u}) {
        SCOPED_TRACE(testing::Message() << "sector kind " << kind);
        // Class types 0, 1 and 2 are cast to SectorKind here, so each pass lists every sector of
        // one kind.
        auto all = idsOf(query(Query().classType(kind).size(1000)));
        ASSERT_EQ(all.size(), server.market().sectorsOfKind(static_cast<SectorKind>(kind)).size());
        // Each kind's ids sit in their own thousand block: kind 1 gives ids 2002000 to 2002999.
        for (uint32_t id : all) EXPECT_EQ(id / 1000, 2001 + kind);

        std::vector<uint32_t> held;
        for (;;) {
            // Pages of 7 rows, each starting just past the rows already held. The loop ends when a
            // page past the end reports a total of 0.
            auto page = query(Query().classType(kind).begin(held.empty() ? 0 : static_cast<uint32_t>(held.size() + 1)).size(7));
            if (page.totalsize() == 0) {
                EXPECT_EQ(page.quotavalue_size(), 0);
                break;
            }
            EXPECT_EQ(page.totalsize(), all.size());
            auto ids = idsOf(page);
            held.insert(held.end(), ids.begin(), ids.end());
            // Stops the loop if pages overlap or repeat, so more rows arrive than exist.
            ASSERT_LE(held.size(), all.size());
        }
        // Exact equality with the single large query proves no row was lost or repeated, and that
        // paging keeps the same order.
        EXPECT_EQ(held, all);
    }
}

TEST_F(QuoteValuesTest, StocksOfASectorAndOfABoard) {
    const Market& market = server.market();
    const Security& sector = *market.find(market.sectorsOfKind(SectorKind::Industry).front());
    // Class 1 with a sector id as the group lists that sector's members. Sorted by id they must
    // equal sector.members, so members are kept in ascending id order.
    auto reply = query(Query().classType(1).groupType(sector.id).sortField(-2).descending(false).size(1000));
    EXPECT_EQ(idsOf(reply), sector.members);
    auto page = query(Query().classType(1).groupType(sector.id).size(20));
    // The default page size of 50 is capped by both the asked size of 20 and the number of
    // members.
    EXPECT_EQ(page.quotavalue_size(), std::min<int>(20, static_cast<int>(sector.members.size())));

    auto board = query(Query().classType(3).groupType(kBoardSME).size(50));
    EXPECT_EQ(board.quotavalue_size(), 50);
    for (uint32_t id : idsOf(board)) EXPECT_EQ(id / 1000, 1002u);
}

TEST_F(QuoteValuesTest, SectorRowsNameTheirLeadingStock) {
    // Column 4 holds the leader's id. Columns 5 and 6 must equal the leader's own -1 and -140
    // values. Columns 7 and 8 together cannot exceed the member count.
    auto sectors = query(Query().classType(0).fields({4, -1, -120, -140, 678, -20003, -20001, -201, -202}).size(5));
    ASSERT_EQ(sectors.quotavalue_size(), 5);
    for (const auto& row : sectors.quotavalue()) {
        const Security& sector = *server.market().find(row.goodsid());
        uint32_t leader = static_cast<uint32_t>(number(row, 4));
        // binary_search works here only because members are sorted, which the previous test
        // checks.
        ASSERT_TRUE(std::binary_search(sector.members.begin(), sector.members.end(), leader));
        auto stock = query(Query().ids({leader}).fields({-1, -140}).size(1));
        ASSERT_EQ(stock.quotavalue_size(), 1);
        EXPECT_EQ(row.repfieldvalue(5), stock.quotavalue(0).repfieldvalue(0));
        EXPECT_EQ(row.repfieldvalue(6), stock.quotavalue(0).repfieldvalue(1));
        EXPECT_LE(number(row, 7) + number(row, 8), static_cast<int64_t>(sector.members.size()));
    }
}

TEST_F(QuoteValuesTest, ConceptSectorsFillThreePagesOfTheRanking) {
    const auto count = server.market().sectorsOfKind(SectorKind::Concept).size();
    EXPECT_GT(count, 100u);
    std::set<uint32_t> seen;
    // Starts 0, 51 and 101 with size 50 cover rows 1 to 150. The final seen.size() check therefore
    // also requires at most 150 concept sectors, and the set catches any id on two pages.
    for (uint32_t begin : {0u, 51u, 101u}) {
        auto page = query(Query().classType(0).begin(begin).size(50));
        EXPECT_EQ(page.totalsize(), count);
        for (uint32_t id : idsOf(page)) EXPECT_TRUE(seen.insert(id).second) << id;
    }
    EXPECT_EQ(seen.size(), count);
    // Starting one past the last row gives a total of 0.
    EXPECT_EQ(query(Query().classType(0).begin(static_cast<uint32_t>(count) + 1).size(50)).totalsize(), 0u);
}

// A sector or index changes as its members weighted by their market value at the previous close,
// so the members of a rising sector rose with it, and its leader is its strongest member.
TEST_F(QuoteValuesTest, SectorsAndIndicesMoveWithTheirMembersByMarketValue) {
    const Market& market = server.market();
    // Two composites from the index test plus the first three sectors of each kind. This needs at
    // least three sectors per kind.
    std::vector<uint32_t> composites = {1, 1399006};
    for (auto kind : {SectorKind::Concept, SectorKind::Industry, SectorKind::Region}) {
        auto sectors = market.sectorsOfKind(kind);
        composites.insert(composites.end(), sectors.begin(), sectors.begin() + 3);
    }
    for (uint32_t id : composites) {
        const Security& composite = *market.find(id);
        SCOPED_TRACE(composite.name);
        // Column 3 (field 678) of the composite's row is its leader's id, used below for sectors.
        auto own = query(Query().ids({id}).fields({-140, 4, 0, 678}).size(1));
        ASSERT_EQ(own.quotavalue_size(), 1);
        auto members = query(Query().ids(composite.members).fields({-140, 4, 0, -601}).sortField(-9999)
                                 .size(static_cast<uint32_t>(composite.members.size())));
        double weighted = 0, weights = 0;
        int64_t best = INT64_MIN;
        for (const auto& row : members.quotavalue()) {
            // Scales each member's column 3 from the current price back to the previous close. For
            // example, 1,000,000 at price 20 with previous 16 gives 800,000, and its weighted
            // return adds 800,000 * 4 / 16 = 200,000.
            const double previousValue = static_cast<double>(number(row, 3)) / number(row, 1) * number(row, 2);
            weighted += previousValue * static_cast<double>(number(row, 1) - number(row, 2)) / number(row, 2);
            weights += previousValue;
            best = std::max(best, number(row, 0));
        }
        // The composite's first column must equal the value-weighted return in ten-thousandths,
        // within 2 for rounding.
        EXPECT_NEAR(number(own.quotavalue(0), 0), weighted / weights * 10000, 2.0);
        if (composite.kind == SecurityKind::Sector) {
            // The leader's first column must equal the highest first column among the members.
            auto leader = query(Query().ids({static_cast<uint32_t>(number(own.quotavalue(0), 3))}).fields({-140}).size(1));
            EXPECT_EQ(number(leader.quotavalue(0), 0), best);
        }
    }
}

TEST_F(QuoteValuesTest, FaultsShortenRowsAndEndTheList) {
    Fault fault;
    fault.shortEntries = true;
    server.faults().set(kServiceDynaValueData, fault);
    server.faults().set(kServiceMarketFocus, fault);
    // With shortEntries set, each row carries 2 of the 3 requested columns.
    auto reply = query(Query().ids({1, 1399001}).fields({4, -120, -140}).sortField(-2).size(2));
    ASSERT_EQ(reply.quotavalue_size(), 2);
    for (const auto& row : reply.quotavalue()) EXPECT_EQ(row.repfieldvalue_size(), 2);
    zt_pb::MarketFocus_Request focusRequest;
    focusRequest.set_lastupdatemarkettime(0);
    focusRequest.set_lastupdatemarketdate(0);
    focusRequest.set_grouprankcount(6);
    focusRequest.set_goodsrankcount(16);
    auto focus = call<zt_pb::MarketFocus_Reply>(kServiceMarketFocus, focusRequest);
    ASSERT_GT(focus.quotastronggoods_size(), 0);
    // The same fault leaves strong stocks with 1 value instead of the usual 2, and strong groups
    // with none instead of 1.
    EXPECT_EQ(focus.quotastronggoods(0).repfieldvalue_size(), 1);
    EXPECT_EQ(focus.quotastronggroup(0).repfieldvalue_size(), 0);

    // Resets the fault first, so shortEntries does not carry over into the zero-total case.
    fault = {};
    fault.zeroTotalSize = true;
    server.faults().set(kServiceDynaValueData, fault);
    EXPECT_EQ(query(Query().classType(0).size(50)).totalsize(), 0u);
    // Leaves no fault set for either service afterward.
    server.faults().clearAll();
}

TEST_F(QuoteValuesTest, UnknownFieldsAndOversizedRequests) {
    // An unknown field yields "--" in its own column only. The known field in the same row still
    // fills.
    auto reply = query(Query().ids({1}).fields({12345, -1}).size(1));
    ASSERT_EQ(reply.quotavalue_size(), 1);
    EXPECT_EQ(reply.quotavalue(0).repfieldvalue(0), "--");
    EXPECT_EQ(reply.quotavalue(0).repfieldvalue(1), "上证指数");

    // A request for 300 columns is refused outright with status 400, not cut short.
    const auto request = quoteRequest(1, std::vector<int32_t>(300, 4));
    EXPECT_EQ(client.post(server.serviceUrl(kServiceDynaValueData), request.SerializeAsString()).status, 400);
    // A request without its required fields does not decode either.
    EXPECT_EQ(client.post(server.serviceUrl(kServiceDynaValueData), "\x08\x04").status, 400);
}

TEST_F(QuoteValuesTest, MarketFocusRanksSectorsAndStocks) {
    zt_pb::MarketFocus_Request request;
    request.set_lastupdatemarkettime(0);
    request.set_lastupdatemarketdate(0);
    request.set_grouprankcount(6);
    request.set_goodsrankcount(16);
    auto reply = call<zt_pb::MarketFocus_Reply>(kServiceMarketFocus, request);
    // Explicit counts of 6 groups and 16 stocks come back exactly, for both strong and weak lists.
    ASSERT_EQ(reply.quotastronggroup_size(), 6);
    ASSERT_EQ(reply.quotaweakgroup_size(), 6);
    ASSERT_EQ(reply.quotastronggoods_size(), 16);
    ASSERT_EQ(reply.quotaweakgoods_size(), 16);
    EXPECT_EQ(reply.curupdatemarketdate(), 20260302u);
    // Strong stocks run non-increasing and weak stocks non-decreasing by their first value.
    for (int i = 1; i < 16; ++i) {
        EXPECT_GE(std::stoll(reply.quotastronggoods(i - 1).repfieldvalue(0)), std::stoll(reply.quotastronggoods(i).repfieldvalue(0)));
        EXPECT_LE(std::stoll(reply.quotaweakgoods(i - 1).repfieldvalue(0)), std::stoll(reply.quotaweakgoods(i).repfieldvalue(0)));
    }
    EXPECT_EQ(reply.quotastronggroup(0).repfieldvalue_size(), 1);
    EXPECT_EQ(reply.quotastronggoods(0).repfieldvalue_size(), 2);
    // The top strong group must be a sector, not a stock.
    EXPECT_TRUE(server.market().find(reply.quotastronggroup(0).goodsid())->kind == SecurityKind::Sector);

    // The same values as the quote-values service gives.
    const auto& top = reply.quotastronggoods(0);
    auto values = query(Query().ids({top.goodsid()}).fields({-140, 4}).size(1));
    EXPECT_EQ(values.quotavalue(0).repfieldvalue(0), top.repfieldvalue(0));
    EXPECT_EQ(values.quotavalue(0).repfieldvalue(1), top.repfieldvalue(1));

    // Counts left at their defaults: 6 and 16.
    zt_pb::MarketFocus_Request defaults;
    defaults.set_lastupdatemarkettime(0);
    defaults.set_lastupdatemarketdate(0);
    auto byDefault = call<zt_pb::MarketFocus_Reply>(kServiceMarketFocus, defaults);
    EXPECT_EQ(byDefault.quotastronggroup_size(), 6);
    EXPECT_EQ(byDefault.quotaweakgoods_size(), 16);
}

TEST_F(QuoteValuesTest, MarketFocusFollowsTheMarketMinuteByMinute) {
    zt_pb::MarketFocus_Request request;
    request.set_lastupdatemarkettime(0);
    request.set_lastupdatemarketdate(0);
    request.set_grouprankcount(6);
    request.set_goodsrankcount(16);
    // The top stock's values at the moment asked, as the quote-values service gives them.
    auto expectCurrent = [&](const zt_pb::MarketFocus_Reply& reply) {
        ASSERT_GT(reply.quotastronggoods_size(), 0);
        const auto& top = reply.quotastronggoods(0);
        auto values = query(Query().ids({top.goodsid()}).fields({-140, 4}).size(1));
        EXPECT_EQ(values.quotavalue(0).repfieldvalue(0), top.repfieldvalue(0));
        EXPECT_EQ(values.quotavalue(0).repfieldvalue(1), top.repfieldvalue(1));
    };
    // A frozen clock makes repeated rankings byte-for-byte identical, as the next comparison
    // checks.
    server.clock().freeze(*parseShanghaiTime("2026-03-02T09:45"));
    auto first = call<zt_pb::MarketFocus_Reply>(kServiceMarketFocus, request);
    expectCurrent(first);
    EXPECT_EQ(call<zt_pb::MarketFocus_Reply>(kServiceMarketFocus, request).SerializeAsString(), first.SerializeAsString());

    // Later the same day and on the next: a new time, and the values of that moment.
    for (std::chrono::minutes step : {std::chrono::minutes(1), std::chrono::minutes(4 * 60), std::chrono::minutes(24 * 60)}) {
        server.clock().step(step);
        auto later = call<zt_pb::MarketFocus_Reply>(kServiceMarketFocus, request);
        // Each reply reports the clock's current moment, not the moment it was frozen at.
        EXPECT_EQ(later.curupdatemarkettime(), server.clock().moment().time);
        EXPECT_EQ(later.curupdatemarketdate(), server.clock().moment().date);
        expectCurrent(later);
    }
}

}  // namespace
}  // namespace zt::server::test
