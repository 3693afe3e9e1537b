// The portfolio detail page and its pager on the local server: one load of each service, the
// returns, the drawing modes, the positions and records with their chosen column, the pager's
// circle, and a member's praise and follow, with pictures on every screen class.

#include "DetailScreenSupport.h"

#include "../ui/Rendering.h"
#include "../ui/ScreenProfile.h"

#include "account/LoginViewModel.h"
#include "account/UserAccountManager.h"
#include "community/BuyCombineDetailHeaderView.h"
#include "community/BuyCombineDetailTableViewCell.h"
#include "community/CombineRecordViewModel.h"
#include "community/CorvessaCombineDetailPageViewController.h"
#include "community/CorvessaCombineDetailViewController.h"
#include "community/CorvessaViewModel.h"
#include "foundation/NumberValue.h"
#include "resources/AppInterfaceFiles.h"
#include "screens/NavigationController.h"
#include "screens/Overlay.h"
#include "screens/ScreenWindow.h"
#include "ui/ColorCustom.h"
#include "ui/StandardUserDefaultsManager.h"
#include "ui/ApplicationWindows.h"
#include "ui/ViewUtility.h"

#include <fstream>

namespace zt::test {
namespace {

// ---- rows, without the server

CombineRecordModelPtr record(std::uint32_t goodsId, double posSrc, double posDst, double price, const std::string& date, int type = 1) {
    // Builds a bare record holding only the fields that the text helpers and the cell read. The
    // trade type defaults to 1, and the cell test passes 3 and 9 to reach other price texts.
    auto r = std::make_shared<CombineRecordModel>();
    r->setRecordGoodsId(goodsId);
    r->setPosSrc(posSrc);
    r->setPosDst(posDst);
    r->setTradePrice(price);
    r->setRecordDate(date);
    r->setTradeType(type);
    return r;
}

// Each case pairs a goods id with its expected code text. Id 0 shows "--" and short ids pad to six
// digits (5 gives 000005). For 1000001 and 2001005 the leading market digit is gone, and the
// second takes the BK prefix.
TEST(RecordTextsTest, CodesSharesPricesAndDates) {
    const struct {
        std::uint32_t goodsId;
        const char* code;
    } codes[] = {{0, "--"}, {600000, "600000"}, {1000001, "000001"}, {2001005, "BK1005"}, {5, "000005"}};
    for (const auto& c : codes) EXPECT_EQ(getGoodsCodeString(*record(c.goodsId, 0, 0, 0, "")), c.code) << c.goodsId;

    const struct {
        double src, dst;
        const char* text;
    } shares[] = {{2550, 0, "25%→0%"}, {-150, 1000, "-1%→10%"}, {99, 199, "0%→1%"}};
    for (const auto& c : shares) {
        auto text = getPosChangeString(*record(1, c.src, c.dst, 0, ""));
        EXPECT_EQ(text.text(), c.text);
        // Only the arrow is coloured.
        ASSERT_EQ(text.runs().size(), 1u) << c.text;
        // The run offsets are in bytes, so the arrow's run starts at its byte position. Its length
        // is the UTF-8 size of the arrow, which is more than one byte.
        EXPECT_EQ(text.runs()[0].start, text.text().find("→"));
        EXPECT_EQ(text.runs()[0].length, std::string("→").size());
        EXPECT_EQ(text.runs()[0].attributes.color, C1Color());
    }
    // Trade prices are in hundredths: 1234 gives 12.34.
    EXPECT_EQ(getTradePrice(*record(1, 0, 0, 1234, "")), "12.34");

    auto dated = record(0, 0, 0, 0, "2016-01-04 10:00");
    EXPECT_EQ(getDate(*dated), "2016-01-04\n10:00");
    // The second call must give the same text as the first, so formatting the date must leave the
    // record's stored date unchanged.
    EXPECT_EQ(getDate(*dated), "2016-01-04\n10:00");
    // Id 0 has no name, so the goods name falls back to "--".
    EXPECT_EQ(combineRecordGoodsName(*dated), "--");
}

TEST(DetailRowTest, TodayIsRedUntilTheCellShowsAnotherRowAndPositionsClearRecordTexts) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    BuyCombineDetailTableViewCell cell;
    // Mode 1 is the records table. A record dated today with trade type 3 colours both the date
    // and the price label red, and the price label reads 平仓.
    cell.configureCellForGoodsModel(record(0, 2550, 0, 1234, "今天 10:01", 3), 1, "仓位变化");
    EXPECT_EQ(cell.date().text(), "今天\n10:01");
    EXPECT_EQ(cell.date().textColor(), C1Color());
    EXPECT_EQ(cell.goodsPrice().textColor(), C1Color());
    EXPECT_EQ(cell.goodsPrice().text(), "平仓");
    EXPECT_EQ(cell.customLabel().attributedText()->text(), "25%→0%");
    // The same cell is reused for an older record of another type. The date must return to the
    // plain text colour, the price label must empty, and the chosen column must show the trade
    // price.
    cell.configureCellForGoodsModel(record(0, 0, 1000, 1234, "2016-01-04 10:00", 9), 1, "成交价");
    EXPECT_EQ(cell.date().textColor(), T1Color());
    EXPECT_EQ(cell.goodsPrice().text(), "");
    EXPECT_EQ(cell.customLabel().text(), "12.34");

    // A position whose cost is spread over no volume shows no floating result (and does not divide).
    auto position = std::make_shared<GoodsModel>();
    position->setGoodsId(600000);
    position->setPrice(12340);
    position->setTmat(1000);
    // A zero volume gives the cost no divisor, so the floating-result column has to show "--"
    // instead of a number.
    position->setTvol(0);
    cell.configureCellForGoodsModel(position, 0, "浮动盈亏");
    // Showing a position must clear the date and creation-time texts left by the earlier record
    // row.
    EXPECT_EQ(cell.date().text(), "");
    EXPECT_EQ(cell.createTime().text(), "");
    EXPECT_TRUE(cell.zdfLabel().isHidden());
    EXPECT_EQ(cell.customLabel().text(), "--");
    // Only the 涨跌幅 column uses the change label; its own label is left empty.
    cell.configureCellForGoodsModel(position, 0, "涨跌幅");
    EXPECT_FALSE(cell.zdfLabel().isHidden());
    EXPECT_EQ(cell.customLabel().text(), "");
}

TEST_F(DetailScreenTest, LoadsEachServiceOnceAndShowsWhatItAnswers) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    auto ids = loadList();
    ASSERT_GE(ids.size(), 3u);
    // The pager opens on the third of three ids, so the current page must belong to ids[2].
    auto pager = open(DeviceProfile::base(), {ids[0], ids[1], ids[2]}, 2);
    auto page = pager->currentPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->combineBean()->groupId(), ids[2]);
    ASSERT_TRUE(waitForPage(*page));
    settleScreen();
    // Services 8600, 8700 and 8800 are each asked exactly once for the opening page. Here 8600 is
    // the detail request, 8700 the records request and 8800 the return line.
    for (int service : {8600, 8700, 8800}) EXPECT_EQ(server().journal().entriesFor(service).size(), 1u) << service;

    const auto& bean = *page->combineBean();
    EXPECT_EQ(page->totalLabel->text(), combinePercentText(bean.totalIncome()));
    // While the page shows, the navigation bar takes the portfolio's colour and hides its
    // hairline.
    EXPECT_EQ(navigation_->navigationBar().displayedBarColor(), combineColor(bean));
    EXPECT_TRUE(navigation_->navigationBar().hairlineHidden());
    EXPECT_EQ(page->tableView->numberOfRows(0), static_cast<int>(page->detailViewModel()->combineArrayDataSource().size()));

    // The fourth column runs through its titles and starts again with each table mode.
    const struct {
        int mode;
        std::vector<std::string> titles;
    } columns[] = {{0, {"涨跌幅", "建仓时间", "成本价格", "浮动盈亏", "涨跌幅"}}, {1, {"仓位变化", "成交价", "仓位变化"}}};
    for (const auto& c : columns) {
        page->tableContentSegment->setSelectedSegmentIndex(c.mode);
        settleScreen();
        for (const auto& title : c.titles) {
            EXPECT_EQ(page->myCombine->text(), title) << c.mode;
            // Each tap moves the fourth column to its next title before the next title is checked.
            page->doChangeCell();
        }
    }
    // Choosing the records mode starts a records load, so the row count is compared only after
    // that load has finished.
    ASSERT_TRUE(waitFor([&] { return !page->detailViewModel()->loadRecordCommand().isExecuting(); }));
    settleScreen();
    EXPECT_EQ(page->tableView->numberOfRows(0), static_cast<int>(page->detailViewModel()->combineRecordDataSource().size()));

    // The ring comes from the detail already held: no second detail request.
    page->combineContentSegment->setSelectedSegmentIndex(1);
    settleScreen();
    EXPECT_FALSE(page->headerView->sectors().empty());
    // The ring is built from the industry blocks already held. The counts for 8600 and 8800 must
    // still be one.
    EXPECT_EQ(server().journal().entriesFor(8600).size(), 1u);
    EXPECT_EQ(server().journal().entriesFor(8800).size(), 1u);

    // A pull-to-refresh ends even when the return line fails.
    server::Fault refused;
    refused.refuse = true;
    // Only service 8800 is refused, so the detail and quote loads of the refresh still succeed.
    server().faults().set(8800, refused);
    page->refreshHeader()->beginRefreshing();
    ASSERT_TRUE(waitFor([&] {
        // The predicate drains the main loop on each check, so the refresh's failure handling can
        // run and end the refresh.
        MainLoop::shared().drain();
        return !page->refreshHeader()->isRefreshing();
    }, std::chrono::seconds(20)));
    // Faults are cleared at once so that later loads in this test are not refused.
    server().faults().clearAll();

    // Leaving puts the bar back in the theme's colour.
    navigation_->pop(false);
    settleScreen();
    // After the pop, the bar gets back the theme's tint and its hairline.
    EXPECT_EQ(navigation_->navigationBar().barTintColor(), barBgColor());
    EXPECT_FALSE(navigation_->navigationBar().hairlineHidden());
}

TEST_F(DetailScreenTest, PagerRunsInACircleAndTitlesThePage) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    auto& cache = BuyCombineDataManager::sharedBuyCombineDataManager();
    // The beans are put in the cache by hand, so the pager builds its pages without any server
    // request.
    for (std::uint32_t id : {22000001u, 22000002u, 22000003u}) {
        auto bean = std::make_shared<CombineBean>();
        bean->setGroupId(id);
        bean->setGroupName("组合" + std::to_string(id % 10));
        bean->setCreatorName("老王");
        bean->setCreateTime("2015-12-31 09:30:00");
        cache.addCombineBean(bean);
    }
    const struct {
        std::vector<std::uint32_t> ids;
        long shown;
        std::uint32_t before, after;
    } cases[] = {{{22000001, 22000002, 22000003}, 2, 22000002, 22000001},
                 {{22000001, 22000002, 22000003}, 0, 22000003, 22000002},
                 {{22000002}, 0, 22000002, 22000002}};
    for (const auto& c : cases) {
        auto pager = CorvessaCombineDetailPageViewController::initWithCombineGroupIDViewModels(c.ids, c.shown);
        auto page = pager->currentPage();
        ASSERT_TRUE(page);
        auto detail = [](const ViewControllerPtr& screen) {
            // The pager hands back plain view controllers, so each one is cast to the detail page
            // to read its portfolio id.
            return std::static_pointer_cast<CorvessaCombineDetailViewController>(screen)->combineBean()->groupId();
        };
        EXPECT_EQ(detail(pager->viewControllerBefore(*pager, *page)), c.before);
        EXPECT_EQ(detail(pager->viewControllerAfter(*pager, *page)), c.after);
    }
    // A portfolio the cache has not seen gets a page of its own id.
    auto pager = CorvessaCombineDetailPageViewController::initWithCombineGroupIDViewModels({22000009}, 0);
    ASSERT_TRUE(pager->currentPage());
    EXPECT_EQ(pager->currentPage()->combineBean()->groupId(), 22000009u);
    // The pager adds the new bean to the cache, so a cache lookup by that id returns the same bean
    // the page holds.
    EXPECT_EQ(cache.combineBeanWithGroupId(22000009), pager->currentPage()->combineBean());
    EXPECT_EQ(combineCreationDay("2015-12-31 09:30:00"), "2015.12.31");
    // A creation time that does not parse gives an empty day instead of a partly formatted one.
    EXPECT_EQ(combineCreationDay("yesterday"), "");
}

TEST_F(DetailScreenTest, GuestTapsOnlyToastAndAMembersPraiseAndFollowReachTheList) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    auto ids = loadList();
    ASSERT_FALSE(ids.empty());
    auto& cache = BuyCombineDataManager::sharedBuyCombineDataManager();

    // A guest: the login texts, nothing sent.
    auto guestPager = open(DeviceProfile::base(), {ids[0]}, 0);
    auto guest = guestPager->currentPage();
    ASSERT_TRUE(waitForPage(*guest));
    guest->praiseBtn->sendActions(ControlEvent::TouchUpInside);
    // Reads the text of the overlay on the window, or an empty string when no overlay is shown.
    auto toast = [&] {
        auto overlay = Overlay::find(*window_);
        return overlay ? overlay->detailLabel().text() : std::string();
    };
    EXPECT_EQ(toast(), "登录后才可点赞哦");
    guest->focusBtn->sendActions(ControlEvent::TouchUpInside);
    EXPECT_EQ(toast(), "你还未登录,不能关注");
    // The guest's taps send nothing: service 8901 has no journal entry.
    EXPECT_TRUE(server().journal().entriesFor(8901).empty());
    settleScreen();

    // A member, on a portfolio it has no relation to.
    loginMember();
    auto relations = CorvessaViewModel::create();
    bool done = false;
    // Loads the member's relation codes into the cache, so the loop below can find a portfolio
    // with none.
    relations->requestMineType().subscribe([](const Unit&) {}, [&](const Error&) { done = true; }, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    std::uint32_t chosen = 0;
    for (auto id : ids)
        if (cache.mineType(id).value_or("0") == "0") {
            chosen = id;
            break;
        }
    ASSERT_NE(chosen, 0u);
    // The praise count is a text in the cached bean, read as an integer so the title after the
    // praise can be checked against it plus one.
    const auto praisesBefore = integerValue(cache.combineBeanWithGroupId(chosen)->praise().value_or("0"));

    auto pager = open(DeviceProfile::base(), {chosen}, 0);
    auto page = pager->currentPage();
    ASSERT_TRUE(waitForPage(*page));
    settleScreen();
    EXPECT_FALSE(page->focusBtn->isSelected());
    page->praiseBtn->sendActions(ControlEvent::TouchUpInside);
    ASSERT_TRUE(waitFor([&] { return page->praiseBtn->isSelected(); })) << toast();
    EXPECT_EQ(toast(), "+1");
    // A praised button stops taking taps, so the same page cannot send a second praise.
    EXPECT_FALSE(page->praiseBtn->isUserInteractionEnabled());
    EXPECT_EQ(page->praiseBtn->currentTitle(), "  点赞 (" + std::to_string(praisesBefore + 1) + ")");
    bool praised = false;
    // The praised id must be saved in the user defaults, because that list is how later pages know
    // the portfolio is already praised.
    for (const Value& id : StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getPraisedGroupIds())
        praised = praised || integerValue(id) == chosen;
    EXPECT_TRUE(praised);

    // A page that does not know of the praise (a new install): the service refuses a second one,
    // and the page marks the portfolio praised and takes no more taps, so the refusal shows once.
    StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setUserData(
        Value(ValueArray{}), StandardUserDefaultsManager::sharedStandardUserDefaultsManager().praisedGroupIdsKey());
    auto again = open(DeviceProfile::base(), {chosen}, 0)->currentPage();
    ASSERT_TRUE(waitForPage(*again));
    settleScreen();
    ASSERT_FALSE(again->praiseBtn->isSelected());
    again->praiseBtn->sendActions(ControlEvent::TouchUpInside);
    // The refusal arrives as this toast after the request returns, so the test waits for the toast
    // itself.
    ASSERT_TRUE(waitFor([&] { return toast() == "您已经赞过了"; }));
    settleScreen();
    EXPECT_TRUE(again->praiseBtn->isSelected());
    EXPECT_FALSE(again->praiseBtn->isUserInteractionEnabled());
    praised = false;
    // After the refusal the page writes the id back into the saved list.
    for (const Value& id : StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getPraisedGroupIds())
        praised = praised || integerValue(id) == chosen;
    EXPECT_TRUE(praised);
    // A fresh page opens with the saved list restored, for the follow checks.
    page = open(DeviceProfile::base(), {chosen}, 0)->currentPage();
    ASSERT_TRUE(waitForPage(*page));
    settleScreen();

    const struct {
        bool selectedAfter;
        const char* code;
    } follows[] = {{true, "3"}, {false, "0"}};
    for (const auto& c : follows) {
        page->focusBtn->sendActions(ControlEvent::TouchUpInside);
        ASSERT_TRUE(waitFor([&] { return page->focusBtn->isSelected() == c.selectedAfter; })) << c.code;
        EXPECT_EQ(cache.mineType(chosen), c.code);
        // The next list load says the same.
        cache.clearMineTypes();
        done = false;
        relations->requestMineType().subscribe([](const Unit&) {}, [&](const Error&) { done = true; }, [&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        EXPECT_EQ(cache.mineType(chosen).value_or("0"), c.code);
    }
    // The praise shows in the next list load too.
    cache.combineBeanWithGroupId(chosen)->setPraise("0");
    loadList();
    EXPECT_EQ(integerValue(cache.combineBeanWithGroupId(chosen)->praise().value_or("0")), praisesBefore + 1);
}

// The legend and the last date end a small inset before the header's right edge, each label wide
// enough for its text, and their last glyphs lie whole on the screen: no pixel of their text along
// the screen's last point; the line's points are (W - L) / n apart from the vertical axis, the last
// one a step short of the edge, and the grid runs to the edge.
void expectReturnLineInside(const BuyCombineDetailHeaderView& header) {
    const auto& labels = header.lineArray();
    // Labels 0 to 2 are the values, 3 and 4 the dates and 5 the legend; only the last date and the
    // legend are checked.
    ASSERT_EQ(labels.size(), 6u);  // three values, two dates, the legend
    const Rect bounds = header.bounds();
    const double right = bounds.size.width;
    for (const auto& label : {labels[4], labels[5]}) {
        const Rect frame = label->frame();
        EXPECT_GE(frame.origin.x, 0) << label->text();
        EXPECT_GE(frame.origin.y, 0) << label->text();
        EXPECT_NEAR(frame.origin.x + frame.size.width, right - BuyCombineDetailHeaderView::rightInset(), 1e-9) << label->text();
        EXPECT_LE(frame.origin.y + frame.size.height, bounds.size.height) << label->text();
        // The label's text, measured with room to spare, must fit the frame to within half a
        // point, so it is not truncated.
        EXPECT_LE(label->sizeThatFits({10000, frame.size.height}).width, frame.size.width + 0.5) << label->text();
    }
    EXPECT_EQ(labels[5]->text(), "— 沪深300   — 组合收益");
    auto* window = header.window();
    ASSERT_TRUE(window);
    const Bitmap& pixels = window->render();
    const double edge = window->bounds().width();
    const Color background = header.backgroundColor();
    for (const auto& label : {labels[4], labels[5]}) {
        const Rect frame = label->convertRect(label->bounds(), nullptr);
        // Along the glyphs' middle rows: text near the edge, none on the screen's last point.
        int near = 0, onEdge = 0;
        // The scan covers six points around each label's middle row, in half-point rows and
        // third-point columns, over the last twelve points of the window.
        for (double y = frame.midY() - 3; y <= frame.midY() + 3; y += 0.5) {
            for (double x = edge - 12; x < edge; x += 1.0 / 3) {
                const Color c = pixels.colorAt({x, y});
                // A pixel counts as ink when the summed difference of its channels from the
                // background is above 0.3.
                const bool ink = std::abs(c.r - background.r) + std::abs(c.g - background.g) + std::abs(c.b - background.b) > 0.3;
                if (ink) ++near;
                // Ink on the window's last point means the glyph runs into the screen's edge.
                if (ink && x >= edge - 1) ++onEdge;
            }
        }
        EXPECT_GT(near, 0) << label->text();
        EXPECT_EQ(onEdge, 0) << label->text() << " is cut by the screen's edge";
    }
    const double width = right - BuyCombineDetailHeaderView::leftMargin();
    for (const auto& line : header.pointArray()) {
        // Points sit at step × i from the axis. For example, a plot width of 260 with 26 points
        // gives a step of 10, so the last point is at 250.
        const double step = width / static_cast<double>(line.size());
        for (size_t i = 0; i < line.size(); ++i) EXPECT_NEAR(line[i].x, step * static_cast<double>(i), 1e-6);
    }
    for (const auto& [from, to] : header.gridSegments()) EXPECT_NEAR(to.x, right, 1e-9);
}

// Each value sits on the line it names (the bottom axis, the middle grid line, the top one): the
// lowest ink of its text, in the left margin, lies just above that line, clear of its stroke.
void expectValuesOnTheirLines(const BuyCombineDetailHeaderView& header) {
    const auto& labels = header.lineArray();
    ASSERT_GE(labels.size(), 3u);
    ASSERT_EQ(header.gridSegments().size(), 4u);
    // The three heights are the bottom axis, the middle grid line and the top grid line, matched
    // to labels 0, 1 and 2.
    const double lines[] = {header.axisSegments()[1].first.y, header.gridSegments()[1].first.y, header.gridSegments()[3].first.y};
    auto* window = header.window();
    ASSERT_TRUE(window);
    const Bitmap& pixels = window->render();
    const Color background = header.backgroundColor();
    // The scan stops one point before the left margin, so ink from the plot itself is never
    // counted.
    const double right = header.convertPoint({BuyCombineDetailHeaderView::leftMargin() - 1, 0}, nullptr).x;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::string text = labels[k]->text();
        const double line = header.convertPoint({0, lines[k]}, nullptr).y;
        std::optional<double> lowest;
        // Rows run upward to just one point above the line to stay clear of its stroke. Because y
        // rises, the last ink row found is the text's lowest.
        for (double y = line - 25; y <= line - 1; y += 0.25)
            for (double x = header.convertPoint({0, 0}, nullptr).x; x < right; x += 0.5) {
                const Color c = pixels.colorAt({x, y});
                if (std::abs(c.r - background.r) + std::abs(c.g - background.g) + std::abs(c.b - background.b) > 0.3) lowest = y;
            }
        ASSERT_TRUE(lowest) << text << ": no text above its line";
        // The text's bottom must lie within three points of its line; if it stood any higher, the
        // value would look detached.
        EXPECT_GE(*lowest, line - 3) << text << " stands " << line - *lowest << " points above its line";
    }
}

// The investment page's one label holds the portfolio's statement, inside the header, and its text
// reaches the screen's pixels.
static void expectInvestmentShown(CorvessaCombineDetailViewController& page) {
    auto info = page.detailViewModel()->detailInfoBean();
    ASSERT_TRUE(info);
    const Label* shown = nullptr;
    for (const auto& sub : page.headerView->subviews())
        if (auto* label = dynamic_cast<const Label*>(sub.get()); label && !label->isHidden()) shown = label;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text(), info->investment());
    // An empty statement has no pixels to check, so only the text match applies.
    if (info->investment().empty()) return;
    const Rect frame = shown->convertRect(shown->bounds(), nullptr);
    const Rect header = page.headerView->convertRect(page.headerView->bounds(), nullptr);
    EXPECT_TRUE(header.intersection(frame) == frame) << "the statement lies outside the header";
    auto* window = page.view()->window();
    ASSERT_TRUE(window);
    const Bitmap& pixels = window->render();
    int dark = 0;
    for (double y = frame.minY(); y < frame.maxY(); y += 1)
        for (double x = frame.minX(); x < frame.maxX(); x += 1)
            if (const Color c = pixels.colorAt({x, y}); c.r < 0.6 && c.g < 0.6 && c.b < 0.6) ++dark;
    EXPECT_GT(dark, 20) << "no text drawn for the statement";
}

TEST_F(DetailScreenTest, Pictures) {
    for (const auto& profile : kScreens) {
        ScopedDeviceProfile scoped(profile);
        // Resetting the cache makes every screen class load the list and detail afresh.
        BuyCombineDataManager::sharedBuyCombineDataManager().reset();
        auto ids = loadList();
        ASSERT_FALSE(ids.empty());
        auto pager = open(profile, ids, 0);
        auto page = pager->currentPage();
        ASSERT_TRUE(waitForPage(*page));
        settleScreen();
        expectReturnLineInside(*page->headerView);
        expectValuesOnTheirLines(*page->headerView);
        writeWindowPNG(*window_, "portfolio-line");
        page->combineContentSegment->setSelectedSegmentIndex(1);
        settleScreen();
        writeWindowPNG(*window_, "portfolio-ring");
        // Segment 2 shows the investment statement; segment 1, set above, shows the ring.
        page->combineContentSegment->setSelectedSegmentIndex(2);
        settleScreen();
        expectInvestmentShown(*page);
        writeWindowPNG(*window_, "portfolio-investment");
        page->tableContentSegment->setSelectedSegmentIndex(1);
        ASSERT_TRUE(waitFor([&] { return !page->detailViewModel()->loadRecordCommand().isExecuting(); }));
        settleScreen();
        writeWindowPNG(*window_, "portfolio-records");
        // The window is closed, so the next profile opens its own window at its own size.
        closeWindow();
    }
}

}  // namespace
}  // namespace zt::test
