/*
 * Turns a K-line model's visible window and a layout into plain drawing numbers. These cover the
 * candle points in the upper panel, the three moving-average series, either volume bars or
 * indicator lines and bars in the lower panel, and the grid. Every value goes through panelY,
 * which puts the scale's max at y 0 and its min at the panel height; values that map to no finite
 * y are counted in droppedPoints. buildCandlePanes ends by calling buildGrid, and buildGrid can
 * also run alone without a model. sameGrid and sameSeries let a caller tell which of the two
 * layers changed.
 */
#include "charts/CandleGeometry.h"

#include "charts/KLineFormat.h"
#include "ui/ColorCustom.h"

#include <cmath>
#include <cstring>

namespace zt {
namespace {

// Scales by 1.29 on large screens, 1.12 on medium and 1 otherwise, rounded to whole points; 96 on
// a large screen gives round(123.84) = 124.
double scaledBand(double base, ScreenClass c) {
    double f = c == ScreenClass::Large ? 1.29 : c == ScreenClass::Medium ? 1.12 : 1;
    return std::round(base * f);
}

// y of exactly 0 moved inside the drawing rule (which leaves out y <= 0).
double nudgeZero(double y, double to) { return y == 0 ? to : y; }

}  // namespace

// Order is upper padding, upper panel, lower padding, lower panel. Type 1 on a medium screen:
// 15.68→16, 107.52→108, 14.56→15, 42.56→43. Any other type gives all zeros, which makes
// CandleLayout::k() return 0 and every scaled band 0.
CandleBands candleBands(int type, ScreenClass c) {
    if (type == 1) return {scaledBand(14, c), scaledBand(96, c), scaledBand(13, c), scaledBand(38, c)};
    if (type == 2) return {scaledBand(15, c), scaledBand(234, c), scaledBand(15, c), scaledBand(88, c)};
    return {};
}

int64_t CandleLayout::barCount() const {
    // Width left after leftWidth over the bar pitch, e.g. (300 - 40) / (3 + 1) = 65 bars.
    double n = (bottomWidth - leftWidth) / (kLineWidth + kLinePadding);
    // Written as !(n > 0) so zero, negative and NaN results all return 0 before truncation.
    if (!(n > 0)) return 0;
    return truncToInt64(n);
}

bool operator==(const CandleEntry& a, const CandleEntry& b) {
    // Points must match exactly; the colour flag counts only when open and close share a y, the
    // one case where drawCandles reads it.
    if (a.high != b.high || a.low != b.low || a.open != b.open || a.close != b.close) return false;
    return a.open.y != a.close.y || a.closeAtOrAbovePrevious == b.closeAtOrAbovePrevious;
}

bool sameGrid(const CandlePanes& a, const CandlePanes& b) {
    // Only the segments are compared.
    return a.fullLines == b.fullLines && a.dashedLines == b.dashedLines;
}

bool sameSeries(const CandlePanes& a, const CandlePanes& b) {
    // droppedPoints and indicatorAble take no part in the comparison.
    return a.candles == b.candles && a.averages == b.averages && a.volumes == b.volumes &&
           a.indicatorLines == b.indicatorLines && a.barKind == b.barKind && a.indicatorBars == b.indicatorBars &&
           a.zeroLevel == b.zeroLevel;
}

double panelY(double v, double min, double max, double height) {
    if (!std::isfinite(v) || !std::isfinite(min) || !std::isfinite(max)) return NAN;
    double range = max - min;
    // Checked before dividing, so a flat scale gives the middle instead of infinity.
    if (range == 0) return height / 2;
    // Example: v = 15 on [10, 20] with height 100 gives 100 * (1 - 0.5) = 50. Values outside the
    // range land above 0 or below height and are left for drawPolylines to clip.
    return height * (1 - (v - min) / range);
}

// buildCandlePanes matches these names against the model's indicator windows; a null bars name
// means the type has no bar window, and unknown types give empty lists so nothing matches.
IndicatorSeriesNames indicatorSeriesNames(int64_t type) {
    switch (type) {
    case kIndicatorMACD: return {{"DIFF", "DEA"}, "MACD"};
    case kIndicatorKDJ: return {{"K", "D", "J"}, nullptr};
    case kIndicatorFerrovik: return {{"均值1", "均值2"}, "Ferrovik"};
    case kIndicatorDumorel: return {{"累计", "均值"}, "超户"};
    case kIndicatorSelmoria: return {{"Selmoria", "海面", "海天分界线", "天际"}, nullptr};
    case kIndicatorKestrane: return {{"Dumorel", "大户资金", "中户资金", "散户资金"}, nullptr};
    case kIndicatorNalvessa: return {{"现价", "顶部", "卖出", "买入", "底部"}, nullptr};
    default: return {};
    }
}

Color priceColor(double price, double previous) {
    const int c = comparePricesAsShown(price, previous);
    return c > 0 ? C1Color() : c < 0 ? C2Color() : T2Color();
}

const std::vector<Color>& indicatorColors() {
    // Built once on first call. Position in this list gives each indicator window its colour, and
    // its 15 entries cap how many windows buildCandlePanes reads.
    static const std::vector<Color> colors = {
        Indicator1Color(),  Indicator2Color(),  Indicator3Color(),  Indicator4Color(),  Indicator5Color(),
        Indicator6Color(),  Indicator7Color(),  Indicator8Color(),  Indicator9Color(),  Indicator10Color(),
        Indicator11Color(), Indicator12Color(), Indicator13Color(), Indicator14Color(), Indicator15Color()};
    return colors;
}

CandlePanes buildCandlePanes(const KLineModel& m, const CandleLayout& L) {
    CandlePanes p;
    const auto rows = m.data();
    const double Hup = L.upperHeight(), Hdown = L.lowerHeight();
    // Candles and averages share the model's one min/max, so they sit on one scale in the upper
    // panel.
    const double min = m.minValue(), max = m.maxValue();

    const int averageColumns[3] = {kBarMA5, kBarMA10, kBarMA20};
    const Color averageColors[3] = {MA5Color(), MA10Color(), MA20Color()};
    // All three series are pushed, even when empty, so averages always holds MA5, MA10, MA20 in
    // that order.
    for (int a = 0; a < 3; ++a) {
        Series s{averageColors[a], {}};
        s.points.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            double v = rows[i].value(averageColumns[a]);
            // A stored 0 counts as no value and is skipped, so the polyline joins its neighbours.
            if (v == 0) continue;
            double y = panelY(v, min, max, Hup);
            if (!std::isfinite(y)) {
                ++p.droppedPoints;
                continue;
            }
            // x comes from the row index, so a skipped row leaves a gap in x that the line
            // bridges.
            s.points.push_back({L.barX(static_cast<int64_t>(i)), nudgeZero(y, 1)});
        }
        p.averages.push_back(std::move(s));
    }

    p.candles.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const BarRow& r = rows[i];
        double x = L.barX(static_cast<int64_t>(i));
        CandleEntry e{{x, panelY(r.value(kBarHigh), min, max, Hup)},
                      {x, panelY(r.value(kBarLow), min, max, Hup)},
                      {x, panelY(r.value(kBarOpen), min, max, Hup)},
                      {x, panelY(r.value(kBarClose), min, max, Hup)},
                      &r,
                      comparePricesAsShown(r.value(kBarClose), r.value(kBarPreviousClose)) >= 0};
        // Any non-finite price flattens the whole candle to the panel middle instead of removing
        // it, so candles stays index-aligned with rows for the crosshair.
        if (!std::isfinite(e.high.y) || !std::isfinite(e.low.y) || !std::isfinite(e.open.y) || !std::isfinite(e.close.y)) {
            ++p.droppedPoints;
            e.high.y = e.low.y = e.open.y = e.close.y = Hup / 2;
        }
        p.candles.push_back(e);
    }

    if (L.indicatorType == kIndicatorVolume) {
        p.volumes.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const BarRow& r = rows[i];
            double x = L.barX(static_cast<int64_t>(i));
            // Same for every row; recomputed each iteration.
            double range = m.volMaxValue() - m.volMinValue();
            // Every amount equal: no bar has a height (rather than a division by zero).
            double top = range > 0 ? Hdown * (1 - (r.value(kBarAmount) - m.volMinValue()) / range) : Hdown;
            if (!std::isfinite(top)) {
                ++p.droppedPoints;
                top = Hdown;
            }
            float close = r.value(kBarClose), open = r.value(kBarOpen);
            // Close against open first; only on a tie does the previous close decide, and a close
            // equal to it still gets C2Color. The prices are compared as floats.
            Color c = close > open ? C1Color()
                      : close < open ? C2Color()
                      : close > r.value(kBarPreviousClose) ? C1Color()
                                                            : C2Color();
            p.volumes.push_back({{x, Hdown}, {x, top}, c});
        }
    } else if (L.indicatorType >= kIndicatorMACD && L.indicatorType <= kIndicatorNalvessa) {
        const IndicatorSeriesNames names = indicatorSeriesNames(L.indicatorType);
        const double imax = m.maxIndicatorValue(), imin = m.minIndicatorValue();
        const auto& colors = indicatorColors();
        // MACD bars grow both ways from the lower panel's centre.
        if (L.indicatorType == kIndicatorMACD) p.barKind = IndicatorBars::Centre;
        if (L.indicatorType == kIndicatorFerrovik || L.indicatorType == kIndicatorDumorel) {
            p.barKind = IndicatorBars::FromZero;
            double range = imax - imin;
            // The y of value 0 on the lower scale: imax 30, imin -10, Hdown 40 gives 40 * 30 / 40
            // = 30, the same as panelY(0, -10, 30, 40).
            p.zeroLevel = range != 0 ? Hdown * imax / range : Hdown / 2;
        }
        const auto& lines = m.indicatorFormatArray();
        // pos indexes both the windows and the colours, so a line's colour follows its window's
        // position, and windows past the fifteenth are ignored.
        for (size_t pos = 0; pos < lines.size() && pos < colors.size(); ++pos) {
            const IndicatorWindow& w = lines[pos];
            if (names.bars && w.name == names.bars) {
                // Cleared first, so a later window with the bar name replaces an earlier one.
                p.indicatorBars.clear();
                for (size_t j = 0; j < w.values.size(); ++j) {
                    double x = L.barX(w.firstBar + static_cast<int64_t>(j));
                    double v = w.values[j];
                    // Centre bars hold a signed half-height scaled by imax: imax 4, v = -2, Hdown
                    // 40 gives -10. With imax 0, every bar is 0.
                    double y = p.barKind == IndicatorBars::Centre ? (imax != 0 ? (Hdown / 2) * v / imax : 0)
                                                                  : panelY(v, imin, imax, Hdown);
                    p.indicatorBars.push_back({x, y});
                }
                continue;
            }
            for (const char* name : names.lines) {
                // The first matching name wins; a window matching no name adds nothing.
                if (w.name != name) continue;
                Series s{colors[pos], {}};
                s.points.reserve(w.values.size());
                for (size_t j = 0; j < w.values.size(); ++j) {
                    double y = panelY(w.values[j], imin, imax, Hdown);
                    s.points.push_back({L.barX(w.firstBar + static_cast<int64_t>(j)), nudgeZero(y, 0.1)});
                }
                // One colour per line found, in window order, kept alongside indicatorLines.
                p.indicatorAble.push_back(colors[pos]);
                p.indicatorLines.push_back(std::move(s));
                break;
            }
        }
    }
    // Passing the model lets types 4 and 5 put the lower centre line at the zero level.
    buildGrid(&m, L, p);
    return p;
}

void buildGrid(const KLineModel* m, const CandleLayout& L, CandlePanes& p) {
    const auto& b = L.bands;
    const double W = L.viewSize.width, H = L.viewSize.height;
    if (L.type == 1) {
        // In the bounds, with the raw band values.
        double lowerTop = b.upPadingHeight + b.upHeight + b.downPadingHeight;
        p.fullLines.push_back({{0, lowerTop}, {W, lowerTop}});
        for (int j = 0; j < 4; ++j) {
            // Four lines at 0, 1/3, 2/3 and the whole of upHeight below the top padding.
            double y = b.upPadingHeight + j * b.upHeight / 3;
            p.dashedLines.push_back({{0, y}, {W, y}});
        }
        // The lower panel's middle, measured up from the view's bottom.
        p.dashedLines.push_back({{0, H - b.downHeight / 2}, {W, H - b.downHeight / 2}});
    } else if (L.type == 2) {
        const double left = L.leftWidth, right = L.leftWidth + L.bottomWidth;
        p.fullLines.push_back({{left, 0}, {left, H}});
        p.fullLines.push_back({{L.bottomWidth, 0}, {L.bottomWidth, H}});
        p.fullLines.push_back({{left, 0}, {right, 0}});
        p.fullLines.push_back({{left, H}, {right, H}});
        p.dashedLines.push_back({{left, L.lowerTop()}, {right, L.lowerTop()}});
        for (int j = 0; j < 4; ++j) {
            double y = L.upperTop() + j * L.upperHeight() / 3;
            (j == 3 ? p.fullLines : p.dashedLines).push_back({{left, y}, {right, y}});
        }
        double y = H - L.lowerHeight() / 2;
        if (m && (L.indicatorType == kIndicatorFerrovik || L.indicatorType == kIndicatorDumorel)) {
            double range = m->maxIndicatorValue() - m->minIndicatorValue();
            // Same zero-level formula as buildCandlePanes, shifted by lowerTop into view
            // coordinates. Layout types other than 1 and 2 add no lines.
            y = (range != 0 ? L.lowerHeight() * m->maxIndicatorValue() / range : L.lowerHeight() / 2) + L.lowerTop();
        }
        p.dashedLines.push_back({{left, y}, {right, y}});
    }
}

}  // namespace zt
