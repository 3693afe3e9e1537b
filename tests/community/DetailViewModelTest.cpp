// The portfolio detail service: valuing the positions and grouping them by industry, the colour
// flag, the records cursor, the return line, and the relay's follow codes, on the local server.

#include "CommunityTestSupport.h"

#include "GlobalMessage.pb.h"
#include "community/CorvessaCombineDetailViewModel.h"
#include "services/records/CombineRecords.h"

#include <cmath>

namespace zt::test {
namespace {

// One held security and its quote. The industry must match a sector id in the store to be named.
struct Position {
    std::uint32_t goodsId;
    std::int64_t volume;
    std::uint32_t price;       // thousandths
    std::uint32_t industry;    // sector id
};

CombineDetailInfoBeanPtr detailOf(double balance, const std::vector<Position>& positions, double totalRate = 0) {
    auto info = std::make_shared<CombineDetailInfoBean>();
    info->setBalance(balance);
    info->setTotalRate(totalRate);
    ValueArray rows;
    // The row's value is volume × price / 10 in integer arithmetic, so 3 × 3333 gives 999. The
    // volume appears twice in the row.
    for (const auto& p : positions) rows.push_back(Value::array({p.volume * p.price / 10, p.volume, p.goodsId, p.volume, "2016-01-04 10:00"}));
    info->setStockList(rows);
    return info;
}

DynaValueData_Reply quotesOf(const std::vector<Position>& positions) {
    auto reply = DynaValueData_Reply::builder();
    for (const auto& p : positions) {
        // The quote's first field is the price and its fourth is the industry id; the other fields
        // are fixed.
        reply.addQuotaValue(DynaValueData_ReplyDynaQuota::builder()
                                .setGoodsId(p.goodsId)
                                .setRepFieldValueArray({std::to_string(p.price), "1000", std::to_string(p.goodsId),
                                                        std::to_string(p.industry), "12", "股票"})
                                .build());
    }
    // The reply's paging and time fields are all zero, since only the quota values are used.
    return reply.setRepBegin(0).setTotalSize(0).setCurUpdateMarketTime(0).setCurUpdateMarketDate(0).setSortField(0).setSortOrder(false).build();
}

CorvessaCombineDetailViewModelPtr valued(double balance, const std::vector<Position>& positions) {
    auto bean = std::make_shared<CombineBean>();
    bean->setGroupId(22000001);
    auto viewModel = CorvessaCombineDetailViewModel::initWithCombineBean(bean);
    // The detail must come before the quotes, because valuing the quotes needs the detail's
    // position list.
    viewModel->didReceivedInfo(detailOf(balance, positions));
    viewModel->didReceivedQuotes(quotesOf(positions));
    return viewModel;
}

TEST(DetailGroupingTest, TotalAssetsTruncateAfterEveryPosition) {
    // 100 + 3 × 333.3 = 1099.9, kept as 1099.
    auto one = valued(100, {{600001, 3, 3333, 0}});
    // With the total kept at 1099, the share is 999.9 / 1099.
    EXPECT_DOUBLE_EQ(one->combineArrayDataSource()[0]->volRatio(), 3 * 333.3 / 1099);
    // 999.9 / 1099 is about 0.91, which shows as 91%.
    EXPECT_EQ(one->totalRatioValue(), "91%");
    // 0.6 + 0.6 on no cash stays 0: every share is 0, not a division by zero.
    auto tiny = valued(0, {{600001, 1, 6, 0}, {600002, 1, 6, 0}});
    for (const auto& model : tiny->combineArrayDataSource()) EXPECT_EQ(model->volRatio(), 0);
    EXPECT_EQ(tiny->totalRatioValue(), "0%");
    ASSERT_TRUE(tiny->BKModelArray());
    // The cash ratio is stored as a six-decimal text, so zero reads "0.000000".
    EXPECT_EQ(tiny->BKModelArray()->cash.at("ratio"), "0.000000");
    // A security listed twice is valued once.
    auto twice = valued(100, {{600001, 3, 3333, 0}, {600001, 3, 3333, 0}});
    EXPECT_DOUBLE_EQ(twice->combineArrayDataSource()[0]->volRatio(), 3 * 333.3 / 1099);
}

TEST(DetailGroupingTest, FiveIndustriesKeepTwoAndMergeTheRest) {
    auto& store = sharedTestStore();
    // Names five industries, so the quotes' sector ids resolve to names.
    ASSERT_TRUE(writeAndWait(store, {{2002001, "银行", "YH", "2001"}, {2002002, "医药", "YY", "2002"}, {2002003, "汽车", "QC", "2003"},
                                     {2002004, "电力", "DL", "2004"}, {2002005, "钢铁", "GT", "2005"}}));
    // Shares 0.4, 0.2, 0.1, 0.1, 0.05 of 10000000 (cash 1500000).
    auto viewModel = valued(1500000, {{600001, 100, 400000, 2002001}, {600002, 100, 200000, 2002002}, {600003, 100, 100000, 2002003},
                                    {600004, 100, 100000, 2002004}, {600005, 100, 50000, 2002005}});
    ASSERT_TRUE(viewModel->BKModelArray());
    const auto& blocks = viewModel->BKModelArray()->blocks;
    // Only the two largest industries stay; the other three (0.1 + 0.1 + 0.05) merge into one 其他
    // block of 0.25.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0]->BKName(), "银行");
    EXPECT_NEAR(blocks[0]->volRatio(), 0.4, 1e-9);
    EXPECT_EQ(blocks[1]->BKName(), "医药");
    EXPECT_EQ(blocks[2]->BKName(), "其他");
    EXPECT_NEAR(blocks[2]->volRatio(), 0.25, 1e-9);
    EXPECT_EQ(viewModel->BKModelArray()->cash.at("name"), "现金");
    // The cash ratio is 1500000 / 10000000 = 0.15, read back from its text.
    EXPECT_NEAR(std::stod(viewModel->BKModelArray()->cash.at("ratio").get<std::string>()), 0.15, 1e-6);

    // Industries missing from the table make one "其他" block, not two.
    auto unknown = valued(0, {{600001, 100, 400000, 2002901}, {600002, 100, 300000, 2002902}, {600003, 100, 200000, 2002001},
                              {600004, 100, 100000, 2002002}});
    const auto& merged = unknown->BKModelArray()->blocks;
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0]->BKName(), "其他");
    // The two unknown industries sum to 0.4 + 0.3 = 0.7 of the 10000000 total. This makes the
    // merged block the largest and puts it first.
    EXPECT_NEAR(merged[0]->volRatio(), 0.7, 1e-9);
    EXPECT_EQ(std::count_if(merged.begin(), merged.end(), [](const auto& b) { return b->BKName() == "其他"; }), 1);
}

TEST(DetailColourTest, TheFlagFollowsTheSignOfTheTotalReturn) {
    struct Case {
        std::string listed;
        double detail;
        bool changes;
    } cases[] = {{"5", -3, true}, {"-5", 0, false}, {"-5", 1, true}, {"0", 0, false}, {"0.8", 12, true}, {"0", -7, false}, {"3", 4, false}};
    for (const auto& c : cases) {
        auto bean = std::make_shared<CombineBean>();
        bean->setTotalIncome(c.listed);
        auto viewModel = CorvessaCombineDetailViewModel::initWithCombineBean(bean);
        viewModel->didReceivedInfo(detailOf(0, {}, c.detail));
        EXPECT_EQ(viewModel->isNeedChangeColor(), c.changes) << c.listed << " -> " << c.detail;
        // The detail's total rate replaces the listed income as integer text: -3 gives "-3".
        EXPECT_EQ(bean->totalIncome(), std::to_string(static_cast<int>(c.detail)));
    }
}

class DetailServiceTest : public CommunityTest {
protected:
    void SetUp() override {
        CommunityTest::SetUp();
        DeploymentProfile profile = DeploymentProfile::current();
        // Points the comment service at the local server, so the relay addresses are built against
        // it.
        profile.commentServiceBase = server().commentBase();
        DeploymentProfile::setCurrent(profile);
    }

    template <class T>
    bool run(Command<Unit, T>& command) {
        bool value = false, ended = false;
        command.execute().subscribe([&](const T&) { value = true; }, [&](const Error&) { ended = true; }, [&] { ended = true; });
        EXPECT_TRUE(waitFor([&] { return ended; }));
        return value;
    }

    // A bean with only an id, so every other field has to come from the server.
    CorvessaCombineDetailViewModelPtr viewModelFor(std::uint32_t id) {
        auto bean = std::make_shared<CombineBean>();
        bean->setGroupId(id);
        return CorvessaCombineDetailViewModel::initWithCombineBean(bean);
    }
};

TEST_F(DetailServiceTest, RecordsCursorStartsAtZeroAndMovesToTheNewestRecord) {
    // A records service whose newest record is 77.
    server().services().add(8700, [](const std::string& body) {
        server::ServiceOutcome outcome;
        zt_pb::MessageCommon request;
        request.ParseFromString(body);
        outcome.requestText = request.msgdata();
        auto reply = std::make_unique<zt_pb::MessageCommon>();
        reply->set_msgdata(R"({"count": 2, "records": [[77, "今天 10:01", 600000, 1234, 0, 2550, 1, ""], [70, "2016-01-04 10:00", 0, 1000, 2550, 0, 3, ""]]})");
        outcome.reply = std::move(reply);
        return outcome;
    });
    auto first = viewModelFor(22000001);
    ASSERT_TRUE(run(first->loadRecordCommand()));
    ASSERT_TRUE(run(first->loadRecordCommand()));  // firstRequest is now NO: check 0, id 0
    // A new view model for the same portfolio starts from id 77, so the newest record id outlives
    // the first view model.
    auto next = viewModelFor(22000001);
    ASSERT_TRUE(run(next->loadRecordCommand()));

    auto entries = server().journal().entriesFor(8700);
    ASSERT_EQ(entries.size(), 3u);
    auto sent = [&](size_t i) { return nlohmann::json::parse(entries[i].body); };
    EXPECT_EQ(sent(0)["check"], 1);
    EXPECT_EQ(sent(0)["id"], 0);
    EXPECT_EQ(sent(1)["check"], 0);
    EXPECT_EQ(sent(1)["id"], 0);
    EXPECT_EQ(sent(2)["check"], 1);
    EXPECT_EQ(sent(2)["id"], 77);
    EXPECT_EQ(next->combineRecordDataSource().size(), 2u);
}

TEST_F(DetailServiceTest, DetailQuotesAndReturnLineFromTheServer) {
    auto viewModel = viewModelFor(22000004);
    ASSERT_TRUE(run(viewModel->loadCombineDetailCommand()));
    ASSERT_TRUE(viewModel->detailInfoBean());
    ASSERT_TRUE(run(viewModel->loadDynamicCommand()));
    // The quotes value exactly the positions the detail listed, one row each.
    EXPECT_EQ(viewModel->combineArrayDataSource().size(), viewModel->detailInfoBean()->stockList().size());
    ASSERT_TRUE(viewModel->BKModelArray());
    ASSERT_TRUE(run(viewModel->loadReturnListCommand()));
    EXPECT_FALSE(viewModel->klineData().KLinesArray().empty());
    EXPECT_EQ(server().journal().entriesFor(8800).size(), 1u);
    // After the return line loads, the portfolio's total income becomes the integer text of the
    // line's last group return.
    EXPECT_EQ(viewModel->combineBean()->totalIncome(),
              std::to_string(viewModel->klineData().KLinesArray().back().groupInvestment()));
}

TEST_F(DetailServiceTest, FollowAndCancelWriteTheRelationCode) {
    auto& cache = BuyCombineDataManager::sharedBuyCombineDataManager();
    auto viewModel = viewModelFor(22000005);
    // A guest is refused: an error, and the code stays.
    bool failed = false;
    // A guest's follow ends in an error, and no relation code is written to the cache.
    viewModel->requestFocusGroup(false).subscribe([](const Value&) {}, [&](const Error&) { failed = true; });
    ASSERT_TRUE(waitFor([&] { return failed; }));
    EXPECT_FALSE(cache.mineType(22000005));
    // The relay's addresses name the comment service and escape their values.
    EXPECT_EQ(viewModel->focusAddress(true), server().commentBase() + "mobilecancelfollow?token=LMVJP_CHMIE&code=22000005");
    viewModel->setStartIdx("a&b");
    // The start index is escaped, so "&" is sent as %26.
    EXPECT_NE(viewModel->commentListAddress().find("start=a%26b"), std::string::npos);
    // The comment is sent as Base64 of its UTF-8 bytes, not as raw text.
    EXPECT_NE(viewModel->sendCommentAddress("你好").find("comment=5L2g5aW9"), std::string::npos);
}

TEST_F(DetailServiceTest, LoadingMoreCommentsStopsBeforeTwentyOneWithoutARequest) {
    // A portfolio seeded with 25 comments.
    CorvessaCombineDetailViewModelPtr viewModel;
    // Searches the 40 seeded portfolios for the one with 25 comments. The total is read from the
    // first comment held.
    for (std::uint32_t id = 22000000; id < 22000040 && !viewModel; ++id) {
        auto candidate = viewModelFor(id);
        if (run(candidate->loadCommentCommand()) && candidate->commentArray().front()->commentCount() == 25) viewModel = candidate;
    }
    ASSERT_TRUE(viewModel);
    // The first load holds five comments.
    ASSERT_EQ(viewModel->commentArray().size(), 5u);
    const struct {
        std::uint64_t size;
        std::size_t held;  // afterwards
        bool asked;
    } pages[] = {{5, 10, true}, {5, 15, true}, {1, 16, true}, {5, 16, false}};
    for (const auto& page : pages) {
        const auto before = server().journal().entriesFor(8900).size();
        viewModel->setSize(page.size);
        bool failed = false;
        Error error;
        viewModel->loadCommentCommand().execute().subscribe([](const Unit&) {}, [&](const Error& e) {
            failed = true;
            error = e;
        });
        // A refused load only fails and never completes, so the wait watches the command stop
        // executing.
        ASSERT_TRUE(waitFor([&] { return !viewModel->loadCommentCommand().isExecuting(); }));
        EXPECT_EQ(viewModel->commentArray().size(), page.held) << page.size;
        EXPECT_EQ(server().journal().entriesFor(8900).size(), before + (page.asked ? 1 : 0)) << page.held;
        if (!page.asked) {
            EXPECT_TRUE(failed);
            EXPECT_EQ(error.code(), -1000);
            EXPECT_EQ(error.message(), "没有数据");
        }
    }
    // From the start the list is always asked, whatever its length.
    viewModel->setStartIdx("");
    viewModel->setSize(21);
    EXPECT_TRUE(run(viewModel->loadCommentCommand()));
    EXPECT_EQ(viewModel->commentArray().size(), 21u);
}

}  // namespace
}  // namespace zt::test
