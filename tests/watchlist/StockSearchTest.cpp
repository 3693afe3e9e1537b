// Stock search: the stock keyboard's keys and layout, the search field's text rules, the choice of
// the list for a text, and the screen on the three screen classes.

#include "watchlist/KeyBoardPads.h"
#include "watchlist/OptionalStockManager.h"
#include "watchlist/SearchResultTableViewCell.h"
#include "watchlist/SearchViewController.h"
#include "watchlist/ZTSearchTextField.h"

#include "Rendering.h"
#include "ScreenProfile.h"
#include "WatchlistTestSupport.h"

#include "foundation/Clock.h"
#include "screens/NavigationController.h"
#include "screens/ScreenWindow.h"
#include "ui/ColorCustom.h"
#include "ui/StandardUserDefaultsManager.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

// Finds a key by its tag; a missing tag fails the test, with the tag shown.
Button& key(KeyBoardPad& pad, long tag) {
    Button* found = pad.keyWithTag(tag);
    EXPECT_NE(found, nullptr) << tag;
    return *found;
}

// Runs the actions wired to a release inside the key, as a finished tap would.
void press(KeyBoardPad& pad, long tag) { key(pad, tag).sendActions(ControlEvent::TouchUpInside); }

// A host that records what the keyboard reports.
struct Host : KeyBoardViewDelegate {
    std::vector<std::string> events;
    void keyboard(KeyBoardView&, Button&, const std::optional<std::string>& text) override {
        events.push_back(text ? "text " + *text : "clear");
    }
    void keyboard(KeyBoardView&, Button&) override { events.push_back("delete"); }
    void changeKeyboardType() override { events.push_back("system"); }
    void searchGoodsModel() override { events.push_back("search"); }
};

// On the base profile, the keyboard ignores the frame it is given and docks at the bottom with
// height 217, so y is 568 - 217 = 351. Number keys are 50 or 70 wide and 51 tall, with 1-point
// gaps and rows 52 apart from y 5. Tag 18 spans a 70 and a 50 key plus the gap: 121 wide, at x 3 +
// 51 + 142 = 196.
TEST(StockKeyboard, KeysOnTheBaseScreenClass) {
    test::ScopedDeviceProfile scoped(DeviceProfile::base());
    KeyBoardView keyboard(Rect{10, 10, 5, 5});
    EXPECT_EQ(keyboard.frame(), (Rect{0, 568 - 217, 320, 217}));
    auto& numbers = *keyboard.numberKeyboard();
    numbers.layoutSubviews();
    EXPECT_EQ(key(numbers, 1).frame(), (Rect{3 + 50 + 1, 5, 70, 51}));
    EXPECT_EQ(key(numbers, 0).frame(), (Rect{3, 5, 50, 51}));
    EXPECT_EQ(key(numbers, 9).frame(), (Rect{320 - 3 - 50, 5 + 52, 50, 51}));
    EXPECT_EQ(key(numbers, 18).frame(), (Rect{3 + 50 + 1 + 2 * 71, 5 + 3 * 52, 70 + 50 + 1, 51}));
    auto& letters = *keyboard.letterKeyboard();
    letters.setFrame({0, 0, 320, 217});
    letters.layoutSubviews();
    // With the letter pad 320 wide, a first-row key is 30.5 by 47.25. Tags 11 and 21 are 30.6
    // wide, and tag 20 is 15.8 wider than those.
    EXPECT_DOUBLE_EQ(key(letters, 1).frame().width(), 30.5);
    EXPECT_DOUBLE_EQ(key(letters, 1).frame().height(), 47.25);
    EXPECT_DOUBLE_EQ(key(letters, 11).frame().width(), 30.6);
    EXPECT_DOUBLE_EQ(key(letters, 21).frame().width(), 30.6);
    EXPECT_DOUBLE_EQ(key(letters, 20).frame().width(), 30.6 + 15.8);
    EXPECT_EQ(key(letters, 5).titleForState(ControlState::Normal), "t");
    EXPECT_EQ(key(letters, 30).titleForState(ControlState::Normal), "123");
}

// The keyboard height scales with the screen class: 243 on medium, 280 on large.
TEST(StockKeyboard, ScaledHeights) {
    for (const auto& [profile, height] : {std::pair{DeviceProfile::medium(), 243.0}, std::pair{DeviceProfile::large(), 280.0}}) {
        test::ScopedDeviceProfile scoped(profile);
        EXPECT_EQ(KeyBoardView().frame().height(), height) << profile.name;
    }
}

// Number keys 0, 5, 10 and 17 send their texts, 4 deletes, 9 clears and 18 searches. Tag 16 takes
// the number pad out and puts the letter pad in, so only one pad is ever a subview. reset brings
// the number pad back, except after the system key (15), when it leaves the keyboard empty.
TEST(StockKeyboard, DispatchesKeysAndSwitchesPads) {
    test::ScopedDeviceProfile scoped(DeviceProfile::base());
    auto host = std::make_shared<Host>();
    KeyBoardView keyboard;
    keyboard.setDelegate(host);
    auto& numbers = *keyboard.numberKeyboard();
    for (long tag : {0L, 5L, 10L, 17L, 4L, 9L, 18L}) press(numbers, tag);
    EXPECT_EQ(host->events, (std::vector<std::string>{"text 600", "text 000", "text 300", "text 0", "delete", "clear", "search"}));
    press(numbers, 16);  // ABC
    auto& letters = *keyboard.letterKeyboard();
    EXPECT_EQ(letters.superview(), &keyboard);
    EXPECT_EQ(numbers.superview(), nullptr);
    host->events.clear();
    for (long tag : {1L, 28L, 20L}) press(letters, tag);
    EXPECT_EQ(host->events, (std::vector<std::string>{"text q", "delete", "clear"}));
    keyboard.reset();
    EXPECT_EQ(numbers.superview(), &keyboard);
    press(numbers, 15);  // 系统: no pad stays, and reset puts none back
    EXPECT_EQ(host->events.back(), "system");
    keyboard.reset();
    EXPECT_TRUE(keyboard.subviews().empty());
}

// With no delegate set, every number key is pressed without effect except the pad switch, which
// still works.
TEST(StockKeyboard, AHostWithNothingImplementedOnlySwitches) {
    KeyBoardView keyboard;
    auto& numbers = *keyboard.numberKeyboard();
    for (long tag = 0; tag < 19; ++tag)
        if (tag != 16 && tag != 15) press(numbers, tag);
    press(numbers, 16);
    EXPECT_EQ(keyboard.letterKeyboard()->superview(), &keyboard);
}

// A key whose text would take the field past six characters is dropped whole, not cut: "1234" plus
// "600" would make 7, so nothing changes. Only presses that change the text are counted, so the
// delete on an empty field and the refused "600" add none.
TEST(SearchTextField, CapsTheTextAtSixCharacters) {
    auto field = ZTSearchTextField::make({0, 0, 200, 26});
    auto& keyboard = *field->keyboardView();
    EXPECT_EQ(field->inputView(), field->keyboardView());
    auto& numbers = *keyboard.numberKeyboard();
    int changes = 0;
    auto observation = observeChanges(field->textProperty()).subscribe([&](const std::string&) { ++changes; });
    press(numbers, 4);  // delete on an empty field
    EXPECT_EQ(changes, 0);
    for (long tag : {1L, 2L, 3L, 6L}) press(numbers, tag);
    EXPECT_EQ(field->text(), "1234");
    press(numbers, 0);  // "600" would make 7
    EXPECT_EQ(field->text(), "1234");
    press(numbers, 7), press(numbers, 8), press(numbers, 11);
    EXPECT_EQ(field->text(), "123456");
    press(numbers, 4);
    EXPECT_EQ(field->text(), "12345");
    press(numbers, 9);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(changes, 8);
    // The system key removes the input view, so typing goes uncapped; setKeyBoardViewType(0) puts
    // the stock keyboard's number pad back.
    press(numbers, 15);  // 系统: the platform keyboard, without a cap
    EXPECT_EQ(field->inputView(), nullptr);
    for (int i = 0; i < 8; ++i) field->insertText("a");
    EXPECT_EQ(field->text(), "aaaaaaaa");
    field->setKeyBoardViewType(0);
    EXPECT_EQ(field->keyboardView()->numberKeyboard()->superview(), field->keyboardView().get());
    observation->dispose();
}

class StockSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::seedSecuritiesTable();
        test::freshPreferences();
    }
    // A null list counts as empty.
    static std::vector<std::uint32_t> ids(const std::optional<GoodsModelList>& list) {
        std::vector<std::uint32_t> result;
        for (const auto& r : list.value_or(GoodsModelList{})) result.push_back(r->goodsId());
        return result;
    }
    // Reads the result right after subscribing, so it relies on the search answering before
    // subscribe returns.
    std::vector<std::uint32_t> searchIds(SearchViewModel& model, const std::optional<std::string>& text) {
        std::vector<std::uint32_t> result;
        model.searchStockForSearchText(text).subscribe([&](const std::optional<GoodsModelList>& list) { result = ids(list); });
        return result;
    }
};

// With no viewing history, the default list is the table's first rows, which the null, empty and
// one-character texts all get.
TEST_F(StockSearchTest, ChoosesTheListForTheText) {
    SearchViewModel model;
    const std::vector<std::uint32_t> firstRows{1, 600000, 600036, 1000001, 1300059, 1399001};
    const struct {
        std::optional<std::string> text;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {std::nullopt, firstRows},
        {"6", firstRows},                    // one character: the default list
        {"600", {600000, 600036}},           // digits: the code
        {"00001", {1, 1000001}},             // inside the six digits shown
        {"10", {}},                          // never across the market digit of the stored code
        {"60a", {}},                         // not digits only: the spell
        {"yh", {600000, 600036, 1000001}},   // initials, in table order
        {"PFYH", {600000}},                  // capitals match
        {"银行", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(searchIds(model, c.text), c.expected) << c.text.value_or("<none>");
}

// The default list is built from the history once and kept until clear(). Unknown ids make it
// empty rather than the first rows. After clear(), any one-character text gives the history in its
// stored order.
TEST_F(StockSearchTest, TheDefaultListFollowsTheViewedHistory) {
    auto& defaults = StandardUserDefaultsManager::sharedStandardUserDefaultsManager();
    SearchViewModel model;
    defaults.setUserData(Value::array({777, 888}), "historyGoodsIds");
    EXPECT_EQ(searchIds(model, ""), std::vector<std::uint32_t>{}) << "missing ids give an empty list, not the first rows";
    defaults.setUserData(Value::array({1300059, 600000}), "historyGoodsIds");
    EXPECT_EQ(searchIds(model, ""), std::vector<std::uint32_t>{}) << "kept until clear";
    model.clear();
    EXPECT_EQ(searchIds(model, "x"), (std::vector<std::uint32_t>{1300059, 600000}));
}

// The search screen pushed on a navigation controller in a window of one screen class.
struct SearchOnScreen {
    // The profile is set before the window is made, so the window and screen are built for it. The
    // clock advances a second before the first render, so the render follows what the clock
    // drives.
    explicit SearchOnScreen(const DeviceProfile& profile)
        : scoped(profile), window(std::make_shared<ScreenWindow>(profile)), search(std::make_shared<SearchViewController>()) {
        auto root = std::make_shared<ViewController>();
        navigation = std::make_shared<NavigationController>(root);
        window->setRootViewController(navigation);
        navigation->push(search, false);
        clock.advance(std::chrono::seconds(1));
        window->render();
    }
    KeyBoardView& keyboard() { return *search->searchTextField()->keyboardView(); }
    std::vector<std::uint32_t> shownIds() {
        std::vector<std::uint32_t> result;
        for (const auto& r : search->results()) result.push_back(r->goodsId());
        return result;
    }

    // Declared first, so it is built before and torn down after the window and controllers that
    // run on it.
    TestClock clock;
    test::ScopedDeviceProfile scoped;
    std::shared_ptr<ScreenWindow> window;
    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<SearchViewController> search;
};

// On each screen class, the pushed search field takes first responder and the window shows its
// stock keyboard. Key 0 types "600", showing the two 600 codes. Keys 9 and 16 clear and switch
// pads, and "yh" matches by initials. Each picture is taken a second after its input.
TEST_F(StockSearchTest, TypesOnBothPadsAndRendersOnEveryScreenClass) {
    for (const auto& profile : test::kScreens) {
        SearchOnScreen screen(profile);
        ASSERT_TRUE(screen.search->searchTextField()->isFirstResponder());
        EXPECT_EQ(screen.window->keyboardView(), &screen.keyboard());
        auto& numbers = *screen.keyboard().numberKeyboard();
        press(numbers, 0);
        EXPECT_EQ(screen.shownIds(), (std::vector<std::uint32_t>{600000, 600036}));
        screen.clock.advance(std::chrono::seconds(1));
        test::writeWindowPNG(*screen.window, "search-number-pad");
        press(numbers, 9);
        press(numbers, 16);
        auto& letters = *screen.keyboard().letterKeyboard();
        press(letters, 6), press(letters, 16);  // y, h
        EXPECT_EQ(screen.search->searchTextField()->text(), "yh");
        EXPECT_EQ(screen.shownIds(), (std::vector<std::uint32_t>{600000, 600036, 1000001}));
        screen.clock.advance(std::chrono::seconds(1));
        test::writeWindowPNG(*screen.window, "search-letter-pad");
    }
}

// The row's add button turns selected only once the shared manager answers, so the main loop runs
// until then, for at most five seconds. On fresh preferences, the guest list gets 600000 appended
// after its defaults.
TEST_F(StockSearchTest, TheRowButtonAddsToTheCategoryAndFlipsAfterTheAnswer) {
    SearchOnScreen screen(DeviceProfile::base());
    press(*screen.keyboard().numberKeyboard(), 0);
    screen.window->render();
    auto& table = *screen.search->tableView();
    auto first = std::dynamic_pointer_cast<SearchResultTableViewCell>(table.cellForRow({0, 0}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->stockCodeLabel()->text(), "600000");
    EXPECT_EQ(first->stockNameLabel()->textColor(), C3Color());
    EXPECT_FALSE(first->button()->isSelected());
    first->button()->sendActions(ControlEvent::TouchUpInside);
    MainLoop::shared().runUntil([&] { return first->button()->isSelected(); }, std::chrono::seconds(5));
    EXPECT_TRUE(first->button()->isSelected());
    auto all = OptionalStockManager::sharedOptionalStockManager().getOptionalStocksByTypeName("所有自选");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->back()->goodsId(), 600000u);
}

}  // namespace
}  // namespace zt
