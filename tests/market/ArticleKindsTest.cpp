// Every kind of article the market news list holds, opened from its row as a finger opens it (a
// tap, the viewer pushed with its animation), shows its body on the page.

#include "NewsTestSupport.h"

#include "../ui/TouchDriver.h"
#include "graphics/Bitmap.h"
#include "market/news/MarketNewsViewController.h"
#include "market/news/NewsDetailViewController.h"
#include "screens/NavigationController.h"

#include <map>

namespace zt::test {
namespace {

// Pixels dark enough to be text, in the part of `view` from `top` points below its top down.
int inkBelow(Window& window, const View& view, double top) {
    const Bitmap& pixels = window.render();
    const Rect frame = view.convertRect(view.bounds(), nullptr);
    int dark = 0;
    for (double y = frame.y() + top; y < frame.maxY(); y += 1)
        for (double x = frame.x(); x < frame.maxX(); x += 1)
            if (const Color c = pixels.colorAt({x, y}); c.a > 0.5 && c.r < 0.5 && c.g < 0.5 && c.b < 0.5) ++dark;
    return dark;
}

class ArticleKindsTest : public NewsTest {};

TEST_F(ArticleKindsTest, AnArticleOfEveryKindOpensFromItsRowWithItsBodyDrawn) {
    auto news = std::make_shared<MarketNewsViewController>();
    auto navigation = std::make_shared<NavigationController>(news);
    show(navigation);
    news->updateMarketNews();
    ASSERT_TRUE(waitFor([&] { return news->newsViewModel()->items().size() == 15; }));

    // The first row of each kind whose article the server has a body for (now and then one has none
    // yet), loading more rows until every kind of the request is in the list.
    std::map<std::string, int> rowOfKind;
    for (;;) {
        const auto items = news->newsViewModel()->items();
        for (size_t row = 0; row < items.size(); ++row)
            if (items[row]->newsId() % 13 != 0) rowOfKind.emplace(items[row]->sortClass(), static_cast<int>(row));
        if (rowOfKind.size() == 3 || items.size() >= 100) break;
        tapLoadMore(*news->tableView());
        ASSERT_TRUE(waitFor([&] { return news->newsViewModel()->items().size() > items.size(); }));
    }
    ASSERT_EQ(rowOfKind.size(), 3u);

    TouchDriver finger(*window);
    for (const auto& [kind, row] : rowOfKind) {
        SCOPED_TRACE(kind);
        auto& table = *news->tableView();
        table.scrollToRow({0, row}, ScrollPosition::Middle, false);
        window->layoutIfNeeded();
        auto cell = table.cellForRow({0, row});
        ASSERT_TRUE(cell);
        finger.tap(*cell);
        finger.settle();
        auto* viewer = dynamic_cast<NewsDetailPageViewController*>(navigation->topViewController());
        ASSERT_TRUE(viewer);
        auto& page = static_cast<NewsDetailViewController&>(*viewer->viewControllers().front());
        EXPECT_EQ(page.model()->sortClass(), kind);
        // The blank page first, then the article.
        ASSERT_TRUE(waitFor([&] { return page.loadCount() == 2; }));
        finger.settle();
        // Below the headline and its source line, the body's paragraphs.
        EXPECT_GT(inkBelow(*window, *page.webView, 120), 500);

        finger.tap(*viewer->closeButton());
        finger.settle();
        ASSERT_EQ(navigation->topViewController(), news.get());
    }
}

}  // namespace
}  // namespace zt::test
