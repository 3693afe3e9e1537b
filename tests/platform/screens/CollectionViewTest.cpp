#include "foundation/Clock.h"
#include "screens/CollectionView.h"
#include "views/Window.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zt;

namespace {

class CountingCell : public CollectionViewCell {
public:
    using CollectionViewCell::CollectionViewCell;
    void prepareForReuse() override { ++reuses; }
    int reuses = 0;
};

// Sections of items whose sizes, insets and spacings a test sets per section.
class Grid : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    std::vector<int> counts{10};
    std::function<std::optional<Size>(IndexPath)> size = [](IndexPath) { return std::nullopt; };
    std::map<int, EdgeInsets> insets;
    std::optional<double> spacing;
    double headerHeight = 0;
    bool selectable = true;
    std::vector<std::string> events;
    // The items of section 0 as the data source names them (none: unnamed).
    std::vector<std::string> ids;

    int numberOfSections(CollectionView&) override { return static_cast<int>(counts.size()); }
    int numberOfItems(CollectionView&, int s) override { return counts[s]; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, IndexPath) override {
        return cv.dequeueReusableCell("Item");
    }
    std::string identityForItem(CollectionView&, IndexPath p) override {
        return p.section == 0 && !ids.empty() ? ids.at(p.row) : "";
    }
    std::shared_ptr<CollectionReusableView> viewForSupplementary(CollectionView& cv, SupplementaryKind kind,
                                                                 int) override {
        return kind == SupplementaryKind::Header ? cv.dequeueReusableSupplementary(kind, "Header") : nullptr;
    }
    std::optional<Size> sizeForItem(CollectionView&, FlowLayout&, IndexPath p) override { return size(p); }
    std::optional<EdgeInsets> insetForSection(CollectionView&, FlowLayout&, int s) override {
        if (auto it = insets.find(s); it != insets.end()) return it->second;
        return {};
    }
    std::optional<double> minimumLineSpacing(CollectionView&, FlowLayout&, int) override { return spacing; }
    std::optional<double> minimumInteritemSpacing(CollectionView&, FlowLayout&, int) override { return spacing; }
    std::optional<Size> referenceSizeForHeader(CollectionView&, FlowLayout&, int) override {
        return Size{0, headerHeight};
    }
    bool shouldSelectItem(CollectionView&, IndexPath) override { return selectable; }
    void didSelectItem(CollectionView&, IndexPath p) override { events.push_back("select " + name(p)); }
    void didDeselectItem(CollectionView&, IndexPath p) override { events.push_back("deselect " + name(p)); }
    static std::string name(IndexPath p) { return std::to_string(p.section) + "." + std::to_string(p.row); }
};

class CollectionViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<Window>(DeviceProfile::base());
        cv = makeView<CollectionView>(Rect(0, 0, 320, 400));
        cv->registerCell("Item", [](const std::string& id) { return makeView<CountingCell>(id); });
        cv->registerSupplementary(SupplementaryKind::Header, "Header",
                                  [](const std::string& id) { return makeView<CollectionReusableView>(id); });
        window->addSubview(cv);
    }
    void use(std::shared_ptr<Grid> g) {
        grid = std::move(g);
        cv->setDataSource(grid);
        cv->setCollectionDelegate(grid);
        cv->layoutIfNeeded();
    }
    Rect frame(int s, int i) { return *cv->collectionViewLayout().frameForItem({s, i}); }
    void tap(IndexPath p) {
        Rect f = frame(p.section, p.row);
        window->tap(cv->convertPoint(f.center(), nullptr));
    }

    TestClock clock;
    std::shared_ptr<Window> window;
    std::shared_ptr<CollectionView> cv;
    std::shared_ptr<Grid> grid;
};
}  // namespace

// Seven faces across the full width with no spacing: W / 7 seven times must still fit one line.
TEST_F(CollectionViewTest, FractionalWidthsFillLinesExactly) {
    auto g = std::make_shared<Grid>();
    g->counts = {35};
    g->spacing = 0;
    g->headerHeight = 24;
    g->size = [](IndexPath) { return Size{320.0 / 7, 40}; };
    use(g);
    EXPECT_EQ(cv->contentSize(), Size(320, 24 + 5 * 40));
    EXPECT_NEAR(frame(0, 6).x(), 6 * 320.0 / 7, 1e-9);
    EXPECT_EQ(frame(0, 7).y(), 24 + 40);
    EXPECT_EQ(frame(0, 34).y(), 24 + 4 * 40);
    ASSERT_NE(cv->supplementaryView(SupplementaryKind::Header, 0), nullptr);
    EXPECT_EQ(cv->supplementaryView(SupplementaryKind::Header, 0)->frame(), Rect(0, 0, 320, 24));
}

// Full lines spread to the insets; the last line keeps the minimum spacing; lines stand apart.
TEST_F(CollectionViewTest, FullLinesSpreadAndTheLastLineKeepsMinimumSpacing) {
    cv->collectionViewLayout().setSectionInset({10, 20, 10, 20});
    cv->collectionViewLayout().setItemSize({(320.0 - 62) / 3, 61});
    auto g = std::make_shared<Grid>();
    g->counts = {5};
    use(g);
    EXPECT_EQ(frame(0, 0), Rect(20, 10, 86, 61));
    EXPECT_EQ(frame(0, 1).x(), 20 + 86 + 11);  // 2 points left over, 1 more per gap
    EXPECT_EQ(frame(0, 2).maxX(), 300);
    EXPECT_EQ(frame(0, 3), Rect(20, 10 + 61 + 10, 86, 61));
    EXPECT_EQ(frame(0, 4).x(), 20 + 86 + 10);
    EXPECT_EQ(cv->contentSize().height, 10 + 61 + 10 + 61 + 10);
}

// Sections with their own sizes and insets stack under their headers; short items sit centred.
TEST_F(CollectionViewTest, SectionsStackWithTheirOwnSizesAndInsets) {
    auto g = std::make_shared<Grid>();
    g->counts = {4, 2, 0};
    g->spacing = 0;
    g->headerHeight = 30;
    g->insets = {{0, {4, 12, 4, 12}}, {1, {8, 0, 0, 0}}};
    g->size = [](IndexPath p) -> std::optional<Size> {
        if (p.section == 0) return Size{(320.0 - 24) / 3, p.row == 1 ? 24.0 : 44.0};
        return Size{320, 58};
    };
    use(g);
    EXPECT_EQ(frame(0, 0), Rect(12, 34, 296.0 / 3, 44));
    EXPECT_EQ(frame(0, 1).y(), 34 + 10);  // centred in its 44-point line
    EXPECT_EQ(frame(0, 3), Rect(12, 34 + 44, 296.0 / 3, 44));
    double section1 = 30 + 4 + 88 + 4;
    EXPECT_EQ(*cv->collectionViewLayout().frameForSupplementary(SupplementaryKind::Header, 1),
              Rect(0, section1, 320, 30));
    EXPECT_EQ(frame(1, 0), Rect(0, section1 + 30 + 8, 320, 58));
    EXPECT_EQ(frame(1, 1).y(), section1 + 30 + 8 + 58);
    // An empty section still has its header.
    EXPECT_EQ(cv->contentSize().height, section1 + 30 + 8 + 116 + 30);
    // A narrower view lays out again.
    cv->setFrame({0, 0, 200, 400});
    cv->layoutIfNeeded();
    EXPECT_EQ(frame(0, 1).y(), 34 + 44);  // one to a line now; the short one makes a short line
    EXPECT_EQ(frame(0, 2).y(), 34 + 44 + 24);
}

TEST_F(CollectionViewTest, ScrollingReusesCellsAndHeaders) {
    auto g = std::make_shared<Grid>();
    g->counts = std::vector<int>(50, 40);  // 2,000 items of 50 x 50, six to a line
    g->headerHeight = 20;
    use(g);
    double bottom = cv->contentSize().height - 400;
    for (double y = 0; y < bottom; y += 397) cv->setContentOffset({0, y});
    cv->setContentOffset({0, bottom});
    cv->layoutIfNeeded();
    // Eight lines of six at most on screen, a line or two more in the pool, and a few headers.
    EXPECT_LE(cv->liveViewCount(), 10u * 6 + 6);
    std::size_t reused = 0;
    for (auto& c : cv->visibleCells()) reused += static_cast<CountingCell&>(*c).reuses > 0;
    EXPECT_EQ(reused, cv->visibleCells().size());
    auto last = cv->indexPathsForVisibleItems().back();
    EXPECT_EQ(last, (IndexPath{49, 39}));
    EXPECT_EQ(cv->cellForItem(last)->frame(), frame(49, 39));
    EXPECT_EQ(cv->cellForItem({0, 0}), nullptr);
}

// A grid reloaded with fewer items while it stands at its end shows its new last items, not a
// blank page past them.
TEST_F(CollectionViewTest, AGridThatShrinksUnderItsOffsetComesBackIntoItsContent) {
    auto g = std::make_shared<Grid>();
    g->counts = {600};  // a hundred lines of six
    use(g);
    cv->setContentOffset(cv->maximumContentOffset());
    cv->layoutIfNeeded();
    g->counts = {60};
    cv->reloadData();
    cv->layoutIfNeeded();
    EXPECT_EQ(cv->contentOffset(), cv->maximumContentOffset());
    ASSERT_FALSE(cv->indexPathsForVisibleItems().empty()) << "a blank page at " << cv->contentOffset().y << " over " << cv->contentSize().height;
    EXPECT_EQ(cv->indexPathsForVisibleItems().back(), (IndexPath{0, 59}));
}

TEST_F(CollectionViewTest, TapsSelectUnlessRefusedAndMultipleSelectionToggles) {
    auto g = std::make_shared<Grid>();
    use(g);
    tap({0, 1});
    tap({0, 2});
    EXPECT_EQ(g->events, (std::vector<std::string>{"select 0.1", "deselect 0.1", "select 0.2"}));
    EXPECT_TRUE(cv->cellForItem({0, 2})->isSelected());
    EXPECT_FALSE(cv->cellForItem({0, 1})->isSelected());

    g->events.clear();
    cv->setAllowsMultipleSelection(true);
    tap({0, 3});
    tap({0, 2});
    EXPECT_EQ(g->events, (std::vector<std::string>{"select 0.3", "deselect 0.2"}));
    EXPECT_EQ(cv->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 3}}));

    g->events.clear();
    g->selectable = false;
    tap({0, 4});
    EXPECT_TRUE(g->events.empty());
    EXPECT_EQ(cv->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 3}}));
}

// A press means the item it went down on: a reload while the finger is down that keeps that item in
// its place keeps it lit and lets the lift select it; one that puts another item there puts the
// light out and the lift selects nothing.
TEST_F(CollectionViewTest, APressAcrossAReloadSelectsOnlyTheItemItWentDownOn) {
    const struct {
        const char* name;
        std::function<void(std::vector<std::string>&)> reload;
        bool kept;
    } cases[] = {
        {"the same items", [](std::vector<std::string>&) {}, true},
        {"the items reversed", [](std::vector<std::string>& ids) { std::reverse(ids.begin(), ids.end()); }, false},
    };
    for (const auto& c : cases) {
        for (bool laidOutBeforeTheLift : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (laidOutBeforeTheLift ? ", laid out before the lift" : ", lifted before the layout"));
            auto g = std::make_shared<Grid>();
            for (int i = 0; i < 10; ++i) g->ids.push_back("item " + std::to_string(i));
            use(g);
            const Point onItem = cv->convertPoint(frame(0, 2).center(), nullptr);
            window->sendTouch(TouchPhase::Began, 1, onItem);
            ASSERT_TRUE(cv->cellForItem({0, 2})->isHighlighted());
            c.reload(g->ids);
            cv->reloadData();
            if (laidOutBeforeTheLift) {
                cv->layoutIfNeeded();
                for (int i = 0; i < 10; ++i)
                    EXPECT_EQ(cv->cellForItem({0, i})->isHighlighted(), c.kept && i == 2) << i;
            }
            window->sendTouch(TouchPhase::Ended, 1, onItem);
            EXPECT_EQ(g->events, c.kept ? std::vector<std::string>{"select 0.2"} : std::vector<std::string>{});
            for (int i = 0; i < 10; ++i) EXPECT_FALSE(cv->cellForItem({0, i})->isHighlighted()) << i;
        }
    }
}

TEST_F(CollectionViewTest, InsertAndDeleteMoveItemsAndSelections) {
    auto g = std::make_shared<Grid>();
    g->counts = {7};
    use(g);
    cv->selectItem({0, 5});
    Rect sixth = frame(0, 6);
    // An item goes in at the front: everything after it moves on one place.
    g->counts = {8};
    cv->insertItems({{0, 0}});
    cv->layoutIfNeeded();
    EXPECT_EQ(cv->numberOfItems(0), 8);
    EXPECT_EQ(cv->indexPathsForSelectedItems(), (std::vector<IndexPath>{{0, 6}}));
    EXPECT_TRUE(cv->cellForItem({0, 6})->isSelected());
    EXPECT_EQ(cv->visibleCells().size(), 8u);
    EXPECT_NE(frame(0, 7), sixth);
    // The selected item goes, and one before it: the selection goes with the first.
    g->counts = {6};
    cv->deleteItems({{0, 6}, {0, 1}});
    EXPECT_TRUE(cv->indexPathsForSelectedItems().empty());
    EXPECT_EQ(cv->visibleCells().size(), 6u);
    for (auto& c : cv->visibleCells()) EXPECT_FALSE(c->isSelected());
}
