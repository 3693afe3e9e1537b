// The multi-column sortable quote table: horizontal pages, the title row, vertical scrolling in
// step, row selection in both parts, the equipment variant, and pictures on every screen class.

#include "market/ZTMultiSortTableView.h"
#include "market/ZTQuoteTableCells.h"

#include "../ui/Rendering.h"
#include "../ui/ScreenProfile.h"

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "ui/ColorCustom.h"
#include "views/Window.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zt {
namespace {

using test::ScopedDeviceProfile;

// The first entry is the fixed left-column title and the other six are quote columns; tests take
// prefixes of this list, so a count of titles minus one is the number of quote columns.
const std::vector<std::string> kSevenTitles = {"名称", "最新价", "涨跌幅", "涨跌额", "主力净流", "换手率", "5日涨跌"};

// Returns the first n titles; n must not exceed seven, and n of zero yields an empty list.
std::vector<std::string> titles(std::size_t n) { return {kSevenTitles.begin(), kSevenTitles.begin() + static_cast<long>(n)}; }

// Builds count rows with ids 600000 + i; names alternate by parity and the daily change is
// negative on every third row starting at row 0, so row 0 has a falling price and row 1 a rising
// one.
std::vector<GoodsModelPtr> rows(int count) {
    std::vector<GoodsModelPtr> models;
    for (int i = 0; i < count; ++i) {
        auto m = std::make_shared<GoodsModel>();
        m->setGoodsId(static_cast<std::uint32_t>(600000 + i));
        m->setGoodsName(i % 2 ? "浦发银行" : "平安银行");
        m->setPrice(10500 + i * 10);
        m->setZDF(i % 3 == 0 ? -125 : 230);
        m->setZhangDie(i % 3 == 0 ? -130 : 240);
        m->setZDF5(i % 2 ? 510 : -70);
        m->setBigamt(1234567);
        m->setHSL(321);
        m->setPE(1550);
        m->setChiCangCostPrice(9.8f);
        m->setFloatProfit(1234.5f);
        m->setProfitRatio(12.5f);
        m->setVol(300);
        m->setMarketValue(31500.f);
        models.push_back(m);
    }
    return models;
}

// Records every delegate callback so tests can check which rows were opened and which codes were
// ticked or unticked, and in what order.
struct Owner : ZTMultiSortTableViewDelegate {
    int refreshes = 0;
    std::vector<std::int64_t> selected;
    std::vector<std::pair<std::string, bool>> ticks;
    void doRefreshData(RefreshHeader& header) override {
        ++refreshes;
        // Ending the refresh inside the callback is why a test sees the header idle right after
        // beginRefreshing.
        header.endRefreshing();
    }
    void didSelectGoods(std::int64_t row) override { selected.push_back(row); }
    void addOrDelGoods(const std::string& code, bool add) override { ticks.emplace_back(code, add); }
};

class MultiSortTableTest : public ::testing::Test {
protected:
    // Page swipes animate on this clock; tests advance it past the animation length before reading
    // offsets.
    TestClock clock_;
};

// Pages hold two quote columns each, so the page count is quote columns rounded up by two: 7
// titles give 6 columns and 3 pages, 2 titles give 1 column and 1 page, and 1 title gives none.
TEST_F(MultiSortTableTest, PagesCountTwoColumnsEach) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    const struct {
        std::size_t titles;
        std::int64_t pages;
    } cases[] = {{1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {7, 3}};
    // One table serves every case, so each setTopTitles call replaces the previous titles rather
    // than starting fresh.
    auto table = ZTMultiSortTableView::init({0, 0, 320, 400});
    for (const auto& c : cases) {
        table->setTopTitles(titles(c.titles));
        EXPECT_EQ(table->totalPages(), c.pages) << c.titles;
        // Under the base profile each quote column is 100 wide, so 7 titles give content 600 wide.
        EXPECT_EQ(table->contentScrollView().contentSize().width, 100.0 * static_cast<double>(c.titles - 1));
        EXPECT_EQ(table->rightContentTableView().frame().width(), 100.0 * static_cast<double>(c.titles - 1));
    }
    // An empty list keeps the row it had.
    table->setTopTitles({});
    // Still three pages, the count left from the seven-title case, since the empty list is
    // ignored.
    EXPECT_EQ(table->totalPages(), 3);
    EXPECT_TRUE(table->getSortLabel(-95));
}

// A page step is two columns, 200 points; with 6 titles the content is 500 wide, so the last page
// is held at 300 (500 − 200) instead of 400 so its right edge meets the content end.
TEST_F(MultiSortTableTest, PagesScrollToTheirColumnsAndTheLastEndsFlush) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    const struct {
        std::size_t titles;
        std::vector<double> offsets;
    } cases[] = {{7, {0, 200, 400}}, {6, {0, 200, 300}}};
    for (const auto& c : cases) {
        auto table = ZTMultiSortTableView::init({0, 0, 320, 400});
        table->setTopTitles(titles(c.titles));
        std::vector<double> seen;
        for (std::size_t page = 0; page < c.offsets.size(); ++page) {
            if (page > 0) table->swipeLeft();
            // 250 ms is longer than the page animation, so the offset read next is the settled
            // one.
            clock_.advance(std::chrono::milliseconds(250));
            seen.push_back(table->contentScrollView().contentOffset().x);
            // The title row follows the content horizontally, and the fixed title label moves by
            // the same offset so it stays over the fixed column.
            EXPECT_EQ(table->topSortScrollView().contentOffset().x, seen.back());
            EXPECT_EQ(table->getSortLabel(kFixedTitleTag)->frame().x(), seen.back());
        }
        EXPECT_EQ(seen, c.offsets) << c.titles;
        table->swipeLeft();  // already on the last page
        // Swiping past the last page leaves the page index at 2.
        EXPECT_EQ(table->currentPage(), 2);
        table->setTopTitles(titles(c.titles));  // new titles: back to page 0
        clock_.advance(std::chrono::milliseconds(250));
        EXPECT_EQ(table->currentPage(), 0);
        EXPECT_EQ(table->contentScrollView().contentOffset().x, 0);
        // Swiping right on page 0 does nothing.
        table->swipeRight();
        EXPECT_EQ(table->currentPage(), 0);
    }
}

// The animation runs 200 ms linearly, so halfway through, at 100 ms, the offset should be about
// 100 of the 200 target.
TEST_F(MultiSortTableTest, PageAnimationIsLinearOverAFifthOfASecond) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    auto table = ZTMultiSortTableView::init({0, 0, 320, 400});
    table->setTopTitles(titles(7));
    table->swipeLeft();
    clock_.advance(std::chrono::milliseconds(100));
    EXPECT_NEAR(table->contentScrollView().contentOffset().x, 100, 20);  // the last frame at 83 ms
    clock_.advance(std::chrono::milliseconds(150));
    // At 250 ms in total the animation has ended exactly on the target.
    EXPECT_EQ(table->contentScrollView().contentOffset().x, 200);
}

// After moving to page 1 at offset 200, a title list with a single quote column must send both the
// content and the fixed title back to 0.
TEST_F(MultiSortTableTest, ASingleQuoteColumnNeverScrollsBeforeItsStart) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    auto table = ZTMultiSortTableView::init({0, 0, 320, 400});
    table->setTopTitles(titles(7));
    table->swipeLeft();
    clock_.advance(std::chrono::milliseconds(250));
    table->setTopTitles(titles(2));  // page 0 of one quote column
    clock_.advance(std::chrono::milliseconds(250));
    EXPECT_EQ(table->contentScrollView().contentOffset().x, 0);
    EXPECT_EQ(table->getSortLabel(kFixedTitleTag)->frame().x(), 0);
}

TEST_F(MultiSortTableTest, TitlesAreTaggedAndStyled) {
    // The large profile sets row height 75, title height 57 and column width 129.
    ScopedDeviceProfile scoped(DeviceProfile::large());
    auto table = ZTMultiSortTableView::init({0, 0, 414, 600});
    EXPECT_EQ(table->rowHeight(), 75);
    EXPECT_EQ(table->topHeight(), 57);
    EXPECT_EQ(table->sortItemWidth(), 129);
    // Only the equipment variant has a selection list; this table has none.
    EXPECT_FALSE(table->selectedGoodsArray());
    table->setTopTitles(titles(4));
    for (long k = 0; k < 3; ++k) {
        auto label = table->getSortLabel(kFirstQuoteTitleTag + k);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), kSevenTitles[static_cast<std::size_t>(k + 1)]);
        // Quote titles start after the 129-wide fixed column: x is 129, 258 and 387 for k 0 to 2.
        EXPECT_EQ(label->frame().x(), 129 + 129.0 * static_cast<double>(k));
        // Each quote title accepts touches.
        EXPECT_TRUE(label->isUserInteractionEnabled());
    }
    EXPECT_EQ(table->getSortLabel(kFixedTitleTag)->frame().width(), 129);
    EXPECT_FALSE(table->getSortLabel(-2));  // the title row itself is no label
    EXPECT_FALSE(table->getSortLabel(-90));
}

TEST_F(MultiSortTableTest, BothPartsScrollTogetherAndATapSelectsTheRowInBoth) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    auto table = ZTMultiSortTableView::init({0, 0, 320, 400});
    auto owner = std::make_shared<Owner>();
    table->setDelegate(owner);
    table->setTopTitles(titles(7));
    table->setGoodsModels(rows(30));
    table->layoutIfNeeded();
    // The overlay reaches as far as the rows.
    EXPECT_EQ(table->refreshScrollView()->contentSize().height, table->rightContentTableView().contentSize().height);
    // Thirty rows of the base height 58 give 1740.
    EXPECT_EQ(table->refreshScrollView()->contentSize().height, 30 * 58);

    // Scrolling is kept in step in both directions: the overlay drives both tables, and the left
    // table drives the right table and the overlay.
    table->refreshScrollView()->setContentOffset({0, 300});
    EXPECT_EQ(table->leftFixedHeaderTableView().contentOffset().y, 300);
    EXPECT_EQ(table->rightContentTableView().contentOffset().y, 300);
    table->leftFixedHeaderTableView().setContentOffset({0, 120});
    EXPECT_EQ(table->rightContentTableView().contentOffset().y, 120);
    EXPECT_EQ(table->refreshScrollView()->contentOffset().y, 120);

    // The title row is 44 high, so y 170 is 126 into the rows; with the 120 scroll that is 246,
    // and 246 / 58 falls in row 4.
    table->tapAt({200, 44 + 58 * 2 + 10});  // row 4 once scrolled by 120
    EXPECT_EQ(owner->selected, std::vector<std::int64_t>{4});
    table->setGoodsModels(rows(2));
    table->refreshScrollView()->setContentOffset({0, 0});
    // With two rows left, y 380 maps to content y 336, well past row 1; y 20 lies inside the
    // 44-high title row. Neither tap may select anything.
    table->tapAt({200, 380});  // below the last row
    table->tapAt({50, 20});    // on the titles
    EXPECT_EQ(owner->selected, std::vector<std::int64_t>{4});

    // Starting a refresh calls the delegate once, and Owner ends the refresh at once.
    table->refreshHeader()->beginRefreshing();
    EXPECT_EQ(owner->refreshes, 1);
    EXPECT_FALSE(table->refreshHeader()->isRefreshing());
}

// A finger on a row while the rows are set anew opens the security it went down on: in either
// variant, the row opens at the lift only if it still shows that security.
TEST_F(MultiSortTableTest, ARowPressedWhileTheRowsChangeOpensOnlyTheSecurityPressed) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    const struct {
        const char* name;
        bool equip;
        bool reversed;
        std::vector<std::int64_t> selected;
    } cases[] = {
        {"new figures", false, false, {2}},
        {"another order", false, true, {}},
        {"equipment rows, new figures", true, false, {2}},
        {"equipment rows, another order", true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_shared<Window>(DeviceProfile::base());
        // The equipment variant is built through initWithCoder with kEquipIdentifier, and the
        // other cases through init.
        auto table = c.equip ? ZTMultiSortTableView::initWithCoder({0, 0, 320, 400}, kEquipIdentifier) : ZTMultiSortTableView::init({0, 0, 320, 400});
        window->addSubview(table);
        auto owner = std::make_shared<Owner>();
        table->setDelegate(owner);
        table->setTopTitles(titles(7));
        table->setGoodsModels(rows(6));
        window->layoutIfNeeded();
        // 44 + 116 + 29 is the middle of row 2, half a 58-high row below its top.
        const Point onRow = table->convertPointToWindow({200, 44 + 58 * 2 + 29});
        // The touch begins on row 2, which shows id 600002.
        window->sendTouch(TouchPhase::Began, 1, onRow);
        auto next = rows(6);
        // Reversed, row 2 shows 600003, so the lift must not open anything; unreversed, row 2
        // shows 600002 again in a new model and is opened.
        if (c.reversed) std::reverse(next.begin(), next.end());
        table->setGoodsModels(next);
        window->layoutIfNeeded();
        window->sendTouch(TouchPhase::Ended, 1, onRow);
        EXPECT_EQ(owner->selected, c.selected);
        // A press on the row must never toggle an equipment tick box.
        EXPECT_TRUE(owner->ticks.empty());
    }
}

TEST_F(MultiSortTableTest, QuoteAndHoldingRowsShowTheirColumns) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    auto model = rows(1)[0];
    ZTContentTableViewCell cell("RightContentCell");
    cell.configWithGoodsModel(model);
    // A price of 10500 is shown as 10.50.
    EXPECT_EQ(cell.priceLabel().text(), "10.50");
    // A change of -125 is shown as -1.25%.
    EXPECT_EQ(cell.zdfLabel().text(), "-1.25%");
    // A falling row gets the C2Color badge behind its change.
    EXPECT_EQ(cell.zdfLabel().backgroundColor(), C2Color());
    // Change -130 is coloured as -0.13 would be.
    EXPECT_EQ(cell.zdLabel().textColor(), model->getTextColor(-0.13));
    // Reused and filled as a holding: no badge in column 6, plain colours.
    cell.prepareForReuse();
    // Reuse clears the text left by the last row.
    EXPECT_EQ(cell.priceLabel().text(), "");
    cell.configWithGoodsModelForChiCang(model);
    EXPECT_EQ(cell.zdf5Label().backgroundColor(), Color::clear());
    EXPECT_EQ(cell.zdf5Label().textColor(), T1Color());
    EXPECT_EQ(cell.zdLabel().textColor(), T1Color());
    cell.prepareForReuse();
    // A null model leaves the cleared cell empty.
    cell.configWithGoodsModel(nullptr);
    EXPECT_EQ(cell.priceLabel().text(), "");

    ZTFixedTableViewCell fixed("FixedLeftCell");
    fixed.setFrame({0, 0, 100, 58});
    fixed.configWithGoodsModel(model);
    fixed.layoutIfNeeded();
    // The code label shows the goods id as text.
    EXPECT_EQ(fixed.codeLabel().text(), "600000");
    const double baseline = fixed.nameLabel().frame().y() + fixed.nameLabel().font().metrics().ascent;
    // The name's baseline sits at 29, half of the 58-high cell.
    EXPECT_NEAR(baseline, 29, 0.01);
    // The code label starts 3 points below that baseline.
    EXPECT_EQ(fixed.codeLabel().frame().y(), 32);
}

TEST_F(MultiSortTableTest, EquipmentRowsTickTheirCodes) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    auto table = ZTMultiSortTableView::initWithCoder({0, 0, 320, 400}, kEquipIdentifier);
    auto owner = std::make_shared<Owner>();
    table->setDelegate(owner);
    EXPECT_TRUE(table->isEquipVariant());
    // The equipment variant has no pull-to-refresh overlay.
    EXPECT_FALSE(table->refreshScrollView());
    ASSERT_TRUE(table->selectedGoodsArray());
    // 600001 is pre-selected, so row 1 should start ticked and row 0 not.
    table->setSelectedGoodsArray(std::vector<std::string>{"600001"});
    table->setTopTitles(titles(7));
    table->setGoodsModels(rows(3));
    table->layoutIfNeeded();
    auto first = std::dynamic_pointer_cast<ZTEquipFixedTableViewCell>(table->leftFixedHeaderTableView().cellForRow({0, 0}));
    auto second = std::dynamic_pointer_cast<ZTEquipFixedTableViewCell>(table->leftFixedHeaderTableView().cellForRow({0, 1}));
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->isChecked());
    EXPECT_TRUE(second->isChecked());
    // Tapping row 0 adds 600000 and tapping row 1 removes 600001, which leaves only 600000 in the
    // list; the delegate is told each change in tap order.
    first->checkButton().sendActions(ControlEvent::TouchUpInside);
    second->checkButton().sendActions(ControlEvent::TouchUpInside);
    EXPECT_EQ(*table->selectedGoodsArray(), std::vector<std::string>{"600000"});
    EXPECT_EQ(owner->ticks, (std::vector<std::pair<std::string, bool>>{{"600000", true}, {"600001", false}}));
}

TEST_F(MultiSortTableTest, Pictures) {
    // Each screen class draws four variants in turn: quotes on page 0 and page 2, holdings, and
    // equipment.
    for (const auto& profile : test::kScreens) {
        ScopedDeviceProfile scoped(profile);
        Window window(profile);
        auto root = std::make_shared<View>();
        root->setBackgroundColor(B2Color());
        window.setRootView(root);
        const Size screen = root->bounds().size;
        struct Variant {
            const char* name;
            bool equip, holdings;
            int page;
        } variants[] = {{"multi-sort-quotes-page0", false, false, 0},
                        {"multi-sort-quotes-page2", false, false, 2},
                        {"multi-sort-holdings", false, true, 0},
                        {"multi-sort-equipment", true, false, 0}};
        for (const auto& v : variants) {
            auto table = v.equip ? ZTMultiSortTableView::initWithCoder({{0, 0}, screen}, kEquipIdentifier)
                                 : ZTMultiSortTableView::init({{0, 0}, screen});
            // With the fixed column and each quote column a third of the width, the fixed column
            // and two quote columns fill the screen, so each picture shows exactly one page.
            const double third = std::round(screen.width / 3);
            table->setLeftFixedColumnWidth(third);
            table->setSortItemWidth(third);
            table->setIsChiCang(v.holdings);
            table->setTopTitles(titles(7));
            table->setGoodsModels(rows(12));
            root->addSubview(table);
            // Two swipes reach page 2 for the page-2 variant.
            for (int p = 0; p < v.page; ++p) table->swipeLeft();
            // 300 ms lets any page animation end before the picture is written.
            clock_.advance(std::chrono::milliseconds(300));
            test::writeWindowPNG(window, v.name);
            // Removing the table lets the next variant draw alone on the same root.
            table->removeFromSuperview();
        }
    }
}

}  // namespace
}  // namespace zt
