/*
 * Tests the live commentary screen: its paging, its row and footer heights, and how it handles
 * replies it cannot read. The fixture's open() builds a new MarketExplainViewController and shows
 * it on a device profile. The helpers then read that screen's view model and poll, through
 * waitFor, the rows it holds and the kServiceExplain requests the server has journalled. Because
 * model() and the button helpers dereference the screen, open() must run before them.
 */
#include "NewsTestSupport.h"

#include "market/news/MarketExplainViewController.h"
#include "services/ServiceCatalogue.h"
#include "ui/ViewUtility.h"
#include "views/Label.h"

namespace zt::test {
namespace {

using nlohmann::json;

class MarketExplainTest : public NewsTest {
protected:
    void open(const DeviceProfile& profile = DeviceProfile::base()) {
        screen = std::make_shared<MarketExplainViewController>();
        show(screen, profile);
    }
    MarketExplainViewModel& model() { return *screen->explainViewModel(); }
    size_t rows() { return model().items().size(); }
    bool waitForRows(size_t count) { return waitFor([&] { return rows() == count; }); }
    bool waitForRequests(size_t count) { return waitFor([&] { return requestsOf(kServiceExplain).size() == count; }); }
    Button* moreButton() { return loadMoreButton(*screen->tableView()); }
    void tapMore() { tapLoadMore(*screen->tableView()); }
    json lastRequest() { return requestsOf(kServiceExplain).back(); }
    std::shared_ptr<MarketExplainViewController> screen;
};

// The first load asks for the latest five, with begin 0. A load-more sends the last row's id and
// time as its anchor, with a negative size.
TEST_F(MarketExplainTest, LatestFiveThenOlderPagesUntilNothingRemains) {
    open();
    ASSERT_TRUE(waitForRows(5));
    EXPECT_EQ(requestsOf(kServiceExplain).front(),
              json::parse(R"({"id":100,"type":2,"begin":0,"updatetime":"","begintime":0,"tradeday":20260302,"size":5})"));

    auto last = model().items().back();
    tapMore();
    ASSERT_TRUE(waitForRows(10));
    json more = lastRequest();
    EXPECT_EQ(more["begin"], last->explainId());
    EXPECT_EQ(more["begintime"], last->time());
    EXPECT_EQ(more["size"], -5);
    EXPECT_EQ(model().items()[4], last);  // the old five first, nothing dropped

    // Pages of five while five or more remain, then the rest, then nothing without a request.
    while (model().remainNum() > 0) {
        int remain = model().remainNum();
        size_t before = rows(), sent = requestsOf(kServiceExplain).size();
        tapMore();
        // Worked case: with remainNum 3, the tap must add 3 rows and send a size of -3. With 7
        // remaining, it adds 5 rows and sends -5.
        ASSERT_TRUE(waitForRows(before + std::min(remain, 5)));
        EXPECT_EQ(lastRequest()["size"], -std::min(remain, 5));
        EXPECT_EQ(requestsOf(kServiceExplain).size(), sent + 1);
    }
    size_t sent = requestsOf(kServiceExplain).size();
    // Once remainNum is 0, a tap sends no request and only shows the toast. The test checks this
    // by comparing the request count before and after.
    tapMore();
    settle();
    EXPECT_EQ(requestsOf(kServiceExplain).size(), sent);
    auto shown = getWindow();
    ASSERT_TRUE(shown);
    EXPECT_EQ(toastText(*shown), std::optional<std::string>("没有更多数据"));
    EXPECT_GT(rows(), 10u);

    // Coming back starts again from the latest five.
    screen->viewDidDisappear(false);
    screen->viewDidAppear(false);
    ASSERT_TRUE(waitForRows(5));
    EXPECT_EQ(lastRequest()["size"], 5);
    EXPECT_EQ(model().remainNum(), 5);
}

TEST_F(MarketExplainTest, RowsAreAsTallAsTheirTextAndTheFooterKeepsItsHeight) {
    open();
    ASSERT_TRUE(waitForRows(5));
    auto& table = *screen->tableView();
    table.layoutIfNeeded();
    // The lowest height starts high so that the first row's height always replaces it.
    double lowest = 1e9, highest = 0;
    for (int r = 0; r < 5; ++r) {
        double h = table.rectForRow({0, r}).height();
        lowest = std::min(lowest, h);
        highest = std::max(highest, h);
        auto cell = std::dynamic_pointer_cast<ExplainTableViewCell>(table.cellForRow({0, r}));
        ASSERT_TRUE(cell);
        EXPECT_LE(cell->contentLabel->frame().maxY(), h);  // the whole text shows
    }
    EXPECT_GT(highest, lowest);  // long and short rows
    struct Case {
        DeviceProfile profile;
        double footer;
    } cases[] = {{DeviceProfile::base(), 44}, {DeviceProfile::medium(), 49}, {DeviceProfile::large(), 57}};
    for (const auto& c : cases) {
        DeviceProfile::setCurrent(c.profile);
        EXPECT_EQ(screen->heightForFooter(table, 0), c.footer) << c.profile.name;
    }
    // setCurrent changes state that other tests share, so the test puts the base profile back.
    DeviceProfile::setCurrent(DeviceProfile::base());
}

TEST_F(MarketExplainTest, RepliesThatCannotBeRead) {
    // msgData that is no JSON, and a reply without "data": the list empties and says so.
    for (server::Fault fault : {server::Fault{.nonJsonText = true}, server::Fault{.missingList = true}}) {
        server().faults().set(kServiceExplain, fault);
        open();
        ASSERT_TRUE(waitFor([&] { return model().loadingMessage() == "没有数据"; }));
        EXPECT_EQ(rows(), 0u);
        EXPECT_EQ(model().remainNum(), 0);
        window->layoutIfNeeded();
        EXPECT_FALSE(moreButton());
    }
    // Elements of four entries still make rows, without content.
    server().faults().set(kServiceExplain, {.shortEntries = true});
    // Short entries still make five rows, each read with an id of 0.
    open();
    ASSERT_TRUE(waitForRows(5));
    EXPECT_EQ(model().items()[0]->explainId(), 0);
    // The fault is cleared so that it does not reach later tests on the same server.
    server().faults().clear(kServiceExplain);
}

}  // namespace
}  // namespace zt::test
