/*
 * Builds one screen that shows each kind of control next to a custom-drawn panel of graphics
 * primitives, laid out for a given DeviceProfile. buildGallery places the sections from top to
 * bottom with a running y cursor. It scales lengths and font sizes through a Scaler whose factor
 * comes from the profile's screen class, while SVG images are rendered at the profile's pixel
 * scale. PrimitivesView draws its panel straight into the GraphicsContext with that same Scaler.
 * makeGalleryWindow wraps the built view in a Window, and writeGalleryPNGs does this for the base,
 * medium and large profiles in turn, saving each window as a PNG.
 */
#include "gallery/Gallery.h"

#include "graphics/GraphicsContext.h"
#include "views/ActivitySpinner.h"
#include "views/Button.h"
#include "views/ImageView.h"
#include "views/Label.h"
#include "views/PageControl.h"
#include "views/SegmentedControl.h"
#include "views/Switch.h"
#include "views/TextField.h"

#include <cmath>
#include <filesystem>
#include <numbers>

namespace zt::gallery {

namespace {
// Shared palette: kRise marks rising prices (the quote's gains, and candles whose close is at or
// above the open) and kFall marks falling ones. The rest are the text, rule, accent and page
// colours.
const Color kRise = Color::rgb255(233, 75, 53);
const Color kFall = Color::rgb255(0, 166, 81);
const Color kText = Color::rgb255(53, 53, 53);
const Color kSecondary = Color::rgb255(130, 130, 130);
const Color kLine = Color::rgb255(218, 218, 218);
const Color kAccent = Color::rgb255(70, 144, 239);
const Color kPage = Color::rgb255(248, 248, 248);

// SVG sources passed to Image::fromSVGData, which renders them at the size asked for. The bubble
// is also used at its own size and stretched as a nine-slice image.
constexpr const char* kStarSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
    R"(<path d="M12 2l2.9 6.3 6.9.7-5.2 4.6 1.5 6.8L12 17l-6.1 3.4 1.5-6.8L2.2 9l6.9-.7z" fill="#FEBE00" stroke="#E09800"/></svg>)";
constexpr const char* kSearchSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<circle cx="6.5" cy="6.5" r="5" fill="none" stroke="#828282" stroke-width="1.6"/>)"
    R"(<path d="M10.2 10.2L15 15" stroke="#828282" stroke-width="1.8" stroke-linecap="round"/></svg>)";
constexpr const char* kBubbleSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30">)"
    R"(<rect x="1" y="1" width="28" height="28" rx="8" fill="#E7F1FD" stroke="#4690EF" stroke-width="2"/></svg>)";

// Sizes are given for the base screen and grow with the screen class.
struct Scaler {
    // Factor from classFactor; it is 1 on the base screen class.
    double k;
    // Lengths are rounded to whole points so edges stay on the grid: s(44) with k = 1.12 gives
    // 49.28, which becomes 49.
    double operator()(double v) const { return std::round(v * k); }
    // Font sizes are scaled but not rounded, so 15 with k = 1.29 stays 19.35. The empty family
    // leaves the choice of face to Font.
    Font font(double size, FontWeight w = FontWeight::Regular) const { return Font({}, size * k, w); }
};

// Maps the screen class to the factor that every length is multiplied by. The return after the
// switch covers any value outside the three listed classes.
double classFactor(const DeviceProfile& p) {
    switch (p.screenClass()) {
        case ScreenClass::Large: return 1.29;
        case ScreenClass::Medium: return 1.12;
        case ScreenClass::Base: return 1;
    }
    return 1;
}

std::shared_ptr<Label> label(const std::string& text, const Font& font, const Color& color, const Rect& frame) {
    auto l = makeView<Label>(frame);
    l->setText(text);
    l->setFont(font);
    l->setTextColor(color);
    return l;
}

// Paths, strokes, fills, gradients, clipping and transforms, plus a small candlestick chart.
class PrimitivesView : public View {
public:
    // Keeps the Scaler so the drawing grows with the screen class like the rest of the gallery.
    explicit PrimitivesView(Scaler s) : s_(s) {}

    // Splits the width into four equal columns (cell) and draws three bands. Stroke attributes go
    // at the top; fills, gradients and a clipped transform go in the middle; a candlestick chart
    // fills whatever height is left below.
    void draw(GraphicsContext& ctx, const Rect&) override {
        double w = bounds().width(), cell = w / 4;
        // Row 1: line widths and caps; joins; a dashed line.
        ctx.setStrokeColor(kText);
        LineCap caps[] = {LineCap::Butt, LineCap::Round, LineCap::Square};
        // Three horizontal lines of width 1, 3 and 5 (scaled), each with its own cap, stacked 10
        // points apart.
        for (int i = 0; i < 3; ++i) {
            ctx.setLineWidth(s_(1 + 2 * i));
            ctx.setLineCap(caps[i]);
            ctx.strokeLine({s_(10), s_(10 + 10 * i)}, {cell - s_(10), s_(10 + 10 * i)});
        }
        // Puts the default cap back so later strokes are not drawn with the last cap the loop set.
        ctx.setLineCap(LineCap::Butt);
        LineJoin joins[] = {LineJoin::Miter, LineJoin::Round, LineJoin::Bevel};
        ctx.setLineWidth(s_(5));
        for (int i = 0; i < 3; ++i) {
            ctx.setLineJoin(joins[i]);
            // Three carets in the second column, a third of a column apart. All are 5 points wide
            // so the join shapes differ visibly.
            double x = cell + s_(8) + i * cell / 3;
            ctx.beginPath();
            ctx.moveTo({x, s_(36)});
            ctx.lineTo({x + s_(8), s_(16)});
            ctx.lineTo({x + s_(16), s_(36)});
            ctx.strokePath();
        }
        // Resets join, width and colour before the dashes. The first dash pattern is 2 on, 2 off;
        // the second alternates a long and a short dash.
        ctx.setLineJoin(LineJoin::Miter);
        ctx.setLineWidth(1);
        ctx.setStrokeColor(kSecondary);
        ctx.setLineDash({s_(2), s_(2)});
        ctx.strokeLine({2 * cell + s_(6), s_(12)}, {3 * cell - s_(6), s_(12)});
        ctx.setLineDash({s_(6), s_(3), s_(1), s_(3)});
        ctx.strokeLine({2 * cell + s_(6), s_(24)}, {3 * cell - s_(6), s_(24)});
        ctx.clearLineDash();
        // Arc and ellipse.
        ctx.setStrokeColor(kAccent);
        ctx.setLineWidth(s_(3));
        ctx.beginPath();
        // Arc of radius 14 centred in the fourth column, sweeping from π to 2.5π, which is three
        // quarters of a circle.
        ctx.addArc({3 * cell + cell / 2, s_(24)}, s_(14), std::numbers::pi, 2.5 * std::numbers::pi);
        ctx.strokePath();
        // A half-transparent ellipse is drawn over the arc to show alpha blending.
        ctx.setFillColor(kRise.withAlpha(0.5));
        ctx.fillEllipse({3 * cell + s_(8), s_(18), cell - s_(16), s_(14)});

        // Row 2: filled and stroked rectangle, rounded rectangle, gradients, clip, transform.
        double y = s_(46), h = s_(40);
        ctx.setFillColor(kFall);
        ctx.fillRect({s_(6), y, cell / 2 - s_(8), h});
        ctx.setStrokeColor(kText);
        ctx.setLineWidth(1);
        // The half-point offset puts the centre of the one-point stroke inside whole-point edges,
        // and the height shrinks by 1 to match.
        ctx.strokeRect({cell / 2 + 0.5, y + 0.5, cell / 2 - s_(6), h - 1});
        ctx.beginPath();
        ctx.addRoundedRect({cell + s_(6), y, cell - s_(12), h}, s_(10));
        // The rounded rectangle's path is filled with a two-stop gradient running diagonally
        // across its column.
        ctx.fillPathWithLinearGradient({{{0, kAccent}, {1, Color::rgb255(231, 241, 253)}}}, {cell, y}, {2 * cell, y + h});
        ctx.beginPath();
        ctx.addEllipse({2 * cell + s_(6), y, cell - s_(12), h});
        // Radial gradient from a 1-point circle a little up and left of the ellipse's centre out
        // to a circle of radius h / 1.2, giving a lit, rounded look.
        ctx.fillPathWithRadialGradient({{{0, Color::white()}, {1, kRise}}}, {2.5 * cell - s_(6), y + h / 3}, 1,
                                       {2.5 * cell, y + h / 2}, h / 1.2);
        // Stripes clipped to a circle, drawn rotated.
        ctx.save();
        ctx.beginPath();
        ctx.addEllipse({3 * cell + (cell - h) / 2, y, h, h});
        ctx.clip();
        ctx.translate(3.5 * cell, y + h / 2);
        ctx.rotate(std::numbers::pi / 6);
        // Thirteen stripes, each 5 points wide and 2h tall, centred on the circle; being twice the
        // circle's height, they still cover it after the 30° rotation. For negative odd i, i % 2
        // is −1, which still counts as true, so the colours keep alternating across zero.
        for (int i = -6; i <= 6; ++i) {
            ctx.setFillColor(i % 2 ? Color::rgb255(254, 190, 0) : Color::rgb255(143, 63, 175));
            ctx.fillRect({i * s_(5), -h, s_(5), 2 * h});
        }
        ctx.restore();

        // Row 3: a small candlestick chart with a moving average, 300 segments' worth of drawing style.
        double top = s_(94), chartH = bounds().height() - top - s_(4);
        // A grid of four dotted rules divides the chart into thirds, from top down to 4 points
        // above the view's bottom.
        ctx.setStrokeColor(kLine);
        ctx.setLineWidth(0.5);
        ctx.setLineDash({1, 1});
        for (int j = 0; j <= 3; ++j) ctx.strokeLine({0, top + j * chartH / 3}, {w, top + j * chartH / 3});
        ctx.clearLineDash();
        // price starts at 50 and each candle opens at the previous close. step is the width given
        // to each of the 30 candles.
        double price = 50, step = w / 30;
        std::vector<Point> ma;
        double sum = 0;
        std::vector<double> closes;
        for (int i = 0; i < 30; ++i) {
            // Closes come from fixed sine and cosine terms, so the chart is the same on every
            // draw.
            double open = price, close = price + std::sin(i * 1.7) * 4 + std::cos(i * 0.6) * 2;
            double hi = std::max(open, close) + 2 + (i % 3), lo = std::min(open, close) - 2 - (i % 2);
            // Maps prices 35…70 onto the chart: 35 lands on the bottom (top + chartH), 70 on top,
            // and 52.5 halfway. Prices outside that range land outside the band.
            auto yOf = [&](double v) { return top + chartH * (1 - (v - 35) / 35); };
            double x = step * i + step / 2;
            ctx.setStrokeColor(close >= open ? kRise : kFall);
            ctx.setLineWidth(1);
            ctx.strokeLine({x, yOf(hi)}, {x, yOf(lo)});
            ctx.setLineWidth(step * 0.7);
            // The body is a stroke 0.7 of a step wide, running from open to close. When the two
            // are equal it is lengthened by half a point so a flat candle still shows.
            ctx.strokeLine({x, yOf(open)}, {x, yOf(close) + (close == open ? 0.5 : 0)});
            closes.push_back(close);
            sum += close;
            // Keeps a running sum of the last five closes. Once a sixth close is in, the one that
            // left the window (closes[size − 6]) is taken out; at i = 5 that is closes[0].
            if (closes.size() > 5) sum -= closes[closes.size() - 6];
            // The average starts at the fifth candle, so 26 points are plotted for 30 candles.
            if (closes.size() >= 5) ma.push_back({x, yOf(sum / 5)});
            price = close;
        }
        ctx.setStrokeColor(Color::rgb255(254, 190, 0));
        ctx.setLineWidth(1);
        ctx.setLineJoin(LineJoin::Round);
        ctx.beginPath();
        // The first point starts the path and each later one extends it.
        for (std::size_t i = 0; i < ma.size(); ++i) i ? ctx.lineTo(ma[i]) : ctx.moveTo(ma[i]);
        ctx.strokePath();
    }

private:
    Scaler s_;
};

// Builds the whole gallery as one root view the size of the screen. Each section adds its views to
// root, or to a strip inside it, at the current y, then advances y by its height plus a gap. All
// lengths pass through s, while scaleForImages is the profile's pixel scale, given to SVG
// rendering so images match the screen's density.
std::shared_ptr<View> buildGallery(const DeviceProfile& profile) {
    Scaler s{classFactor(profile)};
    double scaleForImages = profile.scale;
    Size screen = profile.screenSize();
    double W = screen.width, pad = s(10);
    auto root = makeView<View>(Rect({0, 0}, screen));
    root->setBackgroundColor(kPage);

    // Header bar.
    auto bar = makeView<View>(Rect(0, 0, W, s(44)));
    bar->setBackgroundColor(Color::rgb255(42, 50, 63));
    root->addSubview(bar);
    auto title = label("控件一览 · Gallery (" + profile.name + ")", s.font(16.5, FontWeight::Bold), Color::white(),
                       {0, 0, W, s(44)});
    title->setTextAlignment(TextAlignment::Center);
    bar->addSubview(title);
    double y = s(44) + s(6);

    // Text: colours, wrapping, attributed runs, ellipsis.
    auto quote = makeView<Label>(Rect(pad, y, W - 2 * pad, s(22)));
    // One label built from runs with different fonts, colours and an underline, to show attributed
    // text.
    AttributedString q("上证指数 ", {s.font(15, FontWeight::Bold), kText});
    q.append("3245.67 ", {s.font(15), kRise});
    q.append("+1.23%", {s.font(15), kRise, UnderlineStyle::Single});
    q.append("  深证成指 ", {s.font(15, FontWeight::Bold), kText});
    q.append("-0.45%", {s.font(15), kFall});
    quote->setAttributedText(q);
    root->addSubview(quote);
    y += s(24);
    auto body = label("沪深两市今日共有三千余只股票上涨，成交额较上一交易日明显放大；Wrapping mixes 中文 and Latin words.",
                      s.font(12), kSecondary, {pad, y, W - 2 * pad, s(34)});
    // Zero lines means no line limit; with word wrapping the text breaks at word boundaries in
    // both scripts.
    body->setNumberOfLines(0);
    body->setLineBreakMode(LineBreakMode::WordWrap);
    root->addSubview(body);
    y += s(36);
    auto legend = makeView<Label>(Rect(pad, y, W / 2 - pad, s(16)));
    AttributedString ma("-5MA ", {s.font(10), Color::rgb255(254, 190, 0)});
    ma.append("-10MA ", {s.font(10), Color::rgb255(64, 132, 210)});
    ma.append("-20MA", {s.font(10), Color::rgb255(227, 25, 163)});
    legend->setAttributedText(ma);
    root->addSubview(legend);
    // Truncating at the tail makes the overlong name end in an ellipsis inside its half-width
    // frame.
    auto cut = label("贵州茅台酒股份有限公司（长名称被截断）", s.font(12), kText, {W / 2, y, W / 2 - pad, s(16)});
    cut->setLineBreakMode(LineBreakMode::TruncateTail);
    root->addSubview(cut);
    y += s(22);

    // Buttons in each state.
    auto normalBg = Image::withColor(kAccent);
    auto pressedBg = Image::withColor(Color::rgb255(40, 100, 190));
    auto disabledBg = Image::withColor(Color::rgb255(187, 187, 187));
    auto selectedBg = Image::withColor(kRise);
    const char* states[] = {"正常", "按下", "选中", "禁用"};
    // Four buttons share the width between the paddings, with three gaps of s(6). At width 320 and
    // k = 1, each is (320 − 20 − 18) / 4 = 70.5 points.
    double bw = (W - 2 * pad - 3 * s(6)) / 4;
    for (int i = 0; i < 4; ++i) {
        auto b = makeView<Button>(Rect(pad + i * (bw + s(6)), y, bw, s(32)));
        b->setTitleFont(s.font(14));
        b->setTitle(states[i]);
        // Every button gets a separate title for the selected state, so only the third button,
        // which is selected, shows it.
        b->setTitle("已选中", ControlState::Selected);
        b->setTitleColor(Color::rgb255(240, 240, 240), ControlState::Disabled);
        b->setBackgroundImage(normalBg);
        b->setBackgroundImage(pressedBg, ControlState::Highlighted);
        b->setBackgroundImage(selectedBg, ControlState::Selected);
        b->setBackgroundImage(disabledBg, ControlState::Disabled);
        b->setCornerRadius(s(4));
        // Clipping keeps the square background images inside the rounded corners.
        b->setClipsToBounds(true);
        // The second button is forced into its highlighted state so the pressed look appears
        // without a touch.
        if (i == 1) b->setHighlighted(true);
        if (i == 2) b->setSelected(true);
        if (i == 3) b->setEnabled(false);
        root->addSubview(b);
    }
    y += s(38);
    auto link = makeView<Button>(Rect(pad, y, W / 2 - pad, s(28)));
    link->setAttributedTitle(AttributedString("忘记密码？", {s.font(14), kAccent, UnderlineStyle::Single}));
    root->addSubview(link);
    auto star = Image::fromSVGData(kStarSVG, scaleForImages, Size{s(20), s(20)});
    auto iconButton = makeView<Button>(Rect(W / 2, y, W / 2 - pad, s(28)));
    iconButton->setImage(star);
    // The leading space separates the title from the star image.
    iconButton->setTitle(" 加自选");
    iconButton->setTitleColor(kText);
    iconButton->setTitleFont(s.font(14));
    iconButton->setBorderWidth(1);
    iconButton->setBorderColor(kLine);
    iconButton->setCornerRadius(s(14));
    root->addSubview(iconButton);
    y += s(34);

    // Images: SVG, nine-slice stretched, highlighted.
    auto starView = makeView<ImageView>(Image::fromSVGData(kStarSVG, scaleForImages, Size{s(32), s(32)}));
    starView->setFrame({pad, y, s(32), s(32)});
    root->addSubview(starView);
    // The normal image is the star and the highlighted image is the bubble; since highlighted is
    // set, the bubble is what shows.
    auto highlighted = makeView<ImageView>(Rect(pad + s(40), y, s(32), s(32)));
    highlighted->setImage(Image::fromSVGData(kStarSVG, scaleForImages, Size{s(32), s(32)}));
    highlighted->setHighlightedImage(Image::fromSVGData(kBubbleSVG, scaleForImages, Size{s(32), s(32)}));
    highlighted->setHighlighted(true);
    root->addSubview(highlighted);
    auto bubble = makeView<ImageView>(Rect(pad + s(84), y, W - 2 * pad - s(84), s(32)));
    // The bubble SVG is rendered at its own size and made resizable with 10-point caps on every
    // side. Its rounded corners keep their shape while the middle stretches across the frame.
    bubble->setImage(Image::fromSVGData(kBubbleSVG, scaleForImages)->resizable({10, 10, 10, 10}));
    root->addSubview(bubble);
    // The text label is a sibling in root, framed from the bubble's frame inset 10 scaled points
    // on the left and right, so it sits over the bubble.
    auto bubbleText = label("九宫格拉伸的气泡图片 nine-slice", s.font(12), kAccent, bubble->frame().insetBy(s(10), 0));
    root->addSubview(bubbleText);
    y += s(40);

    // Text fields.
    auto search = makeView<TextField>(Rect(pad, y, W - 2 * pad, s(30)));
    search->setPlaceholder("输入股票代码/拼音首字母");
    search->setFont(s.font(14));
    search->setBackgroundColor(Color::white());
    search->setBorderWidth(1);
    search->setBorderColor(Color::rgb255(130, 130, 130));
    search->setCornerRadius(s(4));
    // The 16-point-wide icon sits centred in a 24-point-wide view, leaving space from the field's
    // edge.
    auto icon = makeView<ImageView>(Image::fromSVGData(kSearchSVG, scaleForImages, Size{s(24), s(16)}));
    icon->setContentMode(ContentMode::Center);
    search->setLeftView(icon);
    search->setLeftViewMode(TextFieldViewMode::Always);
    root->addSubview(search);
    y += s(36);
    // Two half-width fields with pad between them. Each is (W − 3·pad) / 2 wide, and the second
    // starts at W/2 + pad/2.
    auto filled = makeView<TextField>(Rect(pad, y, (W - 3 * pad) / 2, s(30)));
    filled->setText("600519");
    filled->setFont(s.font(14));
    filled->setClearButtonMode(TextFieldViewMode::Always);
    filled->setBackgroundColor(Color::white());
    filled->setBorderWidth(1);
    filled->setBorderColor(kLine);
    root->addSubview(filled);
    auto secret = makeView<TextField>(Rect(W / 2 + pad / 2, y, (W - 3 * pad) / 2, s(30)));
    secret->setSecureTextEntry(true);
    secret->setText("secret12");
    secret->setFont(s.font(14));
    secret->setBackgroundColor(Color::white());
    secret->setBorderWidth(1);
    secret->setBorderColor(kLine);
    root->addSubview(secret);
    y += s(38);

    // Switches, segmented control, spinner, page control.
    auto on = makeView<Switch>(Rect(pad, y, 0, 0));
    on->setOn(true);
    root->addSubview(on);
    // Horizontal positions come from Switch::kSize.width, not from these frames, whose size is
    // given as zero.
    auto off = makeView<Switch>(Rect(pad + Switch::kSize.width + s(8), y, 0, 0));
    root->addSubview(off);
    // The segmented control starts after two switches and their gaps, and runs to the right
    // padding.
    double segX = pad + 2 * Switch::kSize.width + s(16);
    auto segments = makeView<SegmentedControl>(std::vector<std::string>{"分时", "日K", "周K", "月K"});
    segments->setFrame({segX, y + 1, W - pad - segX, s(29)});
    segments->setTintColor(kAccent);
    segments->setTitleTextAttributes({s.font(13), kAccent}, ControlState::Normal);
    segments->setTitleTextAttributes({s.font(13, FontWeight::Bold), Color::white()}, ControlState::Selected);
    // Index 1 is the second segment, shown selected with the bold white title attributes.
    segments->setSelectedSegmentIndex(1);
    root->addSubview(segments);
    y += s(38);
    auto darkStrip = makeView<View>(Rect(pad, y, W - 2 * pad, s(40)));
    darkStrip->setBackgroundColor(Color::rgb255(42, 50, 63));
    darkStrip->setCornerRadius(s(6));
    root->addSubview(darkStrip);
    auto spinner = makeView<ActivitySpinner>(ActivitySpinner::Style::White);
    // Spinner frames are a fixed 20 points, not scaled, and are centred vertically in the strip:
    // at k = 1, (40 − 20) / 2 = 10. Their coordinates are relative to darkStrip.
    spinner->setFrame({s(10), (s(40) - 20) / 2, 20, 20});
    spinner->startAnimating();
    darkStrip->addSubview(spinner);
    auto large = makeView<ActivitySpinner>(ActivitySpinner::Style::Gray);
    large->setFrame({s(40), (s(40) - 20) / 2, 20, 20});
    large->setColor(Color::rgb255(170, 170, 170));
    large->startAnimating();
    darkStrip->addSubview(large);
    auto pages = makeView<PageControl>();
    pages->setNumberOfPages(5);
    pages->setCurrentPage(2);
    // The page control fills the strip to the right of the two spinners.
    pages->setFrame({s(70), 0, darkStrip->bounds().width() - s(70), s(40)});
    darkStrip->addSubview(pages);
    y += s(46);

    // Drawing primitives and a transformed, translucent view.
    auto primitives = makeView<PrimitivesView>(s);
    // The primitives panel takes the height left between the cursor and 8 points above the
    // screen's bottom, less another 4 points. Its chart fills what the panel's fixed rows leave.
    double bottom = screen.height - s(8);
    primitives->setFrame({pad, y, W - 2 * pad, bottom - y - s(4)});
    primitives->setBackgroundColor(Color::white());
    primitives->setBorderWidth(1);
    primitives->setBorderColor(kLine);
    // Clipping keeps the chart and the stripes inside the panel's border.
    primitives->setClipsToBounds(true);
    root->addSubview(primitives);
    // Added after the panel, the badge draws over it. Its rotation of −π/18 (−10°) and its 0.8
    // alpha show view transforms and translucency.
    auto badge = label("旋转 · 半透明", s.font(10), Color::white(), {W - pad - s(84), y + s(100), s(80), s(18)});
    badge->setTextAlignment(TextAlignment::Center);
    badge->setBackgroundColor(kRise);
    badge->setCornerRadius(s(9));
    badge->setAlpha(0.8);
    badge->setTransform(AffineTransform::rotation(-std::numbers::pi / 18));
    root->addSubview(badge);
    return root;
}
}  // namespace

// The window takes the profile and shows a freshly built gallery as its root view.
std::shared_ptr<Window> makeGalleryWindow(const DeviceProfile& profile) {
    auto window = std::make_shared<Window>(profile);
    window->setRootView(buildGallery(profile));
    return window;
}

// Profiles are rendered in the order base, medium, large. create_directories throws a
// std::filesystem error if the folder cannot be made. The first PNG that fails to write ends the
// run with an empty list, and files already written stay on disk.
std::vector<std::string> writeGalleryPNGs(const std::string& directory) {
    std::filesystem::create_directories(directory);
    std::vector<std::string> written;
    for (const auto& profile : {DeviceProfile::base(), DeviceProfile::medium(), DeviceProfile::large()}) {
        auto window = makeGalleryWindow(profile);
        std::string path = (std::filesystem::path(directory) / ("gallery-" + profile.name + ".png")).string();
        if (!window->writePNG(path)) return {};
        written.push_back(path);
    }
    return written;
}

}  // namespace zt::gallery
