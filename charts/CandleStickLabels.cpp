// The chart's text views: the average legend, the price and date labels, the lower panel's legend
// and value labels, and the value bar's six labels.
#include "charts/CandleStickKLineView.h"
#include "charts/KLineFormat.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "ui/StringAttribute.h"
#include "views/Label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zt {
namespace {

std::string fixed2(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", std::isfinite(v) ? v : 0.0);
    return buf;
}

// The items of a legend ("-name" runs) coloured in order; an item without a colour of its own
// keeps the label's colour.
AttributedString colouredLegend(const std::string& text, const std::vector<Color>& colors) {
    AttributedString s(text);
    size_t at = 0, item = 0;
    while ((at = text.find('-', at)) != std::string::npos) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        if (item < colors.size()) s.addAttributes(at, end - at, TextAttributes({}, colors[item]));
        ++item;
        at = end;
    }
    return s;
}

Size naturalSize(const Label& l) { return l.sizeThatFits({1e6, 1e6}); }

}  // namespace

const char* CandleStickKLineView::legendText(int64_t type) {
    switch (type) {
    case kIndicatorMACD: return "MACD     -DIFF    -DEA";
    case kIndicatorKDJ: return "KDJ     -K   -D   -J";
    case kIndicatorFerrovik: return "Ferrovik     -均值1   -均值2";
    case kIndicatorDumorel: return "Dumorel     -累计   -均值";
    case kIndicatorSelmoria: return "Selmoria     -Selmoria   -海面   -海天分界线   -天际";
    case kIndicatorKestrane: return "Kestrane   -Dumorel   -大户资金   -中户资金   -散户资金";
    case kIndicatorNalvessa: return "Nalvessa     -现价   -顶部   -卖出   -买入   -底部";
    default: return "";
    }
}

double CandleStickKLineView::indicatorDivisor(int64_t type) {
    return type == kIndicatorFerrovik || type == kIndicatorDumorel ? 10000 : 100;
}

void CandleStickKLineView::addMaLabel() {
    // One legend for the view's life: a second set-up reuses it.
    if (!maLabel_) {
        maLabel_ = std::make_shared<Label>();
        addSubview(maLabel_);
    }
    const std::string text = "-5MA -10MA -20MA";
    AttributedString s(text);
    s.addAttributes(0, 4, TextAttributes({}, MA5Color()));
    s.addAttributes(5, 5, TextAttributes({}, MA10Color()));
    s.addAttributes(11, 5, TextAttributes({}, MA20Color()));
    maLabel_->setFont(S1FontNew());
    maLabel_->setTextColor(T3ColorNew());
    maLabel_->setAttributedText(s);
    const double height = layout_.bands.sum() > 0 ? bounds().height() / layout_.bands.sum() * layout_.bands.upPadingHeight : 0;
    maLabel_->setFrame({{scaledSize(60), 0}, {naturalSize(*maLabel_).width, height}});
}

std::shared_ptr<Label> CandleStickKLineView::addPassLabel(const std::string& text) {
    auto l = passLabels_.take(text, S1FontNew(), T3ColorNew());
    l->setFrame({{0, 0}, naturalSize(*l)});
    keep(l);
    return l;
}

void CandleStickKLineView::setupLabelForNormal() {
    const double W = bounds().width(), H = bounds().height(), inset = scaledSize(3);
    // Before the first model: the scale of an empty one.
    auto high = addPassLabel(getKLinePriceString(currentModel_ ? currentModel_->maxValue() : 0));
    high->setFrame({{inset, 0}, high->frame().size});
    auto low = addPassLabel(getKLinePriceString(currentModel_ ? currentModel_->minValue() : 0));
    low->setFrame({{inset, H - layout_.bands.downHeight - low->frame().height()}, low->frame().size});
    if (!currentModel_) return;
    const auto rows = currentModel_->data();
    if (rows.empty()) return;
    auto first = addPassLabel(getDateFormatString(rows.front().text(kBarTime)));
    first->setFrame({{inset, H}, first->frame().size});
    auto last = addPassLabel(getDateFormatString(rows.back().text(kBarTime)));
    last->setFrame({{W - inset - last->frame().width(), H}, last->frame().size});
}

void CandleStickKLineView::setupLabelForLarge() {
    const double H = bounds().height(), left = layout_.leftWidth + scaledSize(3);
    const double Hup = layout_.upperHeight(), Hdown = layout_.lowerHeight(), k = layout_.k();
    const double maxV = currentModel_ ? currentModel_->maxValue() : 0, minV = currentModel_ ? currentModel_->minValue() : 0;
    // The lowest price stays above the upper panel's bottom, clear of the band between the panels.
    const double upperBottom = layout_.upperTop() + Hup;
    for (int i = 0; i < 4; ++i) {
        auto l = addPassLabel(getKLinePriceString(maxV - (maxV - minV) / 3 * i));
        double centre = i * Hup / 3 + scaledSize(5);
        l->setFrame({{left, std::min(centre - l->frame().height() / 2, upperBottom - l->frame().height())}, l->frame().size});
    }

    // The legend is taken with its text: a label that changed its text twice a pass would be laid
    // out twice a pass.
    auto legend = passLabels_.take(indicatorType_ == kIndicatorVolume ? "成交量" : "", S1FontNew(), T3ColorNew());
    const bool found = !panes_.indicatorAble.empty();
    if (indicatorType_ >= kIndicatorMACD && indicatorType_ <= kIndicatorNalvessa && found)
        legend->setAttributedText(colouredLegend(legendText(indicatorType_), panes_.indicatorAble));
    legend->setFrame({{0, 0}, naturalSize(*legend)});
    keep(legend);
    auto placeLegend = [&] {
        legend->setFrame({{left, H - k * (layout_.bands.downHeight + layout_.bands.downPadingHeight)}, naturalSize(*legend)});
        if (!legend->text().empty()) legendFrame_ = legend->frame();
    };
    // Where the band between the panels is lower than the legend, a value label at the lower panel's
    // top would cover it: it moves to the legend's right.
    auto clearOfLegend = [&](Label& value) {
        if (legend->text().empty() || !value.frame().intersects(legend->frame())) return;
        value.setFrame({{legend->frame().maxX() + scaledSize(5), value.frame().y()}, value.frame().size});
    };
    if (indicatorType_ == kIndicatorVolume) {
        placeLegend();
        auto vol = addPassLabel(getVolumeString(currentModel_ ? currentModel_->volMaxValue() : 0));
        vol->setFrame({{left, H - Hdown}, vol->frame().size});
        clearOfLegend(*vol);
    } else if (indicatorType_ >= kIndicatorMACD && indicatorType_ <= kIndicatorNalvessa) {
        if (found) placeLegend();
        if (found || indicatorType_ == kIndicatorMACD || indicatorType_ == kIndicatorKDJ) {
            const double d = indicatorDivisor(indicatorType_);
            const bool haveLines = currentModel_ && currentModel_->indicatorArray().has_value();
            const double imax = currentModel_ ? currentModel_->maxIndicatorValue() : 0;
            const double imin = currentModel_ ? currentModel_->minIndicatorValue() : 0;
            const double B = Hdown / 2;
            auto top = addPassLabel(haveLines ? fixed2(imax / d) : "0.0");
            top->setFrame({{left, H + scaledSize(10) - 2 * B - top->frame().height()}, top->frame().size});
            clearOfLegend(*top);
            const bool middle = indicatorType_ == kIndicatorMACD || indicatorType_ == kIndicatorKDJ ||
                                indicatorType_ == kIndicatorNalvessa;
            if (middle) {
                auto mid = addPassLabel(indicatorType_ == kIndicatorMACD ? "0.0" : fixed2((imin / d + imax / d) * 0.5));
                mid->setFrame({{left, H + scaledSize(5) - B - mid->frame().height()}, mid->frame().size});
            }
            auto bottom = addPassLabel(haveLines ? fixed2(imin / d) : "0.0");
            bottom->setFrame({{left, H - bottom->frame().height()}, bottom->frame().size});
        }
    }

    if (!isOrvantis_ && currentModel_ && !currentModel_->data().empty()) {
        const auto rows = currentModel_->data();
        auto first = addPassLabel(getDateFormatString(rows.front().text(kBarTime)));
        first->setFrame({{scaledSize(3), H}, first->frame().size});
        auto last = addPassLabel(getDateFormatString(rows.back().text(kBarTime)));
        last->setFrame({{layout_.bottomWidth - scaledSize(3) - last->frame().width(), H}, last->frame().size});
    }
}

void CandleStickKLineView::addContentInValueBarView() {
    // Emptied once per drawKLine, not in every pass: the window redraws the whole tree, and a pass
    // must not wipe what the crosshair shows.
    if (!valueBarView_ || !valueBarStale_) return;
    valueBarStale_ = false;
    const double w = valueBarView_->bounds().width() / 6, h = valueBarView_->bounds().height();
    std::vector<Rect> frames;
    std::vector<Color> colors;
    for (int j = 0; j < 6; ++j) {
        // 100 points wide, but never past the bar's right end (the last label on a narrow bar).
        frames.push_back({{j * w, 0}, {std::min(scaledSize(100), 6 * w - j * w), h}});
        colors.push_back(j == 0 ? T1ColorNew() : T3ColorNew());
    }
    emptyValueBarLabels(*valueBarView_, valueLabels_, frames, S3FontNew(), colors);
}

}  // namespace zt
