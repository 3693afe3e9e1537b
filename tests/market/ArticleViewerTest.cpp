#include "NewsTestSupport.h"

#include "../services/TestStore.h"
#include "foundation/Digest.h"
#include "market/news/NewsDetailViewController.h"
#include "market/news/NewsDetailViewModel.h"
#include "market/news/NewsModelViewModel.h"
#include "screens/NavigationController.h"
#include "server/net/HtmlPages.h"
#include "web/LiteHtmlWebView.h"
#include "ui/StandardUserDefaultsManager.h"

#include <fstream>

namespace zt::test {
namespace {

NewsModelPtr item(const std::string& url, const std::string& stocks = "", const std::string& sortClass = "财经要闻") {
    auto news = std::make_shared<NewsModel>();
    news->setContentUrl(url);
    news->setTitle("标题 " + url);
    news->setSortClass(sortClass);
    news->setStocks(stocks);
    news->setPublishTime("2026-03-02 09:35:12.000");
    return news;
}

// A scratch folder of files the server serves (bodies of any size), emptied once per run.
const std::filesystem::path& articleFiles() {
    static const auto folder = scratchDirectory("article-files");
    return folder;
}

server::ServerOptions serverWithFiles() {
    auto options = mondayMorningServer();
    options.filesRoot = articleFiles();
    return options;
}

class ArticleViewerTest : public NewsTest {
protected:
    ArticleViewerTest() : NewsTest(serverWithFiles()) {}
    void SetUp() override {
        NewsTest::SetUp();
        std::vector<GoodsTableRow> rows;
        for (uint32_t id : {1000001u, 600000u, 600004u, 600006u, 600007u, 600008u}) {
            auto* security = server().market().find(id);
            names[id] = security ? security->name : "证券" + std::to_string(id);
            rows.push_back({id, names[id], "", ""});
        }
        ASSERT_TRUE(writeAndWait(sharedTestStore(), rows));
    }
    std::shared_ptr<NewsDetailPageViewController> open(NewsModelList list, long index) {
        viewer = NewsDetailPageViewController::initWithNewsModels(std::move(list), index);
        navigation = std::make_shared<NavigationController>(std::make_shared<ViewController>());
        show(navigation);
        navigation->push(viewer, false);
        window->layoutIfNeeded();
        return viewer;
    }
    NewsDetailViewController& page() {
        return static_cast<NewsDetailViewController&>(*viewer->viewControllers().front());
    }
    void wire(NewsDetailViewController& detail) {
        detail.showGoods = [this](ViewController&, const GoodsModelList& goods, long index) {
            std::vector<uint32_t> ids;
            for (auto& g : goods) ids.push_back(g->goodsId());
            shown.emplace_back(ids, index);
        };
    }
    std::map<uint32_t, std::string> names;
    std::shared_ptr<NewsDetailPageViewController> viewer;
    std::shared_ptr<NavigationController> navigation;
    std::vector<std::pair<std::vector<uint32_t>, long>> shown;
};

TEST_F(ArticleViewerTest, IndexesWrapAndEveryShownArticleIsRecordedOnce) {
    NewsModelList list = {item("http://h/a"), item("http://h/b"), item("http://h/c")};
    struct Case {
        long index;
        int shown;
    } cases[] = {{-1, 2}, {3, 0}, {6, 0}, {1, 1}};
    for (const auto& c : cases) {
        auto pager = NewsDetailPageViewController::initWithNewsModels(list, 0);
        EXPECT_EQ(pager->getNewsModelAtIndex(c.index), list[static_cast<size_t>(c.shown)]) << c.index;
    }
    open(list, -1);
    EXPECT_EQ(page().model(), list[2]);
    auto after = viewer->viewControllerAfter(*viewer, page());
    EXPECT_EQ(static_cast<NewsDetailViewController&>(*after).model(), list[0]);
    auto first = viewer->controllerAtIndex(0);
    auto before = viewer->viewControllerBefore(*viewer, *first);
    EXPECT_EQ(static_cast<NewsDetailViewController&>(*before).model(), list[2]);

    viewer->pageDidAppear(list[0]);
    viewer->pageDidAppear(list[2]);
    EXPECT_EQ(viewer->viewedNews(), (std::vector<std::string>{"http://h/c", "http://h/a"}));

    auto& store = StandardUserDefaultsManager::sharedStandardUserDefaultsManager();
    store.setViewedNews(ValueArray{"http://h/old", "http://h/a"});
    tapView(*window, *viewer->closeButton());
    window->layoutIfNeeded();
    auto stored = store.getViewedNews();
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (Value{md5Hex("http://h/c"), md5Hex("http://h/a"), md5Hex("http://h/old")}));
    EXPECT_TRUE(store.isNewsViewed("http://h/c"));
    EXPECT_FALSE(store.isNewsViewed("http://h/b"));
}

TEST_F(ArticleViewerTest, TheFooterOffersUpToThreeKnownStocks) {
    struct Case {
        const char* stocks;
        size_t buttons;
    } cases[] = {{"600000,600004,600006,600007,600008", 3}, {"600000,699990", 1}, {"", 0}, {"699990", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stocks);
        open({item("http://h/a", c.stocks)}, 0);
        auto& detail = page();
        wire(detail);
        size_t visible = 0;
        for (auto& button : detail.footerBtns) visible += !button->isHidden();
        EXPECT_EQ(visible, c.buttons);
        EXPECT_EQ(detail.footerLabel->isHidden(), c.buttons == 0);
        EXPECT_EQ(detail.footer->frame().height(), c.buttons ? 44 : 0);
        if (c.buttons == 3) {
            EXPECT_EQ(detail.footerBtns[0]->titleForState(ControlState::Normal), names[600000]);
            shown.clear();
            tapView(*window, *detail.footerBtns[1]);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].first, (std::vector<uint32_t>{600000, 600004, 600006, 600007, 600008}));
            EXPECT_EQ(shown[0].second, 1);
        }
    }
}

TEST_F(ArticleViewerTest, StockLinksOfTheBodyOpenThatStockAlone) {
    open({item("http://h/a")}, 0);
    auto& detail = page();
    wire(detail);
    struct Case {
        std::vector<std::string> arguments;
        std::vector<uint32_t> opened;
    } cases[] = {
        {{"stock", "000001"}, {1000001}},
        {{"stock", "600000"}, {600000}},
        {{"stock", "600001"}, {}},  // a code of nothing opens nothing
        {{"stock"}, {}},
        {{"stock", "600000", "x"}, {}},
        {{"stock", "6000%"}, {}},
    };
    // As the page's link taps reach it: through the page's own bridge, which keeps the page.
    for (const auto& c : cases) {
        shown.clear();
        EXPECT_FALSE(detail.bridge()->shouldStartLoadWithRequest(
            *detail.webView, server::jscallLink("OnCallLocalFunction", c.arguments), WebNavigationType::LinkClicked));
        if (c.opened.empty()) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].first, c.opened);
            EXPECT_EQ(shown[0].second, 0);
        }
    }
    // A call that another bridge hands over opens nothing.
    shown.clear();
    ZTWebViewJSBridge other;
    detail.webviewJsBridge(other, "OnCallLocalFunction", ValueArray{"stock", "600000"});
    EXPECT_TRUE(shown.empty());
}

TEST_F(ArticleViewerTest, BodiesLoadOnceIntoTheTemplateWithInertLinks) {
    std::string url;
    for (auto& news : server().news().latestItems(server().clock().now()))
        if (news.sortClass != "市场直击" && news.newsId % 13 != 0) {
            url = server().baseUrl() + "/news/content/" + std::to_string(news.newsId);
            break;
        }
    auto article = item(url);
    auto direct = item(url, "", "市场直击");
    open({article, direct}, 0);
    ASSERT_TRUE(waitFor([&] { return page().loadCount() == 2; }));
    EXPECT_NE(page().loadedHtml().find("<div id=\"title\">"), std::string::npos);
    EXPECT_NE(page().loadedHtml().find("<a href='###'"), std::string::npos);
    EXPECT_EQ(page().loadedHtml().find("<a href='#'"), std::string::npos);
    EXPECT_EQ(page().loadedBaseURL(), server().baseUrl());
    EXPECT_EQ(server().journal().entriesFor(server::kNewsPages).size(), 1u);

    // The page's web view shows the article, and a stock link tapped there opens that stock.
    auto* web = dynamic_cast<LiteHtmlWebView*>(page().webView.get());
    ASSERT_NE(web, nullptr);
    EXPECT_GT(web->contentHeight(), web->bounds().height() / 2);
    std::optional<LiteHtmlWebView::Link> stockLink;
    for (auto& link : web->links())
        if (link.href.rfind("jscall:", 0) == 0) stockLink = link;
    ASSERT_TRUE(stockLink);
    auto call = WebViewJsBridge::parseCall(stockLink->href);
    ASSERT_TRUE(call && call->arguments.size() == 2);
    std::string code = call->arguments[1].get<std::string>();
    uint32_t stockId = static_cast<uint32_t>(std::stoul((code[0] == '0' || code[0] == '3' ? "1" : "") + code));
    auto* linked = server().market().find(stockId);
    ASSERT_TRUE(linked);
    ASSERT_TRUE(writeAndWait(sharedTestStore(), {{stockId, linked->name, "", ""}}));
    wire(page());
    web->setContentOffsetY(stockLink->frame.origin.y - 20);
    for (auto& link : web->links())
        if (link.href == stockLink->href) web->tapAt(link.frame.center());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, std::vector<uint32_t>{stockId});

    // The same record shown again loads its page without a request; a "市场直击" record asks for
    // its body at its address as the others do.
    open({article, direct}, 0);
    ASSERT_TRUE(waitFor([&] { return page().loadCount() == 2; }));
    EXPECT_EQ(server().journal().entriesFor(server::kNewsPages).size(), 1u);
    open({article, direct}, 1);
    ASSERT_TRUE(waitFor([&] { return page().loadCount() == 2; }));
    EXPECT_EQ(server().journal().entriesFor(server::kNewsPages).size(), 2u);
    EXPECT_NE(direct->htmlDetail().find("<div id=\"content\"><p><strong>"), std::string::npos);

    // A body that is no JSON, or a missing one, leaves the page blank.
    for (server::Fault fault : {server::Fault{.nonJsonText = true}, server::Fault{.notFound = true}}) {
        server().faults().set(server::kNewsPages, fault);
        auto fresh = item(url);
        open({fresh}, 0);
        size_t asked = server().journal().entriesFor(server::kNewsPages).size();
        ASSERT_TRUE(waitFor([&] { return server().journal().entriesFor(server::kNewsPages).size() > asked; }));
        settle();
        EXPECT_TRUE(fresh->htmlDetail().empty());
    }
    server().faults().clear(server::kNewsPages);
}

// An article body past the cap is not read on: the transfer stops at the cap, the page stays blank
// and says the server's answer was wrong; a body just under the cap shows.
TEST_F(ArticleViewerTest, ABodyPastTheCapStopsThere) {
    struct Case {
        const char* name;
        std::size_t size;
        bool shown;
    } cases[] = {
        {"just under the cap", NewsDetailViewModel::kMostBodyBytes - 64, true},
        {"eight times the cap", 8 * NewsDetailViewModel::kMostBodyBytes, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A short article padded with white space (which JSON allows) to the size.
        const std::string document = R"({"data":[{"content":"<p>正文</p>"}])";
        const std::string name = std::string("body-") + std::to_string(c.size) + ".json";
        {
            std::ofstream file(articleFiles() / name, std::ios::binary);
            file << document << std::string(c.size - document.size() - 1, ' ') << '}';
        }
        auto body = item(server().baseUrl() + "/" + name);
        open({body}, 0);
        ASSERT_TRUE(waitFor([&] { return page().loadCount() == 2 || toastText(*window).has_value(); }));
        settle();
        EXPECT_EQ(!body->htmlDetail().empty(), c.shown);
        if (c.shown) EXPECT_FALSE(toastText(*window));
        else EXPECT_EQ(toastText(*window), std::optional<std::string>("服务器返回的数据有误"));
    }
}

}  // namespace
}  // namespace zt::test
