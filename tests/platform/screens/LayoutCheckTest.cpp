/*
 * Views are placed under a 320 by 568 window, and checkLayout is run over the whole tree. Each
 * reported problem carries a path of class names, with a #tag where one is set, plus a text
 * reason. The tests check that off-window and clipped-away views are found and that hidden,
 * transparent, empty and overflow-allowed views are passed over. They also check that scroll
 * content is bounded by its content size rather than its frame, and that labels with cut text are
 * found. describeLayoutProblems only formats a list for failure messages.
 */
#include "screens/LayoutCheck.h"
#include "screens/ScrollView.h"
#include "views/Label.h"
#include "views/Switch.h"
#include "views/Window.h"

#include <gtest/gtest.h>

using namespace zt;

namespace {

class LayoutCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<Window>(DeviceProfile::base());  // 320 x 568 points
        root = makeView<View>(Rect(0, 0, 320, 568));
        window->setRootView(root);
    }
    // Keeps only the paths, in the order checkLayout reports them, so a test can compare whole
    // lists.
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        for (const auto& p : checkLayout(*window)) out.push_back(p.path);
        return out;
    }
    // The font size defaults to 17 points, the size the label cases are judged against.
    std::shared_ptr<Label> label(const Rect& frame, const std::string& text, double size = 17) {
        auto l = makeView<Label>(frame);
        l->setFont(Font::system(size));
        l->setText(text);
        return l;
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<View> root;
};

}  // namespace

TEST_F(LayoutCheckTest, ReportsAControlPlacedOffScreenByItsPath) {
    auto cell = makeView<View>(Rect(0, 100, 320, 44));
    cell->setTag(7);
    root->addSubview(cell);
    auto onScreen = makeView<Switch>();
    // Keeps the switch's own size and moves only its origin.
    onScreen->setFrame(Rect(255, 6, onScreen->frame().width(), onScreen->frame().height()));
    cell->addSubview(onScreen);
    EXPECT_TRUE(paths().empty()) << describeLayoutProblems(checkLayout(*window));

    // What a flexible left margin inside a 0-wide content view did: the width added twice.
    auto offScreen = makeView<Switch>();
    offScreen->setTag(2);
    // Starting at x 574, this switch lies wholly to the right of the 320-point window.
    offScreen->setFrame(Rect(574, 6, 51, 31));
    cell->addSubview(offScreen);
    auto problems = checkLayout(*window);
    ASSERT_EQ(problems.size(), 1u) << describeLayoutProblems(problems);
    EXPECT_EQ(problems[0].path, "Window/View/View#7/Switch#2");
    EXPECT_NE(problems[0].problem.find("the window"), std::string::npos) << problems[0].problem;

    // Allowed to overflow: passed over with all it holds.
    offScreen->setAllowsOverflow(true);
    EXPECT_TRUE(paths().empty());
}

TEST_F(LayoutCheckTest, ClippingAncestorsAndScrollContentBoundWhereViewsMayLie) {
    auto clip = makeView<View>(Rect(10, 10, 100, 100));
    clip->setClipsToBounds(true);
    root->addSubview(clip);
    auto hanging = makeView<View>(Rect(80, 10, 40, 20));
    clip->addSubview(hanging);
    // Outside the window, a view under a clipping one reports the outermost offender only.
    auto outside = makeView<View>(Rect(300, 500, 50, 100));
    outside->addSubview(makeView<View>(Rect(0, 0, 10, 10)));
    root->addSubview(outside);
    // Hidden, transparent and empty views are not seen.
    auto hidden = makeView<View>(Rect(400, 0, 10, 10));
    hidden->setHidden(true);
    auto clear = makeView<View>(Rect(400, 0, 10, 10));
    clear->setAlpha(0);
    root->addSubview(hidden);
    root->addSubview(clear);
    root->addSubview(makeView<View>(Rect(400, 0, 0, 0)));
    // The clipped child comes first, then the off-window view; that view's own child is not listed
    // separately.
    EXPECT_EQ(paths(), (std::vector<std::string>{"Window/View/View/View", "Window/View/View"}));

    // Scrolled-away content is fine; content beyond the content size is not.
    hanging->removeFromSuperview();
    outside->removeFromSuperview();
    auto scroll = makeView<ScrollView>(Rect(0, 200, 320, 200));
    scroll->setContentSize({320, 1000});
    root->addSubview(scroll);
    // At 900 to 1000 inside a 200-tall scroll view, this child lies outside the frame but inside
    // the 1000-point content, so it passes.
    scroll->addSubview(makeView<View>(Rect(0, 900, 320, 100)));
    EXPECT_TRUE(paths().empty()) << describeLayoutProblems(checkLayout(*window));
    // Reaching to 1010, this child passes the content size by 10 points and is reported.
    scroll->addSubview(makeView<View>(Rect(0, 990, 320, 20)));
    EXPECT_EQ(paths(), (std::vector<std::string>{"Window/View/ScrollView/View"}));
}

TEST_F(LayoutCheckTest, ReportsLabelsWhoseTextIsCut) {
    struct Case {
        const char* name;
        Rect frame;
        const char* text;
        int lines;
        LineBreakMode mode;
        bool cut;
    } cases[] = {
        {"fits", {0, 0, 200, 24}, "行情刷新", 1, LineBreakMode::TruncateTail, false},
        // A 17-point line in a 20-point label, centred: the glyphs fit, the leading does not matter.
        {"leading only", {0, 0, 200, 20}, "行情刷新", 1, LineBreakMode::TruncateTail, false},
        {"too low", {0, 0, 200, 10}, "行情刷新", 1, LineBreakMode::TruncateTail, true},
        {"second line cut", {0, 0, 60, 24}, "如果您要关闭或开启消息通知", 0, LineBreakMode::WordWrap, true},
        {"wraps within", {0, 0, 60, 200}, "如果您要关闭或开启消息通知", 0, LineBreakMode::WordWrap, false},
        {"too narrow, clipped", {0, 0, 40, 24}, "沪深行情自选预警", 1, LineBreakMode::Clip, true},
        {"too narrow, truncated", {0, 0, 40, 24}, "沪深行情自选预警", 1, LineBreakMode::TruncateTail, false},
    };
    for (const auto& c : cases) {
        auto l = label(c.frame, c.text);
        l->setNumberOfLines(c.lines);
        l->setLineBreakMode(c.mode);
        root->addSubview(l);
        auto problems = checkLayout(*window);
        EXPECT_EQ(!problems.empty(), c.cut) << c.name << "\n" << describeLayoutProblems(problems);
        // Each case adds one label and removes it after checking, so only that case's label can be
        // reported.
        l->removeFromSuperview();
    }
}
