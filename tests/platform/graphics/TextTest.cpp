#include "graphics/Bitmap.h"
#include "graphics/GraphicsContext.h"
#include "graphics/TextLayout.h"

#include <gtest/gtest.h>

#include <pango/pangocairo.h>

using namespace zt;

namespace {
// The share of dark pixels in a rectangle (points).
double ink(const Bitmap& b, const Rect& r, bool (*isInk)(const Color&)) {
    int hits = 0, total = 0;
    for (double y = r.minY(); y < r.maxY(); y += 0.5)
        for (double x = r.minX(); x < r.maxX(); x += 0.5, ++total)
            if (isInk(b.colorAt({x, y}))) ++hits;
    return total ? double(hits) / total : 0;
}
bool dark(const Color& c) { return c.a > 0.5 && c.r < 0.5 && c.g < 0.5 && c.b < 0.5; }
bool reddish(const Color& c) { return c.a > 0.5 && c.r > 0.6 && c.g < 0.4 && c.b < 0.4; }
}  // namespace

TEST(Text, ChineseTextIsShapedWithTheCJKFace) {
    TextLayout layout;
    layout.setFont(Font::system(20));
    layout.setText("上证指数");
    // Full-width glyphs: one em each.
    Size s = layout.size();
    EXPECT_NEAR(s.width, 80, 2);
    EXPECT_GT(s.height, 20);
    // No glyph fell back to an empty box: Pango found a face for every character.
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout.pangoLayout()), 0);

    Bitmap b(200, 60, 2);
    b.clear(Color::white());
    GraphicsContext ctx(b);
    layout.draw(ctx, {0, 0}, Color::black());
    EXPECT_GT(ink(b, {0, 0, 80, s.height}, dark), 0.05);
}

TEST(Text, MeasuresTheSizeNeededAtAWidth) {
    Font font = Font::system(14);
    std::string text = "沪深两市今日共有三千余只股票上涨，成交额较上一交易日明显放大";
    Size oneLine = measureText(text, font);
    Size wrapped = measureText(text, font, 100.0);
    EXPECT_GT(oneLine.width, 300);
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GE(wrapped.height, 4 * oneLine.height - 1);
    // Two lines at most.
    Size twoLines = measureText(text, font, 100.0, 2, LineBreakMode::TruncateTail);
    EXPECT_NEAR(twoLines.height, 2 * oneLine.height, 2);
    Size clipped = measureText(text, font, 100.0, 2, LineBreakMode::Clip);
    EXPECT_NEAR(clipped.height, 2 * oneLine.height, 2);
    // Latin words wrap at spaces, not inside words.
    TextLayout words;
    words.setFont(font);
    words.setWidth(60);
    words.setText("alpha beta gamma");
    EXPECT_EQ(words.lineCount(), 3);
    EXPECT_EQ(measureText("", font), (Size{0, 0}));

    // A word broken between characters gets no hyphen: the first line holds as many letters as
    // fit, plain or attributed.
    const double tenLetters = measureText("abcdefghij", font).width;
    for (bool attributed : {false, true}) {
        TextLayout letters;
        letters.setFont(font);
        letters.setLineBreakMode(LineBreakMode::CharWrap);
        letters.setWidth(tenLetters + 0.5);
        if (attributed) letters.setAttributedText(AttributedString("abcdefghijabcdefghij"));
        else letters.setText("abcdefghijabcdefghij");
        ASSERT_EQ(letters.lineCount(), 2) << attributed;
        EXPECT_EQ(letters.indexAtPoint({1, letters.size().height * 0.75}), 10u) << attributed;
    }
}

TEST(Text, TruncatesWithAnEllipsisWithinTheLineLimit) {
    TextLayout layout;
    layout.setFont(Font::system(14));
    layout.setWidth(80);
    layout.setMaxLines(1);
    layout.setLineBreakMode(LineBreakMode::TruncateTail);
    layout.setText("贵州茅台酒股份有限公司");
    EXPECT_TRUE(layout.isTruncated());
    EXPECT_EQ(layout.lineCount(), 1);
    EXPECT_LE(layout.size().width, 80);
    layout.setText("茅台");
    EXPECT_FALSE(layout.isTruncated());
}

TEST(Text, AttributedRunsColourUnderlineAndResizeTheirPart) {
    AttributedString s("-5MA ", {Font::system(12), Color::black()});
    s.append("-10MA", {Font::system(12), Color::red(), UnderlineStyle::Single});
    TextLayout layout;
    layout.setFont(Font::system(12));
    layout.setAttributedText(s);
    Size size = layout.size();

    Bitmap b(300, 60, 2);
    b.clear(Color::white());
    GraphicsContext ctx(b);
    layout.draw(ctx, {0, 0}, Color::black());
    double split = measureText("-5MA ", Font::system(12)).width;
    EXPECT_GT(ink(b, {split, 0, size.width - split, size.height}, reddish), 0.02);
    EXPECT_EQ(ink(b, {0, 0, split - 1, size.height}, reddish), 0);
    // The underline: a red row under the glyphs across the run.
    bool underline = false;
    for (double y = size.height * 0.7; y < size.height + 2 && !underline; y += 0.5)
        underline = ink(b, {split + 2, y, size.width - split - 4, 0.5}, reddish) > 0.9;
    EXPECT_TRUE(underline);

    // A larger font in one run makes the line taller.
    AttributedString big("12.34");
    big.addAttributes(0, 2, {Font::system(30)});
    EXPECT_GT(measureText(big, Font::system(12)).height, measureText("12.34", Font::system(12)).height + 10);
    // Ranges beyond the text are clamped or ignored.
    big.addAttributes(3, 100, {std::nullopt, Color::red()});
    big.addAttributes(99, 1, {std::nullopt, Color::red()});
    EXPECT_EQ(big.runs().back().length, 2u);
}

TEST(Text, LayoutIsOnlyRebuiltWhenSomethingChanges) {
    TextLayout layout;
    layout.setText("成交量");
    layout.setWidth(100);
    int before = layout.rebuildCount();
    layout.setText("成交量");
    layout.setWidth(100);
    layout.setFont(layout.font());
    layout.size();
    EXPECT_EQ(layout.rebuildCount(), before);
    layout.setWidth(120);
    EXPECT_EQ(layout.rebuildCount(), before + 1);
}
