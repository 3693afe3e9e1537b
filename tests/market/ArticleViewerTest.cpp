/*
 * Tests the news article viewer, a pager of detail pages over a list of news records. It covers
 * wrapping indexes, the viewed list, the footer of stock buttons, stock links through the page's
 * bridge, body loading with its cap, and pictures fetched by the page's web view within their
 * limits. The fixture starts a test server whose static files come from a scratch folder, and
 * writes known securities into the shared test store so stock codes resolve to names. `open`
 * builds a new pager and navigation stack each call; `wire` must follow it so the fresh page's
 * taps land in `shown`. Server faults and the request journal let a test delay, refuse or break
 * answers and count what was asked.
 */
#include "NewsTestSupport.h"

#include "../services/TestStore.h"
#include "../ui/Rendering.h"
#include "foundation/Digest.h"
#include "foundation/MainLoop.h"
#include "network/ImageManager.h"
#include "market/news/NewsDetailViewController.h"
#include "market/news/NewsDetailViewModel.h"
#include "market/news/NewsModelViewModel.h"
#include "screens/NavigationController.h"
#include "server/net/HtmlPages.h"
#include "web/LiteHtmlWebView.h"
#include "ui/StandardUserDefaultsManager.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <fstream>

namespace zt::test {
namespace {

// Only the address, the stocks and the kind vary between tests; the title is built from the
// address, so every record is distinct, and the publish time is fixed.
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
    // The function-local static makes every test in the binary share one folder, so file names
    // carry a size or the server's port to keep tests from reusing each other's files.
    static const auto folder = scratchDirectory("article-files");
    return folder;
}

// Starts from the Monday-morning server and only points its static file root at the scratch
// folder, so an address like baseUrl()/body-N.json serves a file a test just wrote.
server::ServerOptions serverWithFiles() {
    auto options = mondayMorningServer();
    options.filesRoot = articleFiles();
    return options;
}

class ArticleViewerTest : public NewsTest {
protected:
    // The server options must be chosen at construction, before NewsTest::SetUp starts anything.
    ArticleViewerTest() : NewsTest(serverWithFiles()) {}
    void SetUp() override {
        NewsTest::SetUp();
        std::vector<GoodsTableRow> rows;
        // 1000001 is the id the stock-link case expects for code "000001"; 699990 and 600001 are
        // left out of the table so they stay unknown codes.
        for (uint32_t id : {1000001u, 600000u, 600004u, 600006u, 600007u, 600008u}) {
            auto* security = server().market().find(id);
            // A security the server's market lacks still gets a placeholder name, so its row
            // exists in the store.
            names[id] = security ? security->name : "证券" + std::to_string(id);
            rows.push_back({id, names[id], "", ""});
        }
        // Waiting for the write matters: until the rows land, the footer and the stock links would
        // resolve no code.
        ASSERT_TRUE(writeAndWait(sharedTestStore(), rows));
    }
    // Replaces any earlier viewer and stack; the root is a blank controller so the pager is pushed
    // on top, without animation, and laid out at once so its first page exists before the test
    // looks.
    std::shared_ptr<NewsDetailPageViewController> open(NewsModelList list, long index) {
        viewer = NewsDetailPageViewController::initWithNewsModels(std::move(list), index);
        navigation = std::make_shared<NavigationController>(std::make_shared<ViewController>());
        show(navigation);
        navigation->push(viewer, false);
        window->layoutIfNeeded();
        return viewer;
    }
    // The pager's current page is the first of its view controllers.
    NewsDetailViewController& page() {
        return static_cast<NewsDetailViewController&>(*viewer->viewControllers().front());
    }
    // Each open makes new pages, so this must be called again after every open; taps record the
    // ids in list order and the tapped index.
    void wire(NewsDetailViewController& detail) {
        detail.showGoods = [this](ViewController&, const GoodsModelList& goods, long index) {
            std::vector<uint32_t> ids;
            for (auto& g : goods) ids.push_back(g->goodsId());
            shown.emplace_back(ids, index);
        };
    }
    // Requests for article bodies (the pictures of the bodies come from the same pages).
    size_t bodiesAsked() {
        size_t count = 0;
        // Counts every body request since the server started, so tests compare against a count
        // taken earlier or against a running total.
        for (const auto& entry : server().journal().entriesFor(server::kNewsPages)) count += entry.target.starts_with("/news/content/");
        return count;
    }
    std::map<uint32_t, std::string> names;
    std::shared_ptr<NewsDetailPageViewController> viewer;
    std::shared_ptr<NavigationController> navigation;
    std::vector<std::pair<std::vector<uint32_t>, long>> shown;
};

// Indexes wrap modulo the list length, with negatives counted from the end: -1 gives 2, 3 and 6
// give 0, 1 stays 1.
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
    // Opened at -1 the pager shows the last record; after it wraps to the first, and before the
    // first wraps to the last.
    open(list, -1);
    EXPECT_EQ(page().model(), list[2]);
    auto after = viewer->viewControllerAfter(*viewer, page());
    EXPECT_EQ(static_cast<NewsDetailViewController&>(*after).model(), list[0]);
    auto first = viewer->controllerAtIndex(0);
    auto before = viewer->viewControllerBefore(*viewer, *first);
    EXPECT_EQ(static_cast<NewsDetailViewController&>(*before).model(), list[2]);

    // The page shown on open already recorded c, so a is added and c again adds nothing: each
    // address once, in the order first seen.
    viewer->pageDidAppear(list[0]);
    viewer->pageDidAppear(list[2]);
    EXPECT_EQ(viewer->viewedNews(), (std::vector<std::string>{"http://h/c", "http://h/a"}));

    // The stored list is seeded with an old address and a; after closing it holds digests of the
    // session's addresses first, then the older one, with a only once.
    auto& store = StandardUserDefaultsManager::sharedStandardUserDefaultsManager();
    store.setViewedNews(ValueArray{"http://h/old", "http://h/a"});
    // Closing through the button is what writes the viewed list to the store.
    tapView(*window, *viewer->closeButton());
    window->layoutIfNeeded();
    auto stored = store.getViewedNews();
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (Value{md5Hex("http://h/c"), md5Hex("http://h/a"), md5Hex("http://h/old")}));
    EXPECT_TRUE(store.isNewsViewed("http://h/c"));
    EXPECT_FALSE(store.isNewsViewed("http://h/b"));
}

// Five known codes still give only three buttons; an unknown code is skipped, and with no known
// code the label hides and the footer collapses to zero height.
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
        // A tap hands over the record's full list of five ids, not just the three shown, with the
        // tapped button's index.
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

// "000001" resolves to 1000001; an unknown code, a missing or extra argument, or a non-digit code
// opens nothing.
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
        // Returning false keeps the web view from navigating to the jscall address; the call
        // instead reaches showGoods with a one-stock list and index 0.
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
    // A bridge other than the page's own: the page ignores its calls.
    ZTWebViewJSBridge other;
    detail.webviewJsBridge(other, "OnCallLocalFunction", ValueArray{"stock", "600000"});
    EXPECT_TRUE(shown.empty());
}

// Takes the first listed article outside 市场直击 whose id is not a multiple of 13, the same filter
// the kinds test uses for rows with a body.
TEST_F(ArticleViewerTest, BodiesLoadOnceIntoTheTemplateWithInertLinks) {
    std::string url;
    for (auto& news : server().news().latestItems(server().clock().now()))
        if (news.sortClass != "市场直击" && news.newsId % 13 != 0) {
            url = server().baseUrl() + "/news/content/" + std::to_string(news.newsId);
            break;
        }
    auto article = item(url);
    // Same address, a second record of the 市场直击 kind, shown as the pager's second page.
    auto direct = item(url, "", "市场直击");
    open({article, direct}, 0);
    // Two loads: the blank template, then the article in it.
    ASSERT_TRUE(waitFor([&] { return page().loadCount() == 2; }));
    EXPECT_NE(page().loadedHtml().find("<div id=\"title\">"), std::string::npos);
    // The body's links are rewritten to href='###' and none is left as '#'.
    EXPECT_NE(page().loadedHtml().find("<a href='###'"), std::string::npos);
    EXPECT_EQ(page().loadedHtml().find("<a href='#'"), std::string::npos);
    EXPECT_EQ(page().loadedBaseURL(), server().baseUrl());
    // Only the first page's body was asked for; the second page has not loaded yet.
    EXPECT_EQ(bodiesAsked(), 1u);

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
    // Codes starting with 0 or 3 gain a leading 1: "000001" becomes 1000001; other codes are used
    // as they are.
    uint32_t stockId = static_cast<uint32_t>(std::stoul((code[0] == '0' || code[0] == '3' ? "1" : "") + code));
    auto* linked = server().market().find(stockId);
    ASSERT_TRUE(linked);
    // The linked stock must be in the store or the tap resolves nothing.
    ASSERT_TRUE(writeAndWait(sharedTestStore(), {{stockId, linked->name, "", ""}}));
    wire(page());
    // Scrolls the link into view, 20 points below the top, then finds it again by address so the
    // tap uses its frame at the new offset.
    web->setContentOffsetY(stockLink->frame.origin.y - 20);
    for (auto& link : web->links())
        if (link.href == stockLink->href) web->tapAt(link.frame.center());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, std::vector<uint32_t>{stockId});

    // The same record shown again loads its page without a request; a "市场直击" record asks for
    // its body at its address as the others do.
    open({article, direct}, 0);
    ASSERT_TRUE(waitFor([&] { return page().loadCount() == 2; }));
    EXPECT_EQ(bodiesAsked(), 1u);
    open({article, direct}, 1);
    ASSERT_TRUE(waitFor([&] { return page().loadCount() == 2; }));
    EXPECT_EQ(bodiesAsked(), 2u);
    EXPECT_NE(direct->htmlDetail().find("<div id=\"content\"><p><strong>"), std::string::npos);

    // A body that is no JSON, or a missing one, leaves the page blank.
    for (server::Fault fault : {server::Fault{.nonJsonText = true}, server::Fault{.notFound = true}}) {
        server().faults().set(server::kNewsPages, fault);
        auto fresh = item(url);
        open({fresh}, 0);
        size_t asked = bodiesAsked();
        // Waits for the request itself, since a failed body may never reach the second load;
        // settle then lets the answer be handled.
        ASSERT_TRUE(waitFor([&] { return bodiesAsked() > asked; }));
        settle();
        EXPECT_TRUE(fresh->htmlDetail().empty());
    }
    // The fault is set on the fixture's server, so it is cleared before the test ends.
    server().faults().clear(server::kNewsPages);
}

// An article body past the cap is not read on: the transfer stops at the cap, the page stays blank
// and says the server's answer was wrong; a body just under the cap shows.
TEST_F(ArticleViewerTest, ABodyPastTheCapStopsThere) {
    // Sizes are relative to the view model's cap: 64 bytes under it, and eight times it.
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
            // The document leaves its outer brace open; the spaces and the closing brace make the
            // file exactly c.size bytes, whitespace inside the object where JSON allows it.
            file << document << std::string(c.size - document.size() - 1, ' ') << '}';
        }
        auto body = item(server().baseUrl() + "/" + name);
        open({body}, 0);
        // An oversized body never gives the second load, so the wait also ends on a toast.
        ASSERT_TRUE(waitFor([&] { return page().loadCount() == 2 || toastText(*window).has_value(); }));
        settle();
        EXPECT_EQ(!body->htmlDetail().empty(), c.shown);
        // A body under the cap shows with no toast; one past it leaves the page blank and shows
        // the server-answer error.
        if (c.shown) EXPECT_FALSE(toastText(*window));
        else EXPECT_EQ(toastText(*window), std::optional<std::string>("服务器返回的数据有误"));
    }
}

// Pixels of a picture's box: how many are close to `colour`, of how many (the box's own, inside
// its edge).
struct BoxPixels {
    int close = 0, total = 0;
};
BoxPixels pixelsIn(const Bitmap& bitmap, const Rect& box, const Color& colour) {
    BoxPixels counted;
    // Two pixels in from each side, so blended edge pixels are not counted.
    for (double y = box.minY() + 2; y < box.maxY() - 2; y += 1)
        for (double x = box.minX() + 2; x < box.maxX() - 2; x += 1) {
            const Color c = bitmap.colorAt({x, y});
            ++counted.total;
            // A tolerance of 0.08 per channel, on the 0 to 1 scale, absorbs JPEG and scaling
            // error.
            if (std::abs(c.r - colour.r) < 0.08 && std::abs(c.g - colour.g) < 0.08 && std::abs(c.b - colour.b) < 0.08) ++counted.close;
        }
    return counted;
}

// A picture file of `colour` for the server to serve: PNG, or JPEG through gdk-pixbuf.
void writePicture(const std::filesystem::path& path, bool jpeg) {
    if (jpeg) {
        // A 40 x 20 picture; gdk_pixbuf_fill takes packed RGBA, so this is the same opaque red the
        // PNG path paints and the pictures test looks for.
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 40, 20);
        gdk_pixbuf_fill(pixbuf, 0xD0021BFF);
        // The save call's key and value list ends with nullptr.
        ASSERT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "jpeg", nullptr, "quality", "95", nullptr));
        g_object_unref(pixbuf);
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0xD0 / 255.0, 0x02 / 255.0, 0x1B / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // An assertion in a void helper only returns from the helper; the calling test goes on.
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

// The pictures of an article's body come from the article's server, relative addresses against
// its base. Each that arrives shows in its box, and one the page gave no size lays the page out
// again at its own; one that fails (refused, missing, too large, no picture) keeps its box empty.
TEST_F(ArticleViewerTest, PicturesOfTheBodyShowInTheirBoxesOnceTheyCome) {
    // Picture ink and the paper that must fill over half of a shown server picture's box, next to
    // the red of the written files.
    const Color picture = Color::rgb255(0x37, 0x9B, 0xE9), paper = Color::rgb255(0xF4, 0xF8, 0xFD);
    const Color red = Color::rgb255(0xD0, 0x02, 0x1B);
    // Each run asks afresh: nothing of an earlier run's pictures is kept for these addresses.
    const std::string tag = std::to_string(server().port());
    writePicture(articleFiles() / ("red-" + tag + ".png"), false);
    writePicture(articleFiles() / ("red-" + tag + ".jpg"), true);
    {
        // A PNG whose header claims 100000 x 100000 pixels.
        std::string huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0", 29);
        std::ofstream(articleFiles() / ("huge-" + tag + ".png"), std::ios::binary) << huge << std::string(64, '\0');
        std::ofstream(articleFiles() / ("page-" + tag + ".png"), std::ios::binary) << "<html><body>服务维护中</body></html>";
    }
    struct Picture {
        const char* name;
        std::string src, size;
        std::optional<Color> shows;  // none: it fails
    };
    // The unsized picture takes 300 x 120 once it arrives; the relative PNG has no size and takes
    // its own 40 x 20.
    const std::vector<Picture> pictures = {
        {"sized, held", "/news/img/sized-" + tag + ".svg", "width=\"300\" height=\"120\"", picture},
        {"no size, held", "/news/img/unsized-" + tag + ".svg", "", picture},
        {"missing", "/missing-" + tag + ".png", "width=\"40\" height=\"40\"", std::nullopt},
        {"a PNG, relative", "red-" + tag + ".png", "", red},
        {"a JPEG", "/red-" + tag + ".jpg", "width=\"80\" height=\"40\"", red},
        {"too large", "/huge-" + tag + ".png", "width=\"40\" height=\"40\"", std::nullopt},
        {"no picture", "/page-" + tag + ".png", "width=\"40\" height=\"40\"", std::nullopt},
    };
    std::string content;
    for (const auto& p : pictures) content += "<p>" + std::string(p.name) + "</p><p><img src='" + p.src + "' " + p.size + "/></p>";
    for (const auto& p : pictures) {
        // Resolves each address as the page does, a leading slash joined to the base and otherwise
        // base plus "/", and drops it from the memory and disk caches so it is fetched.
        const std::string url = p.src[0] == '/' ? server().baseUrl() + p.src : server().baseUrl() + "/" + p.src;
        ImageManager::shared().cache()->clearMemory();
        std::filesystem::remove(ImageManager::shared().cache()->pathForURL(url));
    }
    const std::string name = "pictures-" + tag + ".json";
    // The body file has the same data and content shape the server's articles use.
    std::ofstream(articleFiles() / name, std::ios::binary) << nlohmann::json{{"data", {{{"content", content}}}}}.dump();

    // The server's own pictures are held while the page is looked at.
    server().faults().set(server::kNewsPages, server::Fault{.delay = std::chrono::seconds(3)});
    open({item(server().baseUrl() + "/" + name)}, 0);
    ASSERT_TRUE(waitFor([&] { return page().loadCount() == 2; }));
    server().faults().clearAll();
    auto* web = dynamic_cast<LiteHtmlWebView*>(page().webView.get());
    ASSERT_NE(web, nullptr);
    using State = LiteHtmlWebView::PictureState;
    // Copies the pictures so held and arrived states are separate snapshots to compare.
    auto frames = [&] {
        std::vector<LiteHtmlWebView::Picture> found;
        for (auto& shown : web->pictures()) found.push_back(shown);
        return found;
    };
    window->layoutIfNeeded();
    auto held = frames();
    ASSERT_EQ(held.size(), pictures.size());
    ASSERT_EQ(held[0].state, State::Loading);
    ASSERT_EQ(held[1].state, State::Loading);
    EXPECT_EQ(held[0].url, server().baseUrl() + pictures[0].src);
    EXPECT_EQ(held[3].url, server().baseUrl() + "/" + pictures[3].src) << "relative to the page's base";
    EXPECT_EQ(held[0].frame.size, (Size{300, 120})) << "the box the page gave it";
    // A picture the page gave no size takes no height while it is loading.
    EXPECT_EQ(held[1].frame.size.height, 0) << "no size until it comes";
    const double heightWhileHeld = web->contentHeight();

    // Waits until every picture is either shown or failed.
    ASSERT_TRUE(waitFor([&] {
        auto now = frames();
        return std::none_of(now.begin(), now.end(), [](const auto& p) { return p.state == State::Loading; });
    }));
    settle();
    auto arrived = frames();
    // Laid out again: the picture without a size has its own, and what follows it moved down by
    // that much, less the empty line that stood there.
    EXPECT_EQ(arrived[1].frame.size, (Size{300, 120}));
    // The unsized picture grows to 120 high; less the empty line that stood there, what follows
    // moves down at least 100.
    EXPECT_GE(arrived[2].frame.minY() - held[2].frame.minY(), 100);
    EXPECT_GE(web->contentHeight() - heightWhileHeld, 100);
    EXPECT_EQ(arrived[3].frame.size, (Size{40, 20}));
    for (size_t i = 0; i < pictures.size(); ++i) {
        const auto& p = pictures[i];
        SCOPED_TRACE(p.name);
        EXPECT_EQ(arrived[i].state, p.shows ? State::Shown : State::Failed);
        // In the page's pixels, scrolled into view.
        web->setContentOffsetY(arrived[i].frame.minY() + web->contentOffsetY() - 40);
        window->layoutIfNeeded();
        // Read again after scrolling, then converted to window coordinates to match the rendered
        // pixels.
        const Rect box = web->convertRect(web->pictures()[i].frame, nullptr);
        const Bitmap& pixels = window->render();
        if (p.shows) {
            EXPECT_GT(pixelsIn(pixels, box, *p.shows).close, 0);
            if (*p.shows == picture) {
                const auto background = pixelsIn(pixels, box, paper);
                EXPECT_GT(background.close, background.total / 2) << "the picture's own paper fills its box";
            }
        } else {
            // The colour 20 points right of the box is the page background; a failed box must
            // match it everywhere.
            const Color around = pixels.colorAt({box.maxX() + 20, box.midY()});
            const auto empty = pixelsIn(pixels, box, around);
            EXPECT_EQ(empty.close, empty.total) << "an empty box";
            // A failed picture keeps the 40 x 40 the page gave it.
            EXPECT_EQ(box.size, (Size{40, 40})) << "the box the page gave it";
        }
    }
    // Saves the rendered window as a picture for inspection.
    writeWindowPNG(*window, "article-pictures");

    // A picture the server refuses keeps its box empty too.
    server().faults().set(server::kNewsPages, server::Fault{.refuse = true});
    const std::string refusedName = "refused-" + tag + ".json";
    std::ofstream(articleFiles() / refusedName, std::ios::binary)
        << nlohmann::json{{"data", {{{"content", "<p><img src='/news/img/refused-" + tag + ".svg' width='300' height='120'/></p><p>后文</p>"}}}}}.dump();
    std::filesystem::remove(ImageManager::shared().cache()->pathForURL(server().baseUrl() + "/news/img/refused-" + tag + ".svg"));
    open({item(server().baseUrl() + "/" + refusedName)}, 0);
    ASSERT_TRUE(waitFor([&] { return page().loadCount() == 2; }));
    web = dynamic_cast<LiteHtmlWebView*>(page().webView.get());
    // The fault is cleared only once the picture has left the loading state.
    ASSERT_TRUE(waitFor([&] { return !web->pictures().empty() && web->pictures()[0].state != State::Loading; }));
    server().faults().clearAll();
    settle();
    window->layoutIfNeeded();
    const auto refused = web->pictures()[0];
    EXPECT_EQ(refused.state, State::Failed);
    EXPECT_EQ(refused.frame.size, (Size{300, 120}));
    const Rect box = web->convertRect(refused.frame, nullptr);
    const Bitmap& pixels = window->render();
    // The background is sampled just below the box, where the following paragraph's line starts.
    const auto empty = pixelsIn(pixels, box, pixels.colorAt({box.minX() + 10, box.maxY() + 2}));
    EXPECT_EQ(empty.close, empty.total) << "an empty box";
}

// A page asks for no more than its share of pictures and keeps no more than its share of pixels:
// the rest keep their boxes empty, and the page's own pictures are still shown.
TEST_F(ArticleViewerTest, APageTakesItsShareOfPicturesAndNoMore) {
    using State = LiteHtmlWebView::PictureState;
    // The port tags the files so each run's addresses are new.
    const std::string tag = std::to_string(server().port());
    writePicture(articleFiles() / ("dot-" + tag + ".png"), false);
    // Drawn at 4096 x 4096 pixels however large it says it is: four fill the page's share.
    std::ofstream(articleFiles() / ("vast-" + tag + ".svg"))
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="100000"><rect width="100000" height="100000" fill="#379BE9"/></svg>)";
    struct Case {
        const char* name;
        std::string file;
        size_t count, shown;
    } cases[] = {
        {"a flood of addresses", "dot-" + tag + ".png", LiteHtmlWebView::kMostPictures + 3, LiteHtmlWebView::kMostPictures},
        {"pictures of many pixels", "vast-" + tag + ".svg", 6, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content;
        for (size_t i = 0; i < c.count; ++i) {
            // A distinct query per picture gives separate addresses for one file, so each counts
            // against the share and none is served from another's cache entry.
            const std::string src = "/" + c.file + "?" + std::to_string(i);
            std::filesystem::remove(ImageManager::shared().cache()->pathForURL(server().baseUrl() + src));
            content += "<img src='" + src + "' width='10' height='10'/>";
        }
        // Clears the memory cache so no picture comes from an earlier case.
        ImageManager::shared().cache()->clearMemory();
        const std::string name = "share-" + std::string(c.file) + ".json";
        std::ofstream(articleFiles() / name, std::ios::binary) << nlohmann::json{{"data", {{{"content", content}}}}}.dump();
        open({item(server().baseUrl() + "/" + name)}, 0);
        ASSERT_TRUE(waitFor([&] { return page().loadCount() == 2; }));
        auto* web = dynamic_cast<LiteHtmlWebView*>(page().webView.get());
        ASSERT_NE(web, nullptr);
        ASSERT_TRUE(waitFor([&] {
            auto now = web->pictures();
            return now.size() == c.count && std::none_of(now.begin(), now.end(), [](const auto& p) { return p.state == State::Loading; });
        }));
        size_t shown = 0;
        for (const auto& p : web->pictures()) shown += p.state == State::Shown;
        EXPECT_EQ(shown, c.shown);
        size_t asked = 0;
        // A flood asks only for as many pictures as the cap; the six vast pictures are all asked
        // for, fewer than the cap, and only the pixel share stops two from showing.
        for (const auto& entry : server().journal().entries()) asked += entry.target.starts_with("/" + c.file);
        EXPECT_EQ(asked, std::min(c.count, LiteHtmlWebView::kMostPictures));
    }
}

}  // namespace
}  // namespace zt::test
