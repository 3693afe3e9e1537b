/*
 * Renders the market news list, the live commentary list, each page of the market tab pager and
 * one opened article on the base, medium and large device profiles. Every picture goes through
 * shoot, which checks the window's layout and then writes a PNG. show from NewsTest puts each
 * screen on a fresh window. Before settling and shooting, each step waits for its view model to
 * reach a known item count, so the pictures show loaded data; the one exception is the deliberate
 * loading shot.
 */
#include "NewsTestSupport.h"

#include "market/MarketFocusViewController.h"
#include "market/MarketTabPagerViewController.h"
#include "market/MarketViewController.h"
#include "market/news/MarketExplainViewController.h"
#include "market/news/MarketNewsViewController.h"
#include "market/news/NewsDetailViewController.h"
#include "screens/NavigationController.h"
#include "screens/LayoutCheck.h"
#include "ui/StandardUserDefaultsManager.h"

namespace zt::test {
namespace {

// The news pages on every screen class, checked for layout faults and written as PNGs.
class NewsPicturesTest : public NewsTest {
protected:
    // Layout runs first so checkLayout and writePNG both see final frames. A layout problem is
    // only a non-fatal expectation, so the PNG is still written and can be inspected alongside the
    // printed problem list.
    void shoot(const std::string& name) {
        window->layoutIfNeeded();
        auto problems = checkLayout(*window);
        EXPECT_TRUE(problems.empty()) << name << "\n" << describeLayoutProblems(problems);
        // Each picture gets its own scratch directory, keyed by "pictures-" plus the name, with
        // the PNG inside under the same name.
        window->writePNG((scratchDirectory("pictures-" + name) / (name + ".png")).string());
    }
};

TEST_F(NewsPicturesTest, ListsOnEveryScreenClass) {
    // Each profile gets a fresh controller and window, and SCOPED_TRACE tags any failure with the
    // profile's name.
    for (const auto& profile : {DeviceProfile::base(), DeviceProfile::medium(), DeviceProfile::large()}) {
        SCOPED_TRACE(profile.name);
        auto news = std::make_shared<MarketNewsViewController>();
        show(news, profile);
        // Taken before updateMarketNews is called, so this picture shows the screen with no items
        // yet.
        shoot("market-news-loading-" + profile.name);
        news->updateMarketNews();
        // ASSERT ends this profile's run if fifteen items never arrive, because items[0] and
        // items[2] are indexed below.
        ASSERT_TRUE(waitFor([&] { return news->newsViewModel()->items().size() == 15; }));
        auto items = news->newsViewModel()->items();
        // Marking the first and third rows as viewed gives a picture with read and unread rows
        // side by side. viewWillAppear then runs the screen's appearing step after the viewed set
        // has changed.
        StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setViewedNews(
            ValueArray{items[0]->contentUrl(), items[2]->contentUrl()});
        news->viewWillAppear(false);
        settle();
        shoot("market-news-" + profile.name);

        // show builds a new window for the commentary screen and assigns it to window, replacing
        // the news window.
        auto explain = std::make_shared<MarketExplainViewController>();
        show(explain, profile);
        ASSERT_TRUE(waitFor([&] { return explain->explainViewModel()->items().size() == 5; }));
        settle();
        shoot("live-commentary-" + profile.name);
    }
}

// The market tab on each page of its pager, and an article opened from the news page (each class
// has its own article template).
TEST_F(NewsPicturesTest, TheMarketTabOnEachPageAndAnArticle) {
    // The profile is made current here because makeMarketMainScreen and awakeFromNib run before
    // show would set it.
    for (const auto& profile : {DeviceProfile::base(), DeviceProfile::medium(), DeviceProfile::large()}) {
        SCOPED_TRACE(profile.name);
        DeviceProfile::setCurrent(profile);
        auto market = makeMarketMainScreen();
        market->awakeFromNib();
        auto navigation = std::make_shared<NavigationController>(market);
        show(navigation, profile);
        auto& pager = *market->marketTabPagerViewcontroller();
        // The pager's tabs must come in the order news, focus, commentary. On any other order a
        // cast gives null and the ASSERT below stops the run.
        auto news = std::dynamic_pointer_cast<MarketNewsViewController>(pager.tabs()[0].viewController);
        auto focus = std::dynamic_pointer_cast<MarketFocusViewController>(pager.tabs()[1].viewController);
        auto explain = std::dynamic_pointer_cast<MarketExplainViewController>(pager.tabs()[2].viewController);
        ASSERT_TRUE(news && focus && explain);
        // One load condition per tab index. The focus page counts as loaded only when its second
        // section has a first item with a non-zero goods id. The checks run in order, so an empty
        // vector is never indexed.
        const std::function<bool()> loaded[] = {
            [&] { return news->newsViewModel()->items().size() == 15; },
            [&] { return !focus->focusViewModel()->items().empty() && !focus->focusViewModel()->items()[1].empty() &&
                         focus->focusViewModel()->items()[1][0]->goodsId() != 0; },
            [&] { return explain->explainViewModel()->items().size() == 5; },
        };
        const char* names[] = {"market-tab-news", "market-tab-hot-spots", "market-tab-commentary"};
        // Pages are visited in the order 1, 0, 2, and loaded and names are indexed by page. Each
        // visit calls both the header's selection callback and selectTabbarIndex.
        for (long page : {1, 0, 2}) {
            pager.tabScrollViewDidSelectTabAtIndex(*pager.header(), page);
            pager.selectTabbarIndex(page);
            ASSERT_TRUE(waitFor(loaded[page])) << names[page];
            settle();
            shoot(std::string(names[page]) + "-" + profile.name);
        }

        // Returns to the news page before an article is opened from it.
        pager.tabScrollViewDidSelectTabAtIndex(*pager.header(), 0);
        pager.selectTabbarIndex(0);
        settle();
        // auto makes a copy, so the row search below reads one fixed list.
        const auto items = news->newsViewModel()->items();
        long row = 0;
        // A row with a body to show (not 市场直击, not one of the server's empty bodies).
        auto hasBody = [](const NewsModel& news) { return news.sortClass() != "市场直击" && news.newsId() % 13 != 0; };
        while (row < static_cast<long>(items.size()) && !hasBody(*items[static_cast<size_t>(row)])) ++row;
        // If no row qualifies, row equals the item count and the test stops here instead of
        // selecting past the end.
        ASSERT_LT(row, static_cast<long>(items.size()));
        // Selecting the row is expected to push a NewsDetailPageViewController onto the navigation
        // stack. The article is that page controller's first child.
        news->didSelectRow(*news->tableView(), {0, static_cast<int>(row)});
        auto* viewer = dynamic_cast<NewsDetailPageViewController*>(navigation->topViewController());
        ASSERT_TRUE(viewer);
        auto& article = static_cast<NewsDetailViewController&>(*viewer->viewControllers().front());
        // Waits until the article's loadCount is exactly 2 before settling.
        ASSERT_TRUE(waitFor([&] { return article.loadCount() == 2; }));
        settle();
        // The close icon at the bar's left, whole.
        EXPECT_GE(viewer->closeButton()->imageRect().x(), 0);
        shoot("article-" + profile.name);
        // The window is released at the end of each profile, so none of this profile's windows
        // remain when the next profile starts.
        window.reset();
    }
}

}  // namespace
}  // namespace zt::test
