// The swipe pager and the detail page end to end against the local quote server.

#include "DetailTestSupport.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

using test::DetailTest;

TEST_F(DetailTest, PagerOpensTheTappedSecurity) {
    showRoot();
    auto pager = openPager({goods(600000), goods(1000001), goods(1), goods(sectorId())}, 1);
    ASSERT_TRUE(pager);
    auto page = pager->currentPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->model()->goodsId(), 1000001u);
    ASSERT_TRUE(waitIdle(*page));
    settle();
    test::writeWindowPNG(*window, "smoke");
}

}  // namespace
}  // namespace zt
