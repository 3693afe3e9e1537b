// The community list service against the local server: paging up to the list's size, the tabs of
// the sort bar, the header cards and relation codes, and the loading flag the sort bar reads.

#include "CommunityTestSupport.h"

#include "community/CorvessaViewModel.h"

#include <algorithm>

namespace zt::test {
namespace {

// Runs one execution of `command` to its end; true when it sent a value.
bool run(Command<Unit, Unit>& command) {
    bool value = false, ended = false;
    command.execute().subscribe([&](const Unit&) { value = true; }, [&](const Error&) { ended = true; },
                                [&] { ended = true; });
    EXPECT_TRUE(waitFor([&] { return ended; }));
    return value;
}

std::string loadingFlag() {
    return BuyCombineDataManager::sharedBuyCombineDataManager().networkLoading().value_or("absent");
}

class ListPagingTest : public CommunityTest, public ::testing::WithParamInterface<std::tuple<uint32_t, std::vector<uint32_t>>> {
protected:
    ListPagingTest() : CommunityTest(firstPortfoliosListing(std::get<0>(GetParam()))) {}
};

// A list of n portfolios is asked page by page from row 0 until the rows asked for reach n; the
// next load ends without a request.
TEST_P(ListPagingTest, LoadsPagesUntilTheTotal) {
    auto [total, begins] = GetParam();
    auto viewModel = CorvessaViewModel::create();
    for (size_t i = 0; i < begins.size(); ++i) EXPECT_TRUE(run(viewModel->loadLastestCommand()));
    EXPECT_FALSE(run(viewModel->loadLastestCommand()));

    auto requests = listRequests();
    ASSERT_EQ(requests.size(), begins.size());
    for (size_t i = 0; i < begins.size(); ++i) EXPECT_EQ(requests[i].reqbegin(), begins[i]);
    EXPECT_EQ(viewModel->totalSize(), static_cast<int>(total));
    EXPECT_EQ(viewModel->corvessaArrayDataSource()->items().size(), total);
    EXPECT_EQ(viewModel->remainNum(), static_cast<int>(begins.size()) * 20);  // a short page counts 20 too
}

INSTANTIATE_TEST_SUITE_P(Sizes, ListPagingTest,
                         ::testing::Values(std::make_tuple(40u, std::vector<uint32_t>{0, 20}),
                                           std::make_tuple(45u, std::vector<uint32_t>{0, 20, 40}),
                                           std::make_tuple(27u, std::vector<uint32_t>{0, 20})));

class CorvessaViewModelTest : public CommunityTest {};

TEST_F(CorvessaViewModelTest, TabsChooseTheListAndStartItAfresh) {
    auto viewModel = CorvessaViewModel::create();
    ASSERT_TRUE(run(viewModel->loadLastestCommand()));
    struct Case {
        std::int64_t tag;
        int32_t classType;
        int32_t sortField;
    } cases[] = {{2, 0, 2}, {101, 2, -9999}, {102, 1, -9999}, {5, 0, 5}};
    for (const Case& c : cases) {
        size_t before = listRequests().size();
        viewModel->doSortTitle(c.tag, 2);
        ASSERT_TRUE(waitFor([&] { return !viewModel->loadLastestCommand().isExecuting() && !viewModel->loadHeadCommand().isExecuting(); }));
        auto requests = listRequests();
        ASSERT_GT(requests.size(), before) << c.tag;
        // The header cards (class 3) are answered beside the list, so either may be journalled first.
        auto page = std::find_if(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end(),
                                 [](const auto& request) { return request.classtype() != 3; });
        ASSERT_NE(page, requests.end()) << c.tag;
        const auto& list = *page;
        EXPECT_EQ(list.classtype(), c.classType) << c.tag;
        EXPECT_EQ(list.sortfield(), c.sortField) << c.tag;
        EXPECT_EQ(list.reqbegin(), 0u) << c.tag;
        EXPECT_EQ(list.reqsize(), 20u) << c.tag;
    }
    size_t before = listRequests().size();
    viewModel->doSortTitle(103, 2);
    settle();
    EXPECT_EQ(listRequests().size(), before) << "logged out, the mine tab only asks to log in";
}

TEST_F(CorvessaViewModelTest, HeaderCardsAndRelationCodesShareTheCachedBeans) {
    auto viewModel = CorvessaViewModel::create();
    ASSERT_TRUE(run(viewModel->loadHeadCommand()));
    ASSERT_TRUE(viewModel->headerDataItems());
    EXPECT_EQ(viewModel->headerDataItems()->size(), 10u);
    ASSERT_TRUE(run(viewModel->loadLastestCommand()));
    // A card and the row of the same portfolio are one bean.
    auto& cache = BuyCombineDataManager::sharedBuyCombineDataManager();
    auto card = viewModel->headerDataItems()->front();
    EXPECT_EQ(cache.combineBeanWithGroupId(card->groupId()), card);
    EXPECT_EQ(viewModel->corvessaArrayDataSource()->items().front(), card) << "the best total return heads both";

    ASSERT_TRUE(run(viewModel->loadMineTypeCommand()));
    auto codes = cache.mineTypeDic();
    EXPECT_FALSE(codes.empty());
    for (const auto& [id, code] : codes) EXPECT_EQ(code, "2") << id << ": a guest's relations are the gold ones";
}

TEST_F(CorvessaViewModelTest, LoadingFlagEndsOnSuccessErrorAndDisposal) {
    auto viewModel = CorvessaViewModel::create();
    EXPECT_EQ(loadingFlag(), "absent");
    ASSERT_TRUE(run(viewModel->loadLastestCommand()));
    EXPECT_EQ(loadingFlag(), "0");

    server::Fault refused;
    refused.refuse = true;
    server().faults().set(8500, refused);
    viewModel->setIsLoadMore(false);
    viewModel->setRemainNum(0);
    EXPECT_FALSE(run(viewModel->loadLastestCommand()));
    EXPECT_EQ(loadingFlag(), "0");
    EXPECT_EQ(viewModel->loadingMessage(), "没有数据");

    server().faults().set(8500, server::Fault{.hold = true});  // the answer comes once let go
    auto subscription = viewModel->requestBuyCombineData(0).subscribe([](const Unit&) {});
    EXPECT_EQ(loadingFlag(), "1");
    subscription->dispose();
    EXPECT_EQ(loadingFlag(), "0");
    server().faults().clearAll();
}

TEST_F(CorvessaViewModelTest, AnEmptyFurtherPageKeepsTheRowsAndEndsTheList) {
    auto viewModel = CorvessaViewModel::create();
    ASSERT_TRUE(run(viewModel->loadLastestCommand()));
    auto rows = viewModel->corvessaArrayDataSource()->items();
    // The server now has fewer rows than it said: the next page comes back empty.
    CorvessaList_Reply empty = CorvessaList_Reply::builder()
                                   .setClassType(0)
                                   .setRepBegin(20)
                                   .setTotalSize(150)
                                   .setSortField(5)
                                   .setSortOrder(true)
                                   .setIconUrlPre("")
                                   .build();
    viewModel->applyListReply(empty);
    EXPECT_EQ(viewModel->corvessaArrayDataSource()->items(), rows);
    EXPECT_FALSE(run(viewModel->loadLastestCommand())) << "no further request";
}

TEST_F(CorvessaViewModelTest, APortfolioThatMovesIntoTheNextPageIsListedOnce) {
    auto viewModel = CorvessaViewModel::create();
    ASSERT_TRUE(run(viewModel->loadLastestCommand()));
    const auto first = *viewModel->tableItems();
    // The next page repeats the last row of the first (its return fell meanwhile).
    auto page = CorvessaList_Reply::builder().setClassType(0).setRepBegin(20).setTotalSize(150).setSortField(5).setSortOrder(true).setIconUrlPre("");
    for (std::uint32_t id : {first.back(), 22999998u, 22999999u}) {
        auto row = CorvessaList_ReplyGroupData::builder().setGroupId(id).setState(0);
        for (int i = 0; i < 10; ++i) row.addRepFieldValue("1");
        page.addGroupList(row.build());
    }
    viewModel->applyListReply(page.build());
    auto items = *viewModel->tableItems();
    ASSERT_EQ(items.size(), 22u);
    EXPECT_EQ(std::vector<std::uint32_t>(items.begin(), items.begin() + 20), first);
    EXPECT_EQ(items[20], 22999998u);
    EXPECT_EQ(viewModel->corvessaArrayDataSource()->items().size(), 22u);
}

}  // namespace
}  // namespace zt::test
