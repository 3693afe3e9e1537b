/*
 * Builds and draws the portfolio detail header in the mode held by headerType_. Work is split from
 * drawing. initWithData stores the view model and, in mode 0, builds the grid and axis segments
 * from the frame. prepareDrawing turns the kline rows into one point list per series, swaps the
 * previous preparation's labels for new ones and, in mode 1, computes the ring's sectors. draw
 * only strokes or fills what those steps stored. The line data is borrowed through a pointer into
 * data the view model owns, and the view model is held only weakly.
 */
#include "BuyCombineDetailHeaderView.h"

#include "community/CorvessaCombineDetailViewModel.h"
#include "foundation/NumberValue.h"
#include "foundation/StringTable.h"
#include "graphics/GraphicsContext.h"
#include "services/TextFormat.h"
#include "ui/ColorCustom.h"
#include "ui/DateUtility.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "ui/StringAttribute.h"

#include <cmath>

namespace zt {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Ring angles are in degrees: a full turn of 360 starting at 180, so every sector lies between
// these two bounds.
constexpr double kRingStart = 180;
constexpr double kRingEnd = 540;

Color segmentColor(std::size_t index) {
    const Color colors[] = {C4Color(), C5Color(), C6Color(), C3Color()};
    // The index is clamped to 3, so the fourth block and any after it share C3Color, the colour
    // the cash sector also uses.
    return colors[std::min<std::size_t>(index, 3)];
}

// "yyyyMMdd" as "yyyy.MM.dd"; the text itself when it is no day.
std::string dayText(const std::string& text) {
    auto day = dateFromString(text, dayFormatString2());
    return day ? stringFromDate(*day, dayFormatString3()) : text;
}

}  // namespace

double BuyCombineDetailHeaderView::leftMargin() { return scaledSize(50); }
double BuyCombineDetailHeaderView::topMargin() { return scaledSize(39); }
double BuyCombineDetailHeaderView::bottomMargin() { return scaledSize(37); }
double BuyCombineDetailHeaderView::rightInset() { return scaledSize(4); }

void BuyCombineDetailHeaderView::initWithData(const std::shared_ptr<CorvessaCombineDetailViewModel>& viewModel) {
    corvessaViewModel_ = viewModel;
    // The view model is stored in every mode, but the rest runs only in mode 0 with a model.
    // setHeaderType must therefore come before initWithData for the grid and series to be built.
    if (headerType_ != 0 || !viewModel) return;
    lineWidth_ = 1.0;
    pointArray_.clear();
    colorArray_.clear();
    kBoxLineArray_.clear();
    kBoxFillLineArray_.clear();
    // drawBoxLine reads frame(), so the frame must be set first. Its segments stay fixed until the
    // next initWithData.
    drawBoxLine();
    lineData_ = &viewModel->klineData();
    viewModel->klineData().changeCombineData();
}

void BuyCombineDetailHeaderView::drawBoxLine() {
    const double W = frame().size.width, H = frame().size.height;
    const double L = leftMargin(), T = topMargin(), B = bottomMargin(), P = H - T - B;
    // Two solid axes: a vertical one at the left margin from y 19 down to the plot's bottom H - B,
    // and a horizontal one across the full width at that bottom.
    kBoxFillLineArray_ = {{{L, 19}, {L, H - B}}, {{0, H - B}, {W, H - B}}};
    for (int k = 1; k <= 4; ++k) {
        // Four dashed lines at quarters of the plot height. Example: H 200, T 39, B 37 gives P 124
        // and bottom 163, so the lines fall at 132, 101, 70 and 39; the fourth lies on the top
        // margin.
        double y = (H - B) - P * 0.25 * k;
        kBoxLineArray_.push_back({{L, y}, {W, y}});
    }
}

void BuyCombineDetailHeaderView::changePointWithData(const std::vector<std::array<std::string, 3>>& rows, int column,
                                                     const Color& color) {
    const double W = bounds().size.width, H = bounds().size.height;
    const double P = H - topMargin() - bottomMargin();
    const double maxValue = lineData_->maxValue(), minValue = lineData_->minValue();
    std::vector<Point> points;
    points.reserve(rows.size());
    double x = 0;
    // The plot width is divided by the row count, so the last point sits one step short of the
    // right edge. With no rows the step is 0 and no points are added.
    const double step = rows.empty() ? 0 : (W - leftMargin()) / static_cast<double>(rows.size());
    for (const auto& row : rows) {
        // The column is read as text and narrowed to float before scaling.
        float value = static_cast<float>(doubleValue(row[static_cast<std::size_t>(column)]));
        // y is measured down from the plot top: the maximum maps to 0 and the minimum to P.
        // Example: max 10, min -10, value 0, P 124 gives 62.
        double y = (maxValue - value) / (maxValue - minValue) * P;
        // A point at the maximum is moved to 1 because drawLineWithContext skips points whose y is
        // not above 0, so the top point would otherwise not be drawn.
        if (y == 0) y = 1;
        points.push_back({x, y});
        x += step;
    }
    pointArray_.push_back(std::move(points));
    colorArray_.push_back(color);
}

std::shared_ptr<Label> BuyCombineDetailHeaderView::addTextLabel(const Rect& frame, const std::string& text, const Font& font,
                                                                const Color& color, TextAlignment alignment) {
    auto label = std::make_shared<Label>(frame);
    label->setText(text);
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    addSubview(label);
    // Every label added here lands in lineArray_. prepareDrawing later copies that into
    // lineOldArray_ so the next preparation can remove these labels.
    lineArray_.push_back(label);
    return label;
}

// Each value sits on the line it names (the bottom axis, the middle and the top grid line): its
// label is as tall as its text, with the baseline just clear of the line's 1-point stroke, so the
// text reads level with the curves' points of that value.
void BuyCombineDetailHeaderView::addLeftLabel() {
    constexpr double kClearOfLine = 1.5;
    const double H = bounds().size.height, B = bottomMargin(), P = H - topMargin() - B;
    const bool hasRows = lineData_ && !lineData_->data().empty();
    const Font font = S11Font();
    for (int k = 0; k < 3; ++k) {
        std::string text = "0%";
        if (hasRows) {
            double max = lineData_->maxValue(), min = lineData_->minValue();
            // Minimum, midpoint and maximum, each divided by 100 before formatting. Example: max
            // 2500 and min -500 read "-5%", "10%" and "25%". Without rows all three stay "0%".
            double value = k == 0 ? min / 100 : k == 1 ? (max + min) * 0.5 / 100 : max / 100;
            text = formatText("%.0f%%", value);
        }
        // k 0 is the bottom axis, k 1 the second grid line at half the plot height, k 2 the top
        // grid line at the full plot height.
        const double line = (H - B) - P * 0.5 * k;
        auto label = addTextLabel({}, text, font, T2Color(), TextAlignment::Center);
        const double height = label->sizeThatFits({leftMargin(), 0}).height;
        // The label's top is put one ascent above the baseline, and the baseline sits 1.5 above
        // the line.
        label->setFrame({{0, line - kClearOfLine - font.metrics().ascent}, {leftMargin(), height}});
    }
}

void BuyCombineDetailHeaderView::addBottomLabel() {
    // Without rows no dates are shown.
    if (!lineData_ || lineData_->data().empty()) return;
    const double W = bounds().size.width, H = bounds().size.height, B = bottomMargin();
    // The first row's column 0 is shown at the left, and the last row's at the right, ending
    // rightInset() from the edge.
    addTextLabel({{0, H - B}, {80, 20}}, dayText(lineData_->data().front()[0]), S11Font(), T2Color(), TextAlignment::Center);
    addTextLabel({{W - rightInset() - 80, H - B}, {80, 20}}, dayText(lineData_->data().back()[0]), S11Font(), T2Color(),
                 TextAlignment::Right);
}

void BuyCombineDetailHeaderView::addLabel() {
    const double W = bounds().size.width;
    const std::string text = localizedString("— 沪深300   — 组合收益");
    auto label = addTextLabel({}, text, S11Font(), T3Color(), TextAlignment::Right);
    // At least as wide as its text, so neither name is cut.
    const double height = scaledSize(30);
    // The width is at least scaledSize(125), at least the fitted text width rounded up, and at
    // most the view width less the inset.
    const double width = std::min(W - rightInset(), std::max(scaledSize(125), std::ceil(label->sizeThatFits({10000, height}).width)));
    label->setFrame({{W - rightInset() - width, scaledSize(10)}, {width, height}});
    // Each dash in its line's colour: the first dash, then the second with the space after it.
    AttributedString legend = attribute(text, C1Color(), {0, std::string("—").size()});
    // Searching from offset 1 passes over the first dash and finds the second.
    std::size_t second = text.find("—", 1);
    // The two dash colours are the ones prepareDrawing gives the series of column 1 (C1) and
    // column 2 (C3).
    if (second != std::string::npos) legend.addAttributes(second, std::string("— ").size(), TextAttributes({}, C3Color()));
    label->setAttributedText(legend);
}

void BuyCombineDetailHeaderView::addRing() {
    sectors_.clear();
    const double W = bounds().size.width;
    auto viewModel = corvessaViewModel_.lock();
    const std::optional<PositionBlocks> ring = viewModel ? viewModel->BKModelArray() : std::nullopt;
    std::vector<std::string> names, percents;
    float angle = kRingStart;
    // n counts the blocks plus the cash row; it is 0 without ring data.
    const std::size_t n = ring ? ring->blocks.size() + 1 : 0;
    if (ring) {
        for (std::size_t i = 0; i < ring->blocks.size(); ++i) {
            const auto& block = ring->blocks[i];
            names.push_back(block->BKName().value_or(""));
            percents.push_back(formatText("%.0f%%", block->volRatio() * 100));
            // Each block spans volRatio × 360 degrees from where the previous one ended. Example:
            // ratios 0.3 and 0.2 give 180–288 and 288–360.
            float end = angle + static_cast<float>(block->volRatio() * 360);
            sectors_.push_back({angle, end, segmentColor(i)});
            angle = end;
        }
    }
    names.push_back(localizedString("现金"));
    float cash = 0;
    if (ring && ring->cash.count("ratio")) cash = static_cast<float>(doubleValue(ring->cash.at("ratio")));
    // Without ring data the single cash row reads "100%".
    percents.push_back(n == 0 ? "100%" : formatText("%.0f%%", static_cast<double>(cash * 100)));
    // The cash sector takes whatever the blocks leave, up to 540, not its own ratio; in the
    // example above it spans 360–540. Its start is capped at 539, so when the blocks pass the end
    // the sector stays one degree wide rather than running backwards.
    sectors_.push_back({std::min<double>(angle, kRingEnd - 1), kRingEnd, C3Color()});

    // One legend row per entry of names and percents, at least one. The last row is always cash,
    // which is why it gets C3.
    const std::size_t rows = std::max<std::size_t>(n, 1);
    for (std::size_t i = 0; i < rows; ++i) {
        const double row = scaledSize(13 * static_cast<double>(i));
        const double swatch = scaledSize(8);
        // The colour swatch is an empty label whose background shows the sector's colour.
        auto mark = addTextLabel({{W / 2 + scaledSize(-35) - swatch / 2, scaledSize(63) + row}, {swatch, swatch}}, "", S11Font(),
                                 T1Color(), TextAlignment::Center);
        mark->setBackgroundColor(i == rows - 1 ? C3Color() : segmentColor(i));
        const double nameWidth = scaledSize(50), percentWidth = scaledSize(25), height = scaledSize(30);
        addTextLabel({{W / 2 + scaledSize(-5) - nameWidth / 2, scaledSize(52) + row}, {nameWidth, height}}, names[i], S11Font(),
                     T1Color(), TextAlignment::Left);
        addTextLabel({{W / 2 + scaledSize(27) - percentWidth / 2, scaledSize(52) + row}, {percentWidth, height}}, percents[i],
                     S11Font(), T1Color(), TextAlignment::Right);
    }
}

void BuyCombineDetailHeaderView::addInvestment() {
    auto viewModel = corvessaViewModel_.lock();
    auto info = viewModel ? viewModel->detailInfoBean() : nullptr;
    const double W = bounds().size.width, H = bounds().size.height;
    const double width = W - scaledSize(10);
    auto label = addTextLabel({}, info ? info->investment() : "", S6Font(), T1Color(), TextAlignment::Center);
    label->setNumberOfLines(0);
    Size fitted = label->sizeThatFits({width, 10000});
    // Unlimited lines let the fitted height grow with the text, which is then centred in the view
    // both ways.
    label->setFrame({{(W - width) / 2, (H - fitted.height) / 2}, {width, fitted.height}});
}

void BuyCombineDetailHeaderView::prepareDrawing() {
    pointArray_.clear();
    colorArray_.clear();
    if (lineData_) {
        // Column 2 is drawn first in C3 and column 1 after it in C1, so the column 1 line lies on
        // top.
        changePointWithData(lineData_->data(), 2, C3Color());
        changePointWithData(lineData_->data(), 1, C1Color());
    }
    // The previous preparation's labels are removed and lineArray_ is emptied before the add
    // steps, so lineArray_ ends up holding only the new labels.
    for (const auto& label : lineOldArray_) label->removeFromSuperview();
    lineArray_.clear();
    if (headerType_ == 2) {
        addInvestment();
    } else if (headerType_ == 1) {
        addRing();
    } else if (headerType_ == 0) {
        addLeftLabel();
        addBottomLabel();
        addLabel();
    }
    lineOldArray_ = lineArray_;
    prepared_ = true;
    setNeedsDisplay();
}

void BuyCombineDetailHeaderView::draw(GraphicsContext& ctx, const Rect&) {
    // Mode 2 draws nothing itself; its text is a label.
    if (headerType_ == 1) {
        drawRing(ctx);
    } else if (headerType_ == 0) {
        drawKBoxLineWithContext(ctx);
        drawLineWithContext(ctx);
    }
}

void BuyCombineDetailHeaderView::drawKBoxLineWithContext(GraphicsContext& ctx) const {
    ctx.setAntialias(true);
    ctx.setStrokeColor(B1Color());
    ctx.setLineWidth(1);
    for (const auto& [from, to] : kBoxFillLineArray_) ctx.strokeLine(from, to);
    for (const auto& [from, to] : kBoxLineArray_) {
        // A 1-on, 1-off dash is set for each grid line and cleared after it, so the axes and
        // anything stroked later stay solid.
        ctx.setLineDash({1, 1}, 0);
        ctx.strokeLine(from, to);
        ctx.clearLineDash();
    }
}

void BuyCombineDetailHeaderView::drawLineWithContext(GraphicsContext& ctx) const {
    const double L = leftMargin(), T = topMargin();
    const auto heightWhole = static_cast<std::int64_t>(bounds().size.height);
    ctx.setLineWidth(lineWidth_);
    ctx.setAntialias(true);
    for (std::size_t line = 0; line < pointArray_.size(); ++line) {
        ctx.setStrokeColor(colorArray_[line]);
        // One path per line: the same segments as stroking each on its own, in one stroke.
        ctx.beginPath();
        bool hasCurrent = false;
        for (std::size_t i = 0; i < pointArray_[line].size(); ++i) {
            const Point& p = pointArray_[line][i];
            // Points with y not above 0 or at or below the view's whole height are skipped. Once a
            // point has been placed, later points still join to the last placed one, so a skip
            // leaves no gap in the line.
            if (!(p.y > 0) || static_cast<std::int64_t>(p.y) >= heightWhole) continue;
            // Points were computed relative to the plot's corner, so the left and top margins are
            // added here.
            if (i == 0 || !hasCurrent) ctx.moveTo({L + p.x, T + p.y});
            else ctx.lineTo({L + p.x, T + p.y});
            hasCurrent = true;
        }
        ctx.strokePath();
    }
}

void BuyCombineDetailHeaderView::drawRing(GraphicsContext& ctx) const {
    const double W = bounds().size.width, H = bounds().size.height;
    // The centre sits 2 below the middle of the view.
    const Point centre{W * 0.5, H * 0.5 + 2};
    auto disc = [&](double radius, const Color& color) {
        ctx.setFillColor(color);
        ctx.fillEllipse({{centre.x - radius, centre.y - radius}, {radius * 2, radius * 2}});
    };
    // A disc 5 wider than the sectors goes underneath them as a rim. The smaller disc painted last
    // covers their middle and turns the pie into a ring.
    disc(scaledSize(75), T5Color());
    const double radius = scaledSize(70);
    for (const Sector& sector : sectors_) {
        ctx.beginPath();
        ctx.moveTo(centre);
        ctx.setFillColor(sector.color);
        // Sector angles in degrees are converted to radians for the arc.
        ctx.addArc(centre, radius, sector.start * kPi / 180, sector.end * kPi / 180, true);  // by increasing angle
        ctx.closePath();
        ctx.fillPath();
    }
    disc(scaledSize(51), T6Color());
}

}  // namespace zt
