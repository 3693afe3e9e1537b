#include "NewsTestSupport.h"

#include "market/news/MarketExplainViewController.h"
#include "market/news/MarketNewsViewController.h"
#include "screens/LayoutCheck.h"
#include "ui/StandardUserDefaultsManager.h"

namespace zt::test {
namespace {

// The news pages on every screen class, checked for layout faults and written as PNGs.
class NewsPicturesTest : public NewsTest {
protected:
    void shoot(const std::string& name) {
        window->layoutIfNeeded();
        auto problems = checkLayout(*window);
        EXPECT_TRUE(problems.empty()) << name << "\n" << describeLayoutProblems(problems);
        window->writePNG((scratchDirectory("pictures-" + name) / (name + ".png")).string());
    }
};

TEST_F(NewsPicturesTest, ListsOnEveryScreenClass) {
    for (const auto& profile : {DeviceProfile::base(), DeviceProfile::medium(), DeviceProfile::large()}) {
        SCOPED_TRACE(profile.name);
        auto news = std::make_shared<MarketNewsViewController>();
        show(news, profile);
        shoot("market-news-loading-" + profile.name);
        news->updateMarketNews();
        ASSERT_TRUE(waitFor([&] { return news->newsViewModel()->items().size() == 15; }));
        auto items = news->newsViewModel()->items();
        StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setViewedNews(
            ValueArray{items[0]->contentUrl(), items[2]->contentUrl()});
        news->viewWillAppear(false);
        settle();
        shoot("market-news-" + profile.name);

        auto explain = std::make_shared<MarketExplainViewController>();
        show(explain, profile);
        ASSERT_TRUE(waitFor([&] { return explain->explainViewModel()->items().size() == 5; }));
        settle();
        shoot("live-commentary-" + profile.name);
    }
}

}  // namespace
}  // namespace zt::test
