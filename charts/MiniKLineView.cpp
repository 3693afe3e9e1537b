#include "charts/MiniKLineView.h"

#include "charts/CandleRenderers.h"
#include "charts/ChartLayer.h"
#include "charts/KLineFormat.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "ui/StringAttribute.h"
#include "ui/ViewUtility.h"
#include "views/Gestures.h"
#include "views/Label.h"

#include <algorithm>
#include <cmath>

namespace zt {

namespace {

// The plot's edge lines (the page's border, the landscape's frame) are a point wide: what is drawn
// at the first or the last minute stays inside them.
constexpr double kEdgeWidth = 1;
// Half the side of the dot that stands for a line too short to see.
constexpr double kDotRadius = 1.5;
// A minute's volume bar.
constexpr double kVolumeWidth = 0.5;

// `v` kept at least `inset` inside `low` and `high` (left where there is no room).
double inside(double v, double low, double high, double inset) {
    return low + inset <= high - inset ? std::clamp(v, low + inset, high - inset) : v;
}

// `x` kept at least `inset` inside the plot's edges.
double insidePlot(double x, double inset, const MiniLayout& L) {
    return inside(x, L.leftWidth, L.leftWidth + L.bottomWidth, inset);
}

// The x of each minute's volume bar: at its minute, kept inside the plot's edges, and a bar's
// width clear of its neighbour where a minute is narrower than the edge's inset (the first and
// the last minutes of the day would stand at one x).
std::vector<double> volumeBarXs(std::size_t count, const MiniLayout& L) {
    const double inset = kEdgeWidth + kVolumeWidth, apart = 2 * kVolumeWidth;
    std::vector<double> xs(count);
    for (std::size_t i = 0; i < count; ++i) {
        xs[i] = insidePlot(L.minuteX(i), inset, L);
        if (i > 0) xs[i] = std::max(xs[i], xs[i - 1] + apart);
    }
    for (std::size_t i = count; i-- > 1;) xs[i - 1] = std::min(xs[i - 1], xs[i] - apart);
    return xs;
}

// A line of one point (the first minute after the open) strokes nothing, and one shorter than a dot
// (the next minutes, on a narrow plot) lies mostly under the plot's edge line: its newest price
// shows as a dot, whole inside the price panel's edge lines (it stands at the top or the foot of its
// own scale), until the line is longer than the dot.
void drawShortLineDots(ChartCanvas& canvas, const std::vector<Series>& series, const MiniLayout& L) {
    for (const Series& s : series) {
        if (s.points.empty() || s.points.back().x - s.points.front().x >= 2 * kDotRadius || !(s.points.back().y > 0)) continue;
        const Point p = s.points.back();
        const double r = kDotRadius;
        const double x = insidePlot(p.x, kEdgeWidth + r, L), y = inside(p.y, 0, L.upper(), kEdgeWidth + r);
        canvas.fillPolygon({{x - r, y - r}, {x + r, y - r}, {x + r, y + r}, {x - r, y + r}}, s.color);
    }
}

}  // namespace

double minuteY(double v, double min, double max, const MiniLayout& L) {
    const double sum = L.upHeight + L.downHeight;
    if (sum <= 0) return NAN;
    // A day traded at one price has no range: its prices stand on the middle line.
    const double share = max == min ? 0.5 : (max - v) / (max - min);
    const double y = L.upHeight * (share * (L.viewSize.height - 2)) / sum;
    return y == 0 ? 2 : y;
}

MiniPanes buildMiniPanes(const KLineModel* m, const MiniLayout& L) {
    MiniPanes p;
    const double W = L.viewSize.width, H = L.viewSize.height, up = L.upHeight, down = L.downHeight;
    const double Hup = L.upper(), Hdown = L.lower(), left = L.leftWidth, plotW = L.bottomWidth;
    if (m) {
        const auto& rows = m->miniData();
        const size_t n = std::min(rows.size(), kMaxMinuteRows);  // the axis ends at minute 240
        p.series = {{AVGColor(), {}}, {MinuteColor(), {}}};
        for (int s = 0; s < 2; ++s) {
            const int column = s == 0 ? 2 : 1;
            for (size_t i = 0; i < n; ++i)
                p.series[s].points.push_back({L.minuteX(i), minuteY(rows[i].values[column], m->minValue(), m->maxValue(), L)});
        }
        const double r = m->volMaxValue() - m->volMinValue();
        const auto xs = volumeBarXs(n, L);
        for (size_t i = 0; i < n; ++i) {
            const double top = r == 0 ? Hdown : Hdown * (1 - (rows[i].values[3] - m->volMinValue()) / r);
            p.volumes.push_back({{xs[i], Hdown}, {xs[i], top}});
        }
        if (n > 0) {
            p.fill.push_back({left, Hup});
            for (const Point& pt : p.series[1].points) p.fill.push_back(pt);
            p.fill.push_back({p.series[1].points.back().x, Hup});
        }
    }
    auto across = [&](double y) { return Segment{{0, y}, {W, y}}; };
    switch (L.type) {
    case 0:
        p.fullLines = {across(0), across(up), across(H)};
        for (int k = 1; k <= 3; ++k) p.dashedLines.push_back(across(up * k / 4));
        p.dashedLines.push_back(across(up + down - scaledSize(16)));
        break;
    case 1:
        p.fullLines = {across(up / 2), across(up)};
        for (int k = 1; k <= 3; ++k) p.dashedLines.push_back({{plotW * k / 4, 0}, {plotW * k / 4, H}});
        p.dashedLines.push_back(across(up / 4));
        p.dashedLines.push_back(across(up * 3 / 4));
        p.dashedLines.push_back(across(up + down - scaledSize(22)));
        break;
    case 2:
        p.fullLines = {{{left, 0}, {left, H}}, {{left + plotW, 0}, {left + plotW, H}}, {{left, 0}, {left + plotW, 0}},
                       {{left, Hup}, {left + plotW, Hup}}, {{left, H}, {left + plotW, H}}};
        for (int k = 1; k <= 3; ++k) {
            p.dashedLines.push_back({{left, Hup * k / 4}, {left + plotW, Hup * k / 4}});
            p.dashedLines.push_back({{plotW * k / 4, 0}, {plotW * k / 4, H}});
        }
        p.dashedLines.push_back({{left, H - down / 2}, {left + plotW, H - down / 2}});
        break;
    default: break;
    }
    return p;
}

void MiniKLineView::initViewWithType(int type) {
    layout_ = MiniLayout{};
    layout_.type = type;
    const Size screen = screenSize();  // shorter side first
    if (type == 2) {
        layout_.rightWidth = isBKorZS_ ? 0 : scaledSize(109);
        layout_.upHeight = scaledSize(175);
        layout_.downHeight = scaledSize(65);
        layout_.bottomWidth = screen.height - scaledSize(24) - layout_.rightWidth;
    } else if (type == 1) {
        layout_.upHeight = scaledSize(117);
        layout_.downHeight = scaledSize(44);
        layout_.bottomWidth = screen.width - 2 * leftConstraint_;
        setBorderWidth(1);
        setBorderColor(B5ColorNew());
    } else if (type == 0) {
        layout_.upHeight = scaledSize(87);
        layout_.downHeight = scaledSize(32);
        setBackgroundColor(C7ColorNew());
    }
    layout_.viewSize = bounds().size;
    // The grid and labels show before the first model.
    panes_ = buildMiniPanes(currentModel_.get(), layout_);
    setNeedsDisplay();
    if (valueBarView_) valueBarView_->setHidden(true);
}

void MiniKLineView::drawKLine(std::shared_ptr<KLineModel> model) {
    currentModel_ = std::move(model);
    layout_.viewSize = bounds().size;
    if (layout_.type == 0) layout_.bottomWidth = bounds().width();
    if (currentModel_) currentModel_->updateMiniData();
    panes_ = buildMiniPanes(currentModel_.get(), layout_);
    valueBarStale_ = true;
    // A press that lasts through new data (a refresh, a new day) shows the minute under the finger
    // in them, in every layout; the landscape's value bar fills again once its pass rebuilds it.
    if (!crosshair_.empty()) showPressedMinute();
    setNeedsDisplay();
}

void MiniKLineView::displayPass(ChartCanvas& canvas) {
    const bool withData = placePassViews();
    drawData(canvas, withData);
    drawGridAndVolumes(canvas);
}

bool MiniKLineView::placePassViews() {
    for (auto& v : lineOldArray_) v->removeFromSuperview();
    for (auto& v : panel_) v->removeFromSuperview();
    lineOldArray_.clear();
    lineArray_.clear();
    panel_.clear();
    passLabels_.beginPass();
    if (layout_.viewSize.width != bounds().width() || layout_.viewSize.height != bounds().height()) {
        layout_.viewSize = bounds().size;
        panes_ = buildMiniPanes(currentModel_.get(), layout_);
    }
    if (layout_.type == 2 || layout_.type == 1) {
        if (layout_.type == 2 && !isBKorZS_) addBuySellFiveDate();
        setupLabelForNormal();
        if (layout_.type == 2) addContentInValueBarView();
    } else if (layout_.type == 0) {
        setupLabelForMini();
    }
    lineOldArray_ = lineArray_;
    // The labels and the panel went up again: the crosshair stays over them.
    for (auto& v : crosshair_) bringSubviewToFront(v.get());
    return currentModel_ && !currentModel_->isStop();
}

// The fill under the price and the two lines (the mini chart: the lines, always).
void MiniKLineView::drawData(ChartCanvas& canvas, bool withData) const {
    if (layout_.type == 2 || layout_.type == 1) {
        if (withData && !panes_.fill.empty()) {
            canvas.fillToBaseline(panes_.fill, layout_.upper(), MinuteBackgroundColor());
            drawPolylines(canvas, panes_.series, 1, layout_.viewSize.height, 0);
            drawShortLineDots(canvas, panes_.series, layout_);
        }
    } else if (layout_.type == 0) {
        drawPolylines(canvas, panes_.series, 1, layout_.viewSize.height, 0);
        drawShortLineDots(canvas, panes_.series, layout_);
    }
}

void MiniKLineView::drawGridAndVolumes(ChartCanvas& canvas) const {
    drawGridLines(canvas, panes_.fullLines, panes_.dashedLines);
    const double Hup = layout_.upper();
    canvas.setStyle({B6Color(), kVolumeWidth, false});
    for (const Segment& v : panes_.volumes) canvas.segment({v.from.x, v.from.y + Hup}, {v.to.x, v.to.y + Hup});
    canvas.flush();
}

void MiniKLineView::draw(GraphicsContext&, const Rect&) {
    if (!dataLayer_) {
        dataLayer_ = std::make_shared<ChartLayer>([this](GraphicsContext& ctx) {
            CairoChartCanvas canvas(ctx);
            drawData(canvas, withData_);
        });
        gridLayer_ = std::make_shared<ChartLayer>([this](GraphicsContext& ctx) {
            CairoChartCanvas canvas(ctx);
            drawGridAndVolumes(canvas);
        });
        // Under everything the chart adds: where the chart's own drawing was.
        insertSubview(dataLayer_, 0);
        insertSubview(gridLayer_, 1);
    }
    updateLayers(placePassViews());
}

void MiniKLineView::updateLayers(bool withData) {
    dataLayer_->cover(*this);
    gridLayer_->cover(*this);
    const bool sameLayout = layersDrawn_ && layout_ == drawnLayout_;
    const bool data = !sameLayout || withData != drawnWithData_ || panes_.series != drawnPanes_.series ||
                      panes_.fill != drawnPanes_.fill;
    const bool grid = !sameLayout || panes_.fullLines != drawnPanes_.fullLines ||
                      panes_.dashedLines != drawnPanes_.dashedLines || panes_.volumes != drawnPanes_.volumes;
    withData_ = withData;
    if (data) dataLayer_->setNeedsDisplay();
    if (grid) gridLayer_->setNeedsDisplay();
    if (data || grid) {
        drawnPanes_ = panes_;
        drawnLayout_ = layout_;
        drawnWithData_ = withData;
        layersDrawn_ = true;
    }
}

std::shared_ptr<Label> MiniKLineView::passLabel(const std::string& text) {
    auto l = passLabels_.take(text, S1FontNew(), T3ColorNew());
    l->setFrame({{0, 0}, l->sizeThatFits({1e6, 1e6})});
    addSubview(l);
    lineArray_.push_back(l);
    return l;
}

void MiniKLineView::setupLabelForNormal() {
    const KLineModel* m = currentModel_.get();
    const bool havePoints = m && m->sourceCount() > 0;
    const double H = bounds().height(), W = layout_.bottomWidth, up = layout_.upHeight, down = layout_.downHeight;
    const double two = scaledSize(2), three = scaledSize(3);
    auto place = [](Label& l, double x, double y) { l.setFrame({{x, y}, l.frame().size}); };
    auto high = passLabel(havePoints ? m->getMaxRatio() : "0.00%");
    place(*high, W - two - high->frame().width(), two);
    auto low = passLabel(havePoints ? m->getMinRatio() : "0.00%");
    place(*low, W - two - low->frame().width(), H - down - low->frame().height());
    auto open = passLabel("9:30");
    place(*open, three, H);
    auto noon = passLabel("11:30/13:00");
    place(*noon, W / 2 - noon->frame().width() / 2, H);
    auto close = passLabel("15:00");
    place(*close, W - two - close->frame().width(), H);
    auto price = [&](double v) { return m ? getKLinePriceString(v) : std::string(); };
    auto top = passLabel(price(m ? m->maxValue() : 0));
    place(*top, three, two);
    auto middle = passLabel(price(m ? m->previousValue() : 0));
    place(*middle, three, up / 2 - two - middle->frame().height());
    auto bottom = passLabel(price(m ? m->minValue() : 0));
    place(*bottom, three, up - two - bottom->frame().height());
}

void MiniKLineView::setupLabelForMini() {
    const KLineModel* m = currentModel_.get();
    const bool havePoints = m && m->sourceCount() > 0;
    const double W = bounds().width(), H = bounds().height();
    auto high = passLabel(havePoints ? m->getMaxRatio() : "0.00%");
    high->setFrame({{W - high->frame().width(), 0}, high->frame().size});
    auto low = passLabel(havePoints ? m->getMinRatio() : "0.00%");
    low->setFrame({{W - low->frame().width(), H - scaledSize(32) - low->frame().height()}, low->frame().size});
}

void MiniKLineView::addContentInValueBarView() {
    // Emptied once per drawKLine, not in every pass: the window redraws the whole tree.
    if (!valueBarView_ || !valueBarStale_) return;
    valueBarStale_ = false;
    valueBarView_->setBackgroundColor(B2ColorNew());
    valueBarView_->setBorderWidth(0.5);
    valueBarView_->setBorderColor(B5ColorNew());
    valueBarView_->setCornerRadius(5);
    const double w = valueBarView_->bounds().width() / 5, h = valueBarView_->bounds().height();
    const double xs[5] = {scaledSize(10), w, 2 * w, 3 * w, 4 * w};
    std::vector<Rect> frames;
    // Never past the bar's right end.
    for (int j = 0; j < 5; ++j) frames.push_back({{xs[j], 0}, {std::min(scaledSize(j == 4 ? 110 : 100), 5 * w - xs[j]), h}});
    emptyValueBarLabels(*valueBarView_, valueLabels_, frames, S3FontNew(), std::vector<Color>(5, T3ColorNew()));
    // A press that lasts through new data shows the minute under the finger in the new labels, not
    // an empty bar.
    if (!crosshair_.empty()) showPressedMinute();
}

void MiniKLineView::showPressedMinute() {
    if (panes_.series.size() < 2 || panes_.series[1].points.empty()) removeCrosshair();
    else isKPointWithPoint(coordinateChangeToNumber());
}

void MiniKLineView::attachGestureRecognizers() {
    if (longPress_) return;
    std::weak_ptr<View> weak = weak_from_this();
    auto press = std::make_shared<LongPressGestureRecognizer>([weak](GestureRecognizer& g) {
        if (auto self = std::static_pointer_cast<MiniKLineView>(weak.lock()))
            self->touchLongAction(g.state(), g.locationInView(self.get()));
    });
    press->setMinimumPressDuration(std::chrono::milliseconds(500));
    press->setAllowableMovement(10);
    longPress_ = press;
    addGestureRecognizer(press);
}

void MiniKLineView::touchLongAction(GestureRecognizer::State state, Point location) {
    // A lifted finger ends the press even when new data without points came during it.
    if (state == GestureRecognizer::State::Ended) {
        removeCrosshair();
        return;
    }
    if (panes_.series.size() < 2 || panes_.series[1].points.empty()) return;
    touchViewPoint_ = location;
    if (state == GestureRecognizer::State::Began || state == GestureRecognizer::State::Changed) isKPointWithPoint(coordinateChangeToNumber());
    // A cancelled press changes nothing: the crosshair stays until a later press ends.
}

void MiniKLineView::removeCrosshair() {
    for (auto& v : crosshair_) v->removeFromSuperview();
    crosshair_.clear();
    if (valueBarView_) valueBarView_->setHidden(true);
}

int MiniKLineView::coordinateChangeToNumber() {
    const double dx = touchViewPoint_.x - layout_.leftWidth;
    if (dx < 0) {
        touchViewPoint_.x = layout_.leftWidth;
        return 0;
    }
    const int count = panes_.series.empty() ? 0 : static_cast<int>(panes_.series[0].points.size());
    const double i = layout_.bottomWidth > 0 ? dx / (layout_.bottomWidth / 240) : 0;
    if (!(i < count)) return std::max(0, count - 1);
    return std::max(0, static_cast<int>(i));
}

void MiniKLineView::isKPointWithPoint(int minute) {
    if (!currentModel_ || panes_.series.size() < 2 || minute < 0 ||
        minute >= static_cast<int>(panes_.series[1].points.size()))
        return;
    const Point p = panes_.series[1].points[minute];
    const MinuteRow& row = currentModel_->miniData()[minute];
    if (crosshair_.empty()) {
        auto vertical = std::make_shared<View>(Rect{{0, 0}, {0.5, bounds().height()}});
        auto horizontal = std::make_shared<View>(Rect{{0, 0}, {layout_.bottomWidth, 0.5}});
        vertical->setBackgroundColor(B6Color());
        horizontal->setBackgroundColor(B6Color());
        crosshair_ = {vertical, horizontal};
        for (int t = 0; t < 3; ++t) {
            auto tag = std::make_shared<Label>();
            tag->setFont(S1FontNew());
            tag->setBorderWidth(0.5);
            tag->setBorderColor(B6Color());
            tag->setBackgroundColor(Color::white());
            tag->setTextColor(T3ColorNew());
            tag->setTextAlignment(TextAlignment::Center);
            if (t > 0) tag->setClipsToBounds(true);
            crosshair_.push_back(tag);
        }
        for (auto& v : crosshair_) addSubview(v);
    }
    auto& vertical = *crosshair_[0];
    auto& horizontal = *crosshair_[1];
    auto& timeTag = static_cast<Label&>(*crosshair_[2]);
    auto& priceTag = static_cast<Label&>(*crosshair_[3]);
    auto& changeTag = static_cast<Label&>(*crosshair_[4]);
    vertical.setFrame({{p.x, vertical.frame().y()}, vertical.frame().size});
    horizontal.setFrame({{horizontal.frame().x(), p.y}, horizontal.frame().size});
    const double s15 = scaledSize(15), s7 = scaledSize(7), s30 = scaledSize(30), s40 = scaledSize(40);
    // Centred under the line, but kept within the chart's width: at either end it reads whole.
    const double tagX = std::max(0.0, std::min(p.x - s15, layout_.leftWidth + layout_.bottomWidth - s30));
    timeTag.setFrame({{tagX, vertical.frame().height()}, {s30, s15}});
    priceTag.setFrame({{horizontal.frame().x(), p.y - s7}, {s40, s15}});
    changeTag.setFrame({{layout_.bottomWidth - s40, p.y - s7}, {s40, s15}});

    const double previous = currentModel_->previousValue();
    const float price = row.values[1];
    const Color c = priceColor(price, previous);
    priceTag.setTextColor(c);
    changeTag.setTextColor(c);
    // Shown while the press lasts in every layout: empty in layouts 0 and 1, which build no labels.
    if (valueBarView_) valueBarView_->setHidden(false);

    const std::string time = getTapTime(row.texts[0]);
    const std::string priceText = getKLinePriceString(price);
    // No previous close, no change (rather than "inf%" or "nan%").
    const std::string change = getRatio(changeRatio(price, previous));
    const std::string volume = getVolume(row.values[3]);
    const std::string average = getKLinePriceString(row.values[2]);
    timeTag.setText(time);
    priceTag.setText(priceText);
    changeTag.setText(change);
    if (valueLabels_.size() < 5) return;
    auto put = [](Label& l, const std::string& pattern, const std::string& value, const Color& color) {
        const size_t at = pattern.find("%@");
        std::string all = pattern.substr(0, at) + value + pattern.substr(at + 2);
        const size_t first = all.find(value);
        l.setAttributedText(attribute(all, color, {first, value.size()}));
    };
    put(*valueLabels_[0], "时间:%@", time, T1ColorNew());
    put(*valueLabels_[1], "价格:%@", priceText, c);
    put(*valueLabels_[2], "涨幅:%@", change, c);
    put(*valueLabels_[3], "成交:%@手", volume, T1ColorNew());
    put(*valueLabels_[4], "均价:%@", average, T1ColorNew());
}

}  // namespace zt
