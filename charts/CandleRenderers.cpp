/*
 * Strokes a CandlePanes onto a ChartCanvas, one layer per function. drawCandleChart draws the grid
 * and then calls drawCandleSeries, which draws the candles, then the averages, then either the
 * volumes or the indicator lines and bars. Panes hold y relative to each panel's top, so every
 * function adds upperTop or lowerTop from the layout. Segments are grouped by colour so each
 * function sets few styles, and it flushes once its layer is stroked.
 */
#include "charts/CandleRenderers.h"

#include "ui/ColorCustom.h"

#include <cmath>
#include <utility>
#include <vector>

namespace zt {

void drawGridLines(ChartCanvas& canvas, const std::vector<Segment>& full, const std::vector<Segment>& dashed) {
    const Color grid = B5ColorNew();
    // The third style field marks a dash; solid lines go first, dashed second.
    canvas.setStyle({grid, 0.5, false});
    for (const Segment& s : full) canvas.segment(s.from, s.to);
    canvas.setStyle({grid, 0.5, true});
    for (const Segment& s : dashed) canvas.segment(s.from, s.to);
    canvas.flush();
}

void drawGrid(ChartCanvas& canvas, const CandlePanes& panes) { drawGridLines(canvas, panes.fullLines, panes.dashedLines); }

void drawCandles(ChartCanvas& canvas, const CandlePanes& panes, const CandleLayout& layout) {
    const double top = layout.upperTop();
    // Wicks are 0.5 wide up to a line width of 2, otherwise 1.
    const double wick = layout.lineWidth <= 2 ? 0.5 : 1;
    const Color colors[2] = {C1Color(), C2Color()};
    // Each bar's colour and body end once; then wicks and bodies in one stroke per colour (bars
    // never overlap, and each body still lies over its own wick).
    thread_local std::vector<std::pair<bool, double>> looks;  // falling?, close y
    looks.clear();
    looks.reserve(panes.candles.size());
    for (const CandleEntry& e : panes.candles) {
        double closeY = e.close.y;
        bool fall = false;
        // y grows downward, so an open drawn above the close is a falling bar.
        if (e.open.y < closeY) {
            fall = true;
        } else if (e.open.y == closeY) {
            // A flat bar gets half a point of body so it still shows, coloured by the stored flag.
            closeY += 0.5;
            fall = !e.closeAtOrAbovePrevious;
        }
        looks.emplace_back(fall, closeY);
    }
    // Pass 0 strokes every wick in both colours before pass 1 strokes any body, so bodies lie over
    // wicks.
    for (int pass = 0; pass < 2; ++pass) {
        for (int fall = 0; fall < 2; ++fall) {
            canvas.setStyle({colors[fall], pass == 0 ? wick : layout.kLineWidth, false});
            for (size_t i = 0; i < panes.candles.size(); ++i) {
                if (looks[i].first != static_cast<bool>(fall)) continue;
                const CandleEntry& e = panes.candles[i];
                if (pass == 0)
                    canvas.segment({e.high.x, e.high.y + top}, {e.low.x, e.low.y + top});
                else
                    canvas.segment({e.open.x, e.open.y + top + 0.05}, {e.close.x, looks[i].second + top});
            }
        }
    }
    canvas.flush();
}

void drawSeries(ChartCanvas& canvas, const std::vector<Series>& series, const CandleLayout& layout, double yOffset) {
    drawPolylines(canvas, series, layout.lineWidth, layout.viewSize.height, yOffset);
}

void drawPolylines(ChartCanvas& canvas, const std::vector<Series>& series, double lineWidth, double viewHeight,
                   double yOffset) {
    // Example: view height 200.7 gives limit 200, so y 200.3 truncates to 200 and is skipped along
    // with any y at or below 0.
    const double limit = std::trunc(viewHeight);
    for (const Series& s : series) {
        canvas.setStyle({s.color, lineWidth, false});
        bool first = true;
        Point previous;
        for (const Point& p : s.points) {
            if (!(p.y > 0) || !(std::trunc(p.y) < limit)) continue;
            Point here{p.x, p.y + yOffset};
            // The first kept point only starts the line; each later one joins the last kept point.
            if (!first) canvas.segment(previous, here, false);
            previous = here;
            first = false;
        }
        canvas.flush();
    }
}

void drawVolumes(ChartCanvas& canvas, const CandlePanes& panes, const CandleLayout& layout) {
    const double top = layout.lowerTop();
    // One stroke per colour.
    for (const Color& c : {C1Color(), C2Color()}) {
        canvas.setStyle({c, layout.kLineWidth, false});
        for (const VolumeEntry& v : panes.volumes)
            if (v.color == c) canvas.segment({v.base.x, v.base.y + top}, {v.top.x, v.top.y + top});
    }
    for (const VolumeEntry& v : panes.volumes) {
        if (v.color == C1Color() || v.color == C2Color()) continue;
        canvas.setStyle({v.color, layout.kLineWidth, false});
        canvas.segment({v.base.x, v.base.y + top}, {v.top.x, v.top.y + top});
    }
    canvas.flush();
}

void drawIndicatorBars(ChartCanvas& canvas, const CandlePanes& panes, const CandleLayout& layout) {
    const Color rise = C1Color(), fall = C2Color();
    if (panes.barKind == IndicatorBars::Centre) {
        // c is the lower panel's middle; a positive value draws up from it, since it is
        // subtracted.
        const double c = layout.lowerTop() + layout.lowerHeight() / 2;
        for (bool up : {true, false}) {
            canvas.setStyle({up ? rise : fall, 1, false});
            for (const Point& p : panes.indicatorBars)
                if ((p.y > 0) == up) canvas.segment({p.x, c}, {p.x, c - p.y});
        }
    } else if (panes.barKind == IndicatorBars::FromZero) {
        // A bar whose y lies above the zero line, that is a value above 0, takes the rise colour.
        const double z = panes.zeroLevel, top = layout.lowerTop();
        for (bool up : {true, false}) {
            canvas.setStyle({up ? rise : fall, 2, false});
            for (const Point& p : panes.indicatorBars)
                if ((p.y < z) == up) canvas.segment({p.x, z + top}, {p.x, p.y + top});
        }
    }
    canvas.flush();
}

void drawCandleChart(ChartCanvas& canvas, const CandlePanes& panes, const CandleLayout& layout) {
    drawGrid(canvas, panes);
    drawCandleSeries(canvas, panes, layout);
}

void drawCandleSeries(ChartCanvas& canvas, const CandlePanes& panes, const CandleLayout& layout) {
    drawCandles(canvas, panes, layout);
    drawSeries(canvas, panes.averages, layout, layout.upperTop());
    if (layout.indicatorType == kIndicatorVolume) {
        drawVolumes(canvas, panes, layout);
    } else if (layout.indicatorType >= kIndicatorMACD && layout.indicatorType <= kIndicatorNalvessa) {
        // Lower lines are shifted up half a point.
        drawSeries(canvas, panes.indicatorLines, layout, layout.lowerTop() - 0.5);
        drawIndicatorBars(canvas, panes, layout);
    }
}

}  // namespace zt
