#include "foundation/Clock.h"
#include "screens/AlertView.h"
#include "screens/RefreshControl.h"
#include "screens/ScrollView.h"
#include "screens/TableView.h"
#include "views/Button.h"
#include "views/Window.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zt;

namespace {

// Rows showing their strings, their items named by `ids` when a test gives them; swipe buttons and
// heights as a test sets them.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::string> names, ids;
    std::vector<RowAction> actions;
    std::function<std::optional<double>(IndexPath)> height = [](IndexPath) { return std::nullopt; };
    int heightQuestions = 0;
    std::vector<std::string> events;

    explicit Rows(int n) {
        for (int i = 0; i < n; ++i) names.push_back("r" + std::to_string(i));
    }
    int numberOfRows(TableView&, int) override { return static_cast<int>(names.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
        auto cell = table.dequeueReusableCell("Row");
        cell->textLabel().setText(names.at(p.row));
        return cell;
    }
    std::string identityForRow(TableView&, IndexPath p) override { return ids.empty() ? "" : ids.at(p.row); }
    std::optional<double> heightForRow(TableView&, IndexPath p) override {
        ++heightQuestions;
        return height(p);
    }
    void didSelectRow(TableView&, IndexPath p) override { events.push_back("select " + names[p.row]); }
    void didDeselectRow(TableView&, IndexPath p) override { events.push_back("deselect " + names[p.row]); }
    std::vector<RowAction> editActionsForRow(TableView&, IndexPath) override { return actions; }
};

class TableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<Window>(DeviceProfile::base());
        table = makeView<TableView>(Rect(0, 0, 320, 400));
        table->registerCell("Row", [](const std::string& id) { return makeView<TableViewCell>(id); });
        window->addSubview(table);
    }
    void use(std::shared_ptr<Rows> r) {
        rows = std::move(r);
        table->setDataSource(rows);
        table->setTableDelegate(rows);
        table->layoutIfNeeded();
    }
    std::string textAt(int row) { return table->cellForRow({0, row})->textLabel().text(); }
    void tapRow(int row) { window->tap(table->convertPoint(table->rectForRow({0, row}).center(), nullptr)); }
    void drag(Point from, Point to, bool rest = true) {
        window->sendTouch(TouchPhase::Began, 1, from);
        for (int i = 1; i <= 8; ++i) {
            clock.advance(std::chrono::milliseconds(16));
            window->sendTouch(TouchPhase::Moved, 1, from + (to - from) * (i / 8.0));
        }
        if (rest) clock.advance(std::chrono::milliseconds(200));
        window->sendTouch(TouchPhase::Moved, 1, to);
        window->sendTouch(TouchPhase::Ended, 1, to);
    }

    TestClock clock;
    std::shared_ptr<Window> window;
    std::shared_ptr<TableView> table;
    std::shared_ptr<Rows> rows;
};
}  // namespace

TEST_F(TableViewTest, SingleSelectionMovesAndMultipleSelectionToggles) {
    use(std::make_shared<Rows>(20));
    tapRow(1);
    tapRow(3);
    EXPECT_EQ(rows->events, (std::vector<std::string>{"select r1", "deselect r1", "select r3"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 3}));

    rows->events.clear();
    table->setAllowsMultipleSelection(true);
    tapRow(5);
    tapRow(3);
    tapRow(6);
    EXPECT_EQ(rows->events, (std::vector<std::string>{"select r5", "deselect r3", "select r6"}));
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 5}, {0, 6}}));
    EXPECT_TRUE(table->cellForRow({0, 5})->isSelected());
    EXPECT_FALSE(table->cellForRow({0, 3})->isSelected());
    // Selection state survives a row scrolling away and back on a reused cell.
    table->setContentOffset({0, 600});
    table->layoutIfNeeded();
    table->setContentOffset({0, 0});
    EXPECT_TRUE(table->cellForRow({0, 6})->isSelected());
    EXPECT_FALSE(table->cellForRow({0, 4})->isSelected());

    rows->events.clear();
    table->setAllowsSelection(false);
    tapRow(8);
    EXPECT_TRUE(rows->events.empty());
}

// A reply that lands while a finger is on a row redraws the table and takes the row's cell away:
// the lift still selects the row under the finger, whether the table has laid its new cells out by
// then or not.
TEST_F(TableViewTest, ARowTappedWhileTheTableReloadsIsSelected) {
    use(std::make_shared<Rows>(20));
    for (bool laidOutBeforeTheLift : {false, true}) {
        SCOPED_TRACE(laidOutBeforeTheLift ? "laid out before the lift" : "lifted before the layout");
        rows->events.clear();
        table->deselectRow({0, 2}, false);
        const Point onRow = table->convertPoint(table->rectForRow({0, 2}).center(), nullptr);
        window->sendTouch(TouchPhase::Began, 1, onRow);
        rows->names[2] = "r2 again";
        table->reloadData();
        if (laidOutBeforeTheLift) table->layoutIfNeeded();
        window->sendTouch(TouchPhase::Ended, 1, onRow);
        EXPECT_EQ(rows->events, (std::vector<std::string>{"select r2 again"}));
    }
}

// A press means the item the row showed at the touch-down: a reload while the finger is down that
// keeps that item under it (new figures, other rows moved) leaves the lift selecting it; one that
// puts another item there ends the press without a selection, whether the table has laid its new
// cells out by the lift or not.
TEST_F(TableViewTest, APressAcrossAReloadSelectsOnlyTheItemItWentDownOn) {
    const struct {
        const char* name;
        std::function<void(Rows&)> reload;
        std::vector<std::string> events;
    } cases[] = {
        {"new figures", [](Rows& r) { r.names[2] = "r2 again"; }, {"select r2 again"}},
        {"the rows above swap",
         [](Rows& r) {
             std::swap(r.names[0], r.names[1]);
             std::swap(r.ids[0], r.ids[1]);
         },
         {"select r2"}},
        {"the rows reversed",
         [](Rows& r) {
             std::reverse(r.names.begin(), r.names.end());
             std::reverse(r.ids.begin(), r.ids.end());
         },
         {}},
        {"the item gone, another in its place",
         [](Rows& r) {
             r.names.erase(r.names.begin() + 2);
             r.ids.erase(r.ids.begin() + 2);
         },
         {}},
    };
    for (const auto& c : cases) {
        for (bool laidOutBeforeTheLift : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (laidOutBeforeTheLift ? ", laid out before the lift" : ", lifted before the layout"));
            auto r = std::make_shared<Rows>(20);
            r->ids = r->names;
            use(r);
            for (auto p : table->indexPathsForSelectedRows()) table->deselectRow(p, false);
            const Point onRow = table->convertPoint(table->rectForRow({0, 2}).center(), nullptr);
            window->sendTouch(TouchPhase::Began, 1, onRow);
            c.reload(*rows);
            table->reloadData();
            if (laidOutBeforeTheLift) table->layoutIfNeeded();
            window->sendTouch(TouchPhase::Ended, 1, onRow);
            EXPECT_EQ(rows->events, c.events);
            EXPECT_EQ(table->indexPathsForSelectedRows().size(), c.events.size());
        }
    }
}

// A button in a row acts for the item its cell showed when the finger went down: a reload that
// hands the cell to another row (or has not given it back yet) ends the press, and the lift neither
// runs the button nor selects the row under it.
TEST_F(TableViewTest, AButtonInARowActsOnlyForTheItemItsCellShowedAtTheTouchDown) {
    // The button tells the item its cell shows when it acts.
    struct ButtonCell : TableViewCell {
        explicit ButtonCell(std::string id) : TableViewCell(std::move(id)) {}
        std::shared_ptr<Button> button;
        std::string item;
    };
    struct RowsWithButtons : Rows {
        using Rows::Rows;
        std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
            auto cell = std::static_pointer_cast<ButtonCell>(table.dequeueReusableCell("ButtonRow"));
            cell->item = names.at(p.row);
            return cell;
        }
    };
    std::vector<std::string> pressed;
    for (bool laidOutBeforeTheLift : {false, true}) {
        SCOPED_TRACE(laidOutBeforeTheLift ? "laid out before the lift" : "lifted before the layout");
        pressed.clear();
        table->removeFromSuperview();
        table = makeView<TableView>(Rect(0, 0, 320, 400));
        window->addSubview(table);
        table->registerCell("ButtonRow", [&pressed](const std::string& id) {
            auto cell = makeView<ButtonCell>(id);
            cell->button = makeView<Button>(Rect(260, 0, 60, 44));
            std::weak_ptr<ButtonCell> weak = cell;
            cell->button->onTap([weak, &pressed] {
                if (auto c = weak.lock()) pressed.push_back(c->item);
            });
            cell->contentView().addSubview(cell->button);
            return cell;
        });
        auto r = std::make_shared<RowsWithButtons>(3);
        r->ids = r->names;
        use(r);
        const auto pressedCell = table->cellForRow({0, 1});
        const Point onButton = table->convertPoint({290, table->rectForRow({0, 1}).midY()}, nullptr);
        window->sendTouch(TouchPhase::Began, 1, onButton);
        // The last row comes first: the middle row shows r0.
        std::rotate(r->names.rbegin(), r->names.rbegin() + 1, r->names.rend());
        std::rotate(r->ids.rbegin(), r->ids.rbegin() + 1, r->ids.rend());
        table->reloadData();
        if (laidOutBeforeTheLift) {
            table->layoutIfNeeded();
            ASSERT_EQ(table->cellForRow({0, 1}), pressedCell) << "the pressed cell moved to another row";
        }
        window->sendTouch(TouchPhase::Ended, 1, onButton);
        EXPECT_EQ(pressed, std::vector<std::string>{});
        EXPECT_EQ(r->events, std::vector<std::string>{});
        // Untouched by a reload, the button acts for its row.
        table->layoutIfNeeded();
        window->tap(onButton);
        EXPECT_EQ(pressed, std::vector<std::string>{"r0"});
    }
}

TEST_F(TableViewTest, InsertDeleteAndMoveShowTheNewRowsAndCarryTheSelection) {
    use(std::make_shared<Rows>(6));
    table->selectRow({0, 2}, false);
    table->selectRow({0, 4}, false);  // single selection: only this one stays
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 4}}));

    rows->names.insert(rows->names.begin() + 1, {"new1", "new2"});
    table->insertRows({{0, 2}, {0, 1}});
    EXPECT_EQ(textAt(1), "new1");
    EXPECT_EQ(textAt(2), "new2");
    EXPECT_EQ(textAt(6), "r4");
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 6}}));
    EXPECT_TRUE(table->cellForRow({0, 6})->isSelected());

    rows->names.erase(rows->names.begin());  // r0
    rows->names.erase(rows->names.begin() + 2);  // r1, at 3 before the first removal
    table->deleteRows({{0, 0}, {0, 3}});
    EXPECT_EQ(table->numberOfRows(0), 6);
    EXPECT_EQ(textAt(0), "new1");
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 4}}));
    EXPECT_EQ(textAt(4), "r4");

    // r4 moves to the top; the rows between shift down by one.
    std::rotate(rows->names.begin(), rows->names.begin() + 4, rows->names.begin() + 5);
    table->moveRow({0, 4}, {0, 0});
    EXPECT_EQ(textAt(0), "r4");
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 0}}));
    for (int i = 1; i < 6; ++i) EXPECT_FALSE(table->cellForRow({0, i})->isSelected()) << i;

    // The selected row itself deleted: nothing stays selected.
    rows->names.erase(rows->names.begin());
    table->deleteRows({{0, 0}});
    EXPECT_TRUE(table->indexPathsForSelectedRows().empty());
}

TEST_F(TableViewTest, SwipeRevealsRowButtonsThatRunTheirHandlers) {
    auto r = std::make_shared<Rows>(10);
    std::vector<IndexPath> deleted;
    r->actions = {{"置顶", Color::gray(), {}, {}, {}}, {"删除", Color::red(), [&](IndexPath p) { deleted.push_back(p); }, {}, {}}};
    use(r);
    double y = table->rectForRow({0, 2}).midY();

    drag({250, y}, {220, y});  // a short swipe springs back
    EXPECT_FALSE(table->revealedRow());
    EXPECT_EQ(table->cellForRow({0, 2})->swipeOffset(), 0);

    drag({250, y}, {100, y});
    ASSERT_EQ(table->revealedRow(), (IndexPath{0, 2}));
    EXPECT_EQ(table->cellForRow({0, 2})->swipeOffset(), 2 * TableView::kRowActionWidth);
    EXPECT_EQ(table->contentOffset().y, 0);  // a sideways swipe does not scroll
    // The last action is the right-most button.
    window->render();
    window->tap({320 - TableView::kRowActionWidth / 2, y});
    EXPECT_EQ(deleted, (std::vector<IndexPath>{{0, 2}}));
    EXPECT_FALSE(table->revealedRow());

    // A tap elsewhere closes the open row without selecting anything.
    drag({250, y}, {100, y});
    ASSERT_TRUE(table->revealedRow());
    tapRow(6);
    EXPECT_FALSE(table->revealedRow());
    EXPECT_TRUE(rows->events.empty());

    // Rows without buttons do not swipe.
    rows->actions.clear();
    drag({250, y}, {100, y});
    EXPECT_FALSE(table->revealedRow());
}

// A row swiped open stays open with its item across a reload, wherever the reload puts it, and its
// button acts for that item; gone from the list, or the rows unnamed, it closes.
TEST_F(TableViewTest, ARevealedRowStaysWithItsItemAcrossAReload) {
    const struct {
        const char* name;
        bool named;
        std::function<void(Rows&)> reload;
        std::optional<IndexPath> revealed;
    } cases[] = {
        {"the rows reversed", true,
         [](Rows& r) {
             std::reverse(r.names.begin(), r.names.end());
             std::reverse(r.ids.begin(), r.ids.end());
         },
         IndexPath{0, 3}},
        {"new figures", true, [](Rows& r) { r.names[2] += "'"; }, IndexPath{0, 2}},
        {"the item gone", true,
         [](Rows& r) {
             r.names.erase(r.names.begin() + 2);
             r.ids.erase(r.ids.begin() + 2);
         },
         std::nullopt},
        {"unnamed rows", false, [](Rows& r) { r.names[2] += "'"; }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = std::make_shared<Rows>(6);
        std::vector<std::string> deleted;
        r->actions = {{"删除", Color::red(), [&deleted, r = r.get()](IndexPath p) { deleted.push_back(r->names.at(p.row)); }, {}, {}}};
        if (c.named) r->ids = r->names;
        use(r);
        double y = table->rectForRow({0, 2}).midY();
        drag({250, y}, {100, y});
        ASSERT_EQ(table->revealedRow(), (IndexPath{0, 2}));
        c.reload(*r);
        table->reloadData();
        table->layoutIfNeeded();
        EXPECT_EQ(table->revealedRow(), c.revealed);
        for (int row = 0; row < table->numberOfRows(0); ++row)
            EXPECT_EQ(table->cellForRow({0, row})->swipeOffset(), c.revealed == IndexPath({0, row}) ? TableView::kRowActionWidth : 0) << row;
        if (!c.revealed) continue;
        window->render();
        window->tap({320 - TableView::kRowActionWidth / 2, table->rectForRow(*c.revealed).midY()});
        ASSERT_EQ(deleted, std::vector<std::string>{r->names[c.revealed->row]});
        EXPECT_EQ(deleted.front().substr(0, 2), "r2");
        EXPECT_FALSE(table->revealedRow());
    }
}

TEST_F(TableViewTest, EstimatedHeightsAskOnlyForRowsThatComeIntoView) {
    auto r = std::make_shared<Rows>(1000);
    r->height = [](IndexPath p) { return p.row % 2 ? 30.0 : 50.0; };
    table->setEstimatedRowHeight(100);
    use(r);
    // 400 points of rows 40 high on average: about ten rows measured, not a thousand.
    EXPECT_LT(rows->heightQuestions, 30);
    // Every row on screen has its real height after one layout pass, also those that came into
    // view as the estimates above them shrank.
    for (auto& v : table->subviews()) {
        if (auto* cell = dynamic_cast<TableViewCell*>(v.get())) {
            EXPECT_NE(cell->frame().height(), 100);
        }
    }
    for (auto p : table->indexPathsForVisibleRows())
        EXPECT_EQ(table->cellForRow(p)->frame().height(), p.row % 2 ? 30 : 50) << p.row;
    EXPECT_EQ(table->rectForRow({0, 9}).maxY(), 400);
    EXPECT_EQ(table->indexPathsForVisibleRows().back().row, 9);
    // The rest still count with the estimate.
    EXPECT_EQ(table->contentSize().height, 400 + 990 * 100);

    table->scrollToRow({0, 500}, ScrollPosition::Top, false);
    table->layoutIfNeeded();
    EXPECT_EQ(table->cellForRow({0, 500})->frame().height(), 50);
    EXPECT_EQ(table->rectForRow({0, 501}).y(), table->rectForRow({0, 500}).maxY());
}

TEST_F(TableViewTest, LoadMoreFooterLoadsOnceUntilEndedAndStopsWhenAllIsLoaded) {
    use(std::make_shared<Rows>(20));  // 880 points of rows
    int loads = 0;
    auto footer = LoadMoreFooter::install(*table, [&] { ++loads; });
    table->layoutIfNeeded();
    EXPECT_EQ(footer->frame(), Rect(0, 880, 320, LoadMoreFooter::kHeight));
    EXPECT_EQ(footer->stateLabel().text(), "点击或上拉加载更多");

    table->setContentOffset(table->maximumContentOffset());  // not dragging: nothing
    EXPECT_EQ(loads, 0);
    drag({160, 300}, {160, 150});
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(footer->state(), RefreshState::Refreshing);
    EXPECT_EQ(footer->stateLabel().text(), "正在加载更多的数据...");
    drag({160, 300}, {160, 150});  // already loading
    EXPECT_EQ(loads, 1);

    // More rows came: the footer moves below them.
    for (int i = 0; i < 5; ++i) rows->names.push_back("more");
    table->reloadData();
    footer->endRefreshing();
    table->layoutIfNeeded();
    table->setContentOffset({0, 100});
    EXPECT_EQ(footer->frame().y(), 25 * 44);
    EXPECT_EQ(footer->state(), RefreshState::Idle);

    footer->endRefreshingWithNoMoreData();
    EXPECT_EQ(footer->stateLabel().text(), "已经全部加载完毕");
    table->setContentOffset(table->maximumContentOffset());
    drag({160, 300}, {160, 150});
    window->tap(footer->convertPoint(footer->bounds().center(), nullptr));
    EXPECT_EQ(loads, 1);
    footer->resetNoMoreData();
    window->tap(footer->convertPoint(footer->bounds().center(), nullptr));
    EXPECT_EQ(loads, 2);
}

// A list whose rows are reloaded fewer while it stands deep in them comes back into its content,
// whatever holds or moves it meanwhile: it never shows a blank page past the content's end.
TEST_F(TableViewTest, ContentThatShrinksUnderTheOffsetBringsTheOffsetBackIntoIt) {
    enum class Motion { Still, FingerDown, Coasting, Animating };
    constexpr double kEnd = -1;  // the content's end, before and after
    struct Case {
        const char* name;
        int before, after;
        double offset, expected;
        Motion motion = Motion::Still;
        bool footer = false;
    } cases[] = {
        {"at the end, half the rows left", 100, 50, kEnd, kEnd},
        {"at the end, no row left", 100, 0, kEnd, 0},
        {"inside what is left", 100, 50, 500, 500},
        {"more rows", 50, 100, kEnd, 50 * 44 - 400},
        {"at the end, under a load-more footer", 100, 50, kEnd, kEnd, Motion::Still, true},
        {"the finger holding the list", 100, 50, kEnd, kEnd, Motion::FingerDown},
        {"the list coasting to its end", 100, 50, 3000, kEnd, Motion::Coasting},
        {"the list animating to its end", 100, 50, kEnd, kEnd, Motion::Animating},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        use(std::make_shared<Rows>(c.before));
        std::shared_ptr<LoadMoreFooter> footer;
        if (c.footer) footer = LoadMoreFooter::install(*table, [] {});
        table->layoutIfNeeded();
        const double start = c.offset == kEnd ? table->maximumContentOffset().y : c.offset;
        switch (c.motion) {
            case Motion::Still:
            case Motion::FingerDown:
                table->setContentOffset({0, start});
                break;
            case Motion::Coasting:
                table->setContentOffset({0, start});
                drag({160, 350}, {160, 50}, false);
                ASSERT_TRUE(table->isDecelerating());
                break;
            case Motion::Animating:
                table->setContentOffset({0, start}, true);
                clock.advance(std::chrono::milliseconds(100));
                ASSERT_TRUE(table->isInMotion());
                break;
        }
        table->layoutIfNeeded();
        if (c.motion == Motion::FingerDown) {
            window->sendTouch(TouchPhase::Began, 1, {160, 200});
            for (int i = 1; i <= 4; ++i) {
                clock.advance(std::chrono::milliseconds(16));
                window->sendTouch(TouchPhase::Moved, 1, {160, 200.0 - 10 * i});
            }
            ASSERT_TRUE(table->isDragging());
        }
        const double held = table->contentOffset().y;

        rows->names.resize(c.after, "left");
        table->reloadData();
        table->layoutIfNeeded();
        if (c.motion == Motion::FingerDown) {
            EXPECT_EQ(table->contentOffset().y, held) << "moved under the finger";
            window->sendTouch(TouchPhase::Ended, 1, {160, 160});
        }
        clock.advance(std::chrono::seconds(2));
        table->layoutIfNeeded();

        const double expected = c.expected == kEnd ? table->maximumContentOffset().y : c.expected;
        EXPECT_EQ(table->contentOffset().y, expected);
        EXPECT_LE(table->contentOffset().y, table->maximumContentOffset().y);
        const auto shown = table->indexPathsForVisibleRows();
        if (c.after == 0) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_FALSE(shown.empty()) << "a blank page at offset " << table->contentOffset().y << " over " << table->contentSize().height;
        for (auto p : shown) EXPECT_TRUE(table->cellForRow(p)->frame().intersects(table->bounds())) << p.row;
        if (c.expected == kEnd) {
            EXPECT_EQ(shown.back().row, c.after - 1);
        }
    }
}

// The rule is the scroll view's own: a grid, and content wider than the view, come back too.
TEST(ScrollViewContentTest, ContentThatShrinksUnderTheOffsetBringsTheOffsetBackIntoIt) {
    TestClock clock;
    auto scroll = makeView<ScrollView>(Rect(0, 0, 320, 400));
    scroll->setContentInset({10, 0, 20, 0});
    scroll->setContentSize({1600, 2000});
    scroll->setContentOffset({1280, 1620});
    scroll->setContentSize({640, 2000});  // fewer pages across
    EXPECT_EQ(scroll->contentOffset(), (Point{320, 1620}));
    scroll->setContentSize({640, 500});  // shorter
    EXPECT_EQ(scroll->contentOffset(), (Point{320, 120}));
    scroll->setContentSize({200, 100});  // smaller than the view: at the top, under the inset
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -10}));
    scroll->setContentSize({1600, 2000});  // grown: it stays
    EXPECT_EQ(scroll->contentOffset(), (Point{0, -10}));
}

TEST(ActionSheetTest, ButtonsStackAtTheBottomWithCancelLast) {
    Window window(DeviceProfile::base());
    auto host = makeView<View>(window.bounds());
    window.addSubview(host);
    struct Delegate : AlertViewDelegate {
        std::vector<int> clicks;
        void clickedButtonAtIndex(AlertView&, int i) override { clicks.push_back(i); }
    };
    auto delegate = std::make_shared<Delegate>();
    auto sheet = std::make_shared<AlertView>("", "", "取消", std::vector<std::string>{"拍照", "从相册选择"},
                                             AlertView::Style::ActionSheet);
    sheet->setDelegate(delegate);
    sheet->show(*host);
    EXPECT_EQ(sheet->superview(), &window);
    EXPECT_EQ(sheet->cancelButtonIndex(), 0);
    ASSERT_EQ(sheet->numberOfButtons(), 3);
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "从相册选择");
    auto onWindow = [&](int i) { return sheet->buttonAtIndex(i).convertRect(sheet->buttonAtIndex(i).bounds(), nullptr); };
    double h = window.bounds().height();
    EXPECT_EQ(onWindow(0).maxY(), h);                         // cancel at the very bottom
    EXPECT_EQ(onWindow(2).maxY() + 6, onWindow(0).minY());    // apart from the others
    EXPECT_EQ(onWindow(1).maxY(), onWindow(2).minY());
    EXPECT_EQ(onWindow(1).width(), window.bounds().width());
    // The dimmed backdrop takes taps without closing the sheet.
    window.tap({160, 40});
    EXPECT_TRUE(sheet->isVisible());
    window.render();
    window.tap(onWindow(2).center());
    EXPECT_EQ(delegate->clicks, (std::vector<int>{2}));
    EXPECT_FALSE(sheet->isVisible());
}
