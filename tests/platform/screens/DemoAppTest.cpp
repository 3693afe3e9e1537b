// A small application driven headless: drawer around a tab bar, a 10,000-row table in a
// navigation stack, a modal screen, pull-to-refresh, a popover and an alert; every step is
// rendered to a PNG under the test's scratch folder.

#include "ScreenLog.h"
#include "foundation/Clock.h"
#include "screens/AlertView.h"
#include "screens/CollectionView.h"
#include "screens/DrawerController.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "screens/Overlay.h"
#include "screens/PageViewController.h"
#include "screens/Popover.h"
#include "screens/RefreshControl.h"
#include "screens/ScreenWindow.h"
#include "screens/TabBarController.h"
#include "screens/TableView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace zt;
using namespace zt::test;

namespace {

// RowSource acts as both data source and delegate for the list table. It reports `rows` rows and
// fills a dequeued "Row" cell for each index path. It records selections in the order they arrive
// and offers one red "删除" action for every row.
class RowSource : public TableViewDataSource, public TableViewDelegate {
public:
    // 10,000 rows keeps almost all of the table off screen, so the scroll check can show that live
    // cells stay few however far the table scrolls.
    int rows = 10000;
    std::vector<IndexPath> selections;
    int numberOfRows(TableView&, int) override { return rows; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
        // The "Row" factory is registered in ListScreen::viewDidLoad. cellForRow only resets both
        // labels, so a reused cell may have shown a different row before.
        auto cell = table.dequeueReusableCell("Row");
        cell->textLabel().setText("第 " + std::to_string(p.row) + " 行");
        cell->detailTextLabel().setText("row " + std::to_string(p.row));
        return cell;
    }
    // The row tap in the walk-through expects exactly one entry here, with row 1.
    void didSelectRow(TableView&, IndexPath p) override { selections.push_back(p); }
    std::vector<RowAction> editActionsForRow(TableView&, IndexPath) override { return {{"删除", Color::red(), {}, {}, {}}}; }
};

class ListScreen : public LoggingScreen {
public:
    using LoggingScreen::LoggingScreen;
    // Created with the screen and handed to the table as both data source and delegate, so the
    // screen's shared_ptr keeps it alive as long as the table needs it.
    std::shared_ptr<RowSource> source = std::make_shared<RowSource>();
    std::shared_ptr<TableView> table;
    std::shared_ptr<RefreshHeader> header;
    int refreshes = 0;
    // The table is built only when the view loads, which is why "List load" appears among the
    // events logged during SetUp.
    void viewDidLoad() override {
        LoggingScreen::viewDidLoad();
        // The table starts at the screen view's bounds and flexes with it. Its 50-point row height
        // is the divisor in the scroll and tap checks below.
        table = makeView<TableView>(view()->bounds());
        table->setAutoresizingMask(Autoresizing::FlexibleSize);
        table->registerCell("Row", [](const std::string& id) { return makeView<TableViewCell>(id); });
        table->setRowHeight(50);
        table->setDataSource(source);
        table->setTableDelegate(source);
        view()->addSubview(table);
        // The refresh callback only counts calls; the pull test expects the count to be 1 as soon
        // as the drag ends.
        header = RefreshHeader::install(*table, [this] { ++refreshes; });
    }
};

// The fixture builds the whole app before each test: a drawer with the menu on the left and a tab
// bar in the centre. The tab bar holds the navigation stack around ListScreen plus the "Other"
// screen, and the drawer becomes the window's root. Every screen writes into the shared `log`,
// which each test reads and clears through take().
class DemoAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scratch folder comes from ZT_TEST_TMPDIR, or the fixed /tmp path when that is unset.
        // create_directories makes sure snap() has somewhere to write.
        const char* tmp = std::getenv("ZT_TEST_TMPDIR");
        dir = tmp ? tmp : "/tmp/zt-screens-test";
        std::filesystem::create_directories(dir);
        window = std::make_shared<ScreenWindow>(DeviceProfile::base());
        list = std::make_shared<ListScreen>("List", log);
        nav = std::make_shared<NavigationController>(list);
        nav->tabBarItem().setTitle("行情");
        other = screen("Other", log);
        other->view()->setBackgroundColor(Color::rgb255(230, 240, 255));
        other->tabBarItem().setBadgeValue("5");
        tabs = std::make_shared<TabBarController>();
        tabs->setViewControllers({nav, other});
        menu = screen("Menu", log);
        menu->view()->setBackgroundColor(Color::rgb255(40, 44, 52));
        drawer = std::make_shared<DrawerController>(tabs, menu);
        drawer->setShowsShadow(false);
        drawer->setMaximumLeftDrawerWidth(270);
        // Opening works only with a pan that starts within the 50-point bezel set below. The
        // walk-through's drag from x=10 meets that; a drag from the middle would not.
        drawer->setOpenDrawerGestureModeMask(OpenDrawerGesture::BezelPanningCenterView);
        drawer->setCloseDrawerGestureModeMask(CloseDrawerGesture::All);
        drawer->setBezelRange(50);
        window->setRootViewController(drawer);
    }
    // Clearing the root releases the window's hold on the drawer and the screens under it.
    void TearDown() override { window->setRootViewController(nullptr); }
    // ASSERT_TRUE inside this void helper returns from snap only, not from the test. The file name
    // is added to the failure message.
    void snap(const std::string& name) { ASSERT_TRUE(window->writePNG(dir + "/" + name + ".png")) << name; }
    // Time moves only when the test clock is advanced. The default second is the wait these tests
    // give each animation to finish.
    void run(Duration d = std::chrono::seconds(1)) { clock.advance(d); }
    // Each step waits 16 ms, then moves touch 1 to the point a fraction i/steps of the way. For
    // example, dragging (10,300) to (250,300) in 10 steps puts step 5 at (130,300).
    void drag(Point from, Point to, int steps = 10) {
        window->sendTouch(TouchPhase::Began, 1, from);
        for (int i = 1; i <= steps; ++i) {
            run(std::chrono::milliseconds(16));
            window->sendTouch(TouchPhase::Moved, 1, from + (to - from) * (double(i) / steps));
        }
        // Rest before lifting so that the motion ends without a flick.
        run(std::chrono::milliseconds(200));
        // This repeats the end point after the rest, so the final movement sample covers no
        // distance before Ended lifts the touch there.
        window->sendTouch(TouchPhase::Moved, 1, to);
        window->sendTouch(TouchPhase::Ended, 1, to);
    }
    // Returns the events gathered so far and leaves the log empty, so each comparison sees only
    // what happened since the previous take().
    EventLog take() { return std::exchange(log, {}); }

    TestClock clock;
    std::string dir;
    EventLog log;
    std::shared_ptr<ScreenWindow> window;
    std::shared_ptr<ListScreen> list;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<LoggingScreen> other, menu;
    std::shared_ptr<TabBarController> tabs;
    std::shared_ptr<DrawerController> drawer;
};
}  // namespace

TEST_F(DemoAppTest, WalkThroughTheApplication) {
    // These are the events SetUp produced. Other and Menu load but never appear; only List
    // appears, since tab 0 is selected and the drawer is closed.
    EXPECT_EQ(take(), (EventLog{"Other load", "Menu load", "List load", "List will-appear", "List did-appear"}));
    snap("01-list");

    // Tabs.
    window->tap({tabs->tabBar().tabRect(1).midX(), window->bounds().height() - 20});
    // The tap lands 20 points above the window's bottom, at the middle of tab 1. Note that List's
    // did-disappear comes between Other's will-appear and did-appear.
    EXPECT_EQ(take(), (EventLog{"List will-disappear", "Other will-appear", "List did-disappear",
                                "Other did-appear"}));
    snap("02-second-tab");
    // Switching back without animation and discarding the events gives the push section a clean
    // log.
    tabs->setSelectedIndex(0);
    take();

    // Push and pop.
    auto detail = screen("Detail", log);
    detail->view()->setBackgroundColor(Color::rgb255(255, 250, 230));
    detail->navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>("编辑", [] {}));
    nav->push(detail, true);
    // The run() between push and pop lets the push animation finish first, so the expected log
    // shows two complete transitions one after the other.
    run();
    snap("03-pushed");
    nav->pop(true);
    run();
    EXPECT_EQ(take(), (EventLog{"Detail load", "List will-disappear", "Detail will-appear", "List did-disappear",
                                "Detail did-appear", "Detail will-disappear", "List will-appear",
                                "Detail did-disappear", "List did-appear"}));

    // Modal.
    auto modal = screen("Modal", log);
    modal->view()->setBackgroundColor(Color::rgb255(220, 255, 220));
    list->present(modal, true);
    run();
    snap("04-modal");
    modal->dismiss(true);
    run();
    // A presentation orders its events differently from a push. Modal did-appear comes before List
    // did-disappear, and Modal did-disappear comes last on dismissal.
    EXPECT_EQ(take(), (EventLog{"Modal load", "List will-disappear", "Modal will-appear", "Modal did-appear",
                                "List did-disappear", "Modal will-disappear", "List will-appear", "List did-appear",
                                "Modal did-disappear"}));

    // Drawer by a bezel pan, closed by a pan back.
    drag({10, 300}, {250, 300});
    // The drag starts inside the 50-point bezel and ends at x=250, and the extra second lets the
    // drawer settle.
    run();
    EXPECT_EQ(drawer->openSide(), DrawerSide::Left);
    snap("05-drawer-open");
    // The closing pan starts at x=300, past the drawer's 270-point maximum width, and is allowed
    // because every close gesture mode is enabled.
    drag({300, 300}, {60, 300});
    run();
    EXPECT_EQ(drawer->openSide(), DrawerSide::None);
    // Only the menu logs events here; the centre screens get no appearance callbacks while the
    // drawer opens and closes.
    EXPECT_EQ(take(), (EventLog{"Menu will-appear", "Menu did-appear", "Menu will-disappear", "Menu did-disappear"}));

    // Scroll the long table: cells are reused.
    auto& table = *list->table;
    // Each of the 40 offsets moves one page further, so the last one is page*39.
    double page = table.bounds().height();
    for (int i = 0; i < 40; ++i) table.setContentOffset({0, page * i});
    table.layoutIfNeeded();
    // The limit is one cell per visible 50-point row plus 4. For example, a 500-point table may
    // hold at most 14 live cells even after passing about 390 pages of rows.
    EXPECT_LE(table.liveCellCount(), static_cast<std::size_t>(page / 50) + 4);
    // The first visible row is the offset divided by the row height, truncated: page*39/50.
    EXPECT_EQ(table.indexPathsForVisibleRows().front().row, static_cast<int>(page * 39 / 50));
    // The jump is not animated, so row 9999 must already have a live cell when the next line asks
    // for it.
    table.scrollToRow({0, 9999}, ScrollPosition::Bottom, false);
    EXPECT_NE(table.cellForRow({0, 9999}), nullptr);
    snap("06-table-end");
    // The table is put back at the top because the pull only starts from offset 0.
    table.setContentOffset({0, 0});

    // Pull to refresh, then end it.
    drag({160, 150}, {160, 300});
    // Both checks come straight after the drag, with no run(), so refreshing starts and the
    // callback fires while the gesture is handled.
    EXPECT_TRUE(list->header->isRefreshing());
    EXPECT_EQ(list->refreshes, 1);
    run();
    snap("07-refreshing");
    list->header->endRefreshing();
    run();
    // After endRefreshing and a second, the header is idle again and has given back the top inset
    // it used while refreshing.
    EXPECT_EQ(list->header->state(), RefreshState::Idle);
    EXPECT_EQ(table.contentInset().top, 0);
    // rfind with position 0 can only match at the start, so comparing the result with 0 is a
    // prefix check on the label's text.
    EXPECT_EQ(list->header->lastUpdatedTimeLabel().text().rfind("最后更新：今天 ", 0), 0u);

    // A tap selects a row.
    window->render();
    // A point 75 points below the navigation bar falls between 50 and 100, inside the second
    // 50-point row, so row 1 is expected.
    window->tap({160, NavigationBar::kHeight + 75});
    // ASSERT stops the test here so the [0] on the next line never reads an empty vector.
    ASSERT_EQ(list->source->selections.size(), 1u);
    EXPECT_EQ(list->source->selections[0].row, 1);

    // Popover from the navigation bar, dismissed by a tap outside.
    auto content = screen("Types", log);
    content->view()->setBackgroundColor(Color::white());
    auto popover = std::make_shared<Popover>(content);
    PopoverTheme theme;
    theme.borderWidth = 2;
    theme.arrowHeight = 8;
    theme.arrowBase = 20;
    theme.outerCornerRadius = theme.innerCornerRadius = 0;
    theme.fillTopColor = theme.fillBottomColor = Color::rgb255(240, 240, 240);
    theme.outerStrokeColor = Color::rgb255(255, 120, 0);
    popover->setTheme(theme);
    popover->setContentSize({100, 120});
    // The popover is anchored to a 1x1 rect at (250,40) with the arrow forced upward, so the
    // bubble hangs below that rect.
    popover->presentFromRect({250, 40, 1, 1}, *window, PopoverArrow::Up, true);
    run();
    EXPECT_EQ(popover->arrowDirection(), PopoverArrow::Up);
    // 41 is the anchor rect's bottom edge: 40 + 1.
    EXPECT_EQ(popover->bubbleFrame().y(), 41);
    snap("08-popover");
    // (40,400) lies well outside the 100x120 bubble, and a tap there dismisses the popover.
    window->tap({40, 400});
    run();
    EXPECT_FALSE(popover->isVisible());
    // The content screen loads and appears with the popover, then disappears with it.
    EXPECT_EQ(take(), (EventLog{"Types load", "Types will-appear", "Types did-appear", "Types will-disappear",
                                "Types did-disappear"}));

    // Alert with a cancel button; the toast follows.
    auto alert = std::make_shared<AlertView>("", "从所有自选中删除这些股票", "取消", std::vector<std::string>{"确定"});
    // -1 marks "not called", so a handler that never fires fails the next check.
    int clicked = -1;
    alert->setHandler([&](int i) { clicked = i; });
    alert->show(*list->view());
    snap("09-alert");
    // The button's centre is converted to window coordinates before the tap; its handler index 1
    // is what the check expects.
    window->tap(alert->buttonAtIndex(1).convertPoint(alert->buttonAtIndex(1).bounds().center(), nullptr));
    EXPECT_EQ(clicked, 1);
    EXPECT_FALSE(alert->isVisible());
    auto toast = Overlay::showText(*window, "删除成功", false);
    snap("10-toast");
    // The toast is still attached at 1.9 s and gone by 2.1 s, which brackets its lifetime.
    run(std::chrono::milliseconds(1900));
    EXPECT_NE(toast->superview(), nullptr);
    run(std::chrono::milliseconds(200));
    EXPECT_EQ(toast->superview(), nullptr);
}

// One overlay per host: progress and text calls reuse it, touch blocking can be switched, and the
// toast removes itself after kToastDuration.
TEST(OverlayTest, ProgressIsReusedAndToastsPassOrBlockTouches) {
    TestClock clock;
    auto host = makeView<View>(Rect(0, 0, 320, 480));
    auto progress = Overlay::showProgress(*host, "加载中");
    // A second showProgress on the same host returns the same object instead of stacking a second
    // one.
    EXPECT_EQ(Overlay::showProgress(*host, "仍在加载"), progress);
    EXPECT_EQ(host->subviews().size(), 1u);
    // The spinner becomes the toast.
    auto toast = Overlay::showText(*host, "完成", true);
    // showText turns the existing spinner into the toast rather than adding a new view.
    EXPECT_EQ(toast, progress);
    EXPECT_EQ(toast->mode(), Overlay::Mode::Text);
    EXPECT_EQ(host->hitTest({160, 240}), toast.get());
    toast->setBlocksTouches(false);
    // With blocking off, the hit test passes through the toast to the host.
    EXPECT_EQ(host->hitTest({160, 240}), host.get());
    clock.advance(Overlay::kToastDuration);
    EXPECT_TRUE(host->subviews().empty());
}

// Three variants are registered under "Menu". instantiateInitial picks "~p6", "~plus" or the plain
// one according to the current device profile.
TEST(InterfaceFilesTest, VariantsFollowTheScreenClassAndMissingOnesAreErrors) {
    EventLog log;
    InterfaceFiles::registerInitialScreen("Menu", [&] { return screen("base", log); });
    InterfaceFiles::registerInitialScreen("Menu~p6", [&] { return screen("p6", log); });
    InterfaceFiles::registerInitialScreen("Menu~plus", [&] { return screen("plus", log); });
    struct Case {
        DeviceProfile profile;
        const char* title;
    };
    for (auto& c : {Case{DeviceProfile::base(), "base"}, Case{DeviceProfile::medium(), "p6"},
                    Case{DeviceProfile::large(), "plus"}}) {
        DeviceProfile::setCurrent(c.profile);
        EXPECT_EQ(InterfaceFiles::instantiateInitial("Menu")->title(), c.title);
    }
    // An unknown screen in a known file and an unregistered file both throw InterfaceFileError.
    EXPECT_THROW(InterfaceFiles::instantiate("Menu", "Missing"), InterfaceFileError);
    EXPECT_THROW(InterfaceFiles::instantiateInitial("NoSuchFile"), InterfaceFileError);
    // setCurrent changes global state, so the base profile is restored to keep later tests
    // unaffected.
    DeviceProfile::setCurrent(DeviceProfile::base());
}

namespace {

// A page per security code; the pager wraps at both ends.
class CodePages : public PageViewControllerDataSource, public PageViewControllerDelegate {
public:
    // Only a reference to the log is stored, so the log must outlive this object; in the fixture
    // it does.
    CodePages(EventLog& log) : log(log) {}
    std::vector<std::string> codes{"600000", "000001", "300750"};
    std::vector<Color> colors{Color::rgb255(255, 240, 240), Color::rgb255(240, 255, 240), Color::rgb255(240, 240, 255)};
    std::map<ViewController*, int> index;
    std::vector<bool> completions;
    EventLog& log;
    // Every call makes a fresh screen and maps its pointer to the wrapped index. For example, with
    // n=3 and i=-1: -1 % 3 = -1, plus 3 is 2, mod 3 is 2, which gives "300750".
    ViewControllerPtr page(int i) {
        int n = static_cast<int>(codes.size());
        i = (i % n + n) % n;
        auto p = screen(codes[i], log);
        p->view()->setBackgroundColor(colors[i]);
        auto label = makeView<Label>(Rect(20, 100, 280, 40));
        label->setText("代码 " + codes[i]);
        label->setFont(Font::boldSystem(24));
        p->view()->addSubview(label);
        index[p.get()] = i;
        return p;
    }
    // operator[] on a page that is not in the map inserts 0, so an unknown page counts as the
    // first.
    ViewControllerPtr viewControllerBefore(PageViewController&, ViewController& p) override { return page(index[&p] - 1); }
    ViewControllerPtr viewControllerAfter(PageViewController&, ViewController& p) override { return page(index[&p] + 1); }
    // Each finished animation appends its completed flag. The pager's title becomes the shown
    // page's title, and the navigation bar displays that title.
    void didFinishAnimating(PageViewController& pager, bool, const std::vector<ViewControllerPtr>&, bool completed) override {
        completions.push_back(completed);
        pager.navigationItem().setTitle(pager.viewControllers().at(0)->title());
    }
};

// A grid of sector tiles under a header, then full-width rows under a second header.
class SectorGrid : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    std::vector<IndexPath> selections;
    int numberOfSections(CollectionView&) override { return 2; }
    // Section 0 has 9 tiles and section 1 has 30 rows.
    int numberOfItems(CollectionView&, int s) override { return s == 0 ? 9 : 30; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, IndexPath p) override {
        auto cell = cv.dequeueReusableCell("Tile");
        // This relies on makeTile adding the label as the content view's first subview;
        // static_cast does not check the type.
        auto& label = static_cast<Label&>(*cell->contentView().subviews().at(0));
        label.setText(p.section == 0 ? "板块 " + std::to_string(p.row + 1) : "个股 " + std::to_string(p.row + 1));
        return cell;
    }
    std::shared_ptr<CollectionReusableView> viewForSupplementary(CollectionView& cv, SupplementaryKind kind,
                                                                 int s) override {
        auto header = cv.dequeueReusableSupplementary(kind, "Header");
        // In the same way, this relies on makeHeader adding the label as the header's first
        // subview.
        static_cast<Label&>(*header->subviews().at(0)).setText(s == 0 ? "热点板块" : "领涨个股");
        return header;
    }
    std::optional<Size> sizeForItem(CollectionView& cv, FlowLayout&, IndexPath p) override {
        double w = cv.bounds().width();
        // Subtracting 24 leaves room for the 12-point side insets, and spacing is zero, so three
        // tiles fit per line. For example, w=320 gives tiles 98.67 wide, and 9 tiles make three
        // lines.
        return p.section == 0 ? Size{(w - 24) / 3, 44} : Size{w, 58};
    }
    std::optional<EdgeInsets> insetForSection(CollectionView&, FlowLayout&, int s) override {
        return s == 0 ? EdgeInsets{4, 12, 4, 12} : EdgeInsets{8, 0, 0, 0};
    }
    std::optional<double> minimumLineSpacing(CollectionView&, FlowLayout&, int) override { return 0; }
    std::optional<double> minimumInteritemSpacing(CollectionView&, FlowLayout&, int) override { return 0; }
    std::optional<Size> referenceSizeForHeader(CollectionView&, FlowLayout&, int) override { return Size{0, 30}; }
    void didSelectItem(CollectionView&, IndexPath p) override { selections.push_back(p); }
};

std::shared_ptr<CollectionViewCell> makeTile(const std::string& id) {
    auto cell = makeView<CollectionViewCell>(id);
    cell->setBackgroundColor(Color::white());
    cell->setBorderWidth(0.5);
    cell->setBorderColor(Color::rgb255(220, 220, 220));
    auto label = makeView<Label>();
    label->setTextAlignment(TextAlignment::Center);
    label->setAutoresizingMask(Autoresizing::FlexibleSize);
    cell->contentView().addSubview(label);
    return cell;
}

std::shared_ptr<CollectionReusableView> makeHeader(const std::string& id) {
    auto header = makeView<CollectionReusableView>(id);
    header->setBackgroundColor(Color::rgb255(245, 245, 245));
    auto label = makeView<Label>(Rect(12, 0, 200, 30));
    label->setFont(Font::boldSystem(14));
    header->addSubview(label);
    return header;
}
}  // namespace

TEST_F(DemoAppTest, PagerAndCollectionScreens) {
    // This drops the events SetUp logged.
    take();
    // The detail pager: pushed, swiped on to the next page and back past the first.
    auto codes = std::make_shared<CodePages>(log);
    auto pager = std::make_shared<PageViewController>();
    pager->setDataSource(codes);
    pager->setDelegate(codes);
    // The first page is set before pushing, so "600000 load" appears with the push.
    pager->setViewControllers({codes->page(0)}, PageDirection::Forward, false);
    nav->push(pager, false);
    EXPECT_EQ(take(), (EventLog{"600000 load", "List will-disappear", "600000 will-appear", "List did-disappear",
                                "600000 did-appear"}));
    // A right-to-left drag moves to the next page, "000001".
    drag({280, 300}, {60, 300});
    run();
    EXPECT_EQ(pager->viewControllers().at(0)->title(), "000001");
    EXPECT_EQ(nav->navigationBar().titleLabel().text(), "000001");
    EXPECT_EQ(take(), (EventLog{"000001 load", "600000 will-disappear", "000001 will-appear", "600000 did-disappear",
                                "000001 did-appear"}));
    // Half a swipe back, held: both pages show.
    window->sendTouch(TouchPhase::Began, 1, {60, 300});
    // Eight steps of 15 points take the touch from 60 to 180 and hold it there, so both pages are
    // on screen for the snapshot.
    for (int i = 1; i <= 8; ++i) {
        run(std::chrono::milliseconds(16));
        window->sendTouch(TouchPhase::Moved, 1, {60.0 + 15 * i, 300});
    }
    snap("11-pager-swiping");
    run(std::chrono::milliseconds(200));  // resting: no flick
    window->sendTouch(TouchPhase::Moved, 1, {180, 300});
    window->sendTouch(TouchPhase::Ended, 1, {180, 300});
    run();
    // The first swipe completed; the held half swipe did not, and the pager stayed on "000001".
    EXPECT_EQ(codes->completions, (std::vector<bool>{true, false}));
    // Going back builds a new page(0) screen, which loads but is never shown.
    EXPECT_EQ(take(), (EventLog{"600000 load"}));  // prepared, never shown
    snap("12-pager");
    nav->pop(false);
    take();

    // The hot-spots style collection screen.
    auto grid = std::make_shared<SectorGrid>();
    auto screenWithGrid = screen("Grid", log);
    auto cv = makeView<CollectionView>(screenWithGrid->view()->bounds());
    cv->setAutoresizingMask(Autoresizing::FlexibleSize);
    cv->setBackgroundColor(Color::white());
    cv->registerCell("Tile", makeTile);
    cv->registerSupplementary(SupplementaryKind::Header, "Header", makeHeader);
    cv->setDataSource(grid);
    cv->setCollectionDelegate(grid);
    screenWithGrid->view()->addSubview(cv);
    nav->push(screenWithGrid, false);
    // Rendering lays out the collection, so cellForItem can find item (0,4) on the next line.
    window->render();
    snap("13-collection");
    window->tap(cv->convertPoint(cv->cellForItem({0, 4})->frame().center(), nullptr));
    EXPECT_EQ(grid->selections, (std::vector<IndexPath>{{0, 4}}));
    drag({160, 400}, {160, 100});
    run();
    EXPECT_GT(cv->contentOffset().y, 0);
    // 27 is below the 41 views the grid could need (39 items and 2 headers), so scrolling must
    // reuse views rather than create one for each item.
    EXPECT_LE(cv->liveViewCount(), 9u + 14 + 4);
    nav->pop(false);
}
