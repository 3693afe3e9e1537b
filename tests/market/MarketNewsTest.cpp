#include "NewsTestSupport.h"

#include "market/news/LoadMoreFooter.h"
#include "market/news/MarketExplainViewModel.h"
#include "market/news/MarketNewsViewController.h"
#include "market/news/ReplyOnMain.h"
#include "signals/Subject.h"
#include "services/ServiceCatalogue.h"
#include "ui/ColorCustom.h"
#include "ui/StandardUserDefaultsManager.h"
#include "ui/ViewUtility.h"

#include <thread>

namespace zt::test {
namespace {

using nlohmann::json;

NewsReply replyOf(int count, int firstSortId, int total) {
    NewsReply reply;
    reply.total = total;
    for (int i = 0; i < count; ++i) {
        auto news = std::make_shared<NewsModel>();
        news->setSortId(firstSortId - i);
        news->setContentUrl("http://h/" + std::to_string(firstSortId - i));
        reply.news.push_back(news);
    }
    return reply;
}

TEST(MarketNewsPagingTest, CountsAndAnchors) {
    struct Case {
        const char* name;
        int held, total;
        long direction;
        std::optional<int> count;
    } cases[] = {
        {"fresh page", 0, 100, -1, 15},
        {"total 40 after 15", 15, 40, 1, 15},
        {"total 40 after 30", 30, 40, 1, 10},
        {"99 of 100", 99, 100, 1, 1},
        {"all of 40 held", 40, 40, 1, std::nullopt},
        {"full list", 100, 100, 1, std::nullopt},
        // A refresh asks for what the list holds, so it neither shrinks it nor stops once it is full.
        {"refresh of 90", 90, 100, -1, 90},
        {"refresh of 100", 100, 100, -1, 100},
        {"refresh after an unreadable reply", 0, 0, -1, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarketNewsViewModel model;
        if (c.held) model._didReceivedMarketNews(-1, replyOf(c.held, 1000, c.total));
        else if (c.total == 0) model._didReceivedMarketNews(-1, std::nullopt);
        auto parameters = model._packParameters(c.direction);
        ASSERT_EQ(parameters.has_value(), c.count.has_value());
        if (!c.count) continue;
        EXPECT_EQ((*parameters)["count"], *c.count);
        EXPECT_EQ((*parameters)["sortid"], c.held == 0 ? 0 : c.direction == 1 ? 1000 - c.held + 1 : 1000);
    }
}

TEST(MarketNewsPagingTest, LoadMoreDropsTheFirstItemOnlyWhenItRepeatsTheAnchor) {
    MarketNewsViewModel model;
    model._didReceivedMarketNews(-1, replyOf(15, 1000, 250));
    EXPECT_EQ(model.newsTotal(), 100);
    model._didReceivedMarketNews(1, replyOf(15, 986, 250));  // starts with the anchor 986
    EXPECT_EQ(model.items().size(), 29u);
    model._didReceivedMarketNews(1, replyOf(3, 900, 250));  // a reply that does not repeat it
    EXPECT_EQ(model.items().size(), 32u);
    // An older page without items keeps the rows and ends the list there.
    model._didReceivedMarketNews(1, replyOf(0, 0, 250));
    EXPECT_EQ(model.items().size(), 32u);
    EXPECT_FALSE(model._packParameters(1));
    model._didReceivedMarketNews(1, std::nullopt);
    EXPECT_EQ(model.newsTotal(), 0);
    EXPECT_EQ(model.loadingMessage(), "没有资讯数据");
}

// An older page that adds no row past the rows it was asked with ends either list, so that the next
// tap says "没有更多数据" without asking: an empty page, a page of its anchor alone (the news list's
// page of the one item left at 99), a page of rows the list holds. A page whose rows a refresh
// brought meanwhile still added them past the rows it was asked with: the list goes on.
TEST(PageJoinTest, APageThatAddsNoRowEndsEitherList) {
    auto commentaryRows = [](int first, int count) {
        ExplainReply reply;
        reply.remain = 20;
        for (int i = 0; i < count; ++i) {
            auto item = std::make_shared<ExplainBean>();
            item->setExplainId(first - i);
            item->setTime(150000 - (1000 - first + i) * 100);
            reply.explain.push_back(item);
        }
        return reply;
    };
    struct Case {
        const char* name;
        int count;                    // the page's rows, newest first from:
        int newsFirst, explainFirst;  // (held: news 1000 to 986, commentary 1000 to 996)
        bool refreshBroughtThePage;   // a refresh of twice the rows landed before the page
        bool ends;
    } cases[] = {
        {"an empty page", 0, 0, 0, false, true},
        {"the anchor alone", 1, 986, 996, false, true},
        {"a page of rows held", 3, 988, 998, false, true},
        {"a page of older rows", 5, 986, 995, false, false},
        {"a page a refresh brought meanwhile", 5, 985, 995, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarketNewsViewModel news;
        news._didReceivedMarketNews(-1, replyOf(15, 1000, 250));
        const NewsModelList asked = news.items();
        if (c.refreshBroughtThePage) news._didReceivedMarketNews(-1, replyOf(30, 1000, 250), asked);
        news._didReceivedMarketNews(1, replyOf(c.count, c.newsFirst, 250), asked);
        EXPECT_EQ(!news._packParameters(1).has_value(), c.ends) << "the news list";

        MarketExplainViewModel commentary;
        commentary.didReceivedExplainData(-1, commentaryRows(1000, 5));
        const auto latest = commentary.items();
        if (c.refreshBroughtThePage) commentary.didReceivedExplainData(-1, commentaryRows(1000, 10), latest);
        commentary.didReceivedExplainData(1, commentaryRows(c.explainFirst, c.count), latest);
        EXPECT_EQ(commentary.remainNum() == 0, c.ends) << "the commentary";
    }
}

// A refresh answers for the rows held when it was asked. Rows a load-more added before it landed
// stay below its rows, each once, also when the feed has moved on meanwhile, as long as they follow
// on from its last row (else they would stand after a hole); without a load-more between, a
// refresh replaces the list as before.
TEST(MarketNewsPagingTest, ARefreshKeepsThePageLoadedWhileItWasOnItsWay) {
    auto sortIds = [](const NewsModelList& list) {
        std::vector<int> ids;
        for (const auto& row : list) ids.push_back(static_cast<int>(row->sortId()));
        return ids;
    };
    auto range = [](int first, int last) {
        std::vector<int> ids;
        for (int id = first; id >= last; --id) ids.push_back(id);
        return ids;
    };
    auto withNewest = [](NewsReply reply) {
        reply.news.insert(reply.news.begin(), replyOf(1, 2000, 250).news.front());
        reply.news.pop_back();
        return reply;
    };
    struct Case {
        const char* name;
        bool pageBetween;
        NewsReply refresh;
        std::vector<int> rows;
    } cases[] = {
        {"the page landed first", true, replyOf(15, 1000, 250), range(1000, 972)},
        {"and the feed moved on", true, withNewest(replyOf(15, 1000, 250)), [&] {
             auto ids = range(1000, 972);
             ids.insert(ids.begin(), 2000);
             return ids;
         }()},
        {"the feed moved past the page", true, replyOf(15, 2000, 250), range(2000, 1986)},
        {"no page between", false, withNewest(replyOf(15, 1000, 250)), [&] {
             auto ids = range(1000, 987);
             ids.insert(ids.begin(), 2000);
             return ids;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarketNewsViewModel model;
        model._didReceivedMarketNews(-1, replyOf(15, 1000, 250));
        const NewsModelList asked = model.items();
        if (c.pageBetween) model._didReceivedMarketNews(1, replyOf(15, 986, 250));
        model._didReceivedMarketNews(-1, c.refresh, asked);
        EXPECT_EQ(sortIds(model.items()), c.rows);
    }
}

// A page asked after row 986 lands once a refresh has: it joins after 986, the rows the refresh let
// go between its last row and 986 coming back first; when the refresh has moved past every row the
// page was asked with, the page joins nothing and the refresh's rows stay as they are.
TEST(MarketNewsPagingTest, APageJoinsAfterItsAnchorWhenARefreshLandedFirst) {
    auto range = [](int first, int last) {
        std::vector<std::int64_t> ids;
        for (int id = first; id >= last; --id) ids.push_back(id);
        return ids;
    };
    struct Case {
        const char* name;
        int refreshFirst;  // the refresh's newest row, 15 rows down from it
        std::vector<std::int64_t> rows;
    } cases[] = {
        {"three new items", 1003, range(1003, 972)},
        {"no new item", 1000, range(1000, 972)},
        {"fourteen new items", 1014, range(1014, 972)},
        {"the feed moved past the anchor", 1020, range(1020, 1006)},
        {"the refresh reaches past the anchor", 990, range(990, 972)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarketNewsViewModel model;
        model._didReceivedMarketNews(-1, replyOf(15, 1000, 250));
        const NewsModelList asked = model.items();
        model._didReceivedMarketNews(-1, replyOf(15, c.refreshFirst, 250), asked);
        model._didReceivedMarketNews(1, replyOf(15, 986, 250), asked);  // starts with the anchor 986
        std::vector<std::int64_t> ids;
        for (const auto& row : model.items()) ids.push_back(row->sortId());
        EXPECT_EQ(ids, c.rows);
    }
}

// The foot's button runs the list's load-more command, which is busy until its request has ended.
// The reply and the end come from the thread that read them, which may be kept waiting between the
// two (here it waits for the test): the rows are applied only with the end, so whenever the main
// queue has run dry (when a finger can touch) with the new rows shown, the button takes the next tap.
TEST(LoadMoreFootTest, RowsShowWithTheFootReadyForTheNextTap) {
    struct Event {
        const char* name;
        std::function<void(Subject<int>&)> send;
    };
    const Event reply{"the reply", [](Subject<int>& request) { request.sendNext(7); }};
    const Event end{"its end", [](Subject<int>& request) { request.sendCompleted(); }};
    const Event failure{"a failure", [](Subject<int>& request) { request.sendError(Error("test", 1, "失败")); }};
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<int> rows;
    } cases[] = {
        {"a reply, then its end", {reply, end}, {7}},
        {"an end without a reply", {end}, {}},
        {"a reply, then a failure", {reply, failure}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> rows;
        std::shared_ptr<Subject<int>> request;
        int asked = 0;
        Command<Unit, Unit> loadMore([&](const Unit&) {
            ++asked;
            request = std::make_shared<Subject<int>>();
            return applyReplyOnMain(request->signal(), [&](const int& row) { rows.push_back(row); });
        });
        SerialDisposable binding;
        auto foot = std::dynamic_pointer_cast<Button>(makeLoadMoreFooter({0, 0, 320, 44}, false, "", loadMore, binding));
        ASSERT_TRUE(foot);
        MainLoop::shared().drain();
        foot->sendActions(ControlEvent::TouchUpInside);
        MainLoop::shared().drain();
        ASSERT_EQ(asked, 1);
        EXPECT_FALSE(foot->isEnabled()) << "while asking";
        for (const auto& event : c.events) {
            std::thread([&] { event.send(*request); }).join();
            MainLoop::shared().drain();
            if (!rows.empty()) {
                EXPECT_TRUE(foot->isEnabled()) << "rows shown with the button still busy, after " << event.name;
            }
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_TRUE(foot->isEnabled());
        foot->sendActions(ControlEvent::TouchUpInside);
        EXPECT_EQ(asked, 2) << "the next tap";
        MainLoop::shared().drain();
        binding.dispose();
    }
}

class MarketNewsTest : public NewsTest {
protected:
    void open(const DeviceProfile& profile = DeviceProfile::base()) {
        screen = std::make_shared<MarketNewsViewController>();
        screen->openArticles = [this](const NewsModelList& list, long index) { opened.emplace_back(list.size(), index); };
        show(screen, profile);
    }
    size_t rows() { return screen->newsViewModel()->items().size(); }
    Button* moreButton() { return loadMoreButton(*screen->tableView()); }
    void tapMore() { tapLoadMore(*screen->tableView()); }
    std::shared_ptr<MarketNewsViewController> screen;
    std::vector<std::pair<size_t, long>> opened;
};

TEST_F(MarketNewsTest, FifteenAtATimeUpToAHundred) {
    open();
    settle();
    EXPECT_TRUE(requestsOf(kServiceNews).empty());  // nothing until the pager selects the page
    screen->updateMarketNews();
    ASSERT_TRUE(waitFor([&] { return rows() == 15; }));
    EXPECT_EQ(requestsOf(kServiceNews).front(), json::parse(R"({"count":15,"sortid":0,"sortcls":"","pt":"","direction":-1,
        "cls":[{"cls1":"","cls2":"财经要闻"},{"cls1":"","cls2":"盘中播报"},{"cls1":"","cls2":"市场直击"}]})"));
    auto anchor = screen->newsViewModel()->items().back();
    tapMore();
    ASSERT_TRUE(waitFor([&] { return rows() == 29; }));
    json more = requestsOf(kServiceNews).back();
    EXPECT_EQ(more["direction"], 1);
    EXPECT_EQ(more["sortid"], anchor->sortId());
    EXPECT_EQ(more["pt"], anchor->publishTime());

    while (rows() < 99) {
        size_t before = rows();
        tapMore();
        ASSERT_TRUE(waitFor([&] { return rows() == before + 14; }));
    }
    // 99 of at most 100: one more is asked for, and the reply's repeated anchor adds nothing.
    size_t sent = requestsOf(kServiceNews).size();
    tapMore();
    ASSERT_TRUE(waitFor([&] { return requestsOf(kServiceNews).size() == sent + 1; }));
    EXPECT_EQ(requestsOf(kServiceNews).back()["count"], 1);
    settle();
    EXPECT_EQ(rows(), 99u);

    // A full list has no footer and asks nothing more at its foot.
    screen->newsViewModel()->_didReceivedMarketNews(-1, replyOf(100, 5000, 250));
    settle();
    auto& table = *screen->tableView();
    EXPECT_EQ(screen->heightForFooter(table, 0), 0);
    EXPECT_FALSE(moreButton());
    EXPECT_FALSE(screen->newsViewModel()->_packParameters(1));
    // Coming back refreshes the whole list in place.
    sent = requestsOf(kServiceNews).size();
    screen->updateMarketNews();
    ASSERT_TRUE(waitFor([&] { return requestsOf(kServiceNews).size() == sent + 1; }));
    EXPECT_EQ(requestsOf(kServiceNews).back()["count"], 100);
    settle();
    EXPECT_EQ(rows(), 100u);
}

TEST_F(MarketNewsTest, ARefreshBeforeThePageHasShownLoadsItFirst) {
    auto page = std::make_shared<MarketNewsViewController>();
    page->updateMarketNews();
    ASSERT_TRUE(waitFor([&] { return page->newsViewModel()->items().size() == 15; }));
}

TEST_F(MarketNewsTest, ReadRowsAreGreyAndTheFooterKeepsItsHeight) {
    open();
    screen->updateMarketNews();
    ASSERT_TRUE(waitFor([&] { return rows() == 15; }));
    auto items = screen->newsViewModel()->items();
    StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setViewedNews(ValueArray{items[1]->contentUrl()});
    screen->viewWillAppear(false);
    auto& table = *screen->tableView();
    window->layoutIfNeeded();
    auto row = [&](int r) { return std::dynamic_pointer_cast<MarketNewsTableViewCell>(table.cellForRow({0, r})); };
    ASSERT_TRUE(row(0) && row(1));
    EXPECT_EQ(row(0)->newsTitleLabel->textColor(), T1Color());
    EXPECT_EQ(row(1)->newsTitleLabel->textColor(), T3Color());
    EXPECT_EQ(row(1)->newsTitleLabel->text(), items[1]->title());

    tapView(*window, *row(2));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (std::pair<size_t, long>(15, 2)));

    for (auto profile : {DeviceProfile::base(), DeviceProfile::medium(), DeviceProfile::large()}) {
        DeviceProfile::setCurrent(profile);
        EXPECT_EQ(screen->heightForFooter(table, 0), 44) << profile.name;
    }
}

TEST_F(MarketNewsTest, AnUnreadableReplyEmptiesTheListAndALaterVisitAsksAgain) {
    server().faults().set(kServiceNews, {.nonJsonText = true});
    open();
    screen->updateMarketNews();
    ASSERT_TRUE(waitFor([&] { return screen->newsViewModel()->loadingMessage() == "没有资讯数据"; }));
    window->layoutIfNeeded();
    EXPECT_FALSE(moreButton());
    server().faults().set(kServiceNews, {.missingList = true});
    screen->updateMarketNews();
    ASSERT_TRUE(waitFor([&] { return requestsOf(kServiceNews).size() == 2; }));
    server().faults().clear(kServiceNews);
    screen->updateMarketNews();
    ASSERT_TRUE(waitFor([&] { return rows() == 15; }));
}

TEST_F(MarketNewsTest, AShortListLoadedInFullSaysSoWithoutAsking) {
    open();
    screen->updateMarketNews();
    ASSERT_TRUE(waitFor([&] { return rows() == 15; }));
    screen->newsViewModel()->_didReceivedMarketNews(-1, replyOf(20, 1000, 20));
    settle();
    const size_t sent = requestsOf(kServiceNews).size();
    tapMore();
    settle();
    EXPECT_EQ(requestsOf(kServiceNews).size(), sent);
    auto shown = getWindow();
    ASSERT_TRUE(shown);
    EXPECT_EQ(toastText(*shown), std::optional<std::string>("没有更多数据"));
    EXPECT_EQ(rows(), 20u);
}

}  // namespace
}  // namespace zt::test
