// The sort header helper in its three modes.

#include "market/SortHelper.h"

#include "account/UserAccountManager.h"
#include "community/BuyCombineDataManager.h"
#include "ui/ColorCustom.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace zt {
namespace {

// Records every doSortTitle call as a (tag, type) pair, so a test can compare the whole call
// sequence at once.
struct Recorder : SortHelperDelegate {
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    void doSortTitle(std::int64_t tag, std::int64_t type) override { calls.emplace_back(tag, type); }
};

using Calls = std::vector<std::pair<std::int64_t, std::int64_t>>;

class SortHelperTest : public ::testing::Test {
protected:
    std::shared_ptr<Label> label(const std::string& text, long tag) {
        auto l = std::make_shared<Label>();
        l->setText(text);
        l->setTag(tag);
        return l;
    }
    // Builds a helper in the given mode, with C3 as the selected colour and B5 as the default
    // colour, reporting to the fixture's single recorder.
    std::shared_ptr<SortHelper> helper(std::int64_t mode) {
        auto h = std::make_shared<SortHelper>();
        h->setSortHelperType(mode);
        h->setSelectedColor(C3Color());
        h->setDefaultColor(B5Color());
        h->setDelegate(recorder);
        return h;
    }
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(SortHelperTest, ToggleModeReversesTheDefaultColumnFirstAndStartsOthersDescending) {
    auto h = helper(0);
    // A helper with no selected colour set starts with T2.
    EXPECT_EQ(SortHelper().selectedColor(), T2Color());
    auto percent = label("涨跌幅", -140), price = label("最新价", 4);
    // The two flags mark the default column and whether that default starts ascending. The default
    // column gets its arrow and selected colour at once.
    h->addSortItem(percent, true, false);
    h->addSortItem(price, false, false);
    EXPECT_EQ(percent->text(), "涨跌幅↓");
    EXPECT_EQ(percent->textColor(), C3Color());
    EXPECT_EQ(h->titleArray().size(), 2u);

    // Mode 0 toggles. Tapping the active column reverses it, with type 1 for ascending and 2 for
    // descending. Tapping another column starts it descending and clears the previous column's
    // arrow and colour.
    h->doNormalSort(*percent);
    EXPECT_EQ(percent->text(), "涨跌幅↑");
    h->doNormalSort(*price);
    EXPECT_EQ(price->text(), "最新价↓");
    EXPECT_EQ(percent->text(), "涨跌幅");
    EXPECT_EQ(percent->textColor(), B5Color());
    h->doNormalSort(*price);
    EXPECT_EQ(price->text(), "最新价↑");
    h->doNormalSort(*price);
    EXPECT_EQ(price->text(), "最新价↓");
    EXPECT_EQ(recorder->calls, (Calls{{-140, 1}, {4, 2}, {4, 1}, {4, 2}}));
}

TEST_F(SortHelperTest, AnAscendingDefaultShowsTheUpArrowAndItsFirstTapDescends) {
    auto h = helper(0);
    auto percent = label("涨跌幅", -140);
    h->addSortItem(percent, true, true);
    EXPECT_EQ(percent->text(), "涨跌幅↑");
    h->doNormalSort(*percent);
    EXPECT_EQ(percent->text(), "涨跌幅↓");
    EXPECT_EQ(recorder->calls, (Calls{{-140, 2}}));
}

TEST_F(SortHelperTest, ThreeStateModeCyclesAndClearsTheOtherColumn) {
    auto h = helper(2);
    auto a = label("最新价", -100), b = label("涨跌幅", -99);
    h->addSortItem(a, true, true);  // default and raise are not used
    h->addSortItem(b, false, false);
    EXPECT_EQ(a->text(), "最新价");
    // Mode 2 cycles a column through descending (2), ascending (1) and none (0), and returns its
    // colour to B5 on none. Choosing another column clears the first column's arrow.
    h->doSeniorSort(*a);
    EXPECT_EQ(a->text(), "最新价↓");
    h->doSeniorSort(*a);
    EXPECT_EQ(a->text(), "最新价↑");
    h->doSeniorSort(*a);
    EXPECT_EQ(a->text(), "最新价");
    EXPECT_EQ(a->textColor(), B5Color());
    h->doSeniorSort(*a);
    h->doSeniorSort(*b);
    EXPECT_EQ(a->text(), "最新价");
    EXPECT_EQ(b->text(), "涨跌幅↓");
    EXPECT_EQ(recorder->calls, (Calls{{-100, 2}, {-100, 1}, {-100, 0}, {-100, 2}, {-99, 2}}));
}

TEST_F(SortHelperTest, HighlightModeWaitsForThePortfolioListAndRedirectsMyPortfoliosForGuests) {
    auto& data = BuyCombineDataManager::sharedBuyCombineDataManager();
    auto h = helper(1);
    auto day = label("日收益", 1), mine = label("我的组合", 2), week = label("周收益", 3);
    h->addSortItem(day, true, false);
    h->addSortItem(mine, false, false);
    h->addSortItem(week, false, false);
    EXPECT_EQ(h->preLabel(), day);
    EXPECT_EQ(day->textColor(), C3Color());

    // While the shared manager's loading state is unset or "1", taps are ignored: no call is made
    // and the highlight stays on the day column. Only "0" lets taps through.
    for (auto state : {std::optional<std::string>{}, std::optional<std::string>{"1"}}) {
        data.setNetworkLoading(state);
        h->doHighlightedSort(*week);
        EXPECT_TRUE(recorder->calls.empty());
        EXPECT_EQ(h->preLabel(), day);
    }
    data.setNetworkLoading("0");
    ASSERT_FALSE(UserAccountManager::sharedUserAccountManager().didLogin());
    // For a guest, tapping the 我的组合 column reports tag 103 rather than its own tag 2 and leaves
    // the highlight where it was.
    h->doHighlightedSort(*mine);
    EXPECT_EQ(h->preLabel(), day);
    h->doHighlightedSort(*week);
    EXPECT_EQ(week->textColor(), C3Color());
    EXPECT_EQ(day->textColor(), B5Color());
    h->doHighlightedSort(*week);  // already highlighted: nothing more
    EXPECT_EQ(recorder->calls, (Calls{{103, 2}, {3, 2}}));
    // Resets the shared manager's loading state so later tests do not inherit it.
    data.setNetworkLoading(std::nullopt);
}

TEST_F(SortHelperTest, AnUnknownModeRegistersNothing) {
    // Mode 3 is outside 0 to 2, so addSortItem neither registers the label nor adds an arrow.
    auto h = helper(3);
    auto a = label("最新价", 4);
    h->addSortItem(a, true, true);
    EXPECT_TRUE(h->titleArray().empty());
    EXPECT_EQ(a->text(), "最新价");
}

}  // namespace
}  // namespace zt
