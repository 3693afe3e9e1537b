#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "foundation/NotificationCenter.h"
#include "signals/Subject.h"
#include "views/ButtonCommand.h"
#include "views/Keyboard.h"
#include "views/ImageView.h"
#include "views/Label.h"
#include "views/PageControl.h"
#include "views/SegmentedControl.h"
#include "views/Switch.h"
#include "views/TextField.h"
#include "views/Window.h"

#include <gtest/gtest.h>

using namespace zt;
using namespace std::chrono_literals;

namespace {
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<Window>(DeviceProfile::base());
        root = makeView<View>();
        window->setRootView(root);
    }
    Point centerOf(const View& v) const { return v.convertPointToWindow(v.bounds().center()); }

    TestClock clock;
    std::shared_ptr<Window> window;
    std::shared_ptr<View> root;
};
}  // namespace

TEST_F(ControlsTest, ButtonShowsWhatItsStateAsksFor) {
    auto button = makeView<Button>(Rect(20, 20, 120, 44));
    root->addSubview(button);
    auto normalBg = Image::withColor(Color::red());
    auto pressedBg = Image::withColor(Color::black());
    button->setTitle("买入");
    button->setTitle("已选", ControlState::Selected);
    button->setTitleColor(Color::white());
    button->setTitleColor(Color::gray(), ControlState::Disabled);
    button->setBackgroundImage(normalBg);
    button->setBackgroundImage(pressedBg, ControlState::Highlighted);

    struct Step {
        std::function<void()> change;
        std::string title;
        Color color;
        std::shared_ptr<Image> background;
    } steps[] = {
        {[] {}, "买入", Color::white(), normalBg},
        {[&] { button->setHighlighted(true); }, "买入", Color::white(), pressedBg},
        {[&] { button->setHighlighted(false); button->setSelected(true); }, "已选", Color::white(), normalBg},
        // Selected and highlighted with nothing of its own: falls back to Selected, then Normal.
        {[&] { button->setHighlighted(true); }, "已选", Color::white(), normalBg},
        {[&] { button->setHighlighted(false); button->setSelected(false); button->setEnabled(false); }, "买入",
         Color::gray(), normalBg},
    };
    for (auto& s : steps) {
        s.change();
        EXPECT_EQ(button->currentTitle(), s.title);
        EXPECT_EQ(button->currentTitleColor(), s.color);
        EXPECT_EQ(button->currentBackgroundImage(), s.background);
    }
}

TEST_F(ControlsTest, ButtonTracksTheFingerAndFiresOnLiftInside) {
    auto button = makeView<Button>(Rect(20, 20, 120, 44));
    root->addSubview(button);
    std::vector<std::string> events;
    button->addTarget(ControlEvent::TouchDown, [&](Control&) { events.push_back("down"); });
    button->addTarget(ControlEvent::TouchUpOutside, [&](Control&) { events.push_back("up outside"); });
    button->onTap([&] { events.push_back("tap"); });

    window->sendTouch(TouchPhase::Began, 1, {50, 40});
    EXPECT_TRUE(button->isHighlighted());
    window->sendTouch(TouchPhase::Moved, 1, {300, 300});  // far away: no longer highlighted
    EXPECT_FALSE(button->isHighlighted());
    window->sendTouch(TouchPhase::Moved, 1, {60, 40});
    EXPECT_TRUE(button->isHighlighted());
    window->sendTouch(TouchPhase::Ended, 1, {60, 40});
    EXPECT_FALSE(button->isHighlighted());
    window->sendTouch(TouchPhase::Began, 1, {50, 40});
    window->sendTouch(TouchPhase::Ended, 1, {300, 300});
    EXPECT_EQ(events, (std::vector<std::string>{"down", "tap", "down", "up outside"}));

    // Disabled: nothing fires; insets move the content.
    button->setEnabled(false);
    window->tap({50, 40});
    EXPECT_EQ(events.size(), 4u);
    button->setTitle("OK");
    Rect before = button->titleRect();
    button->setContentEdgeInsets({0, 40, 0, 0});
    EXPECT_NEAR(button->titleRect().midX() - before.midX(), 20, 0.5);
}

TEST_F(ControlsTest, ButtonDrawsAnUnderlinedAttributedTitle) {
    auto button = makeView<Button>(Rect(0, 0, 200, 40));
    button->setBackgroundColor(Color::white());
    root->addSubview(button);
    button->setAttributedTitle(AttributedString("忘记密码", {Font::system(16), Color::red(), UnderlineStyle::Single}));
    Rect title = button->titleRect();
    const Bitmap& b = window->render();
    // A full red row just under the text: the underline.
    bool underline = false;
    for (double y = title.midY(); y < title.maxY() + 2 && !underline; y += 0.5) {
        int red = 0, total = 0;
        for (double x = title.x() + 2; x < title.maxX() - 2; x += 0.5, ++total) {
            Color c = b.colorAt({x, y});
            if (c.r > 0.6 && c.g < 0.4) ++red;
        }
        underline = red > 0.9 * total;
    }
    EXPECT_TRUE(underline);
}

TEST_F(ControlsTest, ButtonFollowsABoundCommand) {
    int runs = 0;
    Subject<int> finish;
    Command<int, int> command([&](const int& input) {
        ++runs;
        EXPECT_EQ(input, 7);
        return finish.signal().take(1);
    });
    auto button = makeView<Button>(Rect(0, 0, 100, 40));
    root->addSubview(button);
    auto binding = bindCommand(button, command, 7);
    MainLoop::shared().drain();
    EXPECT_TRUE(button->isEnabled());
    window->tap({50, 20});
    MainLoop::shared().drain();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(button->isEnabled());  // running: one execution at a time
    finish.sendNext(1);
    MainLoop::shared().drain();
    EXPECT_TRUE(button->isEnabled());
    binding->dispose();
    window->tap({50, 20});
    MainLoop::shared().drain();
    EXPECT_EQ(runs, 1);
}

namespace {
// A custom keypad for stock codes: keys type digits, "删除" deletes; the field caps the code at six.
class CodeFieldDelegate : public TextFieldDelegate {
public:
    std::vector<std::string> calls;
    bool shouldChangeCharacters(TextField& f, std::size_t, std::size_t length, const std::string& replacement) override {
        calls.push_back("change");
        return f.text().size() - length + replacement.size() <= 6;
    }
    void didBeginEditing(TextField&) override { calls.push_back("begin"); }
    void didEndEditing(TextField&) override { calls.push_back("end"); }
    bool shouldReturn(TextField&) override {
        calls.push_back("return");
        return true;
    }
};
}  // namespace

TEST_F(ControlsTest, TextFieldEditedThroughACustomInputView) {
    auto field = makeView<TextField>(Rect(10, 100, 300, 40));
    root->addSubview(field);
    auto delegate = std::make_shared<CodeFieldDelegate>();
    field->setDelegate(delegate);
    field->setPlaceholder("输入股票代码/拼音首字母");
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);

    auto keypad = makeView<View>(Rect(0, 0, 320, 180));
    std::weak_ptr<TextField> weakField = field;
    auto addKey = [&](const std::string& title, double x, std::function<void(TextField&)> press) {
        auto key = makeView<Button>(Rect(x, 10, 60, 40));
        key->setTitle(title);
        key->onTap([weakField, press] {
            if (auto f = weakField.lock()) press(*f);
        });
        keypad->addSubview(key);
    };
    addKey("600", 0, [](TextField& f) { f.insertText("600"); });
    addKey("5", 70, [](TextField& f) { f.insertText("5"); });
    addKey("删除", 140, [](TextField& f) { f.deleteBackward(); });
    field->setInputView(keypad);

    int changes = 0;
    field->addTarget(ControlEvent::EditingChanged, [&](Control&) { ++changes; });
    std::vector<Value> shown, hidden;
    auto& center = NotificationCenter::defaultCenter();
    auto showId = center.addObserver(kKeyboardWillShowNotification, [&](const Notification& n) { shown.push_back(n.userInfo); });
    auto hideId = center.addObserver(kKeyboardWillHideNotification, [&](const Notification& n) { hidden.push_back(n.userInfo); });

    // A tap on the field starts editing and slides the keypad in at the bottom of the window.
    window->tap(centerOf(*field));
    EXPECT_TRUE(field->isEditing());
    EXPECT_TRUE(field->isFirstResponder());
    ASSERT_EQ(shown.size(), 1u);
    Rect end = keyboardFrame(shown[0], kKeyboardFrameEndKey);
    EXPECT_EQ(end, Rect(0, 568 - 180, 320, 180));
    EXPECT_EQ(keyboardFrame(shown[0], kKeyboardFrameBeginKey).y(), 568);
    EXPECT_DOUBLE_EQ(keyboardAnimationDuration(shown[0]), 0.25);
    clock.advance(300ms);
    EXPECT_EQ(window->keyboardView(), keypad.get());
    EXPECT_EQ(keypad->frame(), end);

    auto pressKey = [&](int index) { window->tap(centerOf(*keypad->subviews()[index])); };
    pressKey(0);  // 600
    pressKey(1);  // 5
    pressKey(1);  // 5
    pressKey(1);  // 5
    EXPECT_EQ(field->text(), "600555");
    pressKey(1);  // refused: seven characters
    EXPECT_EQ(field->text(), "600555");
    pressKey(2);
    EXPECT_EQ(field->text(), "60055");
    EXPECT_EQ(changes, 5);  // refused changes send nothing

    // The clear button empties the field.
    ASSERT_TRUE(field->isClearButtonVisible());
    window->tap(field->convertPointToWindow(field->clearButtonRect().center()));
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(changes, 6);

    window->pressReturn();
    field->resignFirstResponder();
    EXPECT_FALSE(field->isEditing());
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(keyboardFrame(hidden[0], kKeyboardFrameEndKey).y(), 568);
    clock.advance(300ms);
    EXPECT_EQ(keypad->superview(), nullptr);
    EXPECT_EQ(delegate->calls.front(), "begin");
    EXPECT_EQ(delegate->calls[delegate->calls.size() - 2], "return");
    EXPECT_EQ(delegate->calls.back(), "end");
    center.removeObserver(showId);
    center.removeObserver(hideId);
}

TEST_F(ControlsTest, TextFieldTakesHostKeyboardTextAndComposition) {
    auto field = makeView<TextField>(Rect(10, 100, 300, 40));
    root->addSubview(field);
    field->setSecureTextEntry(true);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_NE(window->keyboardView(), nullptr);  // the standard keyboard stands in
    window->setMarkedText("mi");
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->markedText(), "mi");
    window->insertText("密");  // the input method commits
    window->insertText("码");
    EXPECT_EQ(field->markedText(), "");
    EXPECT_EQ(field->text(), "密码");
    window->deleteBackward();  // removes a whole character, not a byte
    EXPECT_EQ(field->text(), "密");
    // Swapping in a custom pad while editing shows it at once.
    int shows = 0;
    auto id = NotificationCenter::defaultCenter().addObserver(kKeyboardWillShowNotification,
                                                              [&](const Notification&) { ++shows; });
    auto pad = makeView<View>(Rect(0, 0, 320, 250));
    field->setInputView(pad);
    field->reloadInputViews();
    EXPECT_EQ(window->keyboardView(), pad.get());
    EXPECT_EQ(pad->frame(), Rect(0, 568 - 250, 320, 250));
    EXPECT_EQ(shows, 1);
    NotificationCenter::defaultCenter().removeObserver(id);
    // A field removed from the window stops editing.
    field->removeFromSuperview();
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(window->firstResponder(), nullptr);
}

TEST_F(ControlsTest, SegmentedControlSelectsByTapAndTellsObservers) {
    auto segments = makeView<SegmentedControl>(std::vector<std::string>{"分时", "日K", "周K"});
    segments->setFrame({10, 10, 300, 30});
    root->addSubview(segments);
    std::vector<int> seen;
    auto id = segments->selectedSegmentIndexProperty().observe([&](const int& i) { seen.push_back(i); });
    int events = 0;
    segments->addTarget(ControlEvent::ValueChanged, [&](Control&) { ++events; });
    segments->setSelectedSegmentIndex(0);
    window->tap({260, 25});
    EXPECT_EQ(segments->selectedSegmentIndex(), 2);
    window->tap({260, 25});  // already selected: no event
    segments->setSelectedSegmentIndex(7);
    EXPECT_EQ(segments->selectedSegmentIndex(), SegmentedControl::kNoSegment);
    EXPECT_EQ(seen, (std::vector<int>{0, 2, -1}));
    EXPECT_EQ(events, 1);
    segments->setTitle("月K", 2);
    EXPECT_EQ(segments->titleForSegment(2), "月K");
    segments->selectedSegmentIndexProperty().removeObserver(id);
}

TEST_F(ControlsTest, SegmentTitlesShowWholeSelectedOrNot) {
    // A chart-period row with tight segments (51 points each) and small titles; the selected
    // segment has no font of its own.
    auto segments = makeView<SegmentedControl>(std::vector<std::string>{"分时", "日K", "周K", "月K", "分钟▽"});
    segments->setFrame({10, 10, 255, 28});
    segments->setTitleTextAttributes(TextAttributes(Font::system(11), Color::black()), ControlState::Normal);
    root->addSubview(segments);
    struct Case {
        const char* title;
        bool selected;
        bool whole;
    } cases[] = {{"60分钟▽", false, true}, {"60分钟▽", true, true}, {"15分钟▽", true, true},
                 {"六十分钟走势▽", true, false}};
    for (const auto& c : cases) {
        segments->setTitle(c.title, 4);
        segments->setSelectedSegmentIndex(c.selected ? 4 : 0);
        EXPECT_EQ(segments->showsWholeTitle(4), c.whole) << c.title << (c.selected ? " selected" : "");
    }
}

// Title attributes set for the normal state only: the segment the finger selects draws its title in
// the same font (white on the tinted fill), as tall as the others'.
TEST_F(ControlsTest, SelectedSegmentTakesTheNormalFont) {
    root->setBackgroundColor(Color::white());
    root->setFrame(Rect(0, 0, 320, 200));
    auto segments = makeView<SegmentedControl>(std::vector<std::string>{"HH", "HH"});
    segments->setFrame({10, 10, 300, 60});
    segments->setTintColor(Color::rgb255(0, 0, 200));
    segments->setTitleTextAttributes(TextAttributes(Font::system(30), Color::black()), ControlState::Normal);
    root->addSubview(segments);
    window->tap(centerOf(*segments) + Point{75, 0});
    ASSERT_EQ(segments->selectedSegmentIndex(), 1);

    const Bitmap& bitmap = window->render();
    const double scale = bitmap.scale();
    // Rows holding title ink within a segment, away from the outline: black on white, white on blue.
    auto inkRows = [&](double left, bool onTint) {
        int rows = 0;
        for (int y = static_cast<int>(14 * scale); y < static_cast<int>(66 * scale); ++y)
            for (int x = static_cast<int>((left + 10) * scale); x < static_cast<int>((left + 140) * scale); ++x) {
                const Color c = bitmap.pixel(x, y);
                if (onTint ? c.r > 0.5 : c.b < 0.5) {
                    ++rows;
                    break;
                }
            }
        return rows;
    };
    const int normal = inkRows(10, false), selected = inkRows(160, true);
    EXPECT_GT(normal, static_cast<int>(15 * scale));
    EXPECT_NEAR(selected, normal, scale);
}

TEST_F(ControlsTest, SwitchAndPageControlFollowTaps) {
    auto toggle = makeView<Switch>(Rect(10, 10, 0, 0));
    root->addSubview(toggle);
    int changes = 0;
    toggle->addTarget(ControlEvent::ValueChanged, [&](Control&) { ++changes; });
    window->tap(centerOf(*toggle));
    EXPECT_TRUE(toggle->isOn());
    clock.advance(500ms);  // the thumb slides over and its timer stops
    toggle->setOn(false);
    EXPECT_EQ(changes, 1);

    auto pages = makeView<PageControl>();
    pages->setNumberOfPages(4);
    pages->setFrame({0, 100, 320, 37});
    root->addSubview(pages);
    window->tap({300, 118});
    window->tap({300, 118});
    EXPECT_EQ(pages->currentPage(), 2);
    window->tap({10, 118});
    EXPECT_EQ(pages->currentPage(), 1);
    pages->setNumberOfPages(1);
    pages->setHidesForSinglePage(true);
    EXPECT_TRUE(pages->isHidden());
}

TEST_F(ControlsTest, LabelSizesItsTextAndKeepsItsLayout) {
    auto label = makeView<Label>(Rect(0, 0, 100, 20));
    root->addSubview(label);
    label->setFont(Font::system(14));
    label->setText("沪深两市今日共有三千余只股票上涨");
    Size single = label->sizeThatFits({100, 0});
    EXPECT_GT(single.width, 100);  // one line: as wide as the text
    label->setNumberOfLines(0);
    Size wrapped = label->sizeThatFits({100, 0});
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GT(wrapped.height, 2 * single.height);
    label->sizeToFit();
    window->render();
    EXPECT_FALSE(window->needsDisplay());
    int rebuilds = label->layout().rebuildCount();
    window->requestDisplay();
    window->render();
    EXPECT_EQ(label->layout().rebuildCount(), rebuilds);
    // A change marks the window for redrawing.
    label->setTextColor(Color::red());
    EXPECT_TRUE(window->needsDisplay());
}

// A single-line label measured and then drawn at its size in every frame, as charts place their
// labels, is laid out once: measuring does not undo the width it was drawn at. A text that no
// longer fits is measured whole.
TEST_F(ControlsTest, LabelMeasuredEachFrameKeepsItsLayout) {
    auto label = makeView<Label>(Rect(0, 0, 10, 10));
    root->addSubview(label);
    label->setFont(Font::system(14));
    label->setTextAlignment(TextAlignment::Right);
    label->setText("19.46");
    Size natural;
    int rebuilds = 0;
    for (int frame = 0; frame < 3; ++frame) {
        natural = label->sizeThatFits({1e6, 1e6});
        label->setFrame({{0, 0}, natural});
        window->requestDisplay();
        window->render();
        if (frame == 0) rebuilds = label->layout().rebuildCount();
    }
    EXPECT_EQ(label->layout().rebuildCount(), rebuilds);
    label->setText("19.46 19.46");
    EXPECT_GT(label->sizeThatFits({1e6, 1e6}).width, natural.width + 10);
    auto fresh = makeView<Label>();
    fresh->setFont(Font::system(14));
    fresh->setText("19.46 19.46");
    EXPECT_EQ(label->sizeThatFits({1e6, 1e6}), fresh->sizeThatFits({1e6, 1e6}));
}

TEST_F(ControlsTest, ImageViewFitsItsImageAndSwapsWhenHighlighted) {
    auto wide = Image::withColor(Color::red(), {40, 20});
    auto view = makeView<ImageView>(Rect(0, 0, 100, 100));
    view->setImage(wide);
    struct Case {
        ContentMode mode;
        Rect expected;
    } cases[] = {
        {ContentMode::ScaleToFill, {0, 0, 100, 100}},
        {ContentMode::ScaleAspectFit, {0, 25, 100, 50}},
        {ContentMode::ScaleAspectFill, {-50, 0, 200, 100}},
        {ContentMode::Center, {30, 40, 40, 20}},
    };
    for (auto& c : cases) {
        view->setContentMode(c.mode);
        EXPECT_EQ(view->imageRect(), c.expected);
    }
    auto other = Image::withColor(Color::black());
    view->setHighlightedImage(other);
    EXPECT_EQ(view->currentImage(), wide);
    view->setHighlighted(true);
    EXPECT_EQ(view->currentImage(), other);
}

TEST_F(ControlsTest, TouchesSentFromAHandlerWaitForTheCurrentEvent) {
    auto first = makeView<Button>(Rect(0, 0, 100, 40));
    auto second = makeView<Button>(Rect(0, 100, 100, 40));
    root->addSubview(first);
    root->addSubview(second);
    std::vector<std::string> taps;
    first->onTap([&] {
        taps.push_back("first");
        window->tap({50, 120});  // same finger id while the first touch is still being handled
    });
    second->onTap([&] { taps.push_back("second"); });
    window->tap({50, 20});
    EXPECT_EQ(taps, std::vector<std::string>{"first"});
    MainLoop::shared().drain();
    EXPECT_EQ(taps, (std::vector<std::string>{"first", "second"}));
}

// The ink of a text taller than its label is centred like any other, not pushed to the top and cut
// at the bottom: as many ink rows lie above the label's middle as below it, within a few pixels.
TEST_F(ControlsTest, LabelCentresTextTallerThanItsFrame) {
    root->setBackgroundColor(Color::white());
    root->setFrame(Rect(0, 0, 320, 200));
    auto label = makeView<Label>(Rect(10, 40, 200, 14));
    label->setFont(Font::system(17));
    label->setText("HHHH");
    root->addSubview(label);
    ASSERT_GT(label->sizeThatFits({200, 0}).height, 14);
    const Bitmap& bitmap = window->render();
    double scale = bitmap.scale();
    int top = -1, bottom = -1;
    for (int y = 0; y < bitmap.pixelHeight(); ++y)
        for (int x = static_cast<int>(10 * scale); x < static_cast<int>(210 * scale); ++x)
            if (bitmap.pixel(x, y).r < 0.5) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    ASSERT_GE(top, 0);
    double middle = (40 + 7) * scale;
    EXPECT_NEAR((top + bottom + 1) / 2.0, middle, 2 * scale);
}

// A label out of sight of a clipping box is not drawn; one whose frame lies outside but whose
// text, taller than the frame, reaches into the box is.
TEST_F(ControlsTest, LabelOutOfSightIsSkippedUnlessItsTextReachesIn) {
    class CountedLabel : public Label {
    public:
        using Label::Label;
        int draws = 0;
        void draw(GraphicsContext& ctx, const Rect& rect) override {
            ++draws;
            Label::draw(ctx, rect);
        }
    };
    root->setBackgroundColor(Color::white());
    root->setFrame(Rect(0, 0, 320, 300));
    auto box = makeView<View>(Rect(0, 100, 320, 100));
    box->setClipsToBounds(true);
    root->addSubview(box);
    auto reaching = makeView<CountedLabel>(Rect(10, -7, 200, 2));  // 5 points above the box
    reaching->setFont(Font::system(40));
    reaching->setText("HHHH");
    auto far = makeView<CountedLabel>(Rect(10, -400, 200, 20));
    far->setFont(Font::system(17));
    far->setText("HHHH");
    box->addSubview(reaching);
    box->addSubview(far);
    const Bitmap& bitmap = window->render();
    EXPECT_EQ(far->draws, 0);
    EXPECT_GT(reaching->draws, 0);
    const double scale = bitmap.scale();
    bool inkInTheBox = false;
    for (int y = static_cast<int>(100 * scale); y < static_cast<int>(110 * scale) && !inkInTheBox; ++y)
        for (int x = static_cast<int>(10 * scale); x < static_cast<int>(210 * scale) && !inkInTheBox; ++x)
            inkInTheBox = bitmap.pixel(x, y).r < 0.5;
    EXPECT_TRUE(inkInTheBox);
}

TEST(LabelFit, ShrinksASingleLineToItsWidthDownToTheMinimumScale) {
    Label label(Rect{{0, 0}, {40, 20}});
    label.setFont(Font::system(20));
    label.setText("-100.00%");
    EXPECT_EQ(label.effectiveFont().size(), 20);  // off: the text is cut, not shrunk
    label.setAdjustsFontSizeToFitWidth(true);
    const double fitted = label.effectiveFont().size();
    EXPECT_LT(fitted, 20);
    EXPECT_GE(fitted, 10);
    EXPECT_LE(label.textInkRect().width(), 41);
    label.setMinimumScaleFactor(0.9);
    EXPECT_EQ(label.effectiveFont().size(), 18);
    label.setText("1");
    EXPECT_EQ(label.effectiveFont().size(), 20);  // a text that fits keeps the font
}

// A text too long for its room shows its start, first glyph whole, and an ellipsis at its end: a
// field that is not being edited, and a button's title. (A field being edited shows the end, where
// typing happens.)
TEST_F(ControlsTest, LongTextsShowTheirStartWithAnEllipsis) {
    const std::string name = "我的长期持有的一些蓝筹股和其他";
    auto field = makeView<TextField>(Rect(0, 0, 90, 30));
    auto button = makeView<Button>(Rect(0, 40, 90, 30));
    auto shortField = makeView<TextField>(Rect(0, 80, 90, 30));
    auto shortButton = makeView<Button>(Rect(0, 120, 90, 30));
    for (auto& view : std::vector<std::shared_ptr<View>>{field, button, shortField, shortButton}) {
        view->setBackgroundColor(Color::white());
        root->addSubview(view);
    }
    field->setText(name);
    shortField->setText("我");
    for (auto& b : {button, shortButton}) {
        b->setTitleColor(Color::black());
        b->setContentHorizontalAlignment(Button::ContentAlignment::Left);
    }
    button->setTitle(name);
    shortButton->setTitle("我");
    const Bitmap& shot = window->render();
    auto ink = [&](const View& view, double x0, double x1) {
        int dark = 0;
        for (double x = x0; x < x1; x += 0.5)
            for (double y = 2; y < 28; y += 0.5)
                if (shot.colorAt(view.convertPointToWindow({x, y})).r < 0.5) ++dark;
        return dark;
    };
    struct Case {
        const View& full;
        const View& start;
        const char* what;
    } cases[] = {{*field, *shortField, "field"}, {*button, *shortButton, "button"}};
    for (const auto& c : cases) {
        // The first glyph is drawn where the text alone would draw it.
        double right = 89.5;
        while (right > 0 && ink(c.start, right, right + 0.5) == 0) right -= 0.5;
        EXPECT_EQ(ink(c.full, 0, right + 0.5), ink(c.start, 0, right + 0.5)) << c.what;
        // The text ends before the edge (in an ellipsis), not in a glyph cut at it.
        EXPECT_GT(ink(c.full, 60, 88), 0) << c.what;
        EXPECT_EQ(ink(c.full, 88.5, 90), 0) << c.what;
    }
}
