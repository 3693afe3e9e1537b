#include "graphics/Bitmap.h"
#include "graphics/FontPreload.h"
#include "graphics/GraphicsContext.h"
#include "graphics/TextContext.h"
#include "graphics/TextLayout.h"

#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <thread>
#include <tuple>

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
    // A width beyond what Pango can hold wraps nothing.
    EXPECT_EQ(measureText(text, Font::system(11), 1e12), measureText(text, Font::system(11)));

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

// A line limit that falls in a later paragraph ends the last line kept with "…", as one within the
// first paragraph does, whatever ends the paragraphs: the text draws as the lines kept followed by
// "…" would, uncut. A last line too full for the "…" gives up characters for it; a paragraph cut
// inside keeps Pango's own ellipsis; attributed text keeps its runs; a text that fits shows whole.
TEST(Text, ALineLimitInALaterParagraphEndsTheLastLineKeptWithAnEllipsis) {
    const Font font = Font::system(14);
    const double fiveCharacters = measureText("一二三四五", font).width + 0.5;
    struct Case {
        const char* name;
        std::string text;
        int lines;
        std::optional<std::string> shown;  // none: not cut
        bool attributed = false;
    } cases[] = {
        {"CR LF and CR", "第一行\r\n第二行\r第三行\r\n第四行", 2, "第一行\r\n第二行…"},
        {"LF, one line", "第一行\n第二行", 1, "第一行…"},
        {"paragraph separators", "第一行\u2029第二行\u2029第三行", 2, "第一行\u2029第二行…"},
        {"a full last line", "一二三四五\n六七八九十\n更多", 2, "一二三四五\n六七八九…"},
        {"a wrapped paragraph", "一二三\n四五六七八九十一二三四五\n更多", 2, "一二三\n四五六七…"},
        {"attributed", "第一行\n第二行\n第三行", 2, "第一行\n第二行…", true},
        {"within the limit", "第一行\n第二行", 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextLayout layout;
        layout.setFont(font);
        layout.setWidth(fiveCharacters);
        layout.setLineBreakMode(LineBreakMode::TruncateTail);
        layout.setMaxLines(c.lines);
        if (c.attributed) layout.setAttributedText(AttributedString(c.text, {font, Color::black()}));
        else layout.setText(c.text);
        const std::string laidOut = pango_layout_get_text(layout.pangoLayout());
        EXPECT_EQ(laidOut, c.shown.value_or(c.text));
        EXPECT_EQ(layout.isTruncated(), c.shown.has_value());
        EXPECT_EQ(layout.lineCount(), c.lines);
        EXPECT_EQ(layout.text(), c.text) << "the text itself is kept";

        // Drawn as the lines kept and "…" are, uncut.
        TextLayout expected;
        expected.setFont(font);
        expected.setWidth(fiveCharacters);
        expected.setText(c.shown.value_or(c.text));
        EXPECT_EQ(layout.size(), expected.size());
        Bitmap drawn(120, 120, 2), wanted(120, 120, 2);
        for (auto* bitmap : {&drawn, &wanted}) bitmap->clear(Color::white());
        GraphicsContext drawnContext(drawn), wantedContext(wanted);
        layout.draw(drawnContext, {0, 0}, Color::black());
        expected.draw(wantedContext, {0, 0}, Color::black());
        int differing = 0;
        for (int y = 0; y < drawn.pixelHeight(); ++y)
            for (int x = 0; x < drawn.pixelWidth(); ++x) differing += !(drawn.pixel(x, y) == wanted.pixel(x, y));
        EXPECT_EQ(differing, 0);
    }

    // Told a wider width, the layout lays out the whole text again and cuts it anew.
    TextLayout layout;
    layout.setFont(font);
    layout.setWidth(fiveCharacters);
    layout.setLineBreakMode(LineBreakMode::TruncateTail);
    layout.setMaxLines(2);
    layout.setText("一二三四五\n六七八九十\n更多");
    ASSERT_TRUE(layout.isTruncated());
    layout.setWidth(fiveCharacters * 3);
    EXPECT_EQ(std::string(pango_layout_get_text(layout.pangoLayout())), "一二三四五\n六七八九十…");
    layout.setMaxLines(3);
    EXPECT_FALSE(layout.isTruncated());
    EXPECT_EQ(std::string(pango_layout_get_text(layout.pangoLayout())), "一二三四五\n六七八九十\n更多");
    // Clipping modes cut without an ellipsis, as before.
    layout.setMaxLines(2);
    layout.setLineBreakMode(LineBreakMode::Clip);
    EXPECT_EQ(std::string(pango_layout_get_text(layout.pangoLayout())), "一二三四五\n六七八九十\n更多");
    EXPECT_EQ(layout.lineCount(), 2);
}

// A text cut by the line limit shows nothing past the cut, its runs cut with it: a face's box that
// starts the first line cut off is neither drawn nor reported, and the "…" is drawn in the look of
// the character before it, as the same text written without the face draws; a box on a kept line,
// also the last character kept, stays where it stood.
TEST(Text, ACutTextShowsNothingPastTheCut) {
    const Font font = Font::system(14);
    const TextAttributes look(font, Color::red());
    TextAttributes face = look;
    face.inlineBox = InlineBox{18, 14, 4, "face"};
    struct Case {
        const char* name;
        AttributedString text;
        AttributedString shown;  // the lines kept and "…", uncut
        std::vector<std::size_t> boxes;
    };
    auto text = [&](std::initializer_list<std::pair<const char*, bool>> parts) {
        AttributedString built;
        for (const auto& [part, isFace] : parts) built.append(part, isFace ? face : look);
        return built;
    };
    const std::vector<Case> cases = {
        {"a face starting the first line cut off", text({{"第一行\n第二行\n", false}, {"\uFFFC", true}, {"第三行", false}}),
         text({{"第一行\n第二行…", false}}), {}},
        {"a face starting a kept line", text({{"第一行\n", false}, {"\uFFFC", true}, {"第二行\n第三行", false}}),
         text({{"第一行\n", false}, {"\uFFFC", true}, {"第二行…", false}}), {std::string("第一行\n").size()}},
        {"a face ending the last line kept", text({{"第一行\n第二行", false}, {"\uFFFC", true}, {"\n第三行", false}}),
         text({{"第一行\n第二行", false}, {"\uFFFC", true}, {"…", false}}), {std::string("第一行\n第二行").size()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextLayout layout, expected;
        for (TextLayout* each : {&layout, &expected}) {
            each->setFont(font);
            each->setWidth(200);
        }
        layout.setLineBreakMode(LineBreakMode::TruncateTail);
        layout.setMaxLines(2);
        layout.setAttributedText(c.text);
        expected.setAttributedText(c.shown);
        ASSERT_EQ(std::string(pango_layout_get_text(layout.pangoLayout())), c.shown.text());
        ASSERT_TRUE(layout.isTruncated());

        std::vector<std::size_t> boxes;
        for (const auto& placed : layout.inlineBoxes()) boxes.push_back(placed.index);
        EXPECT_EQ(boxes, c.boxes);
        const auto wantedBoxes = expected.inlineBoxes();
        ASSERT_EQ(layout.inlineBoxes().size(), wantedBoxes.size());
        for (std::size_t k = 0; k < wantedBoxes.size(); ++k) EXPECT_EQ(layout.inlineBoxes()[k].rect, wantedBoxes[k].rect);

        Bitmap drawn(400, 120, 2), wanted(400, 120, 2);  // 200 x 60 points
        for (auto* bitmap : {&drawn, &wanted}) bitmap->clear(Color::white());
        GraphicsContext drawnContext(drawn), wantedContext(wanted);
        layout.draw(drawnContext, {0, 0}, Color::black());
        expected.draw(wantedContext, {0, 0}, Color::black());
        int differing = 0;
        for (int y = 0; y < drawn.pixelHeight(); ++y)
            for (int x = 0; x < drawn.pixelWidth(); ++x) differing += !(drawn.pixel(x, y) == wanted.pixel(x, y));
        EXPECT_EQ(differing, 0);
        // The "…" is drawn, in the colour of the text before it.
        const Rect start = layout.caretRect(c.shown.length() - std::string("…").size());
        const Rect end = layout.caretRect(c.shown.length());
        auto redInk = [](const Color& c) { return c.a > 0.5 && c.r - c.g > 0.25 && c.r - c.b > 0.25; };
        EXPECT_GT(ink(drawn, {start.x(), start.y(), end.x() - start.x(), start.height()}, redInk), 0) << "no red \"…\"";
    }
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

// Every size is laid out at one size and drawn scaled: it must measure, wrap and draw as Pango
// laying the text out at that size itself.
TEST(Text, AnySizeMeasuresWrapsAndDrawsAsPangoAtThatSize) {
    const std::string text = "上证指数 3,245.67 +1.25% 深证成指 Abc";
    for (const Font& font : {Font::system(11), Font::system(12.5), Font::boldSystem(15), Font::system(17),
                             Font::boldSystem(20), Font("HelveticaNeue-Thin", 33, FontWeight::Light)}) {
        SCOPED_TRACE(font.size());
        TextLayout layout;
        layout.setFont(font);
        layout.setWidth(120);
        layout.setText(text);

        std::lock_guard textInUse(textLock());
        PangoLayout* direct = pango_layout_new(sharedTextContext());
        PangoFontDescription* desc = font.makeDescription();
        pango_layout_set_font_description(direct, desc);
        pango_font_description_free(desc);
        pango_layout_set_wrap(direct, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_width(direct, 120 * PANGO_SCALE);
        pango_layout_set_text(direct, text.c_str(), -1);
        PangoRectangle ink, logical;
        pango_layout_get_extents(direct, &ink, &logical);
        EXPECT_EQ(layout.lineCount(), pango_layout_get_line_count(direct));
        EXPECT_NEAR(layout.inkRect().width(), ink.width / double(PANGO_SCALE), 0.02);
        EXPECT_NEAR(layout.inkRect().y(), ink.y / double(PANGO_SCALE), 0.02);
        EXPECT_EQ(layout.size().height, std::ceil(logical.height / double(PANGO_SCALE)));
        EXPECT_NEAR(font.lineHeight() * layout.lineCount(), logical.height / double(PANGO_SCALE), 0.05);

        // The same pixels, at a fractional origin on a 2x bitmap.
        Bitmap scaled(140, 140, 2), reference(140, 140, 2);
        for (Bitmap* b : {&scaled, &reference}) b->clear(Color::white());
        GraphicsContext scaledContext(scaled);
        layout.draw(scaledContext, {3.3, 2.7}, Color::black());
        GraphicsContext referenceContext(reference);
        cairo_t* cr = referenceContext.cairo();
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, 3.3, 2.7);
        pango_cairo_show_layout(cr, direct);
        g_object_unref(direct);
        int differing = 0;
        for (double y = 0; y < 140; y += 0.5)
            for (double x = 0; x < 140; x += 0.5)
                if (scaled.colorAt({x, y}) != reference.colorAt({x, y})) ++differing;
        EXPECT_EQ(differing, 0);
    }
}

// What an attributed text gives in points (a box, line spacing, a run's font) stays in points
// when the layout's own font, and so its scale, changes after it.
TEST(Text, AttributedTextKeepsItsPointsWhenTheFontChanges) {
    AttributedString s("价格");
    TextAttributes boxed;
    boxed.inlineBox = InlineBox{20, 14, 4, {}};
    s.append("\uFFFC", boxed);
    s.append("元", {Font::system(30)});
    TextLayout layout;
    layout.setFont(Font::system(12));
    layout.setAttributedText(s);
    const auto before = layout.inlineBoxes();
    const double tall = measureText(AttributedString("元", {Font::system(30)}), Font::system(30)).height;
    layout.setFont(Font::system(24));
    const auto after = layout.inlineBoxes();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NEAR(after[0].rect.width(), 20, 0.01);
    EXPECT_NEAR(after[0].rect.height(), 18, 0.01);
    EXPECT_GT(after[0].rect.x(), before[0].rect.x() + 20);  // the two characters before it doubled
    EXPECT_NEAR(layout.size().height, tall, 1);
}

// Fonts loaded on another thread while this one lays text out: the same sizes and pixels.
TEST(Text, PreloadingFontsElsewhereChangesNoLayout) {
    const std::string text = "自选股 600000 浦发银行 +2.15%";
    auto render = [&](const Font& font) {
        TextLayout layout;
        layout.setFont(font);
        layout.setText(text);
        Bitmap b(200, 30, 2);
        b.clear(Color::white());
        GraphicsContext ctx(b);
        layout.draw(ctx, {0.5, 0.5}, Color::black());
        return std::make_pair(layout.size(), ink(b, {0, 0, 200, 30}, dark));
    };
    std::vector<Font> fonts;
    for (double size : {13.0, 16.0, 19.0}) fonts.insert(fonts.end(), {Font::system(size), Font::boldSystem(size)});
    std::vector<std::pair<Size, double>> before;
    for (const Font& font : fonts) before.push_back(render(font));
    for (int round = 0; round < 3; ++round) {
        std::vector<FontToPreload> preloads;
        for (const Font& font : fonts) preloads.push_back({font, text});
        preloadFonts(preloads, 2);
        for (std::size_t i = 0; i < fonts.size(); ++i) EXPECT_EQ(render(fonts[i]), before[i]) << i;
    }
}

// Layouts of one process share one context whichever thread makes them: made, measured, drawn and
// released on several threads at once, each gives what it gives on this one.
TEST(Text, LayoutsOnManyThreadsMeasureAndDrawAsOnOne) {
    const std::vector<std::string> texts = {"上证指数 3,245.67", "深证成指 +1.25%", "Abc 自选 600000", "涨跌幅 -0.83%"};
    auto render = [](const std::string& text, const Font& font) {
        TextLayout layout;
        layout.setFont(font);
        layout.setWidth(90);
        layout.setText(text);
        Bitmap b(200, 60, 2);
        b.clear(Color::white());
        GraphicsContext ctx(b);
        layout.draw(ctx, {0.5, 0.5}, Color::black());
        return std::make_tuple(layout.size(), layout.lineCount(), ink(b, {0, 0, 100, 60}, dark));
    };
    const std::vector<Font> fonts = {Font::system(12), Font::boldSystem(15), Font::system(21)};
    std::vector<std::tuple<Size, int, double>> expected;
    for (const auto& text : texts)
        for (const Font& font : fonts) expected.push_back(render(text, font));

    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                std::size_t i = 0;
                for (const auto& text : texts)
                    for (const Font& font : fonts)
                        if (render(text, font) != expected[i++]) ++mismatches[t];
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// The Pango layout is made on first use: every setting given before then must reach it as one
// given afterwards does.
TEST(Text, SettingsGivenBeforeTheFirstMeasureAreKept) {
    struct Case {
        std::string text;
        std::optional<double> width;
        int maxLines;
        LineBreakMode mode;
        TextAlignment alignment;
        Font font;
    };
    const std::vector<Case> cases = {
        {"上证指数 深证成指 创业板指 科创50", 60, 2, LineBreakMode::TruncateTail, TextAlignment::Right, Font::boldSystem(15)},
        {"浦发银行 600000 平安银行 000001", 70, 0, LineBreakMode::CharWrap, TextAlignment::Center, Font::system(11)},
        {"Abc def ghi jkl", std::nullopt, 1, LineBreakMode::TruncateHead, TextAlignment::Left, Font::system(30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto configure = [&](TextLayout& layout) {
            layout.setFont(c.font);
            layout.setWidth(c.width);
            layout.setMaxLines(c.maxLines);
            layout.setLineBreakMode(c.mode);
            layout.setAlignment(c.alignment);
        };
        TextLayout before;
        configure(before);
        before.setText(c.text);
        TextLayout after;
        after.setText("x");
        after.size();  // made with the defaults
        configure(after);
        after.setText(c.text);
        EXPECT_EQ(before.size(), after.size());
        EXPECT_EQ(before.lineCount(), after.lineCount());
        EXPECT_EQ(before.isTruncated(), after.isTruncated());
        EXPECT_EQ(before.inkRect(), after.inkRect());
    }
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
